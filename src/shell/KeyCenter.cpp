/*
 * Routes the main window's key presses and runs the type-ahead wizard that turns typed letters and
 * digits into a chosen stock, index or command. HandleKeyDown sends Ctrl+digit, function keys and,
 * while Idle, editing and navigation keys to the On... handlers; keys that IsTyped accepts then go
 * to WizardKey, which feeds KeyList and the wizard's input. Idle, open_ and KeyList are shared
 * state: typing clears Idle and opens the wizard, while closing, hiding or choosing resets all
 * three. EntryChosen reads the chosen line's bracket form to run a command through CmdTable or to
 * build a TIndexData or TStockData for OnIndexChosen or OnStockChosen.
 */
#include "shell/KeyCenter.h"

#include "market/BaseDataStruct.h"
#include "market/CodeTable.h"
#include "platform/GbkText.h"
#include "shell/fmPinyin.h"
#include "ui/MsgDefs.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace sorvik {

namespace {

bool IsTyped(uint16_t key) {
    // Only the low byte is checked and lower-case letters fold to upper case; numpad digits,
    // Backspace, Enter, Escape and the four arrow keys count as typed too.
    char c = static_cast<char>(key & 0xFF);
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z')) return true;
    if (key >= VK_NUMPAD0 && key <= VK_NUMPAD9) return true;
    return key == VK_BACK || key == VK_RETURN || key == VK_ESCAPE || (key >= VK_LEFT && key <= VK_DOWN);
}

// A handler that is not set is skipped.
void Call(const TKeyCenter::TKeyHandler& handler, TKeyCenter& center, uint16_t& key, TShiftState shift) {
    if (handler) handler(center, key, shift);
}

// The text between the first open and the next close character; empty when either is missing.
std::string Between(const std::string& line, char open, char close, std::size_t* closeAt) {
    // Example: for "[123] ABC,05" with '[' and ']' this returns "123" and sets closeAt to 4; when
    // nothing is found, closeAt is left unwritten.
    const std::size_t from = line.find(open);
    if (from == std::string::npos) return {};
    const std::size_t to = line.find(close, from + 1);
    if (to == std::string::npos) return {};
    *closeAt = to;
    return line.substr(from + 1, to - from - 1);
}

// The name shown after the code: past the closing bracket and its blank, up to the first ",".
std::string_view NameAfter(const std::string& line, std::size_t closeAt) {
    std::size_t from = closeAt + 1;
    // Only one blank is skipped; for the example above the name runs from 6 to the comma at 9,
    // giving "ABC".
    if (from < line.size() && line[from] == ' ') ++from;
    std::size_t to = line.find(',', from);
    if (to == std::string::npos) to = line.size();
    return std::string_view(line).substr(from, to - from);
}

// The two characters after the first ",", as a number; fallback when they are none.
int32_t NumberAfterComma(const std::string& line, int32_t fallback) {
    const std::size_t comma = line.find(',');
    if (comma == std::string::npos) return fallback;
    // At most two characters follow the comma, fewer when the line ends sooner, and they go to
    // IntOfText with the fallback.
    return IntOfText(line.substr(comma + 1, 2), fallback);
}

} // namespace

TKeyCenter& GetKeyCenter() {
    // A function-local static, so every caller shares the one key center.
    static TKeyCenter center;
    return center;
}

void TKeyCenter::HandleKeyDown(QObject* /*sender*/, uint16_t& key, TShiftState shift) {
    if (shift & ssCtrl) {
        const char low = static_cast<char>(key & 0xFF);
        // Ctrl with '0' to '5' gives 0 to 5, while the numpad gives only 1 to 5; both return
        // before the wizard sees the key.
        if (low >= '0' && low <= '5') {
            if (OnCtrlDigit) OnCtrlDigit(*this, low - '0');
            return;
        }
        if (key >= VK_NUMPAD0 + 1 && key <= VK_NUMPAD0 + 5) {
            if (OnCtrlDigit) OnCtrlDigit(*this, key - VK_NUMPAD0);
            return;
        }
    }
    // Function keys go to their handler whether or not the wizard is being typed into.
    if (key >= VK_F1 && key <= VK_F12) {
        Call(OnFunctionKey, *this, key, shift);
        return;
    }
    // While Idle, Escape and navigation keys are consumed. Tab, Enter, Insert and Delete call
    // their handler and then fall through to IsTyped, so Enter also reaches WizardKey, and key is
    // passed by reference so a handler may change what comes after.
    if (Idle) {
        switch (key) {
        case VK_ESCAPE:
            Call(OnEscapeKey, *this, key, shift);
            return;
        case VK_TAB:
            Call(OnTabKey, *this, key, shift);
            break;
        case VK_RETURN:
            Call(OnEnterKey, *this, key, shift);
            break;
        case VK_INSERT:
            Call(OnInsertKey, *this, key, shift);
            break;
        case VK_DELETE:
            Call(OnDeleteKey, *this, key, shift);
            break;
        case VK_PRIOR:
        case VK_NEXT:
        case VK_END:
        case VK_HOME:
        case VK_LEFT:
        case VK_UP:
        case VK_RIGHT:
        case VK_DOWN:
            Call(OnNavigationKey, *this, key, shift);
            return;
        default:
            break;
        }
    }
    // While typing (not Idle), every key, Escape and the arrows included, goes to the wizard path.
    if (IsTyped(key)) WizardKey(key);
}

