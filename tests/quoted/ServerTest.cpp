// The running program, driven over HTTP by a plain client: the same bytes as the market built
// in this process, the account host, the portal host and every kind of injected fault.
#include "AccountHost.h"
#include "Market.h"
#include "Payloads.h"
#include "QuoteService.h"
#include "support/QuotedProcess.h"

#include <httplib.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <unistd.h>
#include <zip.h>

namespace sorvik::quoted {
namespace {

using test::QuotedProcess;

// The seed, stock count, date and clock match Market({11, 300, 20240315}) and SessionClock(37800,
// 0) in the first test, so served bytes can be compared with a local service. Each fault is bound
// to one path. The last fault ends in ":0", which the fault test expects never to fire.
const std::vector<std::string> kArgs = {"--seed",
                                        "11",
                                        "--stocks",
                                        "300",
                                        "--date",
                                        "20240315",
                                        "--clock",
                                        "10:30:00",
                                        "--speed",
                                        "0",
                                        "--user",
                                        "alice:secret",
                                        "--session-timeout",
                                        "1",
                                        "--fault",
                                        "500:/webdata3/now/999902.dat",
                                        "--fault",
                                        "truncate:/webdata3/min/999901.min",
                                        "--fault",
                                        "drop:/webdata3/min/399001.min",
                                        "--fault",
                                        "corrupt:/webdata3/grid/grd_idx.zip",
                                        "--fault",
                                        "delay=300:/webdata3/now/999903.dat",
                                        "--fault",
                                        "stall=3000:/webdata3/now/999904.dat",
                                        "--fault",
                                        "404:/webdata3/now/999905.dat:0"};

class ServerTest : public ::testing::Test {
protected:
    // One server process serves the whole suite.
    static void SetUpTestSuite() { server_ = new QuotedProcess(kArgs); }
    static void TearDownTestSuite() { delete server_; }

    // A fresh client for each request, with a 5-second read timeout.
    httplib::Client Client() const {
        httplib::Client c("127.0.0.1", server_->Port());
        c.set_read_timeout(5, 0);
        return c;
    }
    static QuotedProcess* server_;
};
QuotedProcess* ServerTest::server_ = nullptr;

TEST_F(ServerTest, ServesTheSameBytesAsTheMarketBuiltHere) {
    ASSERT_TRUE(server_->Running());
    const Market market({11, 300, 20240315});
    const SessionClock clock(10 * 3600 + 30 * 60, 0);
    AccountHost accounts({{"alice", "secret"}}, std::chrono::seconds(1));
    // The same user and 1-second timeout as --user and --session-timeout, and the server's port.
    QuoteService local(market, clock, accounts, server_->Port());
    // Row 150 of the 300 stocks, used for every per-stock path.
    const std::string stock = market.Stocks()[150].display;
    for (const std::string& path : std::vector<std::string>{
             "/webdata3/sys/codetabl.zip", "/webdata3/now/" + stock + ".dat",
             "/webdata3/min/" + stock + ".min", "/webdata3/deal/" + stock + ".dat",
             "/webdata3/now/999901.dat", "/webdata3/grid/grddata1.zip", "/webdata3/grid/sortdata.zip",
             "/webdata3/his/" + stock + "_20.day", "/softinfo/servers.txt"}) {
        SCOPED_TRACE(path);
        auto res = Client().Get(path.c_str());
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 200);
        EXPECT_EQ(res->body, local.Get(path, {}).body);
    }
    // A portal page with its query, as the client's browser asks for it.
    const std::string page = "/forsoftware/show.asp?type=2&code=" + stock;
    // The server must split this query string into the same map passed to the local Get below.
    auto finance = Client().Get(page.c_str());
    ASSERT_TRUE(finance);
    EXPECT_EQ(finance->status, 200);
    EXPECT_EQ(finance->get_header_value("Content-Type"), "text/html; charset=utf-8");
    EXPECT_EQ(finance->body, local.Get("/forsoftware/show.asp", {{"type", "2"}, {"code", stock}}).body);
    auto missing = Client().Get("/webdata3/now/000000.dat");
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->status, 404);
}

TEST_F(ServerTest, AccountHostCodes) {
    // Returns the answer's body, or "no answer" when the request itself fails.
    auto login = [&](const char* query) {
        auto res = Client().Get((std::string("/soft/QMVPlus.asp?") + query).c_str());
        return res ? res->body : std::string("no answer");
    };
    // Once users are given on the command line, "demo" answers -3 like a wrong password.
    EXPECT_EQ(login("U=demo&P=demo&E=1&L=0"), "-3") << "no demo user when users are given";
    EXPECT_EQ(login("U=alice&P=wrong&E=1&L=0"), "-3");
    EXPECT_GT(std::stoi(login("U=alice&P=secret&E=1&L=0")), 0);
    // A second login while the first is active answers -1.
    EXPECT_EQ(login("U=alice&P=secret&E=1&L=0"), "-1");
    // With L=-9999 the answer is 0, and the next login succeeds again.
    EXPECT_EQ(login("U=alice&P=secret&E=1&L=-9999"), "0");
    EXPECT_GT(std::stoi(login("U=alice&P=secret&E=1&L=0")), 0);
    // Sleeps 1100 ms, past the 1-second session timeout, so the next login is not refused as
    // already active.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    EXPECT_GT(std::stoi(login("U=alice&P=secret&E=1&L=0")), 0) << "an idle login expires";
}

