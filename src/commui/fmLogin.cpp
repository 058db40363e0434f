/*
 * Login dialog that owns an HTTP worker. A login click authenticates, then downloads the daily
 * files and accepts. Each request waits in a nested event loop through WaitFor. Worker callbacks
 * run on the worker thread, so they only set flags and post messages. event() handles those on the
 * GUI thread, ending a wait through CheckWait or moving the progress bar. Every close passes
 * through done(), which aborts waits and saves the server and credentials through FormClose.
 */
#include "commui/fmLogin.h"

#include "comm/AuthAnswer.h"
#include "comm/Config.h"
#include "comm/DailyFiles.h"
#include "comm/HttpComm.h"
#include "comm/RAS.h"
#include "commui/fmProxyConfig.h"
#include "market/TimeUtils.h"
#include "platform/AppDir.h"
#include "platform/FileUtil.h"
#include "ui/MsgDefs.h"
#include "ui/WindowKinds.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QEventLoop>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <cstring>

namespace sorvik {
namespace {

// Size limit for the server list, both when read from disk and when downloaded.
constexpr std::size_t kMaxServerList = 1u << 20;

const QColor kNavy(0, 0, 0x80);

std::string Trim(const std::string& s) {
    std::size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return {};
    std::size_t e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

std::string TrimmedText(const QLineEdit* edit) {
    return edit->text().trimmed().toStdString();
}

} // namespace

TfrmLogin::TfrmLogin(TConfig& config, QWidget* owner, std::string dataRoot)
    : QDialog(owner), config_(config), root_(dataRoot.empty() ? AppDir() : std::move(dataRoot)),
      daily_(root_, config.Edition()) {
    // DataPath joins by plain concatenation, so the root must end in a slash.
    if (root_.back() != '/') root_ += '/';
    setWindowTitle(QStringLiteral("登录服务器"));
    setWindowFlags(kDialogWindowFlags);
    setWindowOpacity(220 / 255.0);

    boxServerList = new QComboBox(this);
    boxServerList->setEditable(false);
    edtUserName = new QLineEdit(this);
    edtPassword = new QLineEdit(this);
    edtPassword->setEchoMode(QLineEdit::Password);
    chkRemember = new QCheckBox(QStringLiteral("记住密码"), this);
    chkInitData = new QCheckBox(QStringLiteral("刷新证券代码表"), this);
    btnLogin = new QPushButton(QStringLiteral("登录"), this);
    btnLogin->setDefault(true);
    btnExit = new QPushButton(QStringLiteral("放弃"), this);
    btnRefreshServerList = new QPushButton(QStringLiteral("刷新服务器列表"), this);
    btnSetProxy = new QPushButton(QStringLiteral("设置代理服务器"), this);
    panStatus = new QLabel(QStringLiteral("等待用户登录"), this);
    barProgress = new QProgressBar(this);
    barProgress->setTextVisible(false);

    auto* fields = new QGridLayout;
    fields->addWidget(new QLabel(QStringLiteral("服务器"), this), 0, 0);
    fields->addWidget(boxServerList, 0, 1);
    fields->addWidget(new QLabel(QStringLiteral("用户名"), this), 1, 0);
    fields->addWidget(edtUserName, 1, 1);
    fields->addWidget(new QLabel(QStringLiteral("密  码"), this), 2, 0);
    fields->addWidget(edtPassword, 2, 1);
    auto* checks = new QHBoxLayout;
    checks->addWidget(chkRemember);
    checks->addWidget(chkInitData);
    auto* buttons = new QGridLayout;
    buttons->addWidget(btnLogin, 0, 0);
    buttons->addWidget(btnExit, 0, 1);
    buttons->addWidget(btnRefreshServerList, 1, 0);
    buttons->addWidget(btnSetProxy, 1, 1);
    auto* status = new QHBoxLayout;
    status->addWidget(panStatus, 1);
    status->addWidget(barProgress, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addLayout(fields);
    layout->addLayout(checks);
    layout->addLayout(buttons);
    layout->addLayout(status);

    // Toggling between the status colour and the window background every 500 ms makes the text
    // flash; SetStatus starts it only for red.
    blink_ = new QTimer(this);
    blink_->setInterval(500);
    connect(blink_, &QTimer::timeout, this, [this] {
        blinkOn_ = !blinkOn_;
        panStatus->setStyleSheet(
            QStringLiteral("color: %1").arg((blinkOn_ ? statusColor_ : palette().window().color()).name()));
    });

    // FormCreate
    const std::string rememberedServer = Trim(config_.ServerAddr);
    chkRemember->setChecked(config_.RememberPassword);
    if (config_.RememberPassword) {
        edtUserName->setText(QString::fromStdString(config_.UserName()));
        edtPassword->setText(QString::fromStdString(config_.Password()));
    }
    // Typing starts in the first field still to fill; the window's first focus would be the server list.
    (edtUserName->text().isEmpty() ? edtUserName : edtPassword)->setFocus();
    LoadServers();
    if (!rememberedServer.empty()) {
        int at = boxServerList->findText(QString::fromStdString(rememberedServer));
        // A remembered server missing from the list leaves the first entry selected.
        if (at >= 0) boxServerList->setCurrentIndex(at);
    }
    Aborted = false;
    // The worker refuses requests until enabled.
    Worker = std::make_unique<THttpComm>(config_);
    Worker->SetEnabled(true);
    // The worker reports progress on its own thread; the bar is set on the GUI thread.
    Worker->OnWorkBegin = [this](THttpComm&, TWorkMode, int64_t total) {
        PostMessage(this, WM_WORK_PROGRESS, wpBegin, static_cast<qintptr>(total));
    };
    Worker->OnWork = [this](THttpComm&, TWorkMode, int64_t count) {
        PostMessage(this, WM_WORK_PROGRESS, wpWork, static_cast<qintptr>(count));
    };
    Worker->OnWorkEnd = [this](THttpComm&, TWorkMode) { PostMessage(this, WM_WORK_PROGRESS, wpEnd); };
    // A failed request ends its wait at once instead of after the whole time-out.
    Worker->OnError = [this](THttpComm&) {
        failed_ = true;
        PostMessage(this, WM_REQUEST_DONE);
    };

    connect(btnLogin, &QPushButton::clicked, this, &TfrmLogin::btnLoginClick);
    connect(btnExit, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnRefreshServerList, &QPushButton::clicked, this, &TfrmLogin::btnRefreshServerListClick);
    connect(btnSetProxy, &QPushButton::clicked, this, &TfrmLogin::btnSetProxyClick);
    connect(chkRemember, &QCheckBox::clicked, this, &TfrmLogin::chkRememberClick);
}

TfrmLogin::~TfrmLogin() {
    // Stopping empties the queue, aborts the running download and parks the worker before the
    // dialog goes away.
    if (Worker) Worker->Stop();
}

std::string TfrmLogin::DataPath(const std::string& relative) const {
    return root_ + relative;
}

QString TfrmLogin::StatusText() const {
    return panStatus->text();
}

// Each line is "name,rest"; only the text before the first comma is listed, so "Main,xyz" shows
// "Main". Lines without a comma are skipped, and Trim removes a trailing carriage return.
void TfrmLogin::LoadServers() {
    Servers.clear();
    boxServerList->clear();
    std::vector<uint8_t> bytes;
    if (ReadFileBytes(DataPath("data/sys/servers.txt"), kMaxServerList, bytes) != TReadResult::Ok) return;
    std::string text(bytes.begin(), bytes.end());
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = Trim(text.substr(start, end - start));
        // Moves past the newline; after the last line start passes the end and the loop stops.
        start = end + 1;
        std::size_t comma = line.find(',');
        if (line.empty() || comma == std::string::npos) continue;
        Servers.push_back(line.substr(0, comma));
        boxServerList->addItem(QString::fromStdString(Servers.back()));
    }
    if (!Servers.empty()) boxServerList->setCurrentIndex(0);
}

void TfrmLogin::SetStatus(const QString& text, const QColor& color) {
    statusColor_ = color;
    blinkOn_ = true;
    panStatus->setText(text);
    panStatus->setStyleSheet(QStringLiteral("color: %1").arg(color.name()));
    // Red marks an error and starts the blinking; any other colour stops it.
    if (color == QColor(Qt::red))
        blink_->start();
    else
        blink_->stop();
    // Repaints now, because the login steps that follow run synchronously inside the click
    // handler.
    QCoreApplication::processEvents();
}

// Returns at once if the flag is already set or the attempt was aborted or failed. Otherwise it
// runs a nested event loop until CheckWait quits it or a timer of seconds + 1 fires: 10 gives
// 11000 ms. waitLoop_ is cleared afterwards, so a late CheckWait does nothing.
bool TfrmLogin::WaitFor(int seconds, const std::atomic<bool>& flag) {
    if (flag || Aborted || failed_) return flag;
    QEventLoop loop;
    QTimer::singleShot((seconds + 1) * 1000, &loop, &QEventLoop::quit);
    waitLoop_ = &loop;
    waitFlag_ = &flag;
    loop.exec();
    waitLoop_ = nullptr;
    waitFlag_ = nullptr;
    return flag;
}

void TfrmLogin::CheckWait() {
    // Reads the flag through the pointer WaitFor stored; only a running wait is quit.
    if (waitLoop_ && (*waitFlag_ || Aborted || failed_)) waitLoop_->quit();
}

void TfrmLogin::Submit(THttpCommReq req) {
    // The caller's handler runs first and the message is posted after it, so CheckWait sees the
    // flag the handler set. Both run on the worker thread.
    req.OnDone = [this, done = std::move(req.OnDone)](const std::string& key, std::span<const uint8_t> body) {
        done(key, body);
        PostMessage(this, WM_REQUEST_DONE);
    };
    Worker->Add(req);
}

// The login button stays enabled because it becomes the stop button while a login runs.
void TfrmLogin::DisableButtons() {
    btnExit->setEnabled(false);
    btnRefreshServerList->setEnabled(false);
    btnSetProxy->setEnabled(false);
}

void TfrmLogin::EnableButtons() {
    btnExit->setEnabled(true);
    btnRefreshServerList->setEnabled(true);
    btnSetProxy->setEnabled(true);
}

void TfrmLogin::Failed(const QString& message) {
    SetStatus(message, Qt::red);
    btnLogin->setText(QStringLiteral("登录"));
    EnableButtons();
}

void TfrmLogin::Authenticate(const std::string& user, const std::string& password) {
    // Reset before submitting, so a result from an earlier attempt cannot end this wait.
    Done = false;
    failed_ = false;
    THttpCommReq req;
    req.Key = "Authenticating...";
    req.Url = config_.LoginUrl(user, password, 0);
    req.MaxBytes = TAuthAnswer::kMaxBytes;
    req.OnDone = [this](const std::string&, std::span<const uint8_t> body) {
        AuthResult = TAuthAnswer::Parse(body);
        Done = true;
    };
    Submit(std::move(req));
    WaitFor(AuthWaitSeconds, Done);
}

void TfrmLogin::btnLoginClick() {
    // Any caption other than the login text means a login is running, so this click stops it.
    // Aborted wakes the wait, and the interrupted call lower on the stack then sees Aborted and
    // reports through Failed.
    if (btnLogin->text() != QStringLiteral("登录")) {
        AuthResult = -3;
        Aborted = true;
        CheckWait();
        EnableButtons();
        btnLogin->setText(QStringLiteral("登录"));
        SetStatus(QString(), kNavy);
        return;
    }
    // -3 is preset, so an attempt that never parses an answer takes the same branch as a rejected
    // one.
    AuthResult = -3;
    Aborted = false;
    btnLogin->setText(QStringLiteral("停止"));
    DisableButtons();
    SetStatus(QStringLiteral("正在登录..."), kNavy);
    // The result is not used; on this platform nothing is dialled.
    if (!ras::IsOnline()) ras::DialDefault();
    // Re-reads the proxy before each login and aborts any download still running, such as a
    // server-list refresh.
    Worker->ApplyProxy();
    config_.ServerAddr = Trim(boxServerList->currentText().toStdString());
    const std::string user = TrimmedText(edtUserName);
    const std::string password = TrimmedText(edtPassword);
    Authenticate(user, password);

    // Abort is tested first, because an aborted wait also leaves Done false.
    if (Aborted) return Failed(QStringLiteral("登录失败：用户中断。"));
    // Done false here means the timer ran out or OnError set failed_.
    if (!Done) return Failed(QStringLiteral("登录失败: 超时"));
    if (AuthResult == -3) return Failed(QStringLiteral("登录失败: 身份验证错误。"));
    if (AuthResult == -1) return Failed(QStringLiteral("登录失败: 重复登录"));
    config_.SetLoginResult(AuthResult);
    if (config_.LoggedIn()) config_.SetSessionUser(user, password);
    DownloadDailyFiles();
    accept();
}

bool TfrmLogin::CodeTableNeeded() const {
    // The checkbox forces a download. Otherwise a missing or short file, or a stored date that is
    // not today, also requires one.
    if (chkInitData->isChecked()) return true;
    std::vector<uint8_t> bytes;
    if (ReadFileBytes(DataPath("data/sys/codetabl.dat"), 64u << 20, bytes) != TReadResult::Ok ||
        bytes.size() < 8)
        return true;
    int32_t date;
    // Bytes 4 to 7 hold the date as a native int32; memcpy avoids an unaligned read.
    std::memcpy(&date, bytes.data() + 4, sizeof date);
    return date != TTimeUtil::DateToInt(TTimeUtil::Now());
}

void TfrmLogin::Download(const std::string& key, const TDailyFile& file, std::atomic<bool>& flag, int seconds) {
    // Both flags are reset before submitting, so an earlier result cannot end this wait.
    flag = false;
    failed_ = false;
    THttpCommReq req;
    req.Key = key;
    req.Url = config_.ServerUrl() + file.UrlPath;
    req.MaxBytes = TDailyFiles::kMaxArchive;
    // flag is captured by reference, so it must outlive the request; the callers pass member
    // flags.
    req.OnDone = [this, file, &flag](const std::string&, std::span<const uint8_t> body) {
        // A code table that fails its check is not stored, so the next login asks for it again.
        if (daily_.Store(file, body) == TUnpackResult::Stored) flag = true;
        else failed_ = true;
    };
    Submit(std::move(req));
    WaitFor(seconds, flag);
}

void TfrmLogin::DownloadDailyFiles() {
    SetStatus(QStringLiteral("下载数据请稍等"), kNavy);
    TableDone = false;
    if (CodeTableNeeded()) {
        // Local data is cleared before a fresh code table is fetched.
        if (OnClearLocalNow) OnClearLocalNow();
        Download("codetable", daily_.CodeTable(), TableDone, TableWaitSeconds);
    } else {
        TableDone = true;
    }
    // News and funds share the Done flag, and Download resets it before each; a download is
    // skipped once the login was aborted.
    if (!Aborted) Download(daily_.Path(daily_.News().Stored), daily_.News(), Done, FileWaitSeconds);
    if (!Aborted) Download(daily_.Path(daily_.Funds().Stored), daily_.Funds(), Done, FileWaitSeconds);
}

void TfrmLogin::FormClose() {
    // The selected server is kept, or the first listed one when nothing is selected. The
    // credentials are saved only while the remember box is ticked and cleared otherwise; Save then
    // writes the configuration.
    const std::string selected = Trim(boxServerList->currentText().toStdString());
    if (boxServerList->currentIndex() >= 0 && !selected.empty())
        config_.ServerAddr = selected;
    else if (!Servers.empty())
        config_.ServerAddr = Servers.front();
    if (chkRemember->isChecked()) {
        config_.SetUserName(TrimmedText(edtUserName));
        config_.SetPassword(TrimmedText(edtPassword));
    } else {
        config_.SetUserName({});
        config_.SetPassword({});
    }
    config_.Save();
}

void TfrmLogin::done(int result) {
    // Leaving while waiting ends the waits first.
    Aborted = true;
    CheckWait();
    FormClose();
    QDialog::done(result);
}

bool TfrmLogin::event(QEvent* event) {
    if (IsMessage(event, WM_SERVERS_RELOAD)) {
        LoadServers();
        return true;
    }
    if (IsMessage(event, WM_REQUEST_DONE)) {
        CheckWait();
        return true;
    }
    if (IsMessage(event, WM_WORK_PROGRESS)) {
        const auto* message = static_cast<const TMessageEvent*>(event);
        // Clamped to 0..INT32_MAX: an unknown length of -1 becomes 0, and a maximum of 0 turns the
        // bar into a busy indicator.
        const qintptr amount = std::clamp<qintptr>(message->LParam, 0, INT32_MAX);
        switch (message->WParam) {
        case wpBegin:
            barProgress->setMaximum(static_cast<int>(amount));
            barProgress->setValue(0);
            break;
        case wpWork:
            // Capped at the maximum, so a body longer than announced keeps the bar full; with
            // maximum 0 the value stays 0.
            barProgress->setValue(static_cast<int>(std::min<qintptr>(amount, barProgress->maximum())));
            break;
        default:
            // The end of a transfer leaves an empty bar with maximum 1.
            barProgress->setMaximum(1);
            barProgress->setValue(0);
            break;
        }
        return true;
    }
    return QDialog::event(event);
}

void TfrmLogin::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        // Escape closes through reject even during a login, when the exit button is disabled.
        reject();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TfrmLogin::chkRememberClick(bool checked) {
    // Writes the fields untrimmed at once; FormClose later stores the trimmed text when the box is
    // still ticked.
    config_.RememberPassword = checked;
    if (checked) {
        config_.SetUserName(edtUserName->text().toStdString());
        config_.SetPassword(edtPassword->text().toStdString());
    } else {
        config_.SetUserName({});
        config_.SetPassword({});
    }
}

void TfrmLogin::btnRefreshServerListClick() {
    THttpCommReq req;
    req.Key = "ServerList";
    req.Url = "http://" + config_.PortalHost + "/softinfo/servers.txt";
    req.MaxBytes = kMaxServerList;
    const std::string stored = DataPath("data/sys/servers.txt");
    // The file is written on the worker thread and the list reloaded on the GUI thread through the
    // posted message. This request goes through Add, not Submit, so no wait is involved.
    req.OnDone = [this, stored](const std::string&, std::span<const uint8_t> body) {
        WriteFileAtomic(stored, body);
        PostMessage(this, WM_SERVERS_RELOAD);
    };
    Worker->Add(req);
}

void TfrmLogin::btnSetProxyClick() {
    TfrmProxyConfig dialog(config_, this);
    dialog.exec();
    // Applied after the modal dialog closes; this also aborts any download still running.
    Worker->ApplyProxy();
}

} // namespace sorvik
