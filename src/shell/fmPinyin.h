#pragma once
// The keyboard wizard's list window: a small always-on-top tool window with the matches of what the user
// types (each line up to its first ",") and the typed text below. It shows and hides only on the key
// center's posted messages; Enter (through the key center) or a double-click chooses the selected line.
// Keys pressed while it has the focus go to the key center first, then to the list box.
#include <QWidget>

#include <functional>
#include <string>

class QLineEdit;
class QListWidget;

namespace sorvik {

class TKeyCenter;

class TfrmPinyin : public QWidget {
    Q_OBJECT
public:
    static constexpr int kClientWidth = 132;
    static constexpr int kClientHeight = 194;
    static constexpr int kListHeight = 174;
    static constexpr int kItemHeight = 14;
    static constexpr int kInputLength = 8;

    // keyCenter null: the process's key center. The window registers itself there as the wizard.
    explicit TfrmPinyin(QWidget* parent = nullptr, TKeyCenter* keyCenter = nullptr);
    ~TfrmPinyin() override;

    void SetInput(const std::string& text);
    // Fills the list from the key center's results; the first line is selected and chosen.
    void ShowResults();
    // Takes the selected line, hides the window and reports the choice through OnChosen.
    void ChooseSelected();

    QListWidget* lbxResultStr;
    QLineEdit* edtInput;
    std::string InputText;
    // The full result line chosen (GBK), empty when none is.
    std::string ChosenLine;
    std::function<void(QObject* sender)> OnChosen;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void FormCreate();
    void edtInputEnter();
    void lbxResultStrDblClick();

    TKeyCenter* keyCenter_;
};

} // namespace sorvik
