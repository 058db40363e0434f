#pragma once
// The data manager's own HTTP client: one GET at a time into memory, with the manager's settings
// (HTTP/1.0, cookies kept for the session, no read time-out, 4096-byte receive buffer, at most one
// redirect) and the proxy of the configuration, SOCKS 4 for both SOCKS 4 kinds. Abort may be called from
// any thread and ends the transfer in hand at once.
#include "comm/Config.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace sorvik {

enum class TDownloadResult { Ok, NotFound, Failed, Aborted };

class TDataDownload {
public:
    // Bytes received so far and the announced total (0 when unknown), from the transfer's thread.
    using ProgressFn = std::function<void(int64_t done, int64_t total)>;
    static constexpr long kReceiveBuffer = 4096;
    // The most a single archive may hold: a day's minutes of every security fit many times over.
    static constexpr std::size_t kMaxBytes = 256u << 20;

    explicit TDataDownload(const TConfig& config);
    ~TDataDownload();
    TDataDownload(const TDataDownload&) = delete;
    TDataDownload& operator=(const TDataDownload&) = delete;

    // GETs url into out. Ok only for a whole 2xx answer; NotFound for 404; Aborted after Abort.
    TDownloadResult Get(const std::string& url, std::vector<uint8_t>& out);
    // Ends the transfer in hand and refuses new ones until Resume.
    void Abort() { aborted_ = true; }
    void Resume() { aborted_ = false; }
    bool Aborted() const { return aborted_; }
    // Drops the kept connection, so the next GET opens a fresh one.
    void Disconnect();

    ProgressFn OnProgress;

private:
    static int Progress(void* self, int64_t total, int64_t done, int64_t, int64_t);
    static std::size_t Receive(char* data, std::size_t size, std::size_t count, void* self);

    void* easy_ = nullptr;
    std::vector<uint8_t>* sink_ = nullptr;
    bool tooLarge_ = false;
    std::atomic<bool> aborted_{false};
};

} // namespace sorvik
