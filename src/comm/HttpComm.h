#pragma once
// A queue of HTTP GET downloads fetched one at a time by a worker thread at idle priority, through the
// proxy the configuration names. Requests for a URL that is already waiting are dropped. Completion and
// connection events run on the worker thread.
#include "comm/Config.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

namespace sorvik {

class THttpComm;

struct THttpCommReq {
    // Gets the key and the whole body. The body lives in the worker's reused buffer: copy what you need.
    using DoneFn = std::function<void(const std::string& key, std::span<const uint8_t> body)>;

    // The most any answer may hold unless its kind says less: generous for zips and text.
    static constexpr std::size_t kDefaultMaxBytes = 64u << 20;

    std::string Key;
    std::string Url;
    DoneFn OnDone;
    // An answer announcing or delivering more fails with "too large" while it is received.
    std::size_t MaxBytes = kDefaultMaxBytes;
};

enum class TWorkMode { Read, Write };

class THttpComm {
public:
    using NotifyFn = std::function<void(THttpComm& sender)>;
    using WorkBeginFn = std::function<void(THttpComm& sender, TWorkMode mode, int64_t countMax)>;
    using WorkFn = std::function<void(THttpComm& sender, TWorkMode mode, int64_t count)>;
    using WorkEndFn = std::function<void(THttpComm& sender, TWorkMode mode)>;

    static constexpr std::chrono::milliseconds kDefaultReadTimeout{15000};
    static constexpr std::chrono::milliseconds kDefaultTotalTimeout{60000};

    // Applies the proxy of config and starts the thread; requests are refused until SetEnabled(true).
    explicit THttpComm(const TConfig& config);
    // Aborts the running download (without its callback or OnError) and waits for the thread.
    ~THttpComm();
    THttpComm(const THttpComm&) = delete;
    THttpComm& operator=(const THttpComm&) = delete;

    // Queues a copy unless disabled, Key or Url is empty, or the same Url (case-sensitive) is waiting.
    void Add(const THttpCommReq& req);
    // Whether a request for url is waiting (what Add would drop), so a caller can skip building one.
    bool Holds(const std::string& url) const;
    // Drops every waiting request; the running one goes on.
    void Clear();
    // Clear, abort the running download, and let the worker fetch again.
    void Reset();
    // Clear, abort the running download, and park the worker: later requests are taken and dropped.
    void Stop();
    // Reads the proxy settings of the configuration; aborts the running download.
    void ApplyProxy();

    void SetEnabled(bool enabled) { enabled_ = enabled; }
    bool Enabled() const { return enabled_; }
    bool Stopped() const;

    // How long a download may go without receiving a byte (connecting included) before it fails.
    void SetReadTimeout(std::chrono::milliseconds timeout) { readTimeoutMs_ = timeout.count(); }
    std::chrono::milliseconds ReadTimeout() const { return std::chrono::milliseconds(readTimeoutMs_); }
    // How long one download may take in all, so a server that trickles bytes cannot hold the queue.
    void SetTotalTimeout(std::chrono::milliseconds timeout) { totalTimeoutMs_ = timeout.count(); }
    std::chrono::milliseconds TotalTimeout() const { return std::chrono::milliseconds(totalTimeoutMs_); }

    // Why the last download failed ("HTTP 404", a libcurl error text); read it from OnError.
    const std::string& LastError() const { return lastError_; }

    // Slots: set them before the first Add and leave them while requests run; they run on the worker thread.
    NotifyFn OnConnected;
    NotifyFn OnDisconnected;
    WorkBeginFn OnWorkBegin;
    WorkFn OnWork;
    WorkEndFn OnWorkEnd;
    NotifyFn OnError;

private:
    struct Proxy;
    struct Transfer;

    void Run();
    void Fetch(const THttpCommReq& req);
    std::string Perform(Transfer& transfer);
    void UseProxy();
    void Halt(bool stop);
    void Fail(std::string reason, bool report);

    const TConfig& config_;

    // Manual-reset event: set by Add, reset by the worker before draining and by Reset/Stop.
    std::mutex eventMutex_;
    std::condition_variable eventCv_;
    bool signalled_ = false;
    std::atomic<bool> terminate_{false};

    mutable std::mutex queueMutex_;
    std::deque<THttpCommReq> queue_;
    bool stopped_ = false;
    bool fetching_ = false;
    std::atomic<bool> abort_{false};

    std::mutex proxyMutex_;
    std::unique_ptr<Proxy> proxy_;

    std::atomic<bool> enabled_{false};
    std::atomic<int64_t> readTimeoutMs_{kDefaultReadTimeout.count()};
    std::atomic<int64_t> totalTimeoutMs_{kDefaultTotalTimeout.count()};

    // Worker-thread state: the libcurl handles and the response buffer reused for every request.
    void* multi_ = nullptr;
    void* easy_ = nullptr;
    std::vector<uint8_t> body_;
    std::string lastError_;
    bool connected_ = false;

    std::thread thread_;
};

} // namespace sorvik
