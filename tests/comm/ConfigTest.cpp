/*
 * Tests for TConfig, which reads and saves an XML configuration file, and for TConfigFactory. Each
 * ConfigTest gets a fresh temporary folder and a FatalCatcher, so fatal reports are collected and
 * the test keeps running. LoadText writes config.xml and builds a new TConfig from the file path
 * and a key path. The tests cover strict reading of UTF-8 and UTF-16 files, setting damaged files
 * aside through TDamagedFiles, the layout and password protection of saved files, and building
 * login and server URLs.
 */
#include "comm/Config.h"

#include "comm/FatalError.h"
#include "platform/DamagedFiles.h"
#include "support/TempDir.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iconv.h>
#include <pugixml.hpp>
#include <sys/stat.h>

namespace sorvik {
namespace {

// The exact text that a missing config.xml must report through the fatal handler.
const std::string kMissing = "严重错误: [系统配置文件未找到，请重新安装软件。]";
const std::string kUnreadable = "严重错误: [读系统配置文件错误，请重新安装软件。]";

// Writes the FF FE byte order mark and then the UTF-16LE text after it. Four bytes per input byte
// is more than any UTF-8 sequence needs in UTF-16. The unused tail, outLeft, is cut off at the
// end. Example: "A" starts as a 6-byte buffer; 2 bytes are left unused, so the result is FF FE 41
// 00. Callers take substr(2) to drop the mark when they search inside a file.
std::string Utf16Le(const std::string& utf8) {
    iconv_t cd = iconv_open("UTF-16LE", "UTF-8");
    std::string out(utf8.size() * 4 + 2, '\0');
    char* in = const_cast<char*>(utf8.data());
    size_t inLeft = utf8.size();
    char* dst = out.data() + 2;
    size_t outLeft = out.size() - 2;
    iconv(cd, &in, &inLeft, &dst, &outLeft);
    iconv_close(cd);
    out.resize(out.size() - outLeft);
    out[0] = '\xFF';
    out[1] = '\xFE';
    return out;
}

// Returns the file's raw bytes; a file that cannot be opened gives an empty string.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Collects fatal messages instead of ending the test program.
class FatalCatcher {
public:
    // The handler captures this, so the catcher must outlive every TConfig that can report. As a
    // fixture member it is destroyed before dir.
    FatalCatcher() {
        previous_ = TFatalError::SetHandler([this](const std::string& m) { messages.push_back(m); });
    }
    // Puts back the handler that was active before, so one test's catcher does not leak into the
    // next.
    ~FatalCatcher() { TFatalError::SetHandler(previous_); }
    std::vector<std::string> messages;

private:
    TFatalError::Handler previous_;
};

class ConfigTest : public ::testing::Test {
protected:
    // Must stay declared before path and key, since members are built in declaration order and
    // both file paths come from dir.
    test::TempDir dir;
    FatalCatcher fatal;
    std::string path = dir.File("data/sys/config.xml");
    // Save creates the key here; a missing key file after reading shows that loading alone never
    // creates one.
    std::string key = dir.File("home/.config/sorvik/secret.key");

