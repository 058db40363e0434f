// The dialog that saves a list of stocks as a group: the name check while typing, what is saved, the
// tab it opens in the quote table, and Escape.
#include "screeningui/fmMakeGroup.h"
#include "support/GridFixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>

namespace sorvik {
namespace {

namespace fs = std::filesystem;

const std::vector<test::TableStock> kStocks = {{600000, 10.0f}, {600001, 10.0f}, {1000001, 8.0f}};

class MakeGroupTest : public testing::Test {
protected:
    // Builds a dialog on the fixture's data context whose create callback opens the group's tab in
    // the grid, records each message text instead of showing it, and fills it with the proposed
    // name and the stock codes.
    std::unique_ptr<TfrmMakeGroup> Dialog(const std::string& name, const std::vector<int32_t>& codes) {
        auto dialog = std::make_unique<TfrmMakeGroup>(
            nullptr, &f.dc, [this](const std::string& group) { f.grid->ShowGroupTab(group); });
        dialog->OnMessage = [this](const QString& text) { messages.push_back(text); };
        dialog->Prepare(name, codes);
        return dialog;
    }

    test::GridFixture f{kStocks};
    std::vector<QString> messages;
};

TEST_F(MakeGroupTest, FormAndProposedName) {
    auto dialog = Dialog("弱势~强势~20240315", {600000});
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("创建新板块"));
    EXPECT_EQ(dialog->size(), QSize(251, 86));
    EXPECT_EQ(dialog->btnCreate->text(), QStringLiteral("创  建"));
    EXPECT_EQ(dialog->edtGroupName->maxLength(), 30);
    EXPECT_EQ(dialog->edtGroupName->text(), QStringLiteral("弱势~强势~20240315"));
    EXPECT_TRUE(dialog->chkAddToGrid->isChecked());
    EXPECT_TRUE(dialog->btnCreate->isEnabled());
    EXPECT_TRUE(messages.empty());
}

TEST_F(MakeGroupTest, NameCheckWhileTyping) {
    auto dialog = Dialog("推荐", {600000});
    dialog->edtGroupName->setText(QStringLiteral("abc"));
    // Typing a refused character puts back the proposed name from Prepare, not the text just
    // before the keystroke, and reports it in one message.
    QTest::keyClick(dialog->edtGroupName, Qt::Key_Slash);
    EXPECT_EQ(dialog->edtGroupName->text(), QStringLiteral("推荐")); // the proposed name, not "abc"
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages.front(), QStringLiteral("板块名称中不能包含以下字符：\r\n / \\ : * ? \" < > |"));

    struct Case {
        const char* text;
        bool usable;
    };
    // Blank, empty and ".." names disable both Create and the checkbox; " 新 " is usable because
    // only its surrounding spaces are blank.
    for (const Case& c : {Case{"   ", false}, Case{"", false}, Case{"..", false}, Case{" 新 ", true}}) {
        dialog->edtGroupName->setText(QString::fromUtf8(c.text));
        EXPECT_EQ(dialog->btnCreate->isEnabled(), c.usable) << c.text;
        EXPECT_EQ(dialog->chkAddToGrid->isEnabled(), c.usable) << c.text;
    }
    // Unusable names set by code only disable the controls: no further message is posted.
    EXPECT_EQ(messages.size(), 1u);

    // A proposal that is itself refused cannot be restored: the field empties.
    auto bad = Dialog("a|b", {600000});
    // A proposal that is itself refused leaves nothing to restore, so the field stays empty and
    // Create stays disabled.
    EXPECT_EQ(bad->edtGroupName->text(), QString());
    bad->edtGroupName->setText(QStringLiteral("x*"));
    EXPECT_EQ(bad->edtGroupName->text(), QString());
    EXPECT_FALSE(bad->btnCreate->isEnabled());
}

TEST_F(MakeGroupTest, CreateSavesKnownCodesAndShowsTheTab) {
    f.MakeGrid();
    // Code 999999 is not in the fixture, so it is dropped; the others keep the given order, and
    // 1000001 is written as "000001".
    auto dialog = Dialog("弱势", {600001, 999999, 1000001, 600000});
    // The name is trimmed before saving, giving the file "弱势~1.lst".
    dialog->edtGroupName->setText(QStringLiteral("  弱势~1  "));
    dialog->btnCreate->click();
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(f.ReadFile("data/group/弱势~1.lst"), "600001\n000001\n600000\n");
    // The new tab is added at index 8 and made current; the grid then lists its codes in ascending
    // order.
    EXPECT_EQ(f.grid->tabList->tabText(8), QStringLiteral("弱势~1"));
    EXPECT_EQ(f.grid->CurrentTab(), 8);
    EXPECT_EQ(f.grid->GetCodeList(), (std::vector<int32_t>{1000001, 600000, 600001}));

    // With only an unknown code an empty group file is still written, and with the checkbox off no
    // tab is added.
    auto quiet = Dialog("全无", {123456});
    quiet->chkAddToGrid->setChecked(false);
    quiet->btnCreate->click();
    EXPECT_EQ(f.ReadFile("data/group/全无.lst"), "");
    EXPECT_EQ(f.grid->tabList->count(), 9);
}

TEST_F(MakeGroupTest, ModalResultOfCreateAndOfEscape) {
    // ShowMakeGroup blocks in the modal loop, so the zero-delay timer fires only once the dialog
    // is the active modal widget.
    QTimer::singleShot(0, [] {
        auto* dialog = qobject_cast<TfrmMakeGroup*>(QApplication::activeModalWidget());
        if (dialog) QTest::keyClick(dialog, Qt::Key_Escape);
    });
    EXPECT_EQ(TfrmMakeGroup::ShowMakeGroup(nullptr, "走开", {600000}, &f.dc), QDialog::Rejected);
    // Escape rejects the dialog without writing the group file.
    EXPECT_FALSE(fs::exists(f.GroupFile("走开")));

    QTimer::singleShot(0, [] {
        auto* dialog = qobject_cast<TfrmMakeGroup*>(QApplication::activeModalWidget());
        if (dialog) dialog->btnCreate->click();
    });
    EXPECT_EQ(TfrmMakeGroup::ShowMakeGroup(nullptr, "留下", {600000}, &f.dc), QDialog::Accepted);
    EXPECT_EQ(f.ReadFile("data/group/留下.lst"), "600000\n");
}

} // namespace
} // namespace sorvik
