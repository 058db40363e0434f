#pragma once
// The login dialog: choose a data server, enter user name and password, set a proxy, authenticate against
// the account host, then fetch the day's code table, news text and fund file.
#include "comm/DailyFiles.h"

#include <QColor>
#include <QDialog>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QEventLoop;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTimer;

namespace sorvik {

class TConfig;
class THttpComm;
struct THttpCommReq;

class TfrmLogin : public QDialog {
    Q_OBJECT
public:
    // dataRoot holds data/ (the program folder); empty means AppDir().
    TfrmLogin(TConfig& config, QWidget* owner, std::string dataRoot = {});
    ~TfrmLogin() override;

    // The data center's ClearLocalNow, run before a new code table is fetched.
    std::function<void()> OnClearLocalNow;
    // Seconds the dialog waits for the account host and for each daily download.
    int AuthWaitSeconds = 30;
    int TableWaitSeconds = 45;
    int FileWaitSeconds = 30;

    void LoadServers();
    void SetStatus(const QString& text, const QColor& color);
    // Runs an event loop until flag is set, the request failed or the user stopped, or more than `seconds`
    // whole seconds passed; the worker's WM_REQUEST_DONE ends the loop, nothing polls.
    bool WaitFor(int seconds, const std::atomic<bool>& flag);
    void Authenticate(const std::string& user, const std::string& password);
    void DownloadDailyFiles();
    void btnLoginClick();
    QString StatusText() const;

    std::vector<std::string> Servers;
    std::unique_ptr<THttpComm> Worker;
    std::atomic<int> AuthResult{-3};
    std::atomic<bool> Aborted{false};
    std::atomic<bool> Done{false};
    std::atomic<bool> TableDone{false};

    QComboBox* boxServerList;
    QLineEdit* edtUserName;
    QLineEdit* edtPassword;
    QCheckBox* chkRemember;
    QCheckBox* chkInitData;
    QPushButton* btnLogin;
    QPushButton* btnExit;
    QPushButton* btnRefreshServerList;
    QPushButton* btnSetProxy;
    QLabel* panStatus;
    QProgressBar* barProgress;

protected:
    void done(int result) override;
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void DisableButtons();
    void EnableButtons();
    void FormClose();
    void Failed(const QString& message);
    void chkRememberClick(bool checked);
    void btnRefreshServerListClick();
    void btnSetProxyClick();
    // Queues a request whose end (answer or failure) posts WM_REQUEST_DONE to the dialog.
    void Submit(THttpCommReq req);
    // Ends the running WaitFor when what it waits for has happened.
    void CheckWait();
    // Queues a daily archive and waits for it; flag is set once it was checked and stored.
    void Download(const std::string& key, const TDailyFile& file, std::atomic<bool>& flag, int seconds);
    bool CodeTableNeeded() const;
    std::string DataPath(const std::string& relative) const;

    TConfig& config_;
    std::string root_;
    TDailyFiles daily_;
    std::atomic<bool> failed_{false};
    QColor statusColor_;
    QTimer* blink_;
    bool blinkOn_ = true;
    QEventLoop* waitLoop_ = nullptr;
    const std::atomic<bool>* waitFlag_ = nullptr;
};

} // namespace sorvik
