/*
 * Wraps one libcurl easy handle that the constructor configures once and every GET reuses, so
 * cookies and the kept connection carry over between requests. Get points the write callback at
 * the caller's vector through sink_, runs the transfer on the calling thread, and maps the curl
 * code, the HTTP status and the size and abort flags into a TDownloadResult. Both callbacks check
 * aborted_, which is how Abort from another thread ends a transfer in hand.
 */
#include "datamanage/DataDownload.h"

#include <curl/curl.h>

namespace sorvik {
namespace {

CURL* Easy(void* p) {
    return static_cast<CURL*>(p);
}

// Sets either no proxy at all or the configured one; an inactive proxy or any kind other than the
// four handled takes the no-proxy branch.
void ApplyProxy(CURL* easy, const TConfig& config) {
    const bool socks4 = config.ProxyKind == TProxyKind::Socks4 || config.ProxyKind == TProxyKind::Socks4A;
    const bool socks5 = config.ProxyKind == TProxyKind::Socks5;
    const bool http = config.ProxyKind == TProxyKind::Http;
    if (!config.ProxyActive || !(socks4 || socks5 || http)) {
        curl_easy_setopt(easy, CURLOPT_PROXY, ""); // none, and none from the environment either
        return;
    }
    // Both SOCKS 4 kinds speak version 4 here; the host is resolved locally for them.
    const char* scheme = socks4 ? "socks4://" : socks5 ? "socks5h://" : "http://";
    // For SOCKS 5 the proxy resolves the host name (socks5h, SOCKS5_HOSTNAME).
    const long type = socks4 ? CURLPROXY_SOCKS4 : socks5 ? CURLPROXY_SOCKS5_HOSTNAME : CURLPROXY_HTTP;
    const std::string& host = config.ProxyServer;
    const bool ipv6 = host.find(':') != std::string::npos && !host.starts_with('[');
    const std::string url = std::string(scheme) + (ipv6 ? "[" + host + "]" : host);
    curl_easy_setopt(easy, CURLOPT_PROXY, url.c_str());
    curl_easy_setopt(easy, CURLOPT_PROXYTYPE, type);
    curl_easy_setopt(easy, CURLOPT_PROXYPORT, static_cast<long>(config.ProxyPort));
    if (config.ProxyAuthentication) {
        curl_easy_setopt(easy, CURLOPT_PROXYUSERNAME, config.ProxyUserName.c_str());
        curl_easy_setopt(easy, CURLOPT_PROXYPASSWORD, config.ProxyPassword.c_str());
        curl_easy_setopt(easy, CURLOPT_PROXYAUTH, static_cast<unsigned long>(CURLAUTH_BASIC));
    }
}

} // namespace

// When curl_easy_init fails, easy_ stays null: every Get returns Failed and Disconnect does
// nothing.
TDataDownload::TDataDownload(const TConfig& config) {
    CURL* easy = curl_easy_init();
    easy_ = easy;
    if (!easy) return;
    // Keeps libcurl from using signals, which matters when transfers run on a thread other than
    // the main one.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_0));
    curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, kReceiveBuffer);
    curl_easy_setopt(easy, CURLOPT_COOKIEFILE, ""); // cookies kept in memory for this client's life
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    // With FOLLOWLOCATION, at most one redirect is followed, and only to http or https.
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 1L);
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    // An empty list means no host bypasses the configured proxy.
    curl_easy_setopt(easy, CURLOPT_NOPROXY, "");
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &TDataDownload::Receive);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
    // Progress callbacks must be switched on for XFERINFOFUNCTION to be called; it is what ends a
    // stalled transfer that delivers no data.
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &TDataDownload::Progress);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, this);
    ApplyProxy(easy, config);
}

TDataDownload::~TDataDownload() {
    curl_easy_cleanup(Easy(easy_));
}

void TDataDownload::Disconnect() {
    // A fresh connection for the next GET; the old one closes when the handle lets it go.
    if (easy_) curl_easy_setopt(Easy(easy_), CURLOPT_FRESH_CONNECT, 1L);
}

int TDataDownload::Progress(void* self, int64_t total, int64_t done, int64_t, int64_t) {
    auto* me = static_cast<TDataDownload*>(self);
    // A non-zero return makes libcurl abort the transfer with an error, which Get reports as
    // Aborted because it tests aborted_ first.
    if (me->aborted_) return 1;
    if (me->OnProgress) me->OnProgress(done, total);
    return 0;
}

std::size_t TDataDownload::Receive(char* data, std::size_t size, std::size_t count, void* self) {
    auto* me = static_cast<TDataDownload*>(self);
    const std::size_t n = size * count;
    if (me->aborted_) return 0;
    // Taking fewer bytes than offered makes libcurl fail the transfer; tooLarge_ lets Get report
    // it as Failed. With 268435456 bytes already stored, any further byte crosses the cap.
    if (me->sink_->size() + n > kMaxBytes) {
        me->tooLarge_ = true;
        return 0;
    }
    me->sink_->insert(me->sink_->end(), data, data + n);
    return n;
}

TDownloadResult TDataDownload::Get(const std::string& url, std::vector<uint8_t>& out) {
    out.clear();
    if (aborted_) return TDownloadResult::Aborted;
    CURL* easy = Easy(easy_);
    if (!easy) return TDownloadResult::Failed;
    sink_ = &out;
    tooLarge_ = false;
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    const CURLcode rc = curl_easy_perform(easy);
    // Cleared after each transfer, so a Disconnect affects only the next GET.
    curl_easy_setopt(easy, CURLOPT_FRESH_CONNECT, 0L);
    sink_ = nullptr;
    long status = 0;
    // When perform failed before any answer, status stays 0 and the rc test below decides.
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    if (aborted_) {
        out.clear();
        return TDownloadResult::Aborted;
    }
    // 404 is NotFound only when the transfer itself completed; a 404 together with a curl error
    // falls through to Failed.
    if (rc == CURLE_OK && status == 404) {
        out.clear();
        return TDownloadResult::NotFound;
    }
    // Every result but Ok clears out, so a caller never sees a partial body.
    if (rc != CURLE_OK || status < 200 || status >= 300 || tooLarge_) {
        out.clear();
        return TDownloadResult::Failed;
    }
    return TDownloadResult::Ok;
}

} // namespace sorvik
