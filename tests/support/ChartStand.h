#pragma once
// A data center logged in to the local quote service through a recording relay, for tests of the chart
// windows: the relay forwards every request to the service and keeps its path, so a test sees which
// downloads the windows asked for. Also the indicator parameters the K-line chart needs and a reset of
// the process's control center.
#include "analysis/TechParam.h"
#include "comm/Config.h"
#include "datacenter/DataCenter.h"
#include "support/QuotedProcess.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace httplib {
class Server;
}

namespace sorvik::test {

class RecordingRelay {
public:
    explicit RecordingRelay(int targetPort);
    ~RecordingRelay();
    RecordingRelay(const RecordingRelay&) = delete;
    RecordingRelay& operator=(const RecordingRelay&) = delete;

    // "http://127.0.0.1:PORT/webdata3/"
    std::string DataUrl() const;
    // Paths below /webdata3/ asked for since the last Clear, in order.
    std::vector<std::string> Paths() const;
    bool Saw(const std::string& path) const;
    void Clear();

private:
    std::unique_ptr<httplib::Server> server_;
    int port_ = 0;
    std::thread thread_;
    mutable std::mutex mutex_;
    std::vector<std::string> paths_;
};

class ChartStand {
public:
    // Quote-service arguments shared by the chart window tests: a fixed day in the afternoon.
    static std::vector<std::string> MarketArgs();

    explicit ChartStand(const QuotedProcess& quoted);
    ~ChartStand();

    // Pumps the GUI thread's events until pred holds or limit passes; returns pred().
    template <typename Pred> static bool PumpUntil(Pred pred, std::chrono::milliseconds limit) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (!pred()) {
            if (std::chrono::steady_clock::now() > end) return false;
            PumpEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }
    static void PumpEvents();
    // Waits (pumping events) until the relay saw path.
    bool WaitForPath(const std::string& path) const;
    // (code, kind) notices of the data center so far.
    std::vector<std::pair<int32_t, int32_t>> Arrived() const;
    bool WaitArrived(int32_t code, int32_t kind) const;
    void ClearArrived();

    // The process's control center back to its state at start, wired to this data center.
    void ResetControlCenter();

    TempDir dir;
    std::unique_ptr<TConfig> config;
    std::unique_ptr<TTechParam> params;
    std::unique_ptr<RecordingRelay> relay;
    std::unique_ptr<TDataCenter> center;

private:
    mutable std::mutex mutex_;
    std::vector<std::pair<int32_t, int32_t>> arrived_;
};

// A suite of window tests over one quote service, started once for the suite, with a fresh stand for every
// test. A suite's own SetUp calls this one first; its windows, declared in the suite, go before the stand.
class ChartStandTest : public testing::Test {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;

    static QuotedProcess* quoted;
    std::unique_ptr<ChartStand> stand;
};

} // namespace sorvik::test
