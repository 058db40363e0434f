/*
 * Drives the login dialog TfrmLogin against a QuotedProcess server. Each test copies the shipped
 * config.xml into a temp folder and points TConfig's account and portal hosts at the server. It
 * fills in the user name and password and clicks the login button. The click returns only when the
 * login has ended, so results are checked straight after it. The server's fault options (stall or
 * corrupt on a URL pattern) produce the timeout, interrupt and bad-answer cases. The last test
 * checks how the proxy dialog maps its protocol buttons to TProxyKind.
 */
#include "comm/Config.h"
#include "commui/fmLogin.h"
#include "commui/fmProxyConfig.h"
#include "market/TimeUtils.h"
#include "support/ByteBuilder.h"
#include "support/QuotedProcess.h"
#include "support/TempDir.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace sorvik {
namespace {

namespace fs = std::filesystem;

class LoginTest : public testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(dir_.Path() / "data/sys");
        fs::create_directories(dir_.Path() / "data/info");
        // SORVIK_SOURCE_DIR names the source tree. Its config.xml is copied so each test starts
        // from the shipped settings and writes only its own copy.
        fs::copy_file(fs::path(std::getenv("SORVIK_SOURCE_DIR")) / "data/sys/config.xml",
                      dir_.Path() / "data/sys/config.xml");
        config_ = std::make_unique<TConfig>(dir_.File("data/sys/config.xml"), dir_.File("secret.key"));
    }

    void UseServer(const test::QuotedProcess& q) {
        config_->AccountHost = q.ServerAddr();
        config_->PortalHost = q.ServerAddr();
        // The list starts with a blank line and an indented entry and ends with a line without a
        // comma. The dialog must keep only the two comma lines, with spaces trimmed, which the
        // first test checks against Servers.
        dir_.Write("data/sys/servers.txt",
                   "\n  other.example,其它\n" + q.ServerAddr() + ",本地行情\nno comma\n");
    }

    std::unique_ptr<TfrmLogin> Dialog(const char* user, const char* password) {
        auto dialog = std::make_unique<TfrmLogin>(*config_, nullptr, dir_.Path().string());
        // Index 1 is the second kept entry, the test server.
        dialog->boxServerList->setCurrentIndex(1);
        dialog->edtUserName->setText(QString::fromUtf8(user));
        dialog->edtPassword->setText(QString::fromUtf8(password));
        // The waits are shortened so a hung step fails in seconds; tests that need other limits
        // overwrite them after this call.
        dialog->AuthWaitSeconds = 5;
        dialog->TableWaitSeconds = dialog->FileWaitSeconds = 10;
        return dialog;
    }

    test::TempDir dir_;
    std::unique_ptr<TConfig> config_;
};

TEST_F(LoginTest, SuccessfulLoginFetchesTheDailyFiles) {
    test::QuotedProcess q({"--speed", "0", "--stocks", "300"});
    ASSERT_TRUE(q.Running());
    UseServer(q);
    // The spaces around the user name must not stop the login.
    auto dialog = Dialog(" demo ", "demo");
    ASSERT_EQ(dialog->Servers, (std::vector<std::string>{"other.example", q.ServerAddr()}));
    bool cleared = false;
    dialog->OnClearLocalNow = [&] { cleared = true; };
    dialog->show();
    dialog->btnLogin->click();
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_TRUE(config_->LoggedIn());
    EXPECT_EQ(config_->ServerAddr, q.ServerAddr());
    // No codetabl.dat exists yet, so OnClearLocalNow must be called before a new table is fetched.
    EXPECT_TRUE(cleared); // no code table yet: the day's cache is cleared and a new table fetched
    // The fetched table must be larger than 16 + 1326 bytes, the size of the table that
    // TodaysCodeTableIsNotFetchedAgain writes by hand.
    EXPECT_GT(fs::file_size(dir_.File("data/sys/codetabl.dat")), 16u + 1326u);
    EXPECT_TRUE(fs::exists(dir_.File("data/sys/hotinfo1.rtf")));
    EXPECT_TRUE(fs::exists(dir_.File("data/info/jjjb.txt")));
}

// A wrong password and an unknown user give the same authentication-error message. After each, the
// dialog stays visible, the button has its login text again, Exit is enabled and nobody is logged
// in.
TEST_F(LoginTest, FailuresKeepTheDialogOpen) {
    test::QuotedProcess q({"--speed", "0", "--stocks", "300"});
    UseServer(q);
    struct Case {
        const char* user;
        const char* password;
        const char* message;
    } cases[] = {
        {"demo", "wrong", "登录失败: 身份验证错误。"},
        {"nobody", "demo", "登录失败: 身份验证错误。"},
    };
    for (const Case& c : cases) {
        auto dialog = Dialog(c.user, c.password);
        dialog->show();
        dialog->btnLogin->click();
        EXPECT_EQ(dialog->StatusText(), QString::fromUtf8(c.message)) << c.user;
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(dialog->btnLogin->text(), QStringLiteral("登录"));
        EXPECT_TRUE(dialog->btnExit->isEnabled());
        EXPECT_FALSE(config_->LoggedIn());
    }
    // A second login of the same user before the first ended is refused.
    auto first = Dialog("demo", "demo");
    // This dialog is never shown, yet the click still logs in; the second dialog then tries the
    // same user while that login holds.
    first->btnLogin->click();
    ASSERT_TRUE(config_->LoggedIn());
    auto second = Dialog("demo", "demo");
    second->show();
    second->btnLogin->click();
    EXPECT_EQ(second->StatusText(), QStringLiteral("登录失败: 重复登录"));
}