void TKeyCenter::WizardKey(uint16_t key) {
    switch (key) {
    case VK_BACK:
        // Backspace does nothing with the wizard closed; removing the last key closes it.
        if (!open_) return;
        KeyList.RemoveLastKey();
        if (KeyList.Text().empty())
            CloseWizard();
        else
            UpdateWizard();
        return;
    case VK_RETURN:
        Idle = true;
        // Enter picks the wizard's selected entry, if there is a wizard, and then clears and
        // closes.
        if (Wizard) Wizard->ChooseSelected();
        KeyList.Clear();
        CloseWizard();
        return;
    case VK_ESCAPE:
        Idle = true;
        CloseWizard();
        return;
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN:
        // The list box has the focus and moves its selection itself.
        return;
    default:
        // Without a wizard window there is nowhere to type.
        if (!Wizard) return;
        // OpenWizard clears KeyList, so the first key has to be added after opening or it would be
        // lost.
        if (!open_) OpenWizard();
        Idle = false;
        KeyList.AddKey(key);
        UpdateWizard();
        return;
    }
}

void TKeyCenter::OpenWizard() {
    // Needs Wizard to be set; WizardKey checks it before calling.
    KeyList.Clear();
    Wizard->SetInput({});
    Wizard->ShowResults();
    QRect area;
    // The area is the frame of MainWindow's top-level window, else of the wizard parent's, else
    // the screen's free area; with none of these it stays an empty rectangle.
    QWidget* anchor = MainWindow ? MainWindow : Wizard->parentWidget();
    if (anchor) {
        area = anchor->window()->frameGeometry();
    } else {
        QScreen* screen = Wizard->screen() ? Wizard->screen() : QGuiApplication::primaryScreen();
        if (screen) area = screen->availableGeometry();
    }
    const QSize size = Wizard->frameGeometry().size();
    open_ = true;
    // The wizard's bottom-right corner is placed at the area's, less the margins: an area 1920
    // wide starting at 0 with a 300-wide wizard gives x = 1620 - kRightMargin.
    PostMessage(Wizard, WM_WIZARD_SHOW, area.left() + area.width() - size.width() - kRightMargin,
                area.top() + area.height() - size.height() - kBottomMargin);
}

void TKeyCenter::CloseWizard() {
    KeyList.Clear();
    Idle = true;
    open_ = false;
    if (Wizard) PostMessage(Wizard, WM_WIZARD_CLOSE);
}

void TKeyCenter::UpdateWizard() {
    Wizard->SetInput(KeyList.Text());
    Wizard->ShowResults();
}

void TKeyCenter::WizardHidden(TfrmPinyin* wizard) {
    // Hides of any other window are ignored; nothing is posted because the wizard is already
    // hidden.
    if (wizard != Wizard) return;
    KeyList.Clear();
    Idle = true;
    open_ = false;
}

void TKeyCenter::EntryChosen(QObject* sender) {
    // The key list and Idle are reset before the sender check, so a call from any other sender
    // resets them too.
    KeyList.Clear();
    Idle = true;
    if (!Wizard || sender != Wizard) return;
    // A copy: the handlers may open the wizard again.
    const std::string line = Wizard->ChosenLine;
    std::size_t closeAt = 0;
    // '(' is tested first, so a line holding both '(' and '<' is treated as a command.
    if (line.find('(') != std::string::npos) {
        const std::string code = Between(line, '(', ')', &closeAt);
        if (!code.empty() && KeyList.CmdTable) KeyList.CmdTable->Execute(code);
        return;
    }
    if (line.find('<') != std::string::npos) {
        // A code that reads as 0 is ignored; codes below 399999 get kShenzhenOffset added before
        // the index table lookup.
        int32_t code = IntOfText(Between(line, '<', '>', &closeAt), 0);
        if (code == 0) return;
        if (code < 399999) code += kShenzhenOffset;
        // The index must be in IndexTable after the offset is added, unlike a stock, which is
        // passed on without a lookup.
        if (!KeyList.IndexTable || KeyList.IndexTable->FindRow(code) < 0) return;
        TIndexData index;
        index.Code = code;
        // One byte of Name is kept back for the terminator.
        SetField(index.Name, sizeof index.Name - 1, NameAfter(line, closeAt));
        index.Market = NumberAfterComma(line, 1);
        if (OnIndexChosen) OnIndexChosen(*this, index);
        return;
    }
    if (line.find('[') != std::string::npos) {
        int32_t code = IntOfText(Between(line, '[', ']', &closeAt), 0);
        if (code == 0) return;
        const int32_t kind = NumberAfterComma(line, 1);
        // Kinds below 10, including the fallback of 1, add kShenzhenOffset to the code.
        if (kind < 10) code += kShenzhenOffset;
        TStockData stock;
        stock.Code = code;
        SetField(stock.Name, sizeof stock.Name - 1, NameAfter(line, closeAt));
        stock.Kind = kind;
        if (OnStockChosen) OnStockChosen(*this, stock);
    }
}

} // namespace sorvik