TEST_F(ServerTest, InjectedFaults) {
    auto error = Client().Get("/webdata3/now/999902.dat");
    ASSERT_TRUE(error);
    EXPECT_EQ(error->status, 500);

    auto truncated = Client().Get("/webdata3/min/999901.min");
    ASSERT_TRUE(truncated);
    EXPECT_EQ(truncated->status, 200);
    // The truncate fault serves half the body: 2964 / 2 = 1482 bytes.
    EXPECT_EQ(truncated->body.size(), 2964u / 2);

    auto dropped = Client().Get("/webdata3/min/399001.min");
    // With the drop fault, the client gets no result at all.
    EXPECT_FALSE(dropped) << "the connection closes before the announced length";

    auto corrupt = Client().Get("/webdata3/grid/grd_idx.zip");
    ASSERT_TRUE(corrupt);
    // The zip end-of-central-directory signature "PK\x05\x06" must be absent from the corrupted
    // archive.
    EXPECT_EQ(corrupt->body.find("PK\x05\x06"), std::string::npos);

    const auto start = std::chrono::steady_clock::now();
    auto delayed = Client().Get("/webdata3/now/999903.dat");
    ASSERT_TRUE(delayed);
    // The delay fault holds the answer at least 300 ms but still sends the whole 60-byte body.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));
    EXPECT_EQ(delayed->body.size(), 60u);

    httplib::Client impatient("127.0.0.1", server_->Port());
    // A separate client with a 0.5-second read timeout gives up on the 3000 ms stall; the shared
    // 5-second client would wait long enough to succeed.
    impatient.set_read_timeout(0, 500000);
    EXPECT_FALSE(impatient.Get("/webdata3/now/999904.dat")) << "a stalled request sends nothing";

    auto never = Client().Get("/webdata3/now/999905.dat");
    ASSERT_TRUE(never);
    EXPECT_EQ(never->status, 200) << "probability 0 never fires";
}

TEST(QuotedProcess, RefusesBadArgumentsAndStopsByPid) {
    // A stock count of 0 is refused, and the process is not running afterwards.
    QuotedProcess bad({"--stocks", "0"});
    EXPECT_FALSE(bad.Running());
    QuotedProcess good({"--stocks", "20", "--speed", "0"});
    ASSERT_TRUE(good.Running());
    // The pid is saved before Stop. kill with signal 0 only probes whether the process exists and
    // fails once it is gone.
    const pid_t pid = good.Pid();
    good.Stop();
    EXPECT_NE(kill(pid, 0), 0) << "the process is gone";
}

// The single entry of a zip archive held in memory; empty when it does not open.
std::string OnlyEntry(const std::string& bytes) {
    zip_error_t error;
    zip_error_init(&error);
    // The last argument 0 tells libzip not to free the buffer, which stays owned by bytes.
    zip_source_t* src = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    zip_t* z = src ? zip_open_from_source(src, ZIP_RDONLY, &error) : nullptr;
    zip_error_fini(&error);
    if (!z) {
        // Only when opening fails is the source still ours to free; after a successful open,
        // zip_close releases it.
        if (src) zip_source_free(src);
        return {};
    }
    std::string data;
    zip_stat_t st;
    // Data is read only when the archive holds exactly one entry. A short read clears it, so the
    // result is all or nothing.
    if (zip_get_num_entries(z, 0) == 1 && zip_stat_index(z, 0, 0, &st) == 0) {
        if (zip_file_t* f = zip_fopen_index(z, 0, 0)) {
            data.resize(st.size);
            if (zip_fread(f, data.data(), st.size) != static_cast<zip_int64_t>(st.size)) data.clear();
            zip_fclose(f);
        }
    }
    zip_close(z);
    return data;
}

TEST_F(ServerTest, QuanFileOptionLaysOutWhatTheServiceServes) {
    // The pid in the directory name keeps concurrent runs apart.
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("quoted_quan_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::filesystem::path file = dir / "quan.dat";
    const std::string command = QuotedProcess::DefaultBinary() +
                                " --seed 11 --stocks 300 --date 20240315 --quan-file " + file.string();
    // Runs the binary once with the same market settings, writing the file through --quan-file.
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::ifstream in(file, std::ios::binary);
    std::stringstream written;
    written << in.rdbuf();
    auto served = Client().Get("/webdata3/sys/quan.zip");
    ASSERT_TRUE(served);
    // The written file must equal both the sole entry of the served quan.zip and QuanFile of a
    // market built here.
    EXPECT_EQ(written.str(), OnlyEntry(served->body));
    EXPECT_EQ(written.str(), QuanFile(Market({11, 300, 20240315})));
    EXPECT_FALSE(written.str().empty());
    // No ".part" file may remain beside the written file.
    EXPECT_FALSE(std::filesystem::exists(dir / "quan.dat.part"));
    const std::string unwritable =
        QuotedProcess::DefaultBinary() + " --stocks 20 --quan-file " + (dir / "missing" / "quan.dat").string() +
        " 2>/dev/null";
    // A path inside a missing directory must make the run exit nonzero. Its error output is
    // discarded.
    EXPECT_NE(std::system(unwritable.c_str()), 0) << "a file that cannot be written is a failure";
    std::filesystem::remove_all(dir);
}

} // namespace
} // namespace sorvik::quoted
