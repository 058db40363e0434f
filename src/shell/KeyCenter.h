#pragma once
// The key dispatcher of the whole client and the state of the keyboard wizard. Every key-down of the main
// window, its child windows, the wizard window and the group-edit hint window comes through
// HandleKeyDown: function keys and Ctrl+digits always go to their handlers; Escape, Tab, Enter, Insert,
// Delete and the navigation keys only while no typing is in progress; digits and letters open the wizard
// and search. A choice in the wizard becomes a command of the command table, an index or a stock handed
// to the handler slots. GUI thread only.
#include "keys/KeyList.h"
#include "ui/VirtualKey.h"

#include <cstdint>
#include <functional>
#include <span>
#include <string>

class QObject;
class QWidget;

namespace sorvik {

struct TIndexData;
struct TStockData;
class TfrmPinyin;

class TKeyCenter {
public:
    using TStockHandler = std::function<void(TKeyCenter& sender, const TStockData& stock)>;
    using TIndexHandler = std::function<void(TKeyCenter& sender, const TIndexData& index)>;
    using TKeyHandler = std::function<void(TKeyCenter& sender, uint16_t& key, TShiftState shift)>;
    using TDigitHandler = std::function<void(TKeyCenter& sender, int digit)>;

    // Pixels between the wizard and the main window's right and bottom edges.
    static constexpr int kRightMargin = 5;
    static constexpr int kBottomMargin = 40;

    TKeyCenter() = default;
    TKeyCenter(const TKeyCenter&) = delete;
    TKeyCenter& operator=(const TKeyCenter&) = delete;

    void SetCmdTable(TCmdTable* table) { KeyList.CmdTable = table; }
    void SetCodeTable(const TCodeTable* table) { KeyList.CodeTable = table; }
    void SetIndexTable(const TIndexCodeTable* table) { KeyList.IndexTable = table; }
    std::span<const std::string> GetResults() const { return KeyList.Results(); }

    // The key-down entry, shaped like a window's key-down event. The key is never changed, so it still
    // reaches the focused control.
    void HandleKeyDown(QObject* sender, uint16_t& key, TShiftState shift);
    // The wizard window reports its chosen line (ChosenLine) with itself as sender.
    void EntryChosen(QObject* sender);

    // The wizard window stops being shown by any way (its own close button included): back to idle.
    void WizardHidden(TfrmPinyin* wizard);
    // Whether the wizard is shown or about to be (its show message is queued).
    bool WizardOpen() const { return open_; }

    TKeyList KeyList;
    bool Idle = true;

    TStockHandler OnStockChosen;
    TIndexHandler OnIndexChosen;
    TKeyHandler OnNavigationKey;
    TKeyHandler OnFunctionKey;
    TKeyHandler OnEscapeKey;
    TDigitHandler OnCtrlDigit;
    TKeyHandler OnEnterKey;
    TKeyHandler OnTabKey;
    TKeyHandler OnInsertKey;
    TKeyHandler OnDeleteKey;

    // The wizard window registers itself here when it is created and leaves when it is destroyed.
    TfrmPinyin* Wizard = nullptr;
    // The window the wizard is placed against (its bottom-right corner); when unset, the wizard's own
    // parent window, or else the screen.
    QWidget* MainWindow = nullptr;

private:
    void WizardKey(uint16_t key);
    void OpenWizard();
    void CloseWizard();
    void UpdateWizard();

    bool open_ = false;
};

// The key center of the process: created on first use, freed when the program ends.
TKeyCenter& GetKeyCenter();

} // namespace sorvik
