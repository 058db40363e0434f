/*
 * Tests the key center, which turns key presses into search text shown in a pinyin wizard window
 * or hands them to handler slots. The fixture joins a key center to the fixture tables and a
 * wizard window, records each handler call as a text line, and binds a few commands so they are
 * recorded too. Tests press keys through HandleKeyDown, then flush the wizard's posted events
 * before checking its text, list rows, visibility and the recorded calls. The last two tests build
 * their own center or use the shared one returned by GetKeyCenter.
 */
#include "shell/KeyCenter.h"

#include "market/BaseDataStruct.h"
#include "shell/fmPinyin.h"
#include "support/KeyTables.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QScreen>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace sorvik {
namespace {

using test::KeyTables;
using test::Utf8Lines;
using ::testing::ElementsAre;

// A key center over the fixture tables with its wizard window, every handler slot recording its calls.
class KeyCenterTest : public ::testing::Test {
protected:
    // Members initialize in declaration order, so tables and center already exist when the wizard
    // is built with the center's address; the first test shows the wizard then stands as
    // center.Wizard.
    KeyCenterTest() : wizard(nullptr, &center) {
        center.SetCmdTable(&tables.Commands);
        center.SetCodeTable(&tables.Codes);
        center.SetIndexTable(&tables.Indices);
        // A chosen stock is recorded as code, UTF-8 name and kind, e.g. "stock 600000 浦发银行 10";
        // the name field is GBK bytes of fixed width, read by FieldText and converted.
        center.OnStockChosen = [this](TKeyCenter&, const TStockData& s) {
            calls.push_back("stock " + std::to_string(s.Code) + " " +
                            GbkToUtf8(FieldText(s.Name, sizeof s.Name)) + " " + std::to_string(s.Kind));
        };
        center.OnIndexChosen = [this](TKeyCenter&, const TIndexData& i) {
            calls.push_back("index " + std::to_string(i.Code) + " " +
                            GbkToUtf8(FieldText(i.Name, sizeof i.Name)) + " " + std::to_string(i.Market));
        };
        // Builds one recording slot per key handler, writing the handler name, key code and shift
        // state, so a plain Escape records "escape 27 0".
        auto record = [this](const char* name) {
            return [this, name](TKeyCenter&, uint16_t& key, TShiftState shift) {
                calls.push_back(std::string(name) + " " + std::to_string(key) + " " + std::to_string(shift));
            };
        };
        center.OnNavigationKey = record("navigation");
        center.OnFunctionKey = record("function");
        center.OnEscapeKey = record("escape");
        center.OnEnterKey = record("enter");
        center.OnTabKey = record("tab");
        center.OnInsertKey = record("insert");
        center.OnDeleteKey = record("delete");
        center.OnCtrlDigit = [this](TKeyCenter&, int digit) {
            calls.push_back("ctrl " + std::to_string(digit));
        };
        // Only these six commands record "command <key>" when chosen; the wizard may still list
        // other command lines.
        for (const char* command : {"61", "62", "60MIN", "DAY", "01", "03"})
            tables.Commands.Bind(
                command, [this](TCmdTable&, const std::string& key) { calls.push_back("command " + key); });
    }

    // The key is passed as a copy so the test can check it comes back unchanged; flushing the
    // wizard's posted events makes its text, list and visibility current before any check.
    void Press(uint16_t key, TShiftState shift = 0) {
        uint16_t pressed = key;
        center.HandleKeyDown(nullptr, pressed, shift);
        EXPECT_EQ(pressed, key); // the key still reaches the focused control unchanged
        QCoreApplication::sendPostedEvents(&wizard);
    }
    // Each byte becomes its own key code, so only ASCII text can be typed this way.
    void Type(const std::string& text) {
        for (char c : text) Press(static_cast<uint16_t>(c));
    }
    std::vector<std::string> Shown() const {
        std::vector<std::string> items;
        for (int row = 0; row < wizard.lbxResultStr->count(); ++row)
            items.push_back(wizard.lbxResultStr->item(row)->text().toStdString());
        return items;
    }