    // Overwrites config.xml on every call, so each loop case reads its own text with a new
    // TConfig.
    std::unique_ptr<TConfig> LoadText(const std::string& xml) {
        dir.Write("data/sys/config.xml", xml);
        return std::make_unique<TConfig>(path, key);
    }
};

// The declaration says UTF-16 and the test passes the text through Utf16Le, so this checks the
// BOM-marked UTF-16 path. The passwords are plain text in the file.
const char* kFullFile = R"(<?xml version="1.0" encoding="UTF-16"?>
<Config>
  <Notice Date="2001-01-01">anything</Notice>
  <Proxy>
    <Active>Yes</Active>
    <ServerType>Socks4A</ServerType>
    <ServerAddr>proxy.example</ServerAddr>
    <ServerPort>1080</ServerPort>
    <Authentication>Yes</Authentication>
    <UserName>代理用户</UserName>
    <Password>plain-proxy-pw</Password>
  </Proxy>
  <Login>
    <UserName>张三</UserName>
    <Password>plain-login-pw</Password>
    <ServerAddr>127.0.0.1:8601</ServerAddr>
    <RememberPassword>Yes</RememberPassword>
  </Login>
  <Hosts>
    <AccountHost>127.0.0.2:81</AccountHost>
    <PortalHost>127.0.0.3:82</PortalHost>
    <ReportHost>127.0.0.4:83</ReportHost>
  </Hosts>
  <Reports>
    <ArchivePassword>plain-archive-pw</ArchivePassword>
    <TablePassword>plain-table-pw</TablePassword>
  </Reports>
</Config>
)";

TEST_F(ConfigTest, ReadsEveryElementOfAUtf16File) {
    auto config = LoadText(Utf16Le(kFullFile));
    EXPECT_TRUE(fatal.messages.empty());
    EXPECT_TRUE(config->ProxyActive);
    EXPECT_EQ(config->ProxyKind, TProxyKind::Socks4A);
    EXPECT_EQ(config->ProxyServer, "proxy.example");
    EXPECT_EQ(config->ProxyPort, 1080);
    EXPECT_TRUE(config->ProxyAuthentication);
    EXPECT_EQ(config->ProxyUserName, "代理用户");
    // Plain passwords of older files do not unprotect and are taken as they are.
    EXPECT_EQ(config->ProxyPassword, "plain-proxy-pw");
    EXPECT_EQ(config->UserName(), "张三");
    EXPECT_EQ(config->Password(), "plain-login-pw");
    EXPECT_EQ(config->ServerAddr, "127.0.0.1:8601");
    EXPECT_TRUE(config->RememberPassword);
    EXPECT_EQ(config->AccountHost, "127.0.0.2:81");
    EXPECT_EQ(config->PortalHost, "127.0.0.3:82");
    EXPECT_EQ(config->ReportHost, "127.0.0.4:83");
    EXPECT_EQ(config->ReportArchivePassword, "plain-archive-pw");
    EXPECT_EQ(config->ReportTablePassword, "plain-table-pw");
    // No login result has been set yet, so the client is not logged in.
    EXPECT_FALSE(config->LoggedIn());
    EXPECT_EQ(config->Edition(), 1);
}

TEST_F(ConfigTest, AbsentElementsGiveEmptyValuesAndDefaultHosts) {
    auto config = LoadText("<Config><Proxy/></Config>");
    EXPECT_TRUE(fatal.messages.empty());
    EXPECT_FALSE(config->ProxyActive);
    EXPECT_EQ(config->ProxyKind, TProxyKind::None);
    EXPECT_EQ(config->ProxyServer, "");
    EXPECT_EQ(config->ProxyPort, 0);
    EXPECT_FALSE(config->ProxyAuthentication);
    EXPECT_EQ(config->Password(), "");
    EXPECT_EQ(config->ServerAddr, "");
    EXPECT_FALSE(config->RememberPassword);
    EXPECT_EQ(config->AccountHost, TConfig::kDefaultHost);
    EXPECT_EQ(config->PortalHost, TConfig::kDefaultHost);
    EXPECT_EQ(config->ReportHost, TConfig::kDefaultHost);
    // Without a Reports group, the two report passwords take built-in values instead of empty
    // ones.
    EXPECT_EQ(config->ReportArchivePassword, "60817");
    EXPECT_EQ(config->ReportTablePassword, "97082");
    EXPECT_FALSE(config->DecimalPoint) << "underlined decimals unless the file says otherwise";
    EXPECT_FALSE(std::filesystem::exists(key)); // reading never makes a key
}

// Active is true only for the exact text "Yes". ServerType must match a kind name in exact case,
// or it reads as None. A port counts only when the whole text is a decimal that fits int32_t,
// otherwise it is 0; "-1" is accepted as -1, while "99999999999" is past the int32_t range and
// gives 0.
TEST_F(ConfigTest, ElementTextsAreReadStrictly) {
    struct Case {
        const char* active;
        const char* type;
        const char* port;
        bool wantActive;
        TProxyKind wantKind;
        int32_t wantPort;
    };
    const Case cases[] = {
        {"Yes", "Http", "8080", true, TProxyKind::Http, 8080},
        {"YES", "Socks4", "1080", false, TProxyKind::Socks4, 1080},
        {"yes", "Socks4A", "abc", false, TProxyKind::Socks4A, 0},
        {" Yes", "Socks5", "80x", false, TProxyKind::Socks5, 0},
        {"No", "socks5", "", false, TProxyKind::None, 0},
        {"", "", "99999999999", false, TProxyKind::None, 0},
        {"Yes", "Socks 5", "-1", true, TProxyKind::None, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.active) + "|" + c.type + "|" + c.port);
        auto config =
            LoadText(std::string("<Config><Proxy><Active>") + c.active + "</Active><ServerType>" + c.type +
                     "</ServerType><ServerPort>" + c.port + "</ServerPort></Proxy></Config>");
        EXPECT_EQ(config->ProxyActive, c.wantActive);
        EXPECT_EQ(config->ProxyKind, c.wantKind);
        EXPECT_EQ(config->ProxyPort, c.wantPort);
    }
}

