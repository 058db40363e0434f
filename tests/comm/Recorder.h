/*
 * The constructor hooks THttpComm::OnError, and Req builds requests whose completion callback
 * records the key and body. Both callbacks run on the worker thread, take mutex_ and notify
 * changed_, so WaitFor can block the test thread until enough outcomes arrive. The callbacks
 * capture this, so the Recorder has to outlive the comm's use of them.
 */
#pragma once
// Collects what a THttpComm reports on its worker thread so a test can wait for it.
#include "comm/HttpComm.h"

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace sorvik::test {

class Recorder {
public:
    explicit Recorder(THttpComm& comm) {
        comm.OnError = [this](THttpComm& sender) {
            std::lock_guard lock(mutex_);
            errors_.push_back(sender.LastError());
            changed_.notify_all();
        };
    }

    THttpCommReq Req(const std::string& key, const std::string& url) {
        // A second completion with the same key replaces the stored body but adds a second entry
        // to done_.
        return {key, url, [this](const std::string& k, std::span<const uint8_t> body) {
                    std::lock_guard lock(mutex_);
                    done_.push_back(k);
                    bodies_[k].assign(body.begin(), body.end());
                    changed_.notify_all();
                }};
    }

    // Waits until `count` completions and `errors` failures have been seen in all.
    bool WaitFor(std::size_t count, std::size_t errors,
                 std::chrono::milliseconds limit = std::chrono::seconds(10)) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, limit,
                                 [&] { return done_.size() >= count && errors_.size() >= errors; });
    }

    std::vector<std::string> Done() {
        std::lock_guard lock(mutex_);
        return done_;
    }
    std::vector<std::string> Errors() {
        std::lock_guard lock(mutex_);
        return errors_;
    }
    std::string Body(const std::string& key) {
        std::lock_guard lock(mutex_);
        // operator[] inserts an empty body for an unknown key, so Body returns "" for a request
        // that never completed.
        const std::vector<uint8_t>& b = bodies_[key];
        return std::string(b.begin(), b.end());
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> done_;
    std::vector<std::string> errors_;
    std::map<std::string, std::vector<uint8_t>> bodies_;
};

} // namespace sorvik::test