    KeyTables tables;
    TKeyCenter center;
    TfrmPinyin wizard;
    std::vector<std::string> calls;
};

TEST_F(KeyCenterTest, TypingOpensTheWizardWithTheMatches) {
    EXPECT_EQ(center.Wizard, &wizard);
    Type("6");
    EXPECT_FALSE(center.Idle);
    EXPECT_TRUE(wizard.isVisible());
    EXPECT_EQ(wizard.edtInput->text().toStdString(), "6");
    // Command lines in parentheses come first, then stock lines in brackets with their codes.
    EXPECT_THAT(Shown(), ElementsAre("(61) 上A涨幅排名", "(62) 上B涨幅排名", "(60MIN) 60分钟线",
                                     "[600000] 浦发银行", "[600001] 邯郸钢铁", "[600016] 民生银行"));
    EXPECT_EQ(wizard.lbxResultStr->currentRow(), 0);
    // ChosenLine is the current row as GBK text with ",kind" appended, here kind 00.
    EXPECT_EQ(GbkToUtf8(wizard.ChosenLine), "(61) 上A涨幅排名,00");
    Type("0");
    EXPECT_EQ(wizard.edtInput->text().toStdString(), "60");
    // "60" drops (61) and (62), leaving 60MIN and the three 600xxx stocks: 4 lines.
    EXPECT_EQ(Shown().size(), 4u);
    // The text becomes "600ZZZ", which matches nothing; the empty list also clears ChosenLine, and
    // no handler runs.
    Type("0ZZZ");
    EXPECT_TRUE(Shown().empty());
    EXPECT_TRUE(wizard.ChosenLine.empty());
    EXPECT_TRUE(calls.empty());
}

// Each case types its text, moves down its rows with Key_Down sent to the list, presses Enter and
// expects exactly one recorded call.
TEST_F(KeyCenterTest, EnterChoosesEachKindOfLine) {
    struct Case {
        const char* typed;
        int downs; // rows moved down before Enter
        const char* call;
    } cases[] = {
        {"600000", 0, "stock 600000 浦发银行 10"},
        {"000001", 0, "stock 1000001 深发展Ａ 0"}, // kind 0: Shenzhen
        {"0001", 0, "stock 1000001 深发展Ａ 0"},
        {"WK", 1, "stock 1200002 万科Ｂ 1"},
        {"010", 0, "stock 10107 国债 13"},         // kind 13: Shanghai, the code as typed
        {"399001", 0, "index 1399001 深成指数 0"}, // a Shenzhen index
        {"9999", 2, "index 999903 上证Ｂ股 1"},
        {"61", 0, "command 61"},
        {"6", 2, "command 60MIN"},
        {"DAY", 0, "command DAY"},
    };
    // Every choice must leave the center idle, the wizard hidden and the results empty, so each
    // case starts from nothing.
    for (const Case& c : cases) {
        calls.clear();
        Type(c.typed);
        for (int i = 0; i < c.downs; ++i) {
            QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
            QApplication::sendEvent(wizard.lbxResultStr, &down);
        }
        Press(VK_RETURN);
        EXPECT_THAT(calls, ElementsAre(c.call)) << "typed " << c.typed;
        EXPECT_TRUE(center.Idle);
        EXPECT_FALSE(wizard.isVisible());
        EXPECT_TRUE(center.GetResults().empty());
    }
    // Idle again: Enter goes to its handler and chooses nothing a second time.
    calls.clear();
    Press(VK_RETURN);
    EXPECT_THAT(calls, ElementsAre("enter 13 0"));
}

// While idle, each of these keys reaches its own handler and never opens the wizard.
TEST_F(KeyCenterTest, KeysThatAreNotTypingReachTheirHandlersOnlyWhileIdle) {
    struct Case {
        uint16_t key;
        const char* call;
    } cases[] = {
        {VK_ESCAPE, "escape 27 0"},   {VK_TAB, "tab 9 0"},         {VK_RETURN, "enter 13 0"},
        {VK_INSERT, "insert 45 0"},   {VK_DELETE, "delete 46 0"},  {VK_PRIOR, "navigation 33 0"},
        {VK_NEXT, "navigation 34 0"}, {VK_END, "navigation 35 0"}, {VK_HOME, "navigation 36 0"},
        {VK_LEFT, "navigation 37 0"}, {VK_UP, "navigation 38 0"},  {VK_RIGHT, "navigation 39 0"},
        {VK_DOWN, "navigation 40 0"},
    };
    for (const Case& c : cases) {
        calls.clear();
        Press(c.key);
        EXPECT_THAT(calls, ElementsAre(c.call));
        EXPECT_TRUE(center.Idle);
        EXPECT_FALSE(wizard.isVisible()) << c.key;
    }
    // While typing none of them reaches a handler (Enter and Escape end the typing, tried last).
    Type("6");
    calls.clear();
    for (const Case& c : cases)
        if (c.key != VK_RETURN && c.key != VK_ESCAPE) Press(c.key);
    EXPECT_TRUE(calls.empty());
    EXPECT_FALSE(center.Idle);
    EXPECT_EQ(center.KeyList.Text(), "6");
    // Shift is handed on with the key.
    Press(VK_ESCAPE);
    Press(VK_LEFT, ssShift);
    EXPECT_THAT(calls, ElementsAre("navigation 37 1"));
}

// Function keys reach their handler both idle (F1) and while typing (F12 with Alt, shift 2); Ctrl
// with '3' or keypad 5 reports the digit, while Ctrl with keypad 0 or '7' types, giving
// "6"+"0"+"7".
TEST_F(KeyCenterTest, FunctionKeysAndCtrlDigitsWorkInBothStates) {
    Press(VK_F1);
    Type("6");
    Press(VK_F12, ssAlt);
    Press('3', ssCtrl);
    Press(VK_NUMPAD0 + 5, ssCtrl);
    Press(VK_NUMPAD0, ssCtrl); // keypad 0 with Ctrl is no Ctrl+digit: it types
    Press('7', ssCtrl);        // Ctrl+7 neither
    EXPECT_THAT(calls, ElementsAre("function 112 0", "function 123 2", "ctrl 3", "ctrl 5"));
    EXPECT_EQ(center.KeyList.Text(), "607");
    EXPECT_FALSE(center.Idle);
}

// The first Escape only closes the wizard and calls nothing; the second finds the center idle.
TEST_F(KeyCenterTest, EscapeClosesAndTheNextEscapeGoesToItsHandler) {
    Type("PF");
    ASSERT_TRUE(wizard.isVisible());
    Press(VK_ESCAPE);
    EXPECT_TRUE(center.Idle);
    EXPECT_FALSE(wizard.isVisible());
    EXPECT_TRUE(center.KeyList.Text().empty());
    EXPECT_TRUE(calls.empty());
    Press(VK_ESCAPE);
    EXPECT_THAT(calls, ElementsAre("escape 27 0"));
    // Typing again starts from an empty text.
    Type("6");
    EXPECT_EQ(wizard.edtInput->text().toStdString(), "6");
}

// Backspace removes the last character; removing the only one hides the wizard and returns the
// center to idle.
TEST_F(KeyCenterTest, BackspaceEditsAndClosesOnEmptyText) {
    Press(VK_BACK); // idle, wizard hidden: nothing
    EXPECT_FALSE(wizard.isVisible());
    EXPECT_TRUE(center.Idle);
    Type("60");
    Press(VK_BACK);
    EXPECT_EQ(wizard.edtInput->text().toStdString(), "6");
    // Back to "6", the six matches of the first test are listed again.
    EXPECT_EQ(Shown().size(), 6u);
    EXPECT_TRUE(wizard.isVisible());
    Press(VK_BACK);
    EXPECT_FALSE(wizard.isVisible());
    EXPECT_TRUE(center.Idle);
    Press(VK_NEXT); // idle again: PageDown pages through the browse list
    EXPECT_THAT(calls, ElementsAre("navigation 34 0"));
}

// Keypad digits type like ordinary digits; after eight characters the key list is full at
// kMaxKeys, so the ninth is dropped.
TEST_F(KeyCenterTest, NinthCharacterAndKeypadDigits) {
    for (uint16_t key : {uint16_t(VK_NUMPAD0 + 6), uint16_t(VK_NUMPAD0)}) Press(key);
    EXPECT_EQ(wizard.edtInput->text().toStdString(), "60");
    Type("0000000");
    EXPECT_EQ(wizard.edtInput->text().toStdString(), "60000000");
    EXPECT_EQ(center.KeyList.Keys().size(), TKeyList::kMaxKeys);
}

// Each round types "6", presses a key that neither types nor dispatches, then closes with Escape.
TEST_F(KeyCenterTest, OtherKeysNeitherTypeNorDispatch) {
    // Insert, Delete and Tab while typing, and keys the client has no code for, stop at the typing filter.
    for (uint16_t key : {uint16_t(0), uint16_t(VK_INSERT), uint16_t(VK_DELETE), uint16_t(VK_TAB)}) {
        Type("6");
        Press(key);
        EXPECT_EQ(center.KeyList.Text(), "6");
        Press(VK_ESCAPE);
    }
    EXPECT_TRUE(calls.empty());
}

// Row 1 of the "9999" matches is the second index; a double click chooses it just as Enter does.
TEST_F(KeyCenterTest, DoubleClickChoosesAndLeavesTheCenterIdle) {
    Type("9999");
    wizard.lbxResultStr->setCurrentRow(1);
    emit wizard.lbxResultStr->itemDoubleClicked(wizard.lbxResultStr->item(1));
    EXPECT_THAT(calls, ElementsAre("index 999902 上证Ａ股 1"));
    EXPECT_FALSE(wizard.isVisible());
    EXPECT_TRUE(center.Idle);
    Press(VK_ESCAPE); // straight to the handler
    EXPECT_THAT(calls, ElementsAre("index 999902 上证Ａ股 1", "escape 27 0"));
    Type("6"); // and the next typing opens the wizard again
    EXPECT_TRUE(wizard.isVisible());
}

// Keys sent to the wizard's list go through the key center, so "6" plus "00001" narrows the list
// to one stock.
TEST_F(KeyCenterTest, KeysPressedInTheWizardWindowComeThroughTheKeyCenter) {
    Type("6");
    for (Qt::Key key : {Qt::Key_0, Qt::Key_0, Qt::Key_0, Qt::Key_0, Qt::Key_1}) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(wizard.lbxResultStr, &press);
    }
    EXPECT_EQ(center.KeyList.Text(), "600001");
    EXPECT_THAT(Shown(), ElementsAre("[600001] 邯郸钢铁"));
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(wizard.lbxResultStr, &enter);
    // Enter on the list is acted on through posted events, so they are flushed before the call is
    // checked.
    QCoreApplication::sendPostedEvents(&wizard);
    EXPECT_THAT(calls, ElementsAre("stock 600001 邯郸钢铁 10"));
    EXPECT_FALSE(wizard.isVisible());
}