// The handler only collects and does not end the program, so the constructor returns after one
// report.
TEST_F(ConfigTest, AMissingFileIsFatal) {
    TConfig config(path, key);
    EXPECT_EQ(fatal.messages, std::vector<std::string>{kMissing});
}

// config.xml is the user's own file: a damaged one is kept under another name and the client starts
// from the shipped defaults instead of asking for a reinstall.
TEST_F(ConfigTest, ABrokenFileIsSetAsideAndRebuiltFromTheDefaults) {
    // 2u << 20 is 2097152 spaces, so the file is over two MiB.
    const std::pair<const char*, std::string> cases[] = {
        {"empty", ""},
        {"not XML", "proxy=on"},
        {"cut off", "<Config><Proxy><Active>Yes</Act"},
        {"other root", "<Settings><Proxy/></Settings>"},
        {"UTF-16 with another root", Utf16Le("<?xml version=\"1.0\"?><config/>")},
        {"over the size limit", "<Config>" + std::string(2u << 20, ' ') + "</Config>"},
    };
    // Clears notes from earlier tests so each case can expect exactly one new note.
    TDamagedFiles::Take();
    for (const auto& [name, text] : cases) {
        SCOPED_TRACE(name);
        fatal.messages.clear();
        std::unique_ptr<TConfig> config = LoadText(text);
        EXPECT_TRUE(fatal.messages.empty());
        EXPECT_EQ(config->ServerAddr, TConfig::kDefaultHost);
        EXPECT_EQ(config->AccountHost, TConfig::kDefaultHost);
        EXPECT_EQ(config->ProxyKind, TProxyKind::Http);
        EXPECT_FALSE(config->RememberPassword);
        // The second member of each note is the path of the user's kept copy, compared byte for
        // byte with what was loaded.
        const auto noted = TDamagedFiles::Take();
        ASSERT_EQ(noted.size(), 1u);
        std::ifstream kept(noted[0].second, std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), text) << "the user's copy is kept";
        // Reading the rebuilt file again must give no fatal report and no new damage note.
        TConfig again(path, key);
        EXPECT_TRUE(fatal.messages.empty()) << "the rebuilt file reads";
        EXPECT_TRUE(TDamagedFiles::Take().empty());
        // Removes the kept copy so it cannot mix with the next case.
        std::filesystem::remove(noted[0].second);
    }
}

