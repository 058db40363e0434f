/*
 * Sets up main-window tests. A global environment copies the shipped data into a temporary root
 * and sets SORVIK_HOME before the first test. Each MainStand copies the data into its own folder
 * and optionally aims the server list and hosts at a running quote service. It then resets the
 * process-wide control center, swaps its callbacks for recorders, and shows the main window with
 * its child windows.
 */
#include "support/MainStand.h"

#include "chartmath/FigureStore.h"
#include "commui/fmLogin.h"
#include "shell/KeyCenter.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QThread>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace sorvik::test {

namespace fs = std::filesystem;
using enum TChildWindowType;

namespace {

// The process's own data root (indicator parameters, the process-wide singletons): a copy of the shipped
// data in a temporary folder, set before any test runs.
class ShellHome : public testing::Environment {
public:
    // Runs once before the first test; the data comes from SORVIK_SOURCE_DIR, or else the working
    // folder.
    void SetUp() override {
        home_ = std::make_unique<TempDir>();
        const char* source = std::getenv("SORVIK_SOURCE_DIR");
        fs::copy(fs::path(source ? source : ".") / "data", home_->Path() / "data",
                 fs::copy_options::recursive);
        setenv("SORVIK_HOME", home_->Path().c_str(), 1);
    }
    void TearDown() override { home_.reset(); }

private:
    std::unique_ptr<TempDir> home_;
};

// Registered during static initialization, so it is in place before RUN_ALL_TESTS; gtest takes
// ownership of the object.
[[maybe_unused]] testing::Environment* const kShellHome = testing::AddGlobalTestEnvironment(new ShellHome);

} // namespace

// Works in slices of at most 5 ms with 2 ms sleeps between them until ms pass; ms of 0 or less
// processes nothing.
void Pump(int ms) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(2);
    }
}

std::vector<std::string> MainMarketArgs() {
    return {"--speed", "0", "--seed", "7", "--stocks", "300", "--date", "20240315", "--clock", "14:30:00"};
}

MainStand::MainStand(const QuotedProcess* quoted) {
    const fs::path source = std::getenv("SORVIK_SOURCE_DIR");
    fs::copy(source / "data", dir.Path() / "data", fs::copy_options::recursive);
    if (quoted) dir.Write("data/sys/servers.txt", quoted->ServerAddr() + ",本地行情\n");
    config = std::make_unique<TConfig>(dir.File("data/sys/config.xml"), dir.File("secret.key"));
    // Assigned after TConfig has read config.xml, so these values override the hosts in the file.
    if (quoted) config->AccountHost = config->PortalHost = config->ReportHost = quoted->ServerAddr();
    center = std::make_unique<TDataCenter>(*config, dir.Path().string() + "/");
    // The control center is process-wide, so state left by an earlier test is reset here.
    TControlCenter& cc = Cc();
    cc.CurrentWindow = cwtGraph;
    cc.WindowHistory = {cwtGraph};
    cc.GroupEditMode = false;
    cc.FullScreen = false;
    cc.AccountToolbarsHidden = false;
    cc.RankingIndex = 0;
    cc.KLineToolsEnabled = false;
    // OnConfirm answers with the value confirms holds at the moment it is asked, so a test can
    // change the answer between steps.
    cc.OnMessage = [this](const QString& text, bool) { messages.push_back(text); };
    cc.OnConfirm = [this](const QString& text) {
        questions.push_back(text);
        return confirms;
    };
    cc.OnOpenExternal = [this](const QString& url) {
        opened.push_back(url);
        return browserStarts;
    };
    cc.OnShowNews = [this](TfrmHotinfo& window) {
        news.emplace_back(window.FileName, window.edtContent->toPlainText());
    };
    main = std::make_unique<TfrmMain>(center.get(), config.get());
    wizard = std::make_unique<TfrmPinyin>(nullptr, &GetKeyCenter());
    main->OnConfirmExit = [] { return true; };
    main->OnTerminate = [] {};
    ranking = new TfrmChart(nullptr, center.get());
    multi = new TfrmMultiGraph(nullptr, center.get());
    f10 = new TfrmF10Info(nullptr, center.get());
    deal = new TfrmDeal(nullptr, center.get());
    indexDeal = new TfrmIndexDeal(nullptr, center.get());
    grid = new TfrmGrid(nullptr, center.get());
    dayLine = new TfrmDayLine(nullptr, center.get());
    account = new TfrmAccount(nullptr, center.get());
    graph = new TfrmGraph(nullptr, center.get());
    for (TfrmBaseMDI* window : std::initializer_list<TfrmBaseMDI*>{ranking, multi, f10, deal, indexDeal, grid,
                                                                    dayLine, account, graph})
        main->AddChildWindow(window);
    main->resize(1280, 800);
    main->show();
    Pump();
}

MainStand::~MainStand() {
    TControlCenter& cc = Cc();
    // Set again in case a test replaced it, so the main window's exit check answers yes while it
    // is destroyed.
    main->OnConfirmExit = [] { return true; };
    wizard.reset();
    main.reset();
    // The recorders capture this, so they are cleared for later tests that use the same control
    // center.
    cc.OnMessage = nullptr;
    cc.OnConfirm = nullptr;
    cc.FigureStore.reset();
    cc.OnOpenExternal = nullptr;
    cc.OnShowLogin = nullptr;
    cc.OnShowNews = nullptr;
    cc.DataCenter = nullptr;
    cc.Config = nullptr;
}

void MainStand::LoginAs(const char* user, const char* password) {
    // The hook stays installed until the destructor and holds user and password as pointers, so
    // both must stay valid while it can run; string literals do.
    Cc().OnShowLogin = [this, user, password] {
        TfrmLogin login(*config, main.get(), dir.Path().string() + "/");
        login.OnClearLocalNow = [this] { center->ClearLocalNow(); };
        login.edtUserName->setText(QString::fromUtf8(user));
        login.edtPassword->setText(QString::fromUtf8(password));
        login.AuthWaitSeconds = 5;
        login.TableWaitSeconds = login.FileWaitSeconds = 15;
        login.btnLogin->click();
    };
    Cc().Login();
}

void MainStand::Key(int qtKey, Qt::KeyboardModifiers modifiers) {
    QKeyEvent press(QEvent::KeyPress, qtKey, modifiers);
    // Sent synchronously to the current window's widget; Pump then runs whatever the key queued.
    QApplication::sendEvent(Cc().Window(Cc().CurrentWindow), &press);
    Pump();
}

} // namespace sorvik::test