TEST_F(KeyCenterTest, WizardSitsAtTheMainWindowsBottomRight) {
    QWidget main;
    main.setGeometry(100, 50, 800, 600);
    center.MainWindow = &main;
    Type("6");
    // The wizard's fixed 132 by 194 size feeds the placement below.
    EXPECT_EQ(wizard.size(), QSize(132, 194));
    // left = 100 + 800 - 132 - 5, top = 50 + 600 - 194 - 40
    EXPECT_EQ(wizard.frameGeometry().topLeft(), QPoint(763, 416));
}

// Closing the window directly ends typing, and the next key starts a new text.
TEST_F(KeyCenterTest, ClosingTheWindowItselfReturnsToIdle) {
    Type("6");
    wizard.close();
    EXPECT_TRUE(center.Idle);
    EXPECT_TRUE(center.GetResults().empty());
    Type("P");
    EXPECT_TRUE(wizard.isVisible());
    EXPECT_EQ(center.KeyList.Text(), "P");
}

// Each of these lines fails to parse and is dropped without a call.
TEST_F(KeyCenterTest, LinesThatDoNotParseAreIgnored) {
    for (const char* line :
         {"[000000] 无,00", "[abc] 无,10", "<123456> 无,00", "<> 无,00", "(ZZZ) 无,00", "(61"}) {
        wizard.ChosenLine = line;
        center.EntryChosen(&wizard);
    }
    wizard.ChosenLine = "[600000] 浦发银行,10";
    // A chosen line counts only when the sender is the wizard window.
    center.EntryChosen(nullptr); // not from the wizard window
    EXPECT_TRUE(calls.empty());
    // A kind that is not a number reads as 1: a Shenzhen code.
    wizard.ChosenLine = "[000002] X,xx";
    center.EntryChosen(&wizard);
    EXPECT_THAT(calls, ElementsAre("stock 1000002 X 1"));
}

