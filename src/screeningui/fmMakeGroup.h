#pragma once
// The small modal dialog "创建新板块" that saves a list of stock codes (a screening result) as a user
// group under a name the caller proposes and the user may edit, and can show the new group at once as a
// tab of the quote table.
#include <QDialog>
#include <QString>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace sorvik {

class TDataCenter;

class TfrmMakeGroup : public QDialog {
    Q_OBJECT
public:
    // The nine characters no group name may hold, in the order the refusal lists them.
    static constexpr const char* kForbidden = "/\\:*?\"<>|";
    static constexpr int kNameLength = 30;

    // Shows a created group as a tab of the quote table.
    using TShowGroupTab = std::function<void(const std::string& name)>;

    // dataCenter null: the process's data center; showTab empty: the quote table through the control center.
    explicit TfrmMakeGroup(QWidget* owner = nullptr, TDataCenter* dataCenter = nullptr,
                           TShowGroupTab showTab = {});
    ~TfrmMakeGroup() override;

    // Shows the dialog modally with the proposed name and a copy of codes; returns QDialog::Accepted
    // after "创  建", QDialog::Rejected otherwise.
    static int ShowMakeGroup(QWidget* owner, const std::string& name, const std::vector<int32_t>& codes,
                             TDataCenter* dataCenter = nullptr, TShowGroupTab showTab = {});
    // What ShowMakeGroup does before showing: the name into the editor (checked), the codes copied.
    void Prepare(const std::string& name, const std::vector<int32_t>& codes);

    // Every change of the name: refuses forbidden characters, enables the button for a usable name.
    void edtGroupNameChange();
    // Saves the group, shows its tab when asked, closes with the OK result.
    void btnCreateClick();

    TDataCenter* DataCenter;
    TShowGroupTab ShowGroupTab;
    std::vector<int32_t> Codes;
    std::string ProposedName;

    QLabel* RzLabel1;
    QLineEdit* edtGroupName;
    QPushButton* btnCreate;
    QCheckBox* chkAddToGrid;

    // Error boxes go through here so tests can answer them; unset: a modal error box.
    std::function<void(const QString& text)> OnMessage;

private:
    void Message(const QString& text);
    bool checking_ = false;
};

} // namespace sorvik