// The stall fault keeps the account host silent. With AuthWaitSeconds at 1, the timeout message
// must come well inside the 5-second bound.
TEST_F(LoginTest, SilentAccountHostTimesOut) {
    test::QuotedProcess q({"--speed", "0", "--stocks", "300", "--fault", "stall:/soft/*"});
    UseServer(q);
    auto dialog = Dialog("demo", "demo");
    dialog->AuthWaitSeconds = 1;
    dialog->show();
    QElapsedTimer clock;
    clock.start();
    dialog->btnLogin->click();
    EXPECT_EQ(dialog->StatusText(), QStringLiteral("登录失败: 超时"));
    EXPECT_LT(clock.elapsed(), 5000);
}

TEST_F(LoginTest, AnswerThatIsNotANumberIsAnAuthenticationError) {
    // The corrupt fault turns the account answer into something that is not a number, which must
    // be reported as an authentication error.
    test::QuotedProcess q({"--speed", "0", "--stocks", "300", "--fault", "corrupt:/soft/*"});
    UseServer(q);
    auto dialog = Dialog("demo", "demo");
    dialog->show();
    dialog->btnLogin->click();
    EXPECT_EQ(dialog->StatusText(), QStringLiteral("登录失败: 身份验证错误。"));
    EXPECT_FALSE(config_->LoggedIn());
}

// 停止 pressed while the dialog waits: during authentication the login fails, during the downloads the dialog
// closes logged in without the downloads left.
TEST_F(LoginTest, StopEndsTheWaits) {
    struct Case {
        const char* stalled;
        const char* status;
        bool loggedIn;
    } cases[] = {
        {"stall:/soft/*", "登录失败：用户中断。", false},
        {"stall:/webdata3/sys/*", "", true},
    };
    for (const Case& c : cases) {
        test::QuotedProcess q({"--speed", "0", "--stocks", "300", "--fault", c.stalled});
        UseServer(q);
        auto dialog = Dialog("demo", "demo");
        // All waits are raised to 20 seconds, so only the Stop click can end the run within the
        // 5-second bound.
        dialog->TableWaitSeconds = dialog->FileWaitSeconds = dialog->AuthWaitSeconds = 20;
        dialog->show();
        // The click below blocks in the login's own event loop, and this timer fires inside it.
        // After 700 ms the button must read Stop, and clicking it again interrupts whichever step
        // is stalled.
        QTimer::singleShot(700, dialog.get(), [&] {
            EXPECT_EQ(dialog->btnLogin->text(), QStringLiteral("停止")) << c.stalled;
            dialog->btnLogin->click();
        });
        QElapsedTimer clock;
        clock.start();
        dialog->btnLogin->click();
        EXPECT_LT(clock.elapsed(), 5000) << c.stalled;
        EXPECT_EQ(config_->LoggedIn(), c.loggedIn) << c.stalled;
        EXPECT_EQ(dialog->btnLogin->text(), QStringLiteral("登录")) << c.stalled;
        if (!c.loggedIn)
            EXPECT_EQ(dialog->StatusText(), QString::fromUtf8(c.status)) << c.stalled;
        else
            EXPECT_EQ(dialog->result(), QDialog::Accepted) << c.stalled;
        config_->SetLoginResult(-3);
    }
}

TEST_F(LoginTest, TodaysCodeTableIsNotFetchedAgain) {
    test::QuotedProcess q({"--speed", "0", "--stocks", "300"});
    UseServer(q);
    test::ByteBuilder table(16 + 1326);
    // The table is stamped at offset 4 with today's date from DateToInt. The dialog then treats it
    // as current: no clearing, no zip download and no change to the file's size.
    table.I32(0, 0).I32(4, TTimeUtil::DateToInt(TTimeUtil::Now()));
    dir_.Write("data/sys/codetabl.dat", table.Str());
    auto dialog = Dialog("demo", "demo");
    bool cleared = false;
    dialog->OnClearLocalNow = [&] { cleared = true; };
    dialog->btnLogin->click();
    EXPECT_TRUE(config_->LoggedIn());
    EXPECT_FALSE(cleared);
    EXPECT_FALSE(fs::exists(dir_.File("data/sys/codetabl.zip")));
    EXPECT_EQ(fs::file_size(dir_.File("data/sys/codetabl.dat")), 16u + 1326u);
}