TEST_F(ConfigTest, SaveWritesAnIndentedUtf16DocumentWithProtectedPasswords) {
    auto config = LoadText("<Config/>");
    config->ProxyActive = true;
    config->ProxyKind = TProxyKind::Socks5;
    config->ProxyServer = "127.0.0.1";
    config->ProxyPort = 1080;
    config->ProxyAuthentication = true;
    config->ProxyUserName = "bob";
    config->ProxyPassword = "Proxy&Secret#1";
    config->SetUserName("张三");
    config->SetPassword("Login&Secret#2");
    config->ServerAddr = "127.0.0.1:8601";
    config->RememberPassword = true;
    config->PortalHost = "127.0.0.9";
    config->ReportArchivePassword = "Archive#3";
    config->SaveDrawings = true;
    config->DecimalPoint = true;
    ASSERT_TRUE(config->Save());

    std::string bytes = ReadAll(path);
    ASSERT_GE(bytes.size(), 2u);
    EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE");
    // The declaration is followed by a newline and a tab before the first child, so the file is
    // indented with tabs. The search uses UTF-16 text without its BOM.
    EXPECT_NE(bytes.find(Utf16Le("<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n<Config>\n\t<").substr(2)),
              std::string::npos);
    // No secret may appear in the file in UTF-16 or as raw bytes, not even in XML-escaped form.
    // "97082", the default table password, is protected as well.
    for (const char* secret : {"Proxy&Secret#1", "Login&Secret#2", "Proxy&amp;Secret#1", "Login&amp;Secret#2",
                               "Archive#3", "97082"}) {
        EXPECT_EQ(bytes.find(Utf16Le(secret).substr(2)), std::string::npos) << secret;
        EXPECT_EQ(bytes.find(secret), std::string::npos) << secret;
    }
    // Save must leave no path + ".tmp" file behind.
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));

    struct stat st {};
    ASSERT_EQ(stat(key.c_str(), &st), 0);
    // The key file may be read and written only by its owner.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_file(path.c_str()));
    std::vector<std::string> order;
    // Records group/leaf names in document order and skips non-element nodes such as text.
    for (pugi::xml_node group : doc.document_element().children())
        for (pugi::xml_node leaf : group.children())
            if (leaf.type() == pugi::node_element)
                order.push_back(std::string(group.name()) + "/" + leaf.name());
    // Groups and leaves must come in this fixed order; the Charts and Display groups appear only
    // because SaveDrawings and DecimalPoint were set.
    const std::vector<std::string> expected = {
        "Proxy/Active",         "Proxy/ServerType", "Proxy/ServerAddr",        "Proxy/ServerPort",
        "Proxy/Authentication", "Proxy/UserName",   "Proxy/Password",          "Login/UserName",
        "Login/Password",       "Login/ServerAddr", "Login/RememberPassword",  "Hosts/AccountHost",
        "Hosts/PortalHost",     "Hosts/ReportHost", "Reports/ArchivePassword", "Reports/TablePassword",
        "Charts/SaveDrawings",  "Display/DecimalPoint"};
    EXPECT_EQ(order, expected);
    // The root's first child carries a fixed Date attribute. It has no element children, so it
    // does not show up in order.
    EXPECT_STREQ(doc.document_element().first_child().attribute("Date").value(), "2024-06-01");
    EXPECT_EQ(doc.select_node("/Config/Proxy/ServerType").node().text().as_string(), std::string("Socks5"));

    // Round trip: every value set above must read back, and protected passwords must decrypt with
    // the same key.
    TConfig again(path, key);
    EXPECT_TRUE(fatal.messages.empty());
    EXPECT_TRUE(again.ProxyActive);
    EXPECT_EQ(again.ProxyKind, TProxyKind::Socks5);
    EXPECT_EQ(again.ProxyServer, "127.0.0.1");
    EXPECT_EQ(again.ProxyPort, 1080);
    EXPECT_TRUE(again.ProxyAuthentication);
    EXPECT_TRUE(again.SaveDrawings);
    EXPECT_TRUE(again.DecimalPoint);
    EXPECT_EQ(again.ProxyUserName, "bob");
    EXPECT_EQ(again.ProxyPassword, "Proxy&Secret#1");
    EXPECT_EQ(again.UserName(), "张三");
    EXPECT_EQ(again.Password(), "Login&Secret#2");
    EXPECT_EQ(again.ServerAddr, "127.0.0.1:8601");
    EXPECT_TRUE(again.RememberPassword);
    EXPECT_EQ(again.PortalHost, "127.0.0.9");
    // AccountHost was never set, so it read as the default host, was saved and comes back the
    // same.
    EXPECT_EQ(again.AccountHost, TConfig::kDefaultHost);
    EXPECT_EQ(again.ReportArchivePassword, "Archive#3");
    EXPECT_EQ(again.ReportTablePassword, "97082");
}

// None is written as an empty ServerType, and the strict reader turns empty text back into None.
TEST_F(ConfigTest, KindNoneWritesAnEmptyServerTypeThatReadsBackAsNone) {
    auto config = LoadText("<Config/>");
    config->ProxyKind = TProxyKind::None;
    ASSERT_TRUE(config->Save());
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_file(path.c_str()));
    pugi::xml_node type = doc.select_node("/Config/Proxy/ServerType").node();
    ASSERT_TRUE(type);
    EXPECT_STREQ(type.text().get(), "");
    EXPECT_EQ(TConfig(path, key).ProxyKind, TProxyKind::None);
}

// The key's folder would have to be created where a regular file already is, so no key can be
// made. Save reports failure, but it still writes the file without the password.
TEST_F(ConfigTest, APasswordThatCannotBeProtectedIsLeftOutNotWrittenPlain) {
    dir.Write("blocker", "a file where the key folder would be");
    dir.Write("data/sys/config.xml", "<Config/>");
    TConfig config(path, dir.File("blocker/secret.key"));
    config.SetUserName("user");
    config.SetPassword("Secret-Login");
    EXPECT_FALSE(config.Save());
    std::string bytes = ReadAll(path);
    EXPECT_EQ(bytes.find(Utf16Le("Secret-Login").substr(2)), std::string::npos);
    TConfig again(path, key);
    EXPECT_EQ(again.UserName(), "user");
    // The password element was left out, so it reads as empty while the user name survives.
    EXPECT_EQ(again.Password(), "");
}

