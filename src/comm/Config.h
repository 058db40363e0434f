#pragma once
// The settings the client keeps between runs (proxy, login server, user, remembered password) in
// data/sys/config.xml, the URLs composed from them, and the outcome of the last login.
#include "platform/SecretBox.h"

#include <atomic>
#include <cstdint>
#include <span>
#include <string>

namespace sorvik {

enum class TProxyKind : uint8_t { Http = 0, Socks4 = 1, Socks4A = 2, Socks5 = 3, None = 4 };

class TConfig {
public:
    // Host (and optional port) of the stand-in service that answers for the account, portal and report
    // hosts when config.xml names none.
    static constexpr const char* kDefaultHost = "127.0.0.1:8600";
    // The password the report host's archives are encrypted with, and the report table's password (kept
    // for a table engine that encrypts; the SQLite report table is stored in the clear).
    static constexpr const char* kDefaultReportArchivePassword = "60817";
    static constexpr const char* kDefaultReportTablePassword = "97082";

    // Loads configPath; a missing file is fatal ("系统配置文件未找到，请重新安装软件。"). Passwords are
    // protected with the key in keyPath.
    TConfig(std::string configPath, std::string keyPath);
    TConfig(const TConfig&) = delete;
    TConfig& operator=(const TConfig&) = delete;

    // An unreadable file, one that is not XML or whose root is not Config is fatal
    // ("读系统配置文件错误，请重新安装软件。"); a missing element gives the empty or false value.
    void Load();
    // Takes the settings from the bytes of a config document, passwords unsealed; false, nothing changed,
    // when they are no XML document with the root Config.
    bool Read(std::span<const uint8_t> bytes);
    // Replaces the file atomically with a new UTF-16 document. False when the file could not be written or
    // a password could not be protected (that password is then left out rather than stored in the clear).
    bool Save() const;

    // "http://" + ServerAddr + "/webdata3/", or empty while ServerAddr is empty.
    std::string ServerUrl() const;
    // The account host's login address with the query U, P (both percent-encoded), E and L.
    std::string LoginUrl(const std::string& user, const std::string& password, int32_t mode) const;

    const std::string& UserName() const { return userName_; }
    void SetUserName(std::string value) { userName_ = std::move(value); }
    const std::string& Password() const { return password_; }
    void SetPassword(std::string value) { password_ = std::move(value); }

    // The user name and password the running session was granted with, kept in memory only (never saved):
    // the session reset at logout needs them whether or not the password is remembered.
    void SetSessionUser(std::string user, std::string password) {
        sessionUser_ = std::move(user);
        sessionPassword_ = std::move(password);
    }
    const std::string& SessionUserName() const { return sessionUser_; }
    const std::string& SessionPassword() const { return sessionPassword_; }

    bool LoggedIn() const { return loggedIn_; }
    int32_t LoginResult() const { return loginResult_; }
    void SetLoginResult(int32_t code);
    int32_t Edition() const { return 1; }

    const std::string& FilePath() const { return path_; }

    bool ProxyActive = false;
    TProxyKind ProxyKind = TProxyKind::None;
    std::string ProxyServer;
    int32_t ProxyPort = 0;
    std::string ProxyUserName;
    std::string ProxyPassword;
    bool ProxyAuthentication = false;
    std::string ServerAddr;
    bool RememberPassword = false;
    // Host (and optional port) of the account host behind LoginUrl, of the portal web host and of the
    // report host.
    std::string AccountHost = kDefaultHost;
    std::string PortalHost = kDefaultHost;
    std::string ReportHost = kDefaultHost;
    std::string ReportArchivePassword = kDefaultReportArchivePassword;
    std::string ReportTablePassword = kDefaultReportTablePassword;
    // The K-line chart's figures are remembered across runs.
    bool SaveDrawings = false;
    // Numbers drawn with a decimal point instead of underlined decimals.
    bool DecimalPoint = false;

private:
    // The values of the config.xml the program ships with.
    void ResetToDefaults();
    std::string path_;
    TSecretBox secrets_;
    std::string userName_;
    std::string password_;
    std::string sessionUser_;
    std::string sessionPassword_;
    // Written by the worker when the session ends, read by the GUI thread.
    std::atomic<bool> loggedIn_ = false;
    std::atomic<int32_t> loginResult_ = 0;
};

// The one configuration of the process, loaded from the data root's data/sys/config.xml on first use.
class TConfigFactory {
public:
    static TConfig& GetConfig();
};

} // namespace sorvik