// The portal host points at the server, but no servers.txt is written, so the first dialog's list
// is empty.
TEST_F(LoginTest, ServerListRefreshAndClosing) {
    test::QuotedProcess q({"--speed", "0", "--stocks", "300"});
    config_->PortalHost = q.ServerAddr();
    config_->ServerAddr = "kept.example";
    auto dialog = Dialog("demo", "demo");
    EXPECT_TRUE(dialog->Servers.empty()); // no servers.txt yet
    dialog->reject();                     // an empty list leaves the stored server alone
    EXPECT_EQ(config_->ServerAddr, "kept.example");

    auto refreshed = Dialog("demo", "demo");
    // The refresh completes asynchronously, so the loop pumps events for up to 5 seconds until
    // Servers fills.
    refreshed->btnRefreshServerList->click();
    QElapsedTimer clock;
    clock.start();
    while (refreshed->Servers.empty() && clock.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    ASSERT_FALSE(refreshed->Servers.empty());
    EXPECT_NE(std::find(refreshed->Servers.begin(), refreshed->Servers.end(), q.ServerAddr()),
              refreshed->Servers.end());
}

TEST_F(LoginTest, RememberedPasswordIsStoredOnlyWhenAsked) {
    {
        auto dialog = Dialog(" demo ", " secret ");
        // Settings are written even though the dialog is rejected. The reread TConfig uses the
        // same secret.key and must give back the trimmed name and password, while the raw file
        // must not contain the password text.
        dialog->chkRemember->click();
        dialog->reject();
    }
    TConfig reread(dir_.File("data/sys/config.xml"), dir_.File("secret.key"));
    reread.Load();
    EXPECT_TRUE(reread.RememberPassword);
    EXPECT_EQ(reread.UserName(), "demo");
    EXPECT_EQ(reread.Password(), "secret");
    std::ifstream raw(dir_.File("data/sys/config.xml"), std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(raw)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes.find("secret"), std::string::npos);
}

// What the user types first lands in the first field still to fill, not in the server list.
TEST_F(LoginTest, FocusStartsInTheFirstFieldToFill) {
    struct Case {
        bool remembered;
        const char* expected;
    } cases[] = {{false, "user name"}, {true, "password"}};
    // Focus must land in the user-name field when nothing is remembered, and in the password field
    // when the name and password are remembered.
    for (const Case& c : cases) {
        config_->RememberPassword = c.remembered;
        config_->SetUserName(c.remembered ? "demo" : "");
        config_->SetPassword(c.remembered ? "demo" : "");
        TfrmLogin dialog(*config_, nullptr, dir_.Path().string());
        QLineEdit* expected = c.remembered ? dialog.edtPassword : dialog.edtUserName;
        dialog.show();
        dialog.activateWindow();
        QElapsedTimer clock;
        clock.start();
        while (!dialog.isActiveWindow() && clock.elapsed() < 2000) QCoreApplication::processEvents();
        ASSERT_TRUE(dialog.isActiveWindow()) << c.expected;
        EXPECT_EQ(QApplication::focusWidget(), expected) << c.expected;
        dialog.reject();
    }
}

// gbxAll is enabled only while chkUseProxy is checked. Protocol button 2 gives Socks5, and Socks4A
// shows as button 1. A user name without a password leaves authentication off, and the server
// address is trimmed. Unchecking the proxy clears only ProxyActive.
TEST(ProxyDialog, ProtocolRoundTrip) {
    test::TempDir dir;
    fs::create_directories(dir.Path() / "data/sys");
    fs::copy_file(fs::path(std::getenv("SORVIK_SOURCE_DIR")) / "data/sys/config.xml",
                  dir.Path() / "data/sys/config.xml");
    TConfig config(dir.File("data/sys/config.xml"), dir.File("secret.key"));
    config.Load();
    {
        TfrmProxyConfig dialog(config, nullptr);
        EXPECT_FALSE(dialog.gbxAll->isEnabled());
        dialog.chkUseProxy->setChecked(true);
        EXPECT_TRUE(dialog.gbxAll->isEnabled());
        dialog.edtServerAddr->setText(QStringLiteral(" 127.0.0.1 "));
        dialog.rgpServerProtocol[2]->setChecked(true);
        dialog.edtUsername->setText(QStringLiteral("u"));
        dialog.btnOK->click();
    }
    EXPECT_TRUE(config.ProxyActive);
    EXPECT_EQ(config.ProxyKind, TProxyKind::Socks5);
    EXPECT_EQ(config.ProxyServer, "127.0.0.1");
    EXPECT_FALSE(config.ProxyAuthentication); // no password
    {
        TfrmProxyConfig dialog(config, nullptr);
        EXPECT_TRUE(dialog.rgpServerProtocol[2]->isChecked());
    }
    config.ProxyKind = TProxyKind::Socks4A;
    {
        TfrmProxyConfig dialog(config, nullptr);
        EXPECT_TRUE(dialog.rgpServerProtocol[1]->isChecked());
        dialog.chkUseProxy->setChecked(false);
        dialog.btnOK->click();
    }
    EXPECT_FALSE(config.ProxyActive);
    EXPECT_EQ(config.ProxyKind, TProxyKind::Socks4A); // the other fields keep their values
}

} // namespace
} // namespace sorvik