// With no main window set, the wizard sits 5 pixels from the right and 40 from the bottom of its
// parent, or of the screen's available area when it has no parent.
TEST(KeyCenterPlacement, WithoutAMainWindowTheWizardsParentOrTheScreen) {
    TKeyCenter center;
    QWidget parent;
    parent.setGeometry(0, 0, 400, 300);
    {
        TfrmPinyin wizard(&parent, &center);
        uint16_t key = '6';
        center.HandleKeyDown(nullptr, key, 0);
        QCoreApplication::sendPostedEvents(&wizard);
        EXPECT_EQ(wizard.frameGeometry().topLeft(), QPoint(400 - 132 - 5, 300 - 194 - 40));
        EXPECT_TRUE(wizard.isVisible());
    }
    // The window left the key center when destroyed, open as it was.
    EXPECT_EQ(center.Wizard, nullptr);
    // Destroying the open wizard also left the center idle.
    EXPECT_TRUE(center.Idle);
    TfrmPinyin wizard(nullptr, &center);
    uint16_t key = 'P';
    center.HandleKeyDown(nullptr, key, 0);
    QCoreApplication::sendPostedEvents(&wizard);
    ASSERT_TRUE(wizard.isVisible());
    const QRect screen = wizard.screen()->availableGeometry();
    EXPECT_EQ(wizard.frameGeometry().topLeft(),
              QPoint(screen.left() + screen.width() - 132 - 5, screen.top() + screen.height() - 194 - 40));
}

// Each call returns the same center, and it starts idle.
TEST(KeyCenterSingleton, OneInstance) {
    EXPECT_EQ(&GetKeyCenter(), &GetKeyCenter());
    EXPECT_TRUE(GetKeyCenter().Idle);
}

} // namespace
} // namespace sorvik
