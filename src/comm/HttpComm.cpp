/*
 * Fetches queued HTTP GET requests one at a time on a worker thread. A single libcurl easy handle
 * is reused and driven through a multi handle, so waits can be cut short with curl_multi_wakeup.
 * Add pushes under queueMutex_ and sets a manual-reset event; Run waits for it and pops each
 * request. Fetch parses the URL, applies a changed proxy and runs Perform, then passes the body to
 * OnDone or reports through Fail. Halt, ApplyProxy and the destructor end a running download by
 * setting abort_ and waking the poll.
 */
#include "comm/HttpComm.h"

#include <curl/curl.h>

#include <algorithm>
#include <pthread.h>
#include <sched.h>
#include <unistd.h>

namespace sorvik {
namespace {

using Clock = std::chrono::steady_clock;

constexpr long kReceiveBuffer = 8096;
// Run's wait returns at least this often even without a signal, and then loops back to wait again.
constexpr auto kWaitForWork = std::chrono::milliseconds(1000);
// Caps each curl_multi_poll, so abort_ and both time-outs are looked at again at least this often.
constexpr auto kLongestPoll = std::chrono::milliseconds(1000);
// A buffer grown past this by one large download is given back instead of kept for the next.
constexpr std::size_t kKeptBufferBytes = 16u << 20;

CURLM* Multi(void* handle) {
    return static_cast<CURLM*>(handle);
}
CURL* Easy(void* handle) {
    return static_cast<CURL*>(handle);
}

// The static's thread-safe initialisation makes curl_global_init run once per process; its result
// is not acted on.
void GlobalInit() {
    static const bool done = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    (void)done;
}

// Runs a slot; an exception in it must not cross libcurl's C frames.
template <class Fn, class... Args> bool Raise(const Fn& slot, Args&&... args) {
    if (!slot) return true;
    try {
        slot(std::forward<Args>(args)...);
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace

// Copy of the configuration's proxy fields. ApplyProxy writes it on any thread and UseProxy reads
// it on the worker, both under proxyMutex_. dirty marks a copy not yet set on the easy handle.
struct THttpComm::Proxy {
    bool dirty = true;
    bool active = false;
    TProxyKind kind = TProxyKind::None;
    std::string host;
    long port = 0;
    bool authentication = false;
    std::string user;
    std::string password;
};

// Per-request state living on Fetch's stack and given to the header and write callbacks as their
// user pointer. The flags record why the write callback refused data, so Perform can name the
// reason; begun is set once the first chunk passed the status and size checks.
struct THttpComm::Transfer {
    THttpComm* self;
    Clock::time_point lastActivity;
    std::size_t maxBytes;
    bool begun = false;
    bool slotFailed = false;
    bool outOfMemory = false;
    bool tooLarge = false;
    long status = 0;
    int64_t received = 0;
};

namespace {

// libcurl leaves the code at 0 while no response has arrived.
long StatusOf(CURL* easy) {
    long status = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    return status;
}

} // namespace

// Options shared by every request are set once here. The URL, the user pointers and the proxy are
// set per request in Fetch and UseProxy. Both handles exist before the worker starts, because the
// worker and ApplyProxy use them.
THttpComm::THttpComm(const TConfig& config) : config_(config), proxy_(std::make_unique<Proxy>()) {
    GlobalInit();
    multi_ = curl_multi_init();
    easy_ = curl_easy_init();
    CURL* easy = Easy(easy_);
    // libcurl must not use signals when it runs on a thread other than the main one.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_0));
    curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, kReceiveBuffer);
    curl_easy_setopt(easy, CURLOPT_TCP_NODELAY, 1L);
    // Every request opens a fresh connection and closes it afterwards, so OnConnected and
    // OnDisconnected fire once per request.
    curl_easy_setopt(easy, CURLOPT_FORBID_REUSE, 1L);
    curl_easy_setopt(easy, CURLOPT_FRESH_CONNECT, 1L);
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    // The configuration alone decides the proxy: no http_proxy or no_proxy from the environment.
    curl_easy_setopt(easy, CURLOPT_NOPROXY, "");

    curl_easy_setopt(
        easy, CURLOPT_HEADERFUNCTION, +[](char*, size_t size, size_t count, void* user) -> size_t {
            static_cast<Transfer*>(user)->lastActivity = Clock::now();
            return size * count;
        });
    curl_easy_setopt(
        easy, CURLOPT_WRITEFUNCTION, +[](char* data, size_t size, size_t count, void* user) -> size_t {
            auto& t = *static_cast<Transfer*>(user);
            THttpComm& self = *t.self;
            std::size_t length = size * count;
            // abort_ is checked per chunk, so an abort also takes effect while data keeps arriving
            // between polls.
            if (self.abort_) return 0;
            t.lastActivity = Clock::now();
            CURL* handle = Easy(self.easy_);
            if (!t.begun) {
                t.status = StatusOf(handle);
                // The status stays in t.status, and Perform reports it as "HTTP <status>", for
                // example "HTTP 404".
                if (t.status < 200 || t.status > 299) return 0; // no use reading an error page
                curl_off_t expected = -1;
                curl_easy_getinfo(handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &expected);
                // A response without a length gives -1, which skips this check; such a body is
                // limited chunk by chunk below.
                if (expected > 0 && static_cast<uint64_t>(expected) > t.maxBytes) {
                    t.tooLarge = true;
                    return 0;
                }
                try {
                    // One allocation of the announced size, so a large body is never held twice while
                    // growing; the announcement was checked against the request's own limit first.
                    if (expected > 0) self.body_.reserve(static_cast<std::size_t>(expected));
                } catch (const std::exception&) {
                    t.outOfMemory = true;
                    return 0;
                }
                t.begun = true;
                // OnWorkBegin receives -1 as its maximum when the server announced no length.
                if (!Raise(self.OnWorkBegin, self, TWorkMode::Read, static_cast<int64_t>(expected))) {
                    t.slotFailed = true;
                    return 0;
                }
            }
            // Written as a subtraction because body_ never exceeds maxBytes, so the difference
            // cannot wrap. Example: maxBytes 100 with 90 held and a 20-byte chunk gives 20 > 10,
            // so the chunk is refused.
            if (length > t.maxBytes - self.body_.size()) {
                t.tooLarge = true;
                return 0;
            }
            try {
                self.body_.insert(self.body_.end(), data, data + length);
            } catch (const std::exception&) {
                t.outOfMemory = true;
                return 0;
            }
            t.received += static_cast<int64_t>(length);
            if (!Raise(self.OnWork, self, TWorkMode::Read, t.received)) {
                t.slotFailed = true;
                return 0;
            }
            return length;
        });
    curl_easy_setopt(
        easy, CURLOPT_PREREQFUNCTION, +[](void* user, char*, char*, int, int) -> int {
            auto& self = *static_cast<THttpComm*>(user);
            self.connected_ = true;
            Raise(self.OnConnected, self);
            return CURL_PREREQFUNC_OK;
        });
    curl_easy_setopt(easy, CURLOPT_PREREQDATA, this);
    curl_easy_setopt(
        easy, CURLOPT_CLOSESOCKETFUNCTION, +[](void* user, curl_socket_t socket) -> int {
            auto& self = *static_cast<THttpComm*>(user);
            int rc = ::close(socket);
            if (self.connected_) {
                self.connected_ = false;
                Raise(self.OnDisconnected, self);
            }
            return rc;
        });
    curl_easy_setopt(easy, CURLOPT_CLOSESOCKETDATA, this);

    // dirty starts true, so the first UseProxy in Fetch sets this copy on the easy handle.
    ApplyProxy();
    thread_ = std::thread([this] { Run(); });
}

// Drops the queue and aborts under queueMutex_, then sets terminate_ under eventMutex_. It then
// wakes both the condition-variable wait and a running curl_multi_poll. The handles are freed only
// after join, because the worker uses them until Run returns.
THttpComm::~THttpComm() {
    {
        std::lock_guard lock(queueMutex_);
        stopped_ = true;
        queue_.clear();
        if (fetching_) abort_ = true;
    }
    {
        std::lock_guard lock(eventMutex_);
        signalled_ = false;
        terminate_ = true;
    }
    eventCv_.notify_all();
    curl_multi_wakeup(Multi(multi_));
    thread_.join();
    curl_easy_cleanup(Easy(easy_));
    curl_multi_cleanup(Multi(multi_));
}

void THttpComm::Add(const THttpCommReq& req) {
    // An empty Key or Url is refused here, so Run never receives one from Add.
    if (!enabled_ || req.Key.empty() || req.Url.empty()) return;
    {
        std::lock_guard lock(queueMutex_);
        // Run pops a request before fetching it, so the same URL can be queued again while it
        // downloads.
        for (const THttpCommReq& waiting : queue_)
            if (waiting.Url == req.Url) return;
        queue_.push_back(req);
    }
    {
        std::lock_guard lock(eventMutex_);
        // The event is set after queueMutex_ is released; Run rechecks the queue under that lock
        // anyway.
        signalled_ = true;
    }
    eventCv_.notify_one();
}

bool THttpComm::Holds(const std::string& url) const {
    std::lock_guard lock(queueMutex_);
    return std::any_of(queue_.begin(), queue_.end(),
                       [&url](const THttpCommReq& waiting) { return waiting.Url == url; });
}

// The running request has already left queue_, so it is not affected.
void THttpComm::Clear() {
    std::lock_guard lock(queueMutex_);
    while (!queue_.empty()) queue_.pop_back();
}

void THttpComm::Reset() {
    Halt(false);
}

void THttpComm::Stop() {
    Halt(true);
}

bool THttpComm::Stopped() const {
    std::lock_guard lock(queueMutex_);
    return stopped_;
}

// Shared by Reset and Stop, which differ only in stopped_. Waking the poll lets a running Perform
// see abort_ within one pass instead of after kLongestPoll.
void THttpComm::Halt(bool stop) {
    {
        std::lock_guard lock(queueMutex_);
        while (!queue_.empty()) queue_.pop_back();
        stopped_ = stop;
        // Run clears abort_ before each fetch under this same lock, so an abort reaches only a
        // transfer already running.
        if (fetching_) abort_ = true;
    }
    {
        std::lock_guard lock(eventMutex_);
        signalled_ = false;
    }
    curl_multi_wakeup(Multi(multi_));
}

// Only copies the settings under proxyMutex_. The easy handle is changed later by the worker in
// UseProxy, because a libcurl handle is not to be used from two threads at once. Aborting the
// running download makes the next request use the new proxy.
void THttpComm::ApplyProxy() {
    {
        std::lock_guard lock(proxyMutex_);
        Proxy& p = *proxy_;
        p.dirty = true;
        p.active = config_.ProxyActive;
        p.kind = config_.ProxyKind;
        p.host = config_.ProxyServer;
        p.port = config_.ProxyPort;
        p.authentication = config_.ProxyAuthentication;
        p.user = config_.ProxyUserName;
        p.password = config_.ProxyPassword;
    }
    {
        std::lock_guard lock(queueMutex_);
        if (fetching_) abort_ = true;
    }
    curl_multi_wakeup(Multi(multi_));
}

// Worker thread: sets the easy handle's proxy options when they changed since the last request.
void THttpComm::UseProxy() {
    std::lock_guard lock(proxyMutex_);
    Proxy& p = *proxy_;
    if (!p.dirty) return;
    p.dirty = false;
    CURL* easy = Easy(easy_);
    // An inactive proxy, or any kind other than the four named here, clears the proxy.
    bool http = p.active && p.kind == TProxyKind::Http;
    bool socks = p.active && (p.kind == TProxyKind::Socks4 || p.kind == TProxyKind::Socks4A ||
                              p.kind == TProxyKind::Socks5);
    if (!http && !socks) {
        curl_easy_setopt(easy, CURLOPT_PROXY, ""); // none, and none from the environment either
        curl_easy_setopt(easy, CURLOPT_PROXYUSERNAME, nullptr);
        curl_easy_setopt(easy, CURLOPT_PROXYPASSWORD, nullptr);
        return;
    }
    // The scheme in front makes the kind authoritative even if the host field holds a scheme of its own.
    const char* scheme = "http://";
    long type = CURLPROXY_HTTP;
    if (p.kind == TProxyKind::Socks4) {
        scheme = "socks4://";
        type = CURLPROXY_SOCKS4;
    } else if (p.kind == TProxyKind::Socks4A) {
        scheme = "socks4a://";
        type = CURLPROXY_SOCKS4A;
    } else if (p.kind == TProxyKind::Socks5) {
        // socks5h and CURLPROXY_SOCKS5_HOSTNAME let the proxy resolve host names.
        scheme = "socks5h://";
        type = CURLPROXY_SOCKS5_HOSTNAME;
    }
    // A host containing a colon and not already bracketed is taken as an IPv6 literal: "::1"
    // becomes "[::1]". front() is only evaluated once a colon was found, so the host is non-empty
    // there.
    bool ipv6 = p.host.find(':') != std::string::npos && p.host.front() != '[';
    std::string url = std::string(scheme) + (ipv6 ? "[" + p.host + "]" : p.host);
    // libcurl copies string options, so url may go out of scope after this call.
    curl_easy_setopt(easy, CURLOPT_PROXY, url.c_str());
    curl_easy_setopt(easy, CURLOPT_PROXYTYPE, type);
    curl_easy_setopt(easy, CURLOPT_PROXYPORT, p.port);
    if (p.authentication) {
        curl_easy_setopt(easy, CURLOPT_PROXYUSERNAME, p.user.c_str());
        curl_easy_setopt(easy, CURLOPT_PROXYPASSWORD, p.password.c_str());
        curl_easy_setopt(easy, CURLOPT_PROXYAUTH, static_cast<unsigned long>(CURLAUTH_BASIC));
        // The same credentials serve an HTTP proxy and SOCKS5 user/password login.
        curl_easy_setopt(easy, CURLOPT_SOCKS5_AUTH, static_cast<unsigned long>(CURLAUTH_BASIC));
    } else {
        curl_easy_setopt(easy, CURLOPT_PROXYUSERNAME, nullptr);
        curl_easy_setopt(easy, CURLOPT_PROXYPASSWORD, nullptr);
        curl_easy_setopt(easy, CURLOPT_SOCKS5_AUTH, static_cast<unsigned long>(CURLAUTH_NONE));
    }
}

// SCHED_IDLE lets downloads run only when the CPU is otherwise idle. Each wake-up drains the
// queue, fetching one request at a time. fetching_ and abort_ change under queueMutex_, the lock
// that Halt, ApplyProxy and the destructor use to decide whether to abort.
void THttpComm::Run() {
    sched_param param{};
    pthread_setschedparam(pthread_self(), SCHED_IDLE, &param);
    pthread_setname_np(pthread_self(), "sorvik-http");
    while (true) {
        {
            std::unique_lock lock(eventMutex_);
            // terminate_ is tested before woken, so a shutdown wins over pending work.
            bool woken = eventCv_.wait_for(lock, kWaitForWork, [this] { return signalled_ || terminate_; });
            if (terminate_) return;
            if (!woken) continue;
            signalled_ = false;
        }
        while (true) {
            THttpCommReq req;
            {
                std::lock_guard lock(queueMutex_);
                if (queue_.empty()) break;
                req = std::move(queue_.front());
                queue_.pop_front();
                // When stopped, the popped request is dropped and draining ends; anything still
                // queued waits for the next signal.
                if (stopped_ || req.Url.empty()) break;
                fetching_ = true;
                // Reset together with fetching_ under the lock, so an abort meant for an earlier
                // transfer does not end this one, and any abort after this point does.
                abort_ = false;
            }
            Fetch(req);
            // Re-locked to clear fetching_ before deciding whether to continue.
            std::lock_guard lock(queueMutex_);
            fetching_ = false;
            if (queue_.empty()) break;
        }
    }
}

// body_ is emptied and the proxy refreshed before each request, because the easy handle and the
// buffer are shared by all requests.
void THttpComm::Fetch(const THttpCommReq& req) {
    body_.clear();
    UseProxy();
    CURL* easy = Easy(easy_);
    // Parsed without guessing a scheme, so a data URL that lacks its server fails instead of going
    // somewhere else.
    CURLU* url = curl_url();
    char* host = nullptr;
    // A URL without a scheme, such as "host/path", fails here because no scheme is guessed. An
    // empty host also fails. curl_free accepts the null left by a failed get.
    bool parsed = curl_url_set(url, CURLUPART_URL, req.Url.c_str(), 0) == CURLUE_OK &&
                  curl_url_get(url, CURLUPART_HOST, &host, 0) == CURLUE_OK && *host;
    curl_free(host);
    if (!parsed) {
        curl_url_cleanup(url);
        // A malformed URL is reported through OnError like any other failure.
        Fail("malformed URL", true);
        return;
    }
    curl_easy_setopt(easy, CURLOPT_CURLU, url);
    // t lives only for this call; the next Fetch points WRITEDATA and HEADERDATA at its own
    // Transfer before any callback can run.
    Transfer t{this, Clock::now(), req.MaxBytes};
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &t);
    std::string reason = Perform(t);
    // Detached before cleanup, so the easy handle keeps no pointer to the freed URL.
    curl_easy_setopt(easy, CURLOPT_CURLU, nullptr);
    curl_url_cleanup(url);
    // OnWorkEnd runs only when OnWorkBegin did. Its failure becomes the reason only when nothing
    // failed before it.
    if (t.begun && !Raise(OnWorkEnd, *this, TWorkMode::Read) && reason.empty())
        reason = "event handler failed";
    // OnDone runs only on success; an exception from it turns into the failure reason.
    if (reason.empty() && req.OnDone) {
        try {
            req.OnDone(req.Key, std::span<const uint8_t>(body_.data(), body_.size()));
        } catch (const std::exception& e) {
            reason = std::string("callback failed: ") + e.what();
        } catch (...) {
            reason = "callback failed";
        }
    }
    // While the destructor runs, terminate_ is set, so the aborted download is not reported.
    if (!reason.empty()) Fail(std::move(reason), !terminate_);
    body_.clear();
    // Example: after a 64 MiB download the capacity exceeds 16 MiB, so the memory is given back
    // instead of kept for the next request.
    if (body_.capacity() > kKeptBufferBytes) body_.shrink_to_fit();
}

// Drives the one transfer until it ends, it is aborted or nothing arrives within the read time-out.
// Returns why it failed, or empty.
std::string THttpComm::Perform(Transfer& t) {
    // Each pass calls curl_multi_perform, ends when no transfer runs, then checks abort_, the idle
    // time and the total time, and polls. The poll lasts for the least of the remaining idle time,
    // the remaining total and kLongestPoll. Example: read time-out 15000 ms, idle 14200 ms and
    // 30000 ms left give an 800 ms poll.
    CURLM* multi = Multi(multi_);
    CURL* easy = Easy(easy_);
    curl_multi_add_handle(multi, easy);
    std::string reason;
    CURLcode result = CURLE_OK;
    bool finished = false;
    const Clock::time_point start = Clock::now();
    while (true) {
        int running = 0;
        if (curl_multi_perform(multi, &running) != CURLM_OK) {
            reason = "transfer failed";
            break;
        }
        if (running == 0) {
            int left = 0;
            // All queued messages are read; only a DONE message carries the transfer's result.
            while (CURLMsg* msg = curl_multi_info_read(multi, &left))
                if (msg->msg == CURLMSG_DONE) result = msg->data.result;
            finished = true;
            break;
        }
        if (abort_) break;
        auto timeout = std::chrono::milliseconds(readTimeoutMs_.load());
        auto now = Clock::now();
        auto idle = std::chrono::duration_cast<std::chrono::milliseconds>(now - t.lastActivity);
        if (idle >= timeout) {
            reason = "read time-out";
            break;
        }
        auto left = std::chrono::milliseconds(totalTimeoutMs_.load()) -
                    std::chrono::duration_cast<std::chrono::milliseconds>(now - start);
        if (left <= std::chrono::milliseconds::zero()) {
            reason = "time limit";
            break;
        }
        auto wait = std::min({timeout - idle, left, std::chrono::milliseconds(kLongestPoll)});
        curl_multi_poll(multi, nullptr, 0, static_cast<int>(wait.count()), nullptr);
    }
    // Removed on every path, so the next Fetch can add the easy handle again.
    curl_multi_remove_handle(multi, easy);
    // Reasons are chosen in order: abort, then the loop's own reasons, then the callback flags,
    // then a non-2xx status, then libcurl's error text.
    if (abort_) return "aborted";
    if (!reason.empty()) return reason;
    if (t.tooLarge) return "too large";
    if (t.outOfMemory) return "out of memory";
    if (t.slotFailed) return "event handler failed";
    // A refused non-2xx response leaves begun false, so the code is read again from the handle; no
    // response at all gives 0 and falls through to libcurl's text.
    long status = t.begun ? t.status : StatusOf(easy);
    if (finished && result == CURLE_OK && status >= 200 && status <= 299) return {};
    if (status != 0 && (status < 200 || status > 299)) return "HTTP " + std::to_string(status);
    return curl_easy_strerror(result);
}

// lastError_ is set before OnError runs, so the slot can read it through LastError.
void THttpComm::Fail(std::string reason, bool report) {
    lastError_ = std::move(reason);
    body_.clear();
    if (report) Raise(OnError, *this);
}

} // namespace sorvik
