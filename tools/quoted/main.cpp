// sorvik-quoted: a stand-in for the quote server, the account host and the portal host,
// serving a deterministic synthetic market over HTTP on the loopback address.
#include "HttpFront.h"
#include "Market.h"
#include "Options.h"
#include "Payloads.h"
#include "QuoteService.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <pthread.h>
#include <thread>

using namespace sorvik::quoted;

namespace {

// Lays out the ex-rights file as a data root holds it after its download; written beside the
// target and renamed, so a reader never sees half a file.
bool WriteQuanFile(const Market& market, const std::string& path) {
    const std::string data = QuanFile(market);
    const std::string temporary = path + ".part";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(data.data(), static_cast<std::streamsize>(data.size()));
        if (!out.flush()) {
            std::fprintf(stderr, "sorvik-quoted: cannot write %s\n", temporary.c_str());
            return false;
        }
    }
    std::error_code error;
    std::filesystem::rename(temporary, path, error);
    if (error) {
        std::fprintf(stderr, "sorvik-quoted: cannot write %s: %s\n", path.c_str(), error.message().c_str());
        std::filesystem::remove(temporary, error);
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    QuotedOptions options;
    std::string error;
    if (!ParseOptions(argc, argv, options, error)) {
        std::fprintf(stderr, "sorvik-quoted: %s\n%s", error.c_str(), UsageText());
        return 2;
    }
    if (options.help) {
        std::fputs(UsageText(), stdout);
        return 0;
    }
    // SIGINT and SIGTERM are taken by one waiting thread, which stops the server.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    const auto started = std::chrono::steady_clock::now();
    const Market market({options.seed, options.stocks, options.date});
    const auto built = std::chrono::steady_clock::now();
    if (!options.quanFile.empty()) return WriteQuanFile(market, options.quanFile) ? 0 : 1;

    HttpFront front;
    const int port = front.Bind(options.port);
    if (port < 0) {
        std::fprintf(stderr, "sorvik-quoted: cannot listen on 127.0.0.1:%d\n", options.port);
        return 1;
    }
    AccountHost accounts(options.users, std::chrono::seconds(options.sessionTimeout));
    FaultPlan faults(options.faults, options.seed);
    const SessionClock clock(options.clockSecond, options.speed);
    QuoteService service(market, clock, accounts, port, options.reportPassword);
    const auto ready = std::chrono::steady_clock::now();

    std::printf("%d\n", port);
    std::fflush(stdout);
    auto ms = [](auto a, auto b) { return std::chrono::duration<double, std::milli>(b - a).count(); };
    std::fprintf(stderr,
                 "sorvik-quoted: %zu stocks, trade date %d, market built in %.0f ms, ready in %.0f ms, "
                 "listening on 127.0.0.1:%d\n",
                 market.Stocks().size(), market.TradeDate(), ms(started, built), ms(started, ready), port);

    std::thread waiter([&front, &stopSignals] {
        int signal = 0;
        sigwait(&stopSignals, &signal);
        front.Stop();
    });
    const bool ran = front.Run(service, faults);
    // When the server ended by itself, wake the waiter so it can be joined.
    pthread_kill(waiter.native_handle(), SIGTERM);
    waiter.join();
    return ran ? 0 : 1;
}
