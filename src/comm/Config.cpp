/*
 * Loads, repairs and saves the client's XML settings file, and composes the server URLs from it.
 * Load reads at most 1 MiB and hands the bytes to Read; a file that is present but unreadable, or
 * is not a Config document, is set aside and replaced by the defaults, which Save writes back.
 * Passwords pass through the secret box on the way in and out. Save writes the whole document as
 * UTF-16 in one atomic replace, and TConfigFactory keeps the single instance.
 */
#include "comm/Config.h"

#include "comm/FatalError.h"
#include "platform/AppDir.h"
#include "platform/DamagedFiles.h"
#include "platform/FileUtil.h"

#include <charconv>
#include <filesystem>
#include <pugixml.hpp>
#include <vector>

namespace sorvik {
namespace {

constexpr std::size_t kMaxConfigBytes = 1 << 20;
constexpr const char* kNotFound = "系统配置文件未找到，请重新安装软件。";
constexpr const char* kUnreadable = "读系统配置文件错误，请重新安装软件。";

constexpr const char* kKindNames[] = {"Http", "Socks4", "Socks4A", "Socks5"};

// Only the exact text "Yes" is true; a missing element reads as "" and so as false.
bool YesNo(const pugi::xml_node& node) {
    return std::string_view(node.text().get()) == "Yes";
}

// A name's position in kKindNames is its enum value, from Http 0 through Socks5 3; any other text,
// empty included, gives None.
TProxyKind KindOf(std::string_view text) {
    for (uint8_t i = 0; i < std::size(kKindNames); ++i)
        if (text == kKindNames[i]) return static_cast<TProxyKind>(i);
    return TProxyKind::None;
}

// The whole text must be a number: "8080" gives 8080, while "80x", "" or a value beyond int32_t
// gives 0.
int32_t IntOf(std::string_view text) {
    int32_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size() ? value : 0;
}

// An element that is missing or empty yields the fallback host.
std::string HostOr(const pugi::xml_node& node, const char* fallback) {
    const char* text = node.text().get();
    return *text ? text : fallback;
}

// Everything but the unreserved characters of RFC 3986 as %XX of its UTF-8 bytes, so no value can change
// the query's shape.
std::string PercentEncoded(std::string_view text) {
    // Worked: '&' (0x26) becomes "%26" from kHex[2] and kHex[6], so "a b&" encodes as "a%20b%26".
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    // Each byte takes at most three characters, so the output never reallocates.
    out.reserve(text.size() * 3);
    for (unsigned char c : text) {
        bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                     c == '.' || c == '_' || c == '~';
        if (plain) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

// Collects pugixml's output in memory so the document reaches the disk in a single atomic write.
struct StringWriter : pugi::xml_writer {
    std::string bytes;
    void write(const void* data, std::size_t size) override {
        bytes.append(static_cast<const char*>(data), size);
    }
};

void AddText(pugi::xml_node parent, const char* name, const std::string& text) {
    parent.append_child(name).text().set(text.c_str());
}

} // namespace

TConfig::TConfig(std::string configPath, std::string keyPath)
    : path_(std::move(configPath)), secrets_(std::move(keyPath)) {
    // The error_code form keeps a filesystem error from throwing; such an error counts as a
    // missing file.
    std::error_code ec;
    if (!std::filesystem::exists(path_, ec)) {
        TFatalError::Fatal(kNotFound);
        return;
    }
    Load();
    // A new instance starts logged out, whatever Load did.
    loggedIn_ = false;
}

void TConfig::Load() {
    std::vector<uint8_t> bytes;
    const TReadResult read = ReadFileBytes(path_, kMaxConfigBytes, bytes);
    if (read == TReadResult::Missing) {
        TFatalError::Fatal(kUnreadable);
        return;
    }
    if (read != TReadResult::Ok || !Read(bytes)) {
        // The user's own settings: kept under another name and started afresh from the defaults the
        // program ships with, rather than ending the program.
        if (TDamagedFiles::SetAside(path_).empty()) {
            TFatalError::Fatal(kUnreadable);
            return;
        }
        ResetToDefaults();
        // Save writes the defaults so that the next run finds a readable file; its result is not
        // checked, so the defaults stay in memory even if the write fails.
        Save();
    }
}

bool TConfig::Read(std::span<const uint8_t> bytes) {
    pugi::xml_document doc;
    // encoding_auto lets Read take the UTF-16 document with BOM that Save writes, as well as
    // UTF-8.
    if (!doc.load_buffer(bytes.data(), bytes.size(), pugi::parse_default, pugi::encoding_auto) ||
        std::string_view(doc.document_element().name()) != "Config")
        return false;
    // A value the secret box cannot unseal is used as it stands, so a password typed into the file
    // in the clear still works.
    auto unprotected = [this](const pugi::xml_node& node) {
        std::string_view text = node.text().get();
        std::optional<std::string> plain = secrets_.Unprotect(text);
        return plain ? std::move(*plain) : std::string(text);
    };
    pugi::xml_node root = doc.document_element();
    pugi::xml_node proxy = root.child("Proxy");
    ProxyActive = YesNo(proxy.child("Active"));
    // A missing ServerType reads as None, while ResetToDefaults picks Http.
    ProxyKind = KindOf(proxy.child("ServerType").text().get());
    ProxyServer = proxy.child("ServerAddr").text().get();
    ProxyPort = IntOf(proxy.child("ServerPort").text().get());
    ProxyAuthentication = YesNo(proxy.child("Authentication"));
    ProxyUserName = proxy.child("UserName").text().get();
    ProxyPassword = unprotected(proxy.child("Password"));
    pugi::xml_node login = root.child("Login");
    userName_ = login.child("UserName").text().get();
    password_ = unprotected(login.child("Password"));
    ServerAddr = login.child("ServerAddr").text().get();
    RememberPassword = YesNo(login.child("RememberPassword"));
    pugi::xml_node hosts = root.child("Hosts");
    AccountHost = HostOr(hosts.child("AccountHost"), kDefaultHost);
    PortalHost = HostOr(hosts.child("PortalHost"), kDefaultHost);
    ReportHost = HostOr(hosts.child("ReportHost"), kDefaultHost);
    pugi::xml_node reports = root.child("Reports");
    // An empty report password falls back to the built-in default, so these two fields are never
    // empty after Read.
    auto passwordOr = [&](const pugi::xml_node& node, const char* fallback) {
        std::string value = unprotected(node);
        return value.empty() ? std::string(fallback) : value;
    };
    ReportArchivePassword = passwordOr(reports.child("ArchivePassword"), kDefaultReportArchivePassword);
    ReportTablePassword = passwordOr(reports.child("TablePassword"), kDefaultReportTablePassword);
    SaveDrawings = YesNo(root.child("Charts").child("SaveDrawings"));
    DecimalPoint = YesNo(root.child("Display").child("DecimalPoint"));
    return true;
}

void TConfig::ResetToDefaults() {
    ProxyActive = false;
    ProxyKind = TProxyKind::Http;
    ProxyServer.clear();
    ProxyPort = 0;
    ProxyAuthentication = false;
    ProxyUserName.clear();
    ProxyPassword.clear();
    userName_.clear();
    password_.clear();
    ServerAddr = kDefaultHost;
    RememberPassword = false;
    AccountHost = PortalHost = ReportHost = kDefaultHost;
    ReportArchivePassword = kDefaultReportArchivePassword;
    ReportTablePassword = kDefaultReportTablePassword;
    SaveDrawings = false;
    DecimalPoint = false;
}

bool TConfig::Save() const {
    bool protectedAll = true;
    // An empty value stays empty without calling the secret box; a value it cannot protect is
    // written as empty and makes Save return false.
    auto protect = [&](const std::string& plain) {
        if (plain.empty()) return std::string();
        std::optional<std::string> text = secrets_.Protect(plain);
        if (!text) protectedAll = false;
        return text ? std::move(*text) : std::string();
    };
    auto yesNo = [](bool value) { return std::string(value ? "Yes" : "No"); };

    pugi::xml_document doc;
    pugi::xml_node decl = doc.append_child(pugi::node_declaration);
    decl.append_attribute("version") = "1.0";
    decl.append_attribute("encoding") = "UTF-16";
    pugi::xml_node root = doc.append_child("Config");
    pugi::xml_node notice = root.append_child("Notice");
    notice.append_attribute("Date") = "2024-06-01";
    notice.text().set("Sorvik 系统配置文件，请在程序中修改设置。");

    pugi::xml_node proxy = root.append_child("Proxy");
    AddText(proxy, "Active", yesNo(ProxyActive));
    auto kind = static_cast<std::size_t>(ProxyKind);
    // None, or any value past Socks5, is written as an empty ServerType, which Read turns back
    // into None.
    AddText(proxy, "ServerType", kind < std::size(kKindNames) ? kKindNames[kind] : "");
    AddText(proxy, "ServerAddr", ProxyServer);
    AddText(proxy, "ServerPort", std::to_string(ProxyPort));
    AddText(proxy, "Authentication", yesNo(ProxyAuthentication));
    AddText(proxy, "UserName", ProxyUserName);
    AddText(proxy, "Password", protect(ProxyPassword));

    pugi::xml_node login = root.append_child("Login");
    AddText(login, "UserName", userName_);
    AddText(login, "Password", protect(password_));
    AddText(login, "ServerAddr", ServerAddr);
    AddText(login, "RememberPassword", yesNo(RememberPassword));

    pugi::xml_node hosts = root.append_child("Hosts");
    AddText(hosts, "AccountHost", AccountHost);
    AddText(hosts, "PortalHost", PortalHost);
    AddText(hosts, "ReportHost", ReportHost);

    pugi::xml_node reports = root.append_child("Reports");
    AddText(reports, "ArchivePassword", protect(ReportArchivePassword));
    AddText(reports, "TablePassword", protect(ReportTablePassword));

    pugi::xml_node charts = root.append_child("Charts");
    AddText(charts, "SaveDrawings", yesNo(SaveDrawings));

    pugi::xml_node display = root.append_child("Display");
    AddText(display, "DecimalPoint", yesNo(DecimalPoint));

    StringWriter writer;
    // Indented with tabs and written with a byte order mark in UTF-16 little-endian, to match the
    // declaration.
    doc.save(writer, "\t", pugi::format_default | pugi::format_write_bom, pugi::encoding_utf16_le);
    // The file is written even when a password was left out; only the return value tells.
    return WriteFileAtomic(path_, writer.bytes) && protectedAll;
}

std::string TConfig::ServerUrl() const {
    return ServerAddr.empty() ? std::string() : "http://" + ServerAddr + "/webdata3/";
}

std::string TConfig::LoginUrl(const std::string& user, const std::string& password, int32_t mode) const {
    // Edition always returns 1, so E=1; mode is a number and goes into L unencoded.
    return "http://" + AccountHost + "/soft/QMVPlus.asp?U=" + PercentEncoded(user) +
           "&P=" + PercentEncoded(password) + "&E=" + std::to_string(Edition()) +
           "&L=" + std::to_string(mode);
}

void TConfig::SetLoginResult(int32_t code) {
    loginResult_ = code;
    // Only a positive code counts as logged in; 0 and negatives, such as the -3 TAuthAnswer::Parse
    // gives for a malformed answer, leave it false.
    loggedIn_ = code > 0;
}

TConfig& TConfigFactory::GetConfig() {
    // A function-local static is built once, on the first call, and C++ makes that first
    // initialization thread-safe.
    static TConfig config(AppPath("data/sys/config.xml"), TSecretBox::DefaultKeyPath());
    return config;
}

} // namespace sorvik