// Under a different key the stored text cannot be unprotected, so it is taken as plain: not empty
// and not the original "pw".
TEST_F(ConfigTest, TextProtectedUnderAnotherKeyIsReadAsPlain) {
    auto config = LoadText("<Config/>");
    config->SetPassword("pw");
    ASSERT_TRUE(config->Save());
    std::string otherKey = dir.File("other/secret.key");
    TConfig other(path, otherKey);
    EXPECT_NE(other.Password(), "pw");
    EXPECT_FALSE(other.Password().empty());
}

TEST_F(ConfigTest, LoginStateAndUrls) {
    auto config = LoadText("<Config/>");
    // Positive codes count as logged in, and zero and negative codes do not; LoginResult gives
    // back the code as it was set.
    const std::pair<int32_t, bool> results[] = {{1, true}, {57, true}, {0, false}, {-1, false}, {-3, false}};
    for (auto [code, loggedIn] : results) {
        config->SetLoginResult(code);
        EXPECT_EQ(config->LoggedIn(), loggedIn) << code;
        EXPECT_EQ(config->LoginResult(), code);
    }

    // With no ServerAddr, ServerUrl is empty instead of a URL without a host.
    EXPECT_EQ(config->ServerUrl(), "");
    config->ServerAddr = "127.0.0.1:8601";
    EXPECT_EQ(config->ServerUrl(), "http://127.0.0.1:8601/webdata3/");

    config->AccountHost = "127.0.0.2:81";
    struct Case {
        std::string user, password;
        int32_t mode;
        std::string query;
    };
    // U and P are percent-encoded with upper-case hex. Letters, digits and ~.-_ are kept, and a
    // space becomes %20 instead of +. Non-ASCII text is encoded one UTF-8 byte at a time. E is
    // always 1 and L is the mode in decimal.
    const Case cases[] = {
        {"abc", "", 0, "U=abc&P=&E=1&L=0"},
        {"abc", "p&w#x=1", -9999, "U=abc&P=p%26w%23x%3D1&E=1&L=-9999"},
        {"a b+c", "~.-_Az09", 0, "U=a%20b%2Bc&P=~.-_Az09&E=1&L=0"},
        {"张三", "%", 0, "U=%E5%BC%A0%E4%B8%89&P=%25&E=1&L=0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(config->LoginUrl(c.user, c.password, c.mode),
                  "http://127.0.0.2:81/soft/QMVPlus.asp?" + c.query);
}

TEST_F(ConfigTest, TheShippedFileStartsAFreshInstall) {
    // The shipped file is read from the source tree named by SORVIK_SOURCE_DIR; the test fails if
    // that variable is unset.
    const char* source = std::getenv("SORVIK_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    TConfig config(std::string(source) + "/data/sys/config.xml", key);
    EXPECT_TRUE(fatal.messages.empty());
    EXPECT_FALSE(config.ProxyActive);
    EXPECT_FALSE(config.RememberPassword);
    EXPECT_EQ(config.UserName(), "");
    EXPECT_EQ(config.ServerUrl(), std::string("http://") + TConfig::kDefaultHost + "/webdata3/");
    EXPECT_EQ(config.AccountHost, TConfig::kDefaultHost);
    EXPECT_EQ(config.PortalHost, TConfig::kDefaultHost);
    EXPECT_EQ(config.ReportHost, TConfig::kDefaultHost);
}

TEST_F(ConfigTest, TheFactoryLoadsTheDataRootsFileOnce) {
    dir.Write("data/sys/config.xml", "<Config><Login><ServerAddr>127.0.0.1:9</ServerAddr></Login></Config>");
    // SORVIK_HOME points the factory at the temporary data root, and XDG_CONFIG_HOME puts the key
    // under home/.config. Both must be set before the first GetConfig call in the process, because
    // the object is made only once.
    setenv("SORVIK_HOME", dir.Path().c_str(), 1);
    setenv("XDG_CONFIG_HOME", dir.File("home/.config").c_str(), 1);
    TConfig& first = TConfigFactory::GetConfig();
    EXPECT_EQ(&first, &TConfigFactory::GetConfig());
    EXPECT_EQ(first.FilePath(), path);
    EXPECT_EQ(first.ServerAddr, "127.0.0.1:9");
    first.SetPassword("x");
    first.RememberPassword = true;
    ASSERT_TRUE(first.Save());
    // The key is created only when Save has a password to protect.
    EXPECT_TRUE(std::filesystem::exists(key));
}

} // namespace
} // namespace sorvik
