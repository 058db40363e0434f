// The indicator parameter and average dialogs over a private copy of the shipped parameters: what each
// control shows, what a change writes into the store and asks of the chart, and what 确认, 放弃, 缺省 and
// Esc leave in memory and on disk.
#include "analysis/TechParam.h"
#include "analysisui/fmMAConfig.h"
#include "analysisui/fmTechParam.h"
#include "support/TempDir.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace sorvik {
namespace {

namespace fs = std::filesystem;

class ParamDialogTest : public testing::Test {
protected:
    void SetUp() override {
        const char* source = std::getenv("SORVIK_SOURCE_DIR");
        // Only the shipped parameters are copied, with no user file. UserFileBytes therefore reads
        // as empty until something is saved.
        fs::copy_file(fs::path(source ? source : ".") / "data/sys/techparam.xml",
                      dir.Path() / "techparam.xml");
        store = std::make_unique<TTechParam>(dir.Path().string());
    }
    // A user file of the user's own: MACD 10/20/5 and KDJ 14, as a later start reads it.
    void SaveOwnUserSet() {
        // Each record is read, changed and written back whole through SetParam before the user set
        // is saved.
        TTechParamData macd = store->GetParam("MACD");
        macd.ParamSet[0].Value = 10;
        macd.ParamSet[1].Value = 20;
        macd.ParamSet[2].Value = 5;
        store->SetParam("MACD", macd);
        TTechParamData kdj = store->GetParam("KDJ");
        kdj.ParamSet[0].Value = 14;
        store->SetParam("KDJ", kdj);
        ASSERT_TRUE(store->SaveUser());
        // The store is rebuilt so the values below come from the saved file, not from memory.
        store = std::make_unique<TTechParam>(dir.Path().string());
    }
    // Returns the user file's raw bytes, or an empty string while the file does not exist, because
    // the failed stream yields no characters.
    std::string UserFileBytes() const {
        std::ifstream in(dir.File("userparam.xml"), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    // Serializes the in-memory user set, so a comparison covers every record and does not depend
    // on the file.
    std::vector<uint8_t> UserSetBytes() const { return WriteTechParamSet(store->UserSet()); }
    int32_t Value(const char* name, std::size_t k) const {
        return store->GetParam(name).ParamSet.at(k).Value;
    }

    // Records every indicator name the dialog asks the chart to recompute. The dialog is shown so
    // that visibility and key handling can be tested.
    std::unique_ptr<TfrmTechParam> TechDialog(const std::string& name) {
        auto dialog = std::make_unique<TfrmTechParam>(
            nullptr, *store, [this](const std::string& n) { refreshed.push_back(n); });
        dialog->Open(name);
        dialog->show();
        return dialog;
    }
    // Records the group number the dialog asks the chart to show; MA1 is group 0 and is reported
    // as 1.
    std::unique_ptr<TfrmMAConfig> MADialog(const std::string& name) {
        auto dialog = std::make_unique<TfrmMAConfig>(nullptr, *store, [this](int n) { modes.push_back(n); });
        dialog->Open(name);
        dialog->show();
        return dialog;
    }

    test::TempDir dir;
    std::unique_ptr<TTechParam> store;
    std::vector<std::string> refreshed;
    std::vector<int> modes;
};

TEST_F(ParamDialogTest, TechDialogShowsTheIndicatorItsParameterAndTheSystemValue) {
    // The user file gives MACD 10/20/5, so the dialog must show these values rather than the
    // shipped ones.
    SaveOwnUserSet();
    auto d = TechDialog("MACD");
    EXPECT_EQ(d->windowTitle(), QStringLiteral("技术指标参数设定"));
    EXPECT_EQ(d->windowType(), Qt::Tool);
    EXPECT_TRUE(d->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_NEAR(d->windowOpacity(), 220 / 255.0, 0.01);
    EXPECT_EQ(d->grpParams->title(), QStringLiteral("设定参数值"));
    EXPECT_EQ(d->comboTechName->count(), static_cast<int>(store->IndicatorNames().size()));
    EXPECT_EQ(d->comboTechName->currentText(), QStringLiteral("MACD"));
    EXPECT_EQ(d->comboTechParamList->count(), 3);
    EXPECT_EQ(d->comboTechParamList->currentText(), QStringLiteral("短期"));
    EXPECT_EQ(d->edtTechValue->value(), 10);
    EXPECT_EQ(d->edtTechValue->maximum(), 1500);
    // The hint keeps the shipped recommendation of 12 even though the value shown is the user's
    // 10.
    EXPECT_EQ(d->lblComments->text(), QStringLiteral("最大:999, 最小:3, 推荐:12"));
    d->comboTechParamList->setCurrentIndex(1);
    EXPECT_EQ(d->edtTechValue->value(), 20);
    EXPECT_EQ(d->lblComments->text(), QStringLiteral("最大:999, 最小:3, 推荐:26"));
    EXPECT_TRUE(d->chkPreview->isChecked());
    EXPECT_TRUE(refreshed.empty()) << "showing a value changes nothing";

    // A record without parameters: nothing to pick or change.
    d->comboTechName->setCurrentIndex(d->comboTechName->findText(QStringLiteral("OBV")));
    // A record without parameters disables both controls and leaves an empty hint.
    EXPECT_FALSE(d->comboTechParamList->isEnabled());
    EXPECT_FALSE(d->edtTechValue->isEnabled());
    EXPECT_EQ(d->edtTechValue->value(), 0);
    EXPECT_TRUE(d->lblComments->text().isEmpty());
}

TEST_F(ParamDialogTest, TypingZeroLeavesTheStoredValueAndAStepPreviews) {
    auto d = TechDialog("MACD");
    d->comboTechParamList->setCurrentIndex(1);
    d->edtTechValue->setFocus();
    d->edtTechValue->selectAll();
    // Typing 0 over the selected text and pressing Return must be rejected. The store and the box
    // keep 26 and nothing is refreshed.
    QTest::keyClicks(d->edtTechValue, QStringLiteral("0"));
    QTest::keyClick(d->edtTechValue, Qt::Key_Return);
    EXPECT_EQ(Value("MACD", 1), 26);
    EXPECT_EQ(d->edtTechValue->value(), 26);
    EXPECT_TRUE(refreshed.empty());
    EXPECT_TRUE(d->isVisible()) << "Enter in the value box does not end the dialog";

    // A step writes 27 into the store and previews MACD once.
    QTest::keyClick(d->edtTechValue, Qt::Key_Up);
    EXPECT_EQ(Value("MACD", 1), 27) << "in the store at once";
    EXPECT_EQ(refreshed, std::vector<std::string>{"MACD"});
    QTest::keyClick(d->edtTechValue, Qt::Key_PageUp);
    EXPECT_EQ(Value("MACD", 1), 37) << "a page is ten";
    // With preview off a step still writes 38, but no refresh is requested.
    d->chkPreview->setChecked(false);
    d->edtTechValue->stepBy(1);
    EXPECT_EQ(Value("MACD", 1), 38);
    EXPECT_EQ(refreshed.size(), 2u) << "no preview without 预览";
}

TEST_F(ParamDialogTest, CancelAfterSeveralPreviewsAndADefaultRestoresEveryRecord) {
    SaveOwnUserSet();
    const std::vector<uint8_t> original = UserSetBytes();
    auto d = TechDialog("MACD");
    // Moving up three and down one leaves MACD's short period at 12 and causes two refreshes.
    d->edtTechValue->stepBy(3);
    d->edtTechValue->stepBy(-1);
    // Switching to KDJ shows its user value of 14 without asking for a refresh.
    d->comboTechName->setCurrentIndex(d->comboTechName->findText(QStringLiteral("KDJ")));
    EXPECT_EQ(d->edtTechValue->value(), 14);
    d->btnDefault->click();
    EXPECT_EQ(Value("KDJ", 0), 9) << "the shipped value";
    EXPECT_EQ(d->edtTechValue->value(), 9);
    EXPECT_EQ(refreshed.back(), "KDJ") << "缺省 refreshes the chart";
    d->chkPreview->setChecked(false);
    d->btnDefault->click();
    // The count is two steps plus two 缺省 presses, 4 in all, so switching indicators added none.
    EXPECT_EQ(refreshed.size(), 4u) << "缺省 refreshes with or without 预览";
    // With preview off the step still changes the store, which the byte comparison shows.
    d->edtTechValue->stepBy(5);
    EXPECT_NE(UserSetBytes(), original);

    d->btnCancel->click();
    EXPECT_EQ(d->result(), QDialog::Rejected);
    EXPECT_FALSE(d->isVisible());
    // Cancel restores every record in the user set, including KDJ, which was changed after MACD.
    EXPECT_EQ(UserSetBytes(), original);
    EXPECT_EQ(Value("MACD", 0), 10);
    EXPECT_EQ(Value("KDJ", 0), 14);
    EXPECT_EQ(refreshed.back(), "") << "the chart recomputes whatever was restored";
}

// The user file is still absent, so the byte snapshot is empty and must stay empty.
TEST_F(ParamDialogTest, EscKeepsTheChangeInMemoryWithoutWritingTheUserFile) {
    const std::string file = UserFileBytes();
    auto d = TechDialog("MACD");
    d->edtTechValue->stepBy(2);
    QTest::keyClick(d.get(), Qt::Key_Escape);
    EXPECT_FALSE(d->isVisible());
    // 14 is the shipped 12 plus two steps.
    EXPECT_EQ(Value("MACD", 0), 14) << "in effect for this run";
    EXPECT_EQ(UserFileBytes(), file);
    EXPECT_EQ(TTechParam(dir.Path().string()).GetParam("MACD").ParamSet[0].Value, 12)
        << "not after a restart";
}

TEST_F(ParamDialogTest, OkWritesTheUserFileInUtf16AndARestartReadsItBack) {
    auto d = TechDialog("MACD");
    // The third MACD value rises by four, to 13, as the restart check below reads it back.
    d->comboTechParamList->setCurrentIndex(2);
    d->edtTechValue->stepBy(4);
    d->btnOK->click();
    EXPECT_EQ(d->result(), QDialog::Accepted);
    const std::string file = UserFileBytes();
    ASSERT_GE(file.size(), 2u);
    // The bytes FF FE are the UTF-16 little-endian byte order mark.
    EXPECT_EQ(static_cast<uint8_t>(file[0]), 0xFF);
    EXPECT_EQ(static_cast<uint8_t>(file[1]), 0xFE);
    EXPECT_EQ(TTechParam(dir.Path().string()).GetParam("MACD").ParamSet[2].Value, 13);
}

TEST_F(ParamDialogTest, OkThatCannotWriteSaysSoAndStaysOpen) {
    std::vector<QString> messages;
    auto d = TechDialog("MACD");
    d->OnMessage = [&](const QString& text) { messages.push_back(text); };
    d->edtTechValue->stepBy(1);
    // A folder where the file should go: the write cannot replace it.
    fs::remove(dir.File("userparam.xml"));
    fs::create_directories(dir.Path() / "userparam.xml" / "x");
    d->btnOK->click();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].contains(QStringLiteral("不能保存")));
    EXPECT_TRUE(d->isVisible());
    EXPECT_NE(d->result(), QDialog::Accepted);
}

TEST_F(ParamDialogTest, TheVolumeAveragesOpenAtTheHeadOfTheIndicatorList) {
    auto d = TechDialog("VMA");
    // VMA is first in the indicator list, so it opens at index 0 with its three parameters.
    EXPECT_EQ(d->comboTechName->currentIndex(), 0);
    EXPECT_EQ(d->comboTechName->currentText(), QStringLiteral("VMA"));
    EXPECT_EQ(d->comboTechParamList->count(), 3);
    EXPECT_EQ(d->edtTechValue->value(), 5);
    d->edtTechValue->stepBy(1);
    EXPECT_EQ(Value("VMA", 0), 6);
    EXPECT_EQ(refreshed, std::vector<std::string>{"VMA"});
}

TEST_F(ParamDialogTest, AverageDialogOpensOnTheGroupAndItsPeriod) {
    struct Case {
        const char* name;
        int group;
        int period; // the shipped MA4 is weekly, MA5 monthly
    } cases[] = {{"MA1", 0, 0}, {"MA4", 3, 1}, {"MA5", 4, 2}, {"MA9", 0, 0}};
    for (const Case& c : cases) {
        modes.clear();
        auto d = MADialog(c.name);
        EXPECT_EQ(d->comboMAGroup->currentIndex(), c.group) << c.name;
        EXPECT_EQ(d->comboMAPeriod->currentIndex(), c.period) << c.name;
        // Opening reports the shown group once, as group + 1.
        EXPECT_EQ(modes, std::vector<int>{c.group + 1}) << c.name << ": the chart shows the group";
        const TTechParamData record = store->GetParam("MA" + std::to_string(c.group + 1));
        EXPECT_EQ(d->edtMAGroupName->text().toStdString(), record.LabelSet.at(0).Text) << c.name;
        // The seven period boxes mirror the first seven parameters of the group's record.
        for (std::size_t k = 0; k < 7; ++k)
            EXPECT_EQ(d->edtPMA[k]->value(), record.ParamSet.at(k).Value) << c.name << " " << k;
    }
    auto d = MADialog("MA1");
    EXPECT_EQ(d->windowTitle(), QStringLiteral("均线系统参数设置"));
    EXPECT_EQ(d->windowType(), Qt::Tool);
    EXPECT_EQ(d->grpMA->title(), QStringLiteral("价格移动平均线(MA)"));
    EXPECT_EQ(d->comboMAGroup->itemText(0), QStringLiteral("第一组"));
    EXPECT_EQ(d->comboMAPeriod->itemText(0), QStringLiteral("日线"));
    EXPECT_FALSE(d->edtPMA[6]->isVisible());
    EXPECT_TRUE(d->edtPMA[6]->isReadOnly());
    EXPECT_EQ(d->edtPMA[0]->maximum(), 999);
    EXPECT_EQ(d->edtPMA[0]->minimum(), 0);
}

TEST_F(ParamDialogTest, AverageChangesGoIntoTheGroupAndPreviewOnTheChart) {
    auto d = MADialog("MA2");
    modes.clear();
    // Two steps lift MA2's second period to 7 and preview group 2.
    d->edtPMA[1]->stepBy(2);
    EXPECT_EQ(Value("MA2", 1), 7);
    // Period index 2 is stored as coordinate attribute "M" and previews again, which gives modes
    // {2, 2}.
    d->comboMAPeriod->setCurrentIndex(2);
    EXPECT_EQ(store->GetParam("MA2").CoorAttr, "M");
    EXPECT_EQ(modes, (std::vector<int>{2, 2}));
    d->edtMAGroupName->setText(QStringLiteral("斐波那契"));
    EXPECT_EQ(store->GetParam("MA2").LabelSet.at(0).Text, "斐波那契");
    EXPECT_EQ(modes.size(), 2u) << "a name needs no repaint";
    d->chkPreview->setChecked(false);
    // With preview off, 0 is stored and no repaint is requested.
    d->edtPMA[5]->setValue(0);
    EXPECT_EQ(Value("MA2", 5), 0) << "0 switches the average off";
    EXPECT_EQ(modes.size(), 2u);
    // Changing the group reports the new group, 3, even with preview off.
    d->comboMAGroup->setCurrentIndex(2);
    EXPECT_EQ(modes.back(), 3) << "another group is shown at once";
    EXPECT_EQ(d->edtPMA[0]->value(), Value("MA3", 0));
}

TEST_F(ParamDialogTest, AverageCancelAndEscRestoreEveryGroupAlsoAfterADefault) {
    for (bool byEsc : {false, true}) {
        // The store is rebuilt on each pass, so the Esc pass starts from the file, which the
        // Cancel pass must not have written.
        store = std::make_unique<TTechParam>(dir.Path().string());
        const std::vector<uint8_t> original = UserSetBytes();
        const std::string file = UserFileBytes();
        auto d = MADialog("MA1");
        d->edtPMA[0]->stepBy(3);
        // Group index 4 is MA5. Its period is set to daily, and 缺省 restores the shipped monthly
        // one.
        d->comboMAGroup->setCurrentIndex(4);
        d->comboMAPeriod->setCurrentIndex(0);
        d->btnDefault->click();
        EXPECT_EQ(d->comboMAPeriod->currentIndex(), 2) << "缺省 shows the shipped monthly period";
        d->edtPMA[2]->stepBy(1);
        EXPECT_NE(UserSetBytes(), original);
        modes.clear();
        if (byEsc)
            QTest::keyClick(d.get(), Qt::Key_Escape);
        else
            d->btnCancel->click();
        EXPECT_EQ(d->result(), QDialog::Rejected) << byEsc;
        EXPECT_EQ(UserSetBytes(), original) << byEsc;
        // The restore reports only the group now on screen, 5.
        EXPECT_EQ(modes, std::vector<int>{5}) << byEsc;
        EXPECT_EQ(UserFileBytes(), file) << byEsc;
    }
}

TEST_F(ParamDialogTest, AverageOkWritesTheUserFileAndARestartReadsItBack) {
    auto d = MADialog("MA3");
    // Five steps down leave 55 in the fourth period of MA3. Period index 1 is stored as "W".
    d->edtPMA[3]->stepBy(-5);
    d->comboMAPeriod->setCurrentIndex(1);
    modes.clear();
    d->btnOK->click();
    EXPECT_EQ(d->result(), QDialog::Accepted);
    // OK reports the shown group, 3, once.
    EXPECT_EQ(modes, std::vector<int>{3});
    const std::string file = UserFileBytes();
    ASSERT_GE(file.size(), 2u);
    EXPECT_EQ(static_cast<uint8_t>(file[0]), 0xFF);
    EXPECT_EQ(static_cast<uint8_t>(file[1]), 0xFE);
    const TTechParam restarted(dir.Path().string());
    EXPECT_EQ(restarted.GetParam("MA3").ParamSet[3].Value, 55);
    EXPECT_EQ(restarted.GetParam("MA3").CoorAttr, "W");
}

} // namespace
} // namespace sorvik
