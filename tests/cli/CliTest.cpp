// sorvik-cli run as a process: decode over hand-built payloads and files, series and indicator over
// hand-built day files, and the quote service's real payloads.
#include "analysis/TechEngine.h"
#include "analysis/TechParam.h"
#include "formula/Formula.h"
#include "market/CodeTable.h"
#include "market/DataConvert.h"
#include "market/TimeUtils.h"
#include "platform/GbkText.h"
#include "platform/ZipReader.h"
#include "support/ByteBuilder.h"
#include "platform/WorkerPool.h"
#include "screening/FormulaScreen.h"
#include "screening/ScreenScan.h"
#include "support/QuotedProcess.h"
#include "support/ScreenMarketFiles.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <httplib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <tuple>

// The process environment, handed unchanged to posix_spawn in Run, so every spawned run sees the
// SORVIK_HOME, HOME and XDG_DATA_HOME values the test has set at that moment.
extern char** environ;

namespace sorvik {
namespace {

using test::ByteBuilder;

// What one spawned run left behind: its exit status and everything it wrote to standard output and
// standard error, read back from files.
struct TRun {
    // Stays -1 when the spawn fails or the child ends without a normal exit, such as by a signal,
    // so such runs never pass a check for 0, 1 or 2.
    int Status = -1;
    std::string Out;
    std::string Err;
};

// Root of the source tree, taken from SORVIK_SOURCE_DIR. Without it the current directory is used,
// so the shipped data/sys/techparam.xml must then sit below the working directory.
std::string SourceDir() {
    const char* source = std::getenv("SORVIK_SOURCE_DIR");
    return source ? source : ".";
}

// Whole file as raw bytes. A file that cannot be opened yields an empty string rather than an
// error, which the tests rely on when they compare outputs.
std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Each test gets its own temporary directory holding the data root, the fixtures and the captured
// output. Run executes the real command-line binary against that directory.
class CliTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The shipped parameter file below a data root of the test's own.
        std::filesystem::create_directories(dir_.File("home/data/sys"));
        // copy_file throws if the shipped file is missing, so every test in this suite fails in
        // SetUp when SourceDir is wrong.
        std::filesystem::copy_file(SourceDir() + "/data/sys/techparam.xml",
                                   dir_.File("home/data/sys/techparam.xml"));
        // Overwrite flag 1: each test re-points SORVIK_HOME at its own data root, even after a
        // previous test has unset or changed it.
        setenv("SORVIK_HOME", dir_.File("home").c_str(), 1);
    }

    // Spawns the binary with args, waits for it to finish and collects its status and output. The
    // output files are truncated on every call, so a run never sees the output of the one before.
    TRun Run(const std::vector<std::string>& args) {
        // SORVIK_CLI_BINARY is passed as a path, because posix_spawn, unlike posix_spawnp, does no
        // PATH search.
        std::vector<std::string> all = {SORVIK_CLI_BINARY};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        // argv points into the strings of all, which must outlive the spawn call. a.data() gives
        // the non-const char* that argv needs.
        for (std::string& a : all) argv.push_back(a.data());
        argv.push_back(nullptr);
        const std::string out = dir_.File("stdout"), err = dir_.File("stderr");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // File descriptors 1 and 2 of the child are reopened onto the two capture files, created
        // with owner-only permissions and emptied first.
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        pid_t pid = 0;
        TRun run;
        // Status is only filled in when the spawn succeeded. waitpid blocks until the child exits,
        // so the reads below see complete files.
        if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
            int status = 0;
            waitpid(pid, &status, 0);
            run.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        posix_spawn_file_actions_destroy(&actions);
        // The outputs are read after the file actions are destroyed. The child has exited by now,
        // so both files are closed and fully written.
        run.Out = ReadText(out);
        run.Err = ReadText(err);
        return run;
    }

    // Writes bytes under the temporary directory and returns the full path. Reusing a name such as
    // "input" overwrites the earlier fixture.
    std::string Fixture(const std::string& name, const std::string& bytes) {
        dir_.Write(name, bytes);
        return dir_.File(name);
    }

    // Exit 1, nothing on stdout, exactly one line on stderr.
    static void ExpectFailure(const TRun& run) {
        EXPECT_EQ(run.Status, 1);
        EXPECT_EQ(run.Out, "");
        ASSERT_FALSE(run.Err.empty());
        // The first newline must be the last character, so stderr is a single message line that
        // ends in a newline.
        EXPECT_EQ(run.Err.find('\n'), run.Err.size() - 1) << run.Err;
    }

    // Temporary directory owning every file the tests create. The spawned processes reach it only
    // through the paths and environment passed to them.
    test::TempDir dir_;
};

// ---- decode -------------------------------------------------------------------------------------------

ByteBuilder StockNowPayload() {
    // A 64-byte market header followed by a 166-byte stock record, 230 bytes in all. The refusal
    // test feeds 229 zero bytes. Fields left unwritten stay zero, which is why PrevClose decodes
    // as 0.
    ByteBuilder b(64 + 166);
    b.F32(4, 3012.5f).F32(34, 10234.25f); // market header: Shanghai and Shenzhen Last
    b.I16(64 + 4, 10).I32(64 + 6, 93512);
    b.F32(64 + 10, 12.25f).F32(64 + 14, 12.125f).F32(64 + 18, 12.5f).F32(64 + 22, 12.0f);
    // Amount 1234500, Volume 100000, and a second volume of 99500. The expected LastVolume of 500
    // is the difference 100000 - 99500.
    b.F32(64 + 26, 1234500.0f).F32(64 + 30, 100000.0f).F32(64 + 34, 99500.0f);
    b.F32(64 + 38, 12.25f).F32(64 + 42, 300.0f).F32(64 + 46, 12.5f).F32(64 + 50, 400.0f);
    b.I32(64 + 94, 93500).F32(64 + 98, 12.25f).F32(64 + 102, 200.0f); // first deal
    return b;
}

// A 60-byte index record. The refusal case of 61 bytes shows that the length must match exactly.
ByteBuilder IndexRecord() {
    ByteBuilder b(60);
    // The time field at offset 14 is followed by five floats at 4-byte steps. The decoded document
    // lists them as Last, PrevClose, Open, High and Low.
    b.I32(14, 150003).F32(18, 3012.5f).F32(22, 3000.0f).F32(26, 3001.0f).F32(30, 3020.0f).F32(34, 2990.5f);
    b.U16(54, 600).U16(56, 400).U16(58, 50);
    return b;
}

// The count field is written separately from the number of 12-byte deals actually present.
// Deals(3, 2) claims more than it holds and Deals(-1, 0) claims a negative count, and the decoder
// must refuse both.
ByteBuilder Deals(int32_t count, int32_t present) {
    ByteBuilder b(4 + 12 * static_cast<std::size_t>(present));
    b.I32(0, count);
    if (present > 0) b.I32(4, 93000).F32(8, 10.5f).F32(12, 200.0f);
    // A time of 1093100 is kept as stored, and the decoded output prints it unchanged.
    if (present > 1) b.I32(16, 1093100).F32(20, 10.25f).F32(24, 300.0f);
    return b;
}

// Room for the 16-byte head, 34 slots of 39 bytes, and one 25-byte stock record. CodeTableFile(2)
// declares two stocks but holds one, and is refused.
ByteBuilder CodeTableFile(int32_t count) {
    ByteBuilder b(16 + 39 * 34 + 25);
    // Stock count first, then the trade date 20240102. A later fetch test relies on this date
    // being older than the service's day.
    b.I32(0, count).I32(4, 20240102);
    b.F32(16 + 26, 3000.0f); // previous close of the first index
    // s = 16 + 39 * 34 = 1342, where the single stock record starts.
    const std::size_t s = 16 + 39 * 34;
    // The name is stored GBK-encoded, and the decoder must print it back as UTF-8.
    b.I32(s, 600000).Bytes(s + 4, Utf8ToGbk("浦发银行"));
    b.F32(s + 13, 10.5f).F32(s + 17, 1000.0f).F32(s + 21, 1000000.0f);
    return b;
}

// A 5952-byte ranking payload. Only one list is filled in, so every other title decodes as empty
// and the 5951-byte case is refused.
ByteBuilder RankingPayload() {
    ByteBuilder b(5952);
    // 2 * 1488 + 124 = 3100, the offset where this list's title begins.
    const std::size_t list = 2 * 1488 + 124; // Shenzhen A shares, second list
    b.Bytes(list, Utf8ToGbk("涨幅排名")).Bytes(list + 20, std::string("\x01\x02\x03\x04", 4));
    b.I32(list + 24, 2).U16(list + 28, 1050).F32(list + 30, 9.75f);
    return b;
}

// A 3044-byte stock minute file. The 3043-byte case and the same length read with --index are both
// refused.
ByteBuilder StockMinFile() {
    ByteBuilder b(3044);
    // The point count, 242, sits at offset 128, and the minute points start at 132. Only point 1
    // is filled, so point 0 decodes with Price 0.
    b.F32(0, 12.25f).F32(48, 12.5f).I32(128, 242);
    b.F32(132 + 12, 12.25f).F32(132 + 16, 1000.0f).F32(132 + 20, 12.125f); // point 1
    // The trade date and last time are the final 8 bytes, at 3044 - 8 = 3036.
    b.I32(3036, 20240102).I32(3040, 93100);
    return b;
}

// The index variant is 2970 bytes, so a stock-sized file read with --index does not fit it.
ByteBuilder IndexMinFile() {
    ByteBuilder b(2970);
    // RisingCount 3 sits at 48, the point count at 54, and point 0 starts at 58 with price, volume
    // and amount.
    b.F32(0, 3012.5f).U16(48, 3).I32(54, 242);
    b.F32(58, 3001.0f).F32(62, 5000.0f).F32(66, 7500000.0f); // point 0
    b.I32(2962, 20240102).I32(2966, 150000);
    return b;
}

// One decode run: the kind argument, the input bytes, whether --index is passed, and the output
// fragments the run must contain.
struct TDecodeCase {
    const char* Kind;
    std::string Bytes;
    bool Index;
    // Empty in the refusal table, where only the failure shape is checked.
    std::vector<std::string> Expected; // fragments of the document
};

// Each kind is decoded from a hand-built payload. Fragments are matched anywhere in stdout, so
// field order matters only inside a single fragment.
TEST_F(CliTest, DecodePrintsEveryKindWithTheRecordFieldNames) {
    // The two "day" cases use different record sizes: 20 bytes with U16 prices, and 28 bytes of
    // I32 fields when --index is passed. The 40-byte stock case holds two records, the second with
    // only its stamp set.
    const std::vector<TDecodeCase> cases = {
        {"stock-now",
         StockNowPayload().Str(),
         false,
         {R"({"Shanghai":{"Last":3012.5,)", R"("Shenzhen":{"Last":10234.25,)",
          R"("Kind":10,"Time":93512,"Now":{"Last":12.25,"PrevClose":0,"Open":12.125,"High":12.5,"Low":12,)"
          R"("Volume":100000,"Amount":1234500,"LastVolume":500,)",
          R"("Bid1Price":12.25,"Bid1Volume":300,)", R"("Ask1Price":12.5,"Ask1Volume":400,)",
          R"("Deals":[{"Time":93500,"Price":12.25,"Volume":200}]})"}},
        {"index-now",
         IndexRecord().Str(),
         false,
         {R"({"Time":150003,"Now":{"Last":3012.5,"PrevClose":3000,"Open":3001,"High":3020,"Low":2990.5,)",
          R"("RisingCount":600,"FallingCount":400,"FlatCount":50}})"}},
        {"deals",
         Deals(2, 2).Str(),
         false,
         {"{\"Deals\":[{\"Time\":93000,\"Price\":10.5,\"Volume\":200},"
          "{\"Time\":1093100,\"Price\":10.25,\"Volume\":300}]}\n"}},
        {"grid-index",
         ByteBuilder(42).F32(0, 3000).F32(4, 3012.5f).U16(36, 5).U16(38, 6).U16(40, 7).Str(),
         false,
         {R"({"Indices":[{"PrevClose":3000,"Last":3012.5,)",
          R"("RisingCount":5,"FlatCount":6,"FallingCount":7}]})"}},
        {"grid-page",
         ByteBuilder(64 + 36)
             .F32(4, 3012.5f)
             .I32(64, 1000002)
             .U16(68, 1234)
             .U16(70, 1200)
             .F32(80, 5000)
             .Str(),
         false,
         {R"({"Shanghai":{"Last":3012.5,)", R"("Stocks":[{"Code":1000002,"Last":1234,"Open":1200,)",
          R"("Volume":5000,)"}},
        {"rankings",
         RankingPayload().Str(),
         false,
         {R"("Market":"ShenzhenA","Lists":[{"Title":"",)",
          R"({"Title":"涨幅排名","Value":[1,2,3,4],"Entries":[{"Code":2,"Price":1050,"Value":9.75},)"}},
        {"codetable",
         CodeTableFile(1).Str(),
         false,
         {R"({"TradeDate":20240102,"Indices":[{"Code":999901,"ShortCode":"1A0001","Name":"上证指数",)",
          R"("PrevClose":3000,"Market":1},)", R"("Stocks":[{"Code":600000,"Name":"浦发银行",)",
          R"("PrevClose":10.5,"AvgDailyVolume":1000,"TradableShares":1000000}]})"}},
        {"day",
         ByteBuilder(40)
             .I32(0, 120240102)
             .U16(4, 1000)
             .U16(6, 1050)
             .U16(8, 990)
             .U16(10, 1020)
             .I32(12, 123456)
             .I32(16, 7890)
             .I32(20, 20240103)
             .Str(),
         false,
         {R"({"Records":[{"Stamp":120240102,"Open":1000,"High":1050,"Low":990,"Close":1020,"Amount":123456,)"
          R"("Volume":7890},{"Stamp":20240103,)"}},
        {"day",
         ByteBuilder(28).I32(0, 20240102).I32(4, 301250).I32(16, 302000).I32(20, 99).I32(24, 77).Str(),
         true,
         {R"({"Records":[{"Stamp":20240102,"Open":301250,"High":0,"Low":0,"Close":302000,"Amount":99,"Volume":77}]})"}},
        {"min5",
         ByteBuilder(20).I32(0, 1020935).U16(10, 1020).Str(),
         false,
         {R"({"Records":[{"Stamp":1020935,"Open":0,"High":0,"Low":0,"Close":1020,)"}},
        {"minfile",
         StockMinFile().Str(),
         false,
         {R"({"Now":{"Last":12.25,)", R"("Bid1Price":12.5,)", R"("PointCount":242,"Minutes":[{"Price":0,)",
          R"({"Price":12.25,"Volume":1000,"AvgPrice":12.125},)", R"("TradeDate":20240102,"LastTime":93100}
)"}},
        {"minfile",
         IndexMinFile().Str(),
         true,
         {R"({"Now":{"Last":3012.5,)", R"("RisingCount":3,)",
          R"("PointCount":242,"Minutes":[{"Price":3001,"Volume":5000,"Amount":7500000},)",
          R"("TradeDate":20240102,"LastTime":150000})"}},
        {"allstock",
         ByteBuilder(256).F32(128, 8.5f).F32(128 + 124, 1.5f).Str(),
         false,
         {R"({"Records":[{"Last":0,)", R"(},{"Last":8.5,)", R"("Turnover":1.5}]})"}},
        {"allindex",
         ByteBuilder(54).U16(48, 3).U16(50, 4).U16(52, 5).Str(),
         false,
         {R"("RisingCount":3,"FallingCount":4,"FlatCount":5}]})"}},
        {"quan",
         "600000\r\n2\r\n20240601,10,0,0.5,0,0\r\n20230601,0,5,0,3,8.5\r\n",
         false,
         {R"({"Entries":[{"Code":"600000","Items":[{"EventDate":20240601,"BonusPer10":10,"TransferPer10":0,)"
          R"("Dividend":0.5,"RightsPer10":0,"RightsPrice":0},{"EventDate":20230601,)",
          R"("RightsPer10":3,"RightsPrice":8.5}]}]})"}},
    };
    // Every case reuses the fixture name "input", so each run reads only its own bytes.
    for (const TDecodeCase& c : cases) {
        SCOPED_TRACE(std::string(c.Kind) + (c.Index ? " --index" : ""));
        std::vector<std::string> args = {"decode", c.Kind, Fixture("input", c.Bytes)};
        if (c.Index) args.push_back("--index");
        const TRun run = Run(args);
        EXPECT_EQ(run.Status, 0) << run.Err;
        EXPECT_EQ(run.Err, "");
        // Only the first 2000 characters of stdout are printed on a miss, to keep failure output
        // readable.
        for (const std::string& fragment : c.Expected)
            EXPECT_NE(run.Out.find(fragment), std::string::npos) << fragment << "\n"
                                                                 << run.Out.substr(0, 2000);
    }
}

// Lengths are one byte off the accepted size, counts disagree with the bytes present, or the kind
// or arguments are unknown. Every case must end in exit 1 with one stderr line.
TEST_F(CliTest, DecodeRefusesFilesOfTheWrongLengthOrKind) {
    // The day cases fail for different reasons: 21 bytes is no multiple of 20, and 40 bytes is no
    // multiple of the 28-byte --index record.
    const std::vector<TDecodeCase> cases = {
        {"stock-now", std::string(229, '\0'), false, {}},
        {"index-now", std::string(61, '\0'), false, {}},
        {"stock-min", std::string(2585, '\0'), false, {}},
        {"index-min", std::string(2965, '\0'), false, {}},
        {"deals", Deals(3, 2).Str(), false, {}},
        {"deals", Deals(-1, 0).Str(), false, {}},
        {"deals", "\x01", false, {}},
        {"grid-index", std::string(43, '\0'), false, {}},
        {"grid-page", std::string(63, '\0'), false, {}},
        {"rankings", std::string(5951, '\0'), false, {}},
        {"codetable", CodeTableFile(2).Str(), false, {}},
        {"codetable", std::string(100, '\0'), false, {}},
        {"day", std::string(21, '\0'), false, {}},
        {"day", std::string(40, '\0'), true, {}},
        {"min5", std::string(19, '\0'), false, {}},
        {"minfile", std::string(3043, '\0'), false, {}},
        {"minfile", std::string(3044, '\0'), true, {}},
        {"allstock", std::string(129, '\0'), false, {}},
        {"allindex", std::string(53, '\0'), false, {}},
        {"quan", "not a quan file", false, {}},
        {"nosuchkind", std::string(20, '\0'), false, {}},
    };
    for (const TDecodeCase& c : cases) {
        SCOPED_TRACE(std::string(c.Kind) + " of " + std::to_string(c.Bytes.size()) + " bytes");
        std::vector<std::string> args = {"decode", c.Kind, Fixture("input", c.Bytes)};
        if (c.Index) args.push_back("--index");
        ExpectFailure(Run(args));
    }
    // A missing input file, a missing path argument, an unknown option and an unknown command take
    // the same failure shape.
    ExpectFailure(Run({"decode", "day", dir_.File("missing.day")}));
    ExpectFailure(Run({"decode", "day"}));
    ExpectFailure(Run({"decode", "day", Fixture("input", std::string(20, '\0')), "--bogus"}));
    ExpectFailure(Run({"nosuchcommand"}));
}

// Help goes to stdout with exit 0, and must begin with the usage line of the command named.
TEST_F(CliTest, EveryCommandHasHelp) {
    for (const char* command : {"decode", "series", "indicator", "formula"}) {
        SCOPED_TRACE(command);
        const TRun run = Run({command, "--help"});
        EXPECT_EQ(run.Status, 0);
        // rfind with position 0 can only match at the start, so a result of 0 means stdout begins
        // with the prefix.
        EXPECT_EQ(run.Out.rfind(std::string("usage: sorvik-cli ") + command, 0), 0u) << run.Out;
    }
}

// ---- series and indicator ----------------------------------------------------------------------------

struct TDayBar {
    // Byte order and widths match the 20-byte day record: I32 stamp, four U16 prices, then I32
    // amount and volume.
    int32_t Stamp;
    uint16_t Open, High, Low, Close; // x 100
    // Written through an I32 cast. Values above INT32_MAX would change sign, but the fixtures stay
    // small.
    uint32_t Amount, Volume;
};

// Packs the bars back to back, 20 bytes each, in the order given. Three bars give a 60-byte file.
std::string StockHistoryFile(const std::vector<TDayBar>& bars) {
    ByteBuilder b(bars.size() * 20);
    for (std::size_t i = 0; i < bars.size(); ++i) {
        const std::size_t at = i * 20;
        b.I32(at, bars[i].Stamp).U16(at + 4, bars[i].Open).U16(at + 6, bars[i].High).U16(at + 8, bars[i].Low);
        b.U16(at + 10, bars[i].Close).I32(at + 12, static_cast<int32_t>(bars[i].Amount));
        b.I32(at + 16, static_cast<int32_t>(bars[i].Volume));
    }
    return b.Str();
}

// Two weeks: Tuesday 2 January 2024 to Friday the 5th, Monday the 8th to Friday the 12th. Bar i opens at
// 10 + i, reaches 11 + i and 9 + i, closes at 10.5 + i; amount 1000 + i thousand yuan, volume 100 + i lots.
std::vector<TDayBar> TwoWeeks() {
    // Nine trading days. The weekend of the 6th and 7th is skipped, which splits the bars into
    // weeks of 4 and 5.
    const int32_t days[] = {20240102, 20240103, 20240104, 20240105, 20240108,
                            20240109, 20240110, 20240111, 20240112};
    std::vector<TDayBar> bars;
    // Bar 3, for example: open 1300, high 1400, low 1200, close 1350 (13, 14, 12, 13.5 yuan),
    // amount 1003, volume 103.
    for (uint16_t i = 0; i < 9; ++i)
        bars.push_back({days[i], static_cast<uint16_t>(1000 + 100 * i), static_cast<uint16_t>(1100 + 100 * i),
                        static_cast<uint16_t>(900 + 100 * i), static_cast<uint16_t>(1050 + 100 * i),
                        1000u + i, 100u + i});
    return bars;
}

// The expected CSVs follow from TwoWeeks. Week one is bars 0 to 3: open 10, high 14, low 9, close
// 13.5, volume 100+101+102+103 = 406, amount (1000+1001+1002+1003) * 10 = 40060.
TEST_F(CliTest, SeriesPrintsTheShownBarsOldestFirst) {
    const std::string file = Fixture("600000.day", StockHistoryFile(TwoWeeks()));
    // Ten bonus shares per ten on Monday the 8th: the price halves, the volume doubles.
    const std::string quan = Fixture("quan.dat", "600000\n1\n20240108,10,0,0,0,0\n");
    // Volume comes before amount, unlike the record order on disk.
    const std::string header = "date,open,high,low,close,volume,amount\n";
    struct TCase {
        std::vector<std::string> Options;
        std::string Csv;
    };
    // Down halves the first week's prices and doubles its volume (5, 7, 4.5, 6.75, 812), leaving
    // week two alone. Up doubles week two's prices and halves its volume (28, 38, 26, 37, 265).
    // Amounts never change.
    const std::vector<TCase> cases = {
        {{"--period", "week"}, "20240105,10,14,9,13.5,406,40060\n20240112,14,19,13,18.5,530,50300\n"},
        {{"--period", "week", "--quan", quan, "--code", "600000", "--adjust", "down"},
         "20240105,5,7,4.5,6.75,812,40060\n20240112,14,19,13,18.5,530,50300\n"},
        {{"--period", "week", "--quan", quan, "--code", "600000", "--adjust", "up"},
         "20240105,10,14,9,13.5,406,40060\n20240112,28,38,26,37,265,50300\n"},
        // Adjusting down to a date before the event leaves every bar as stored.
        {{"--period", "week", "--quan", quan, "--code", "600000", "--adjust", "down", "--adjust-date",
          "20240105"},
         "20240105,10,14,9,13.5,406,40060\n20240112,14,19,13,18.5,530,50300\n"},
        // Events of another code do not apply.
        {{"--period", "week", "--quan", quan, "--code", "600001", "--adjust", "down"},
         "20240105,10,14,9,13.5,406,40060\n20240112,14,19,13,18.5,530,50300\n"},
        {{"--period", "month"}, "20240112,10,19,9,18.5,936,90360\n"},
        {{"--quan", quan, "--code", "600000", "--adjust", "down"},
         "20240102,5,5.5,4.5,5.25,200,10000\n20240103,5.5,6,5,5.75,202,10010\n20240104,6,6.5,5.5,6.25,204,"
         "10020\n"
         "20240105,6.5,7,6,6.75,206,10030\n20240108,14,15,13,14.5,104,10040\n20240109,15,16,14,15.5,105,"
         "10050\n"
         "20240110,16,17,15,16.5,106,10060\n20240111,17,18,16,17.5,107,10070\n20240112,18,19,17,18.5,108,"
         "10080\n"},
    };
    // Each case runs on the same day file. Only the options change, and they are joined into the
    // trace.
    for (const TCase& c : cases) {
        std::vector<std::string> args = {"series", file};
        args.insert(args.end(), c.Options.begin(), c.Options.end());
        std::string trace;
        for (const std::string& a : c.Options) trace += a + " ";
        SCOPED_TRACE(trace);
        const TRun run = Run(args);
        EXPECT_EQ(run.Status, 0) << run.Err;
        EXPECT_EQ(run.Out, header + c.Csv);
    }

    // With json the week rows become an array of objects with capitalised keys, and the first row
    // carries the same numbers as the CSV.
    const TRun json = Run({"series", file, "--period", "week", "--format", "json"});
    EXPECT_EQ(json.Status, 0);
    EXPECT_EQ(
        json.Out.rfind(
            R"([{"Date":20240105,"Open":10,"High":14,"Low":9,"Close":13.5,"Volume":406,"Amount":40060},)", 0),
        0u)
        << json.Out;

    // B shares keep three decimals: the code decides the divisor.
    const TRun bShare =
        Run({"series", Fixture("900901.day", StockHistoryFile({{20240102, 1234, 1234, 1234, 1234, 1, 1}})),
             "--code", "900901"});
    // 1234 read with divisor 1000 gives 1.234. Amount 1 becomes 10 because the stored amount is
    // multiplied by ten.
    EXPECT_EQ(bShare.Out, header + "20240102,1.234,1.234,1.234,1.234,1,10\n");

    // A zero-length file holds zero records, which is valid: exit 0 and only the header.
    const TRun empty = Run({"series", Fixture("empty.day", "")});
    EXPECT_EQ(empty.Status, 0);
    EXPECT_EQ(empty.Out, header);
}

// The README's examples as a new user runs them: no data root prepared, a fresh HOME. The program finds
// the data shipped in the build tree and seeds its own data root from it.
TEST_F(CliTest, ReadmeExamplesRunInAFreshHome) {
    // A fresh HOME must lead the program to copy techparam.xml into
    // HOME/.local/share/sorvik/data/sys before it can compute MACD.
    const std::string file = Fixture("600000.day", StockHistoryFile(TwoWeeks()));
    const std::string quan = Fixture("quan.dat", "600000\n1\n20240108,10,0,0,0,0\n");
    const std::string home = dir_.File("fresh-home");
    std::filesystem::create_directories(home);
    // The old HOME is saved for restoring. An unset HOME is restored as an empty string.
    const std::string oldHome = std::getenv("HOME") ? std::getenv("HOME") : "";
    // With SORVIK_HOME and XDG_DATA_HOME gone, only HOME is left to locate the data root.
    // CliTest::SetUp sets SORVIK_HOME again for the next test.
    unsetenv("SORVIK_HOME");
    unsetenv("XDG_DATA_HOME");
    setenv("HOME", home.c_str(), 1);
    const TRun series =
        Run({"series", file, "--period", "week", "--quan", quan, "--code", "600000", "--adjust", "down"});
    const TRun macd = Run({"indicator", "MACD", file});
    // HOME is restored before any assertion, so a failure below cannot leave later tests running
    // with the fresh home.
    setenv("HOME", oldHome.c_str(), 1);
    EXPECT_EQ(series.Status, 0) << series.Err;
    EXPECT_EQ(series.Out.rfind("date,open,high,low,close,volume,amount\n20240105,", 0), 0u) << series.Out;
    EXPECT_EQ(macd.Status, 0) << macd.Err;
    EXPECT_FALSE(macd.Out.empty());
    EXPECT_TRUE(std::filesystem::exists(home + "/.local/share/sorvik/data/sys/techparam.xml"));
}

// Only indicators need the parameter file; the bars print without one.
TEST_F(CliTest, SeriesNeedsNoParameterFile) {
    const std::string file = Fixture("600000.day", StockHistoryFile(TwoWeeks()));
    const TRun withFile = Run({"series", file, "--period", "week"});
    // The parameter file is removed only after the first run, so the two outputs differ solely in
    // its presence.
    std::filesystem::remove(dir_.File("home/data/sys/techparam.xml"));
    const TRun without = Run({"series", file, "--period", "week"});
    EXPECT_EQ(without.Status, 0) << without.Err;
    EXPECT_EQ(without.Out, withFile.Out);
    // A series run must not create a user parameter file either.
    EXPECT_FALSE(std::filesystem::exists(dir_.File("home/data/sys/userparam.xml")));
    // Without techparam.xml, which the fresh-home test shows is otherwise seeded, an indicator run
    // fails with exit 1 and one line.
    ExpectFailure(Run({"indicator", "MACD", file}));
}

TEST_F(CliTest, SeriesServesMinutePeriodsFromFiveMinuteFilesOnly) {
    // Two five-minute bars, stored in the same 20-byte layout as day records, with their raw
    // stamps.
    const std::string minutes =
        Fixture("min5.dat", StockHistoryFile({{1020935, 1000, 1010, 990, 1005, 50, 5},
                                              {1020940, 1005, 1020, 1000, 1010, 60, 6}}));
    const TRun run = Run({"series", minutes, "--period", "5"});
    EXPECT_EQ(run.Status, 0) << run.Err;
    // Prices divide by 100 and amounts multiply by 10: 1000 becomes 10, 1005 becomes 10.05, amount
    // 50 becomes 500.
    EXPECT_EQ(run.Out, "date,open,high,low,close,volume,amount\n1020935,10,10.1,9.9,10.05,5,500\n"
                       "1020940,10.05,10.2,10,10.1,6,600\n");
    // The same minute file with the default day period is refused, and a day file is refused with
    // a minute period. Minute periods only pair with five-minute files.
    ExpectFailure(Run({"series", minutes}));
    ExpectFailure(Run({"series", Fixture("day.day", StockHistoryFile(TwoWeeks())), "--period", "30"}));
}

TEST_F(CliTest, SeriesRefusesBadInput) {
    const std::string file = Fixture("600000.day", StockHistoryFile(TwoWeeks()));
    // In order: a missing file, 30 bytes (no multiple of 20), --index on a stock day file, unknown
    // period, adjust and format values, a dashed date, --quan without --code, a missing quan file,
    // a five-digit code, an option without its value, and no file at all.
    const std::vector<std::vector<std::string>> cases = {
        {"series", dir_.File("missing.day")},
        {"series", Fixture("short.day", std::string(30, '\0'))},
        {"series", file, "--index"},
        {"series", file, "--period", "year"},
        {"series", file, "--adjust", "sideways"},
        {"series", file, "--adjust", "down", "--adjust-date", "2024-01-08"},
        {"series", file, "--format", "xml"},
        {"series", file, "--quan", dir_.File("quan.dat")},
        {"series", file, "--quan", dir_.File("missing.dat"), "--code", "600000"},
        {"series", file, "--code", "60000"},
        {"series", file, "--period"},
        {"series"},
    };
    // The joined arguments become the trace, so a failing case names itself.
    for (const auto& args : cases) {
        std::string trace;
        for (const std::string& a : args) trace += a + " ";
        SCOPED_TRACE(trace);
        ExpectFailure(Run(args));
    }
}

// Sixty trading days of a wavering price, dated through January to March.
std::vector<TDayBar> SixtyDays() {
    // Sixty bars with closes that move up and down, enough for MACD to have both warm-up zeros and
    // real values.
    std::vector<TDayBar> bars;
    for (uint32_t i = 0; i < 60; ++i) {
        // close = 1000 + (i*37 % 23)*10 + 3i. For i = 1 that is 1000 + 14*10 + 3 = 1143, or 11.43
        // yuan.
        const auto close = static_cast<uint16_t>(1000 + (i * 37 % 23) * 10 + i * 3);
        // Months get 28 days each: i = 0 gives 20240101, i = 27 gives 20240128, and i = 28 gives
        // 20240201.
        bars.push_back({static_cast<int32_t>(20240000 + (i / 28 + 1) * 100 + i % 28 + 1),
                        static_cast<uint16_t>(close - 15), static_cast<uint16_t>(close + 40),
                        static_cast<uint16_t>(close - 35), close, 5000 + i * 11, 300 + i * 7 % 50});
    }
    return bars;
}

// The series the day file holds, built here from the record table.
THistoryData SeriesOf(const std::vector<TDayBar>& bars) {
    // Converts the bars the way the CLI is expected to read a day file, so the in-process engine
    // sees the same numbers as the binary.
    THistoryData h;
    h.Resize(bars.size());
    for (std::size_t i = 0; i < bars.size(); ++i) {
        h.Dates[i] = static_cast<uint32_t>(bars[i].Stamp);
        // Prices in hundredths become yuan: 1143 becomes 11.43f.
        h.Open[i] = static_cast<float>(bars[i].Open / 100.0);
        h.High[i] = static_cast<float>(bars[i].High / 100.0);
        h.Low[i] = static_cast<float>(bars[i].Low / 100.0);
        h.Close[i] = static_cast<float>(bars[i].Close / 100.0);
        h.Volume[i] = static_cast<float>(bars[i].Volume);
        // The stored amount times ten, matching the tenfold amounts the series command prints.
        h.Amount[i] = static_cast<float>(bars[i].Amount * 10.0);
    }
    return h;
}

// Splits text into lines and each line on bare commas, with no quoting. A trailing comma yields an
// empty last cell, so "20240102,," gives three cells.
std::vector<std::vector<std::string>> CsvCells(const std::string& csv) {
    std::vector<std::vector<std::string>> rows;
    std::istringstream lines(csv);
    for (std::string line; std::getline(lines, line);) {
        std::vector<std::string>& row = rows.emplace_back();
        std::size_t from = 0;
        for (std::size_t comma; (comma = line.find(',', from)) != std::string::npos; from = comma + 1)
            row.push_back(line.substr(from, comma - from));
        // The text after the last comma, possibly empty, always closes the row.
        row.push_back(line.substr(from));
    }
    return rows;
}

// The CLI's MACD columns must equal, bit for bit once parsed with strtof, the lines the engine
// computes in-process from the same bars.
TEST_F(CliTest, IndicatorMacdEqualsTheEngineLines) {
    const std::vector<TDayBar> bars = SixtyDays();
    const TRun run = Run({"indicator", "MACD", Fixture("600000.day", StockHistoryFile(bars))});
    ASSERT_EQ(run.Status, 0) << run.Err;

    std::filesystem::create_directories(dir_.File("engine"));
    std::filesystem::copy_file(SourceDir() + "/data/sys/techparam.xml", dir_.File("engine/techparam.xml"));
    // The engine's parameters come from a copy of the shipped file, loaded from a directory path
    // with a trailing slash.
    TTechParam params(dir_.File("engine") + "/");
    TStaticTechCalcEngine engine;
    engine.SetParams(&params);
    engine.SetData(SeriesOf(bars));
    TTechValue lines;
    engine.CalcByName("MACD", lines);
    // MACD yields three lines here, which line up with the DIF, DEA and MACD columns checked
    // below.
    ASSERT_EQ(lines.size(), 3u);

    const auto rows = CsvCells(run.Out);
    // A header row plus one row per bar. Warm-up rows are kept, not dropped.
    ASSERT_EQ(rows.size(), bars.size() + 1);
    EXPECT_EQ(rows[0], (std::vector<std::string>{"date", "DIF", "DEA", "MACD"}));
    // Both flags must end true, so the comparison covers zero warm-up values as well as computed
    // ones.
    bool warmUpSeen = false, valueSeen = false;
    for (std::size_t i = 0; i < bars.size(); ++i) {
        SCOPED_TRACE(i);
        const auto& row = rows[i + 1];
        ASSERT_EQ(row.size(), 4u);
        EXPECT_EQ(row[0], std::to_string(bars[i].Stamp));
        for (std::size_t k = 0; k < 3; ++k) {
            // Exact float equality holds only if the CLI prints enough digits for strtof to
            // round-trip each value.
            EXPECT_EQ(std::strtof(row[k + 1].c_str(), nullptr), lines[k][i]) << row[k + 1];
            (lines[k][i] == 0 ? warmUpSeen : valueSeen) = true;
        }
    }
    EXPECT_TRUE(warmUpSeen);
    EXPECT_TRUE(valueSeen);
}

TEST_F(CliTest, IndicatorHeadsColumnsWithLabelsAndKeepsEmptyLines) {
    // Three identical bars, too few for MACD or RSI to produce values.
    const std::string threeDays =
        Fixture("short.day", StockHistoryFile({{20240102, 1000, 1100, 900, 1050, 1, 1},
                                               {20240103, 1000, 1100, 900, 1050, 1, 1},
                                               {20240104, 1000, 1100, 900, 1050, 1, 1}}));
    // The shipped parameter file with MACD's bar label removed. The assert makes sure the label
    // exists before it is cut out.
    std::string xml = ReadText(SourceDir() + "/data/sys/techparam.xml");
    const std::string barLabel = R"(<Label Attr="bar">MACD</Label>)";
    ASSERT_NE(xml.find(barLabel), std::string::npos);
    xml.replace(xml.find(barLabel), barLabel.size(), "");
    const std::string unlabelled = Fixture("unlabelled.xml", xml);
    const std::string sixty = Fixture("sixty.day", StockHistoryFile(SixtyDays()));

    struct TCase {
        std::vector<std::string> Args;
        std::string Head; // the first lines of the output
    };
    // Only the first lines are compared. An indicator with no lines prints dates alone, empty
    // lines print empty cells, and an unlabelled line is headed line3.
    const std::vector<TCase> cases = {
        // Too short for MACD: the empty result, dates alone.
        {{"indicator", "MACD", threeDays}, "date\n20240102\n20240103\n20240104\n"},
        // Too short for RSI: two empty lines.
        {{"indicator", "RSI", threeDays}, "date,RSI1,RSI2\n20240102,,\n20240103,,\n20240104,,\n"},
        {{"indicator", "MACD", sixty, "--params", unlabelled}, "date,DIF,DEA,line3\n20240101,0,0,0\n"},
        {{"indicator", "RSI", threeDays, "--format", "json"},
         "{\"Dates\":[20240102,20240103,20240104],\"Lines\":[{\"Label\":\"RSI1\",\"Values\":[]},"
         "{\"Label\":\"RSI2\",\"Values\":[]}]}\n"},
    };
    // The trace shows the indicator name and the last argument, which tells the cases apart.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Args[1] + " " + c.Args.back());
        const TRun run = Run(c.Args);
        EXPECT_EQ(run.Status, 0) << run.Err;
        EXPECT_EQ(run.Out.substr(0, c.Head.size()), c.Head);
    }
}

// Names are case-sensitive ("macd" fails), unknown indicators and missing or malformed parameter
// files fail, as do a period of 2 and a missing file argument.
TEST_F(CliTest, IndicatorRefusesBadInput) {
    const std::string file = Fixture("600000.day", StockHistoryFile(SixtyDays()));
    const std::vector<std::vector<std::string>> cases = {
        {"indicator", "macd", file},
        {"indicator", "NOSUCH", file},
        {"indicator", "MACD", dir_.File("missing.day")},
        {"indicator", "MACD", file, "--params", dir_.File("missing.xml")},
        {"indicator", "MACD", file, "--params", Fixture("bad.xml", "<not a parameter file/>")},
        {"indicator", "MACD", file, "--period", "2"},
        {"indicator", "MACD"},
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(args[1] + " " + args.back());
        ExpectFailure(Run(args));
    }
}

// ---- payloads of the quote service ------------------------------------------------------------------

// The number after "key": following the first occurrence of anchor.
float NumberAfter(const std::string& json, const std::string& anchor, const std::string& key) {
    const std::size_t at = json.find(anchor);
    if (at == std::string::npos) return -12345;
    const std::size_t field = json.find("\"" + key + "\":", at);
    if (field == std::string::npos) return -12345;
    // Skips the key plus its two quotes and the colon: for "Last" that is 4 + 3 = 7 characters.
    return std::strtof(json.c_str() + field + key.size() + 3, nullptr);
}

// Views the string's bytes without copying. The span is valid only while s is alive and unchanged.
TBytes BytesOf(const std::string& s) {
    return TBytes(reinterpret_cast<const uint8_t*>(s.data()), s.size());
}

// Starts a quote service with a fixed seed, stock count, date and clock, so each run serves the
// same data.
class CliQuotedTest : public CliTest {
protected:
    // Fetches a path under /webdata3/. Any transport error or status other than 200 becomes an
    // empty body, and callers check for emptiness.
    std::string Get(const std::string& path) {
        auto result = client_.Get(("/webdata3/" + path).c_str());
        return result && result->status == 200 ? result->body : std::string();
    }
    std::string Unzip(const std::string& archive, const std::string& name) {
        TZipReader zip;
        std::vector<uint8_t> out;
        // An archive that will not open, a missing entry, or one over the 64u << 20 = 67108864
        // byte limit all give an empty string.
        if (!zip.Open(BytesOf(archive)) || !zip.Extract(name, out, 64u << 20)) return {};
        return std::string(out.begin(), out.end());
    }
    // Writes the payload to a file named after its kind and decodes it with the binary.
    TRun Decode(const std::string& kind, const std::string& bytes) {
        return Run({"decode", kind, Fixture(kind + ".dat", bytes)});
    }

    // Declared before client_, so the service, and with it its port, exists before the client is
    // constructed.
    test::QuotedProcess quoted_{
        {"--speed", "0", "--seed", "7", "--stocks", "300", "--date", "20240315", "--clock", "14:30:00"}};
    httplib::Client client_{"127.0.0.1", quoted_.Port()};
};

// Each payload the service hands out is decoded both by the library in-process and by the binary.
// Key numbers from the two must agree exactly.
TEST_F(CliQuotedTest, DecodeReadsTheQuoteServicePayloads) {
    ASSERT_TRUE(quoted_.Running());
    const std::string table = Unzip(Get("sys/codetabl.zip"), "codetabl.dat");
    ASSERT_FALSE(table.empty());
    // The table is loaded from the served bytes. The path given to the constructor is not where
    // the data comes from.
    TCodeTable codes("/nonexistent/codetabl.dat");
    codes.LoadFromBytes(BytesOf(table));
    ASSERT_GT(codes.Count(), 0);
    const TCodeEntry first = codes.EntryAt(0);
    const TRun codetable = Decode("codetable", table);
    ASSERT_EQ(codetable.Status, 0) << codetable.Err;
    // The first stock's code and its GBK name, converted to UTF-8, must open the printed Stocks
    // array.
    EXPECT_NE(codetable.Out.find("\"Stocks\":[{\"Code\":" + std::to_string(first.Code) + ",\"Name\":\"" +
                                 GbkToUtf8(FieldText(first.Name, sizeof first.Name)) + "\""),
              std::string::npos);
    EXPECT_EQ(NumberAfter(codetable.Out, "\"Stocks\"", "PrevClose"), first.PrevClose);

    const std::string code = DisplayCode(first.Code);
    const std::string now = Get("now/" + code + ".dat");
    TStockNowRecord snapshot{};
    // The first 64 bytes are skipped, as the hand-built stock-now payload puts its market header
    // there.
    ASSERT_TRUE(TDataConvert::DecodeStockSnapshot(BytesOf(now).subspan(64), snapshot));
    ASSERT_NE(snapshot.Last, 0);
    const TRun stockNow = Decode("stock-now", now);
    ASSERT_EQ(stockNow.Status, 0) << stockNow.Err;
    // A few fields spread across the record, from Last to the third ask volume, each compared
    // exactly under the Now object.
    for (const auto& [key, value] : {std::pair{"Last", snapshot.Last},
                                     {"Volume", snapshot.Volume},
                                     {"Bid1Price", snapshot.Bid1Price},
                                     {"Ask3Volume", snapshot.Ask3Volume}})
        EXPECT_EQ(NumberAfter(stockNow.Out, "\"Now\"", key), value) << key;

    const std::string minutes = Get("min/" + code + ".min");
    TMinutePoint points[kMinutesPerDay] = {};
    // The decoder reports the number of points it filled, and every minute of the day must be
    // present.
    ASSERT_EQ(TDataConvert::DecodeStockMinutes(BytesOf(minutes), points), kMinutesPerDay);
    const TRun stockMin = Decode("stock-min", minutes);
    ASSERT_EQ(stockMin.Status, 0) << stockMin.Err;
    EXPECT_EQ(NumberAfter(stockMin.Out, "\"Minutes\"", "Price"), points[0].Price);
    EXPECT_EQ(NumberAfter(stockMin.Out, "\"Minutes\"", "AvgPrice"), points[0].AvgPrice);

    const std::string dealBytes = Get("deal/" + code + ".dat");
    const TStockDealData deals = TDataConvert::DecodeDeals(BytesOf(dealBytes));
    ASSERT_FALSE(deals.empty());
    const TRun dealRun = Decode("deals", dealBytes);
    ASSERT_EQ(dealRun.Status, 0) << dealRun.Err;
    // The last deal is found by its time, and both its price and its volume must follow that
    // anchor.
    const std::string lastDeal = "{\"Time\":" + std::to_string(deals.back().Time) + ",";
    EXPECT_NE(dealRun.Out.find(lastDeal + "\"Price\":"), std::string::npos);
    EXPECT_EQ(NumberAfter(dealRun.Out, lastDeal, "Volume"), deals.back().Volume);

    const std::string indexNow = Get("now/999901.dat");
    TIndexNowRecord index{};
    // The index snapshot is decoded from the whole payload, with no 64-byte header skipped.
    ASSERT_TRUE(TDataConvert::DecodeIndexSnapshot(BytesOf(indexNow), index));
    const TRun indexRun = Decode("index-now", indexNow);
    ASSERT_EQ(indexRun.Status, 0) << indexRun.Err;
    EXPECT_EQ(NumberAfter(indexRun.Out, "\"Now\"", "Last"), index.Last);
    EXPECT_EQ(NumberAfter(indexRun.Out, "\"Now\"", "Amount"), index.Amount);

    const std::string indexMinutes = Get("min/999901.min");
    // The points array is reused. This decode overwrites it with the index minutes.
    ASSERT_EQ(TDataConvert::DecodeIndexMinutes(BytesOf(indexMinutes), points), kMinutesPerDay);
    const TRun indexMin = Decode("index-min", indexMinutes);
    ASSERT_EQ(indexMin.Status, 0) << indexMin.Err;
    EXPECT_EQ(NumberAfter(indexMin.Out, "\"Minutes\"", "Amount"), points[0].Amount);

    // The remaining kinds are only checked for a clean exit on real payloads, each unpacked from
    // its archive first.
    for (const auto& [kind, archive, entry] : {std::tuple{"grid-index", "grid/grd_idx.zip", "grd_idx.dat"},
                                               {"grid-page", "grid/grddata0.zip", "grddata0.dat"},
                                               {"rankings", "grid/sortdata.zip", "sortdata.dat"},
                                               {"quan", "sys/quan.zip", "quan.dat"}}) {
        SCOPED_TRACE(kind);
        const std::string bytes = Unzip(Get(archive), entry);
        ASSERT_FALSE(bytes.empty());
        const TRun run = Decode(kind, bytes);
        EXPECT_EQ(run.Status, 0) << run.Err;
    }
}

// ---- fetch through the data center ------------------------------------------------------------------

std::string JsonEscapedLines(std::string text) {
    // Escapes only carriage returns and line feeds, which is enough for texts without quotes,
    // backslashes or other control characters.
    std::string out;
    for (char c : text) {
        if (c == '\r')
            out += "\\r";
        else if (c == '\n')
            out += "\\n";
        else
            out += c;
    }
    return out;
}

// The service trades today, so a code table it hands out is current for the client.
class CliFetchTest : public CliQuotedTest {
protected:
    // A minimal config.xml in the data root, written before any fetch runs.
    void SetUp() override {
        CliQuotedTest::SetUp();
        dir_.Write("home/data/sys/config.xml", "<Config/>");
    }
    // Fetch asks the binary to query today's service, not the fixed-date one from the base class.
    TRun Fetch(const std::string& what, const std::string& code) {
        return Run({"fetch", "--server", today_.ServerAddr(), what, code});
    }
    // Hides the base class's Get so the tests below read from today's service.
    std::string Get(const std::string& path) {
        auto result = todayClient_.Get(("/webdata3/" + path).c_str());
        return result && result->status == 200 ? result->body : std::string();
    }
    // Where the binary keeps its code table inside the data root.
    std::string TableFile() const { return dir_.File("home/data/sys/codetabl.dat"); }

    // Declared before today_, which reads it in its own initialiser, so it must be set first.
    const int32_t todayDate_ = TTimeUtil::DateToInt(TTimeUtil::Now());
    test::QuotedProcess today_{{"--speed", "0", "--seed", "7", "--stocks", "300", "--date",
                                std::to_string(todayDate_), "--clock", "14:30:00"}};
    httplib::Client todayClient_{"127.0.0.1", today_.Port()};
};

// Each fetch answer for a stock must carry the numbers the served payloads hold. The first fetch
// must also store the service's code table in the data root.
TEST_F(CliFetchTest, StockAnswersAreTheServedRecords) {
    ASSERT_TRUE(today_.Running());
    const std::string table = Unzip(Get("sys/codetabl.zip"), "codetabl.dat");
    TCodeTable codes("/nonexistent/codetabl.dat");
    codes.LoadFromBytes(BytesOf(table));
    // The first stock whose six digits the client's code rule reads back as that stock.
    TCodeEntry first{};
    // Stops at the first row whose display code reads back as the same code, so fetching by six
    // digits reaches that stock.
    for (int32_t row = 0; row < codes.Count() && first.Code == 0; ++row)
        if (CodeOfUserText(DisplayCode(codes.EntryAt(row).Code)) == codes.EntryAt(row).Code)
            first = codes.EntryAt(row);
    ASSERT_NE(first.Code, 0);
    const std::string code = DisplayCode(first.Code);

    const TRun now = Fetch("now", code);
    ASSERT_EQ(now.Status, 0) << now.Err;
    // The first run fetched the service's table into the data root.
    EXPECT_EQ(ReadText(TableFile()), table);
    // The answer names the stock by its six-digit code string and its UTF-8 name.
    EXPECT_NE(now.Out.find("\"Code\":\"" + code + "\",\"Name\":\"" +
                           GbkToUtf8(FieldText(first.Name, sizeof first.Name)) + "\""),
              std::string::npos);
    TStockNowRecord snapshot{};
    ASSERT_TRUE(
        TDataConvert::DecodeStockSnapshot(BytesOf(Get("now/" + code + ".dat")).subspan(64), snapshot));
    ASSERT_NE(snapshot.Last, 0);
    // PrevClose comes from the code table entry, not from the snapshot.
    for (const auto& [key, value] : {std::pair{"Last", snapshot.Last},
                                     {"Volume", snapshot.Volume},
                                     {"Bid1Price", snapshot.Bid1Price},
                                     {"Ask3Volume", snapshot.Ask3Volume},
                                     {"PrevClose", first.PrevClose}})
        EXPECT_EQ(NumberAfter(now.Out, "\"Now\"", key), value) << key;
    // Derived fields, computed from the served price and the table's previous close.
    EXPECT_NEAR(NumberAfter(now.Out, "\"Now\"", "Change"), snapshot.Last - first.PrevClose, 1e-4);
    // (Last - PrevClose) / PrevClose * 100. A close of 10 and a last of 10.5 give 5.
    EXPECT_NEAR(NumberAfter(now.Out, "\"Now\"", "ChangePct"),
                (snapshot.Last - first.PrevClose) / first.PrevClose * 100, 1e-3);

    TMinutePoint points[kMinutesPerDay] = {};
    ASSERT_EQ(TDataConvert::DecodeStockMinutes(BytesOf(Get("min/" + code + ".min")), points), kMinutesPerDay);
    const TRun min = Fetch("min", code);
    ASSERT_EQ(min.Status, 0) << min.Err;
    EXPECT_EQ(NumberAfter(min.Out, "\"Minutes\"", "Price"), points[0].Price);
    EXPECT_EQ(NumberAfter(min.Out, "\"Minutes\"", "AvgPrice"), points[0].AvgPrice);

    const TStockDealData deals = TDataConvert::DecodeDeals(BytesOf(Get("deal/" + code + ".dat")));
    ASSERT_FALSE(deals.empty());
    const TRun dealRun = Fetch("deals", code);
    ASSERT_EQ(dealRun.Status, 0) << dealRun.Err;
    const std::string lastDeal = "{\"Time\":" + std::to_string(deals.back().Time) + ",";
    EXPECT_EQ(NumberAfter(dealRun.Out, lastDeal, "Volume"), deals.back().Volume);
    EXPECT_EQ(NumberAfter(dealRun.Out, lastDeal, "Price"), deals.back().Price);

    // The day series: the bars of the served day file, its last one last (today's bar waits for a snapshot).
    const std::string day = Unzip(Get("his/" + code + ".zip"), code + ".day");
    ASSERT_GE(day.size(), 20u);
    int32_t lastDate = 0;
    uint16_t lastClose = 0;
    // The last bar's stamp sits in the final 20 bytes, at offset 0, in host byte order like the
    // fixtures.
    std::memcpy(&lastDate, day.data() + day.size() - 20, 4);
    // The close is the U16 at offset 10 of that record.
    std::memcpy(&lastClose, day.data() + day.size() - 20 + 10, 2);
    const TRun his = Fetch("his", code);
    ASSERT_EQ(his.Status, 0) << his.Err;
    const std::string lastBar = "{\"Date\":" + std::to_string(lastDate) + ",";
    ASSERT_NE(his.Out.find(lastBar), std::string::npos) << lastDate;
    // "}]}" must start four characters from the end, that is "}]}\n", so the served last bar is
    // also the last one printed.
    EXPECT_EQ(his.Out.find("}]}", his.Out.find(lastBar)), his.Out.size() - 4);
    // Kind 1 divides by 1000, every other kind by 100, matching the three-decimal prices of the
    // B-share series case.
    EXPECT_FLOAT_EQ(NumberAfter(his.Out, lastBar, "Close"), lastClose / (first.Kind == 1 ? 1000.0f : 100.0f));

    // The info text is GBK inside its archive, so it is converted to UTF-8 before comparing.
    const std::string info = GbkToUtf8(Unzip(Get("info/" + code + ".zip"), code + ".txt"));
    ASSERT_FALSE(info.empty());
    const TRun infoRun = Fetch("info", code);
    ASSERT_EQ(infoRun.Status, 0) << infoRun.Err;
    // The text appears as a JSON string with its line breaks escaped, closing the answer's object.
    EXPECT_NE(infoRun.Out.find("\"Text\":\"" + JsonEscapedLines(info) + "\"}"), std::string::npos);
}

TEST_F(CliFetchTest, IndexAnswersAreTheServedRecords) {
    ASSERT_TRUE(today_.Running());
    // One code from each market's index list, taking the index branch of now and min.
    for (const std::string code : {"999901", "399001"}) {
        SCOPED_TRACE(code);
        TIndexNowRecord index{};
        ASSERT_TRUE(TDataConvert::DecodeIndexSnapshot(BytesOf(Get("now/" + code + ".dat")), index));
        const TRun now = Fetch("now", code);
        ASSERT_EQ(now.Status, 0) << now.Err;
        EXPECT_EQ(NumberAfter(now.Out, "\"Now\"", "Last"), index.Last);
        EXPECT_EQ(NumberAfter(now.Out, "\"Now\"", "Amount"), index.Amount);
        // A looser tolerance than the stock case, as index levels run into the thousands.
        EXPECT_NEAR(NumberAfter(now.Out, "\"Now\"", "Change"), index.Last - index.PrevClose, 1e-2);

        TMinutePoint points[kMinutesPerDay] = {};
        ASSERT_EQ(TDataConvert::DecodeIndexMinutes(BytesOf(Get("min/" + code + ".min")), points),
                  kMinutesPerDay);
        const TRun min = Fetch("min", code);
        ASSERT_EQ(min.Status, 0) << min.Err;
        EXPECT_EQ(NumberAfter(min.Out, "\"Minutes\"", "Price"), points[0].Price);
        EXPECT_EQ(NumberAfter(min.Out, "\"Minutes\"", "Amount"), points[0].Amount);
    }
}

// A table dated before the service's day is replaced by the served one. A table that is already
// current is left alone, down to its inode and modification time.
TEST_F(CliFetchTest, ACurrentCodeTableIsKeptAndAStaleOneReplaced) {
    ASSERT_TRUE(today_.Running());
    const std::string served = Unzip(Get("sys/codetabl.zip"), "codetabl.dat");
    // A table of an earlier day, with a stock the service does not list.
    dir_.Write("home/data/sys/codetabl.dat", CodeTableFile(1).Str());
    // The stale table's single stock is absent from the service's table, yet the request succeeds
    // once the served table has replaced it.
    ASSERT_EQ(Fetch("now", "999901").Status, 0);
    EXPECT_EQ(ReadText(TableFile()), served);

    // stat of the current table taken before a second fetch.
    struct stat before {};
    ASSERT_EQ(stat(TableFile().c_str(), &before), 0);
    ASSERT_EQ(Fetch("now", "999901").Status, 0);
    struct stat after {};
    ASSERT_EQ(stat(TableFile().c_str(), &after), 0);
    // The same inode and nanosecond mtime mean the file was neither rewritten nor replaced by a
    // new file.
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);

    // With the current table in place a dead server only fails the request itself: exit 2, one line.
    const TRun dead = Run({"fetch", "--server", "127.0.0.1:1", "now", "999901"});
    // Exit 2 sets a failed request apart from the exit 1 of bad usage, which the refusal test
    // below shows for the same dead address when no table exists yet.
    EXPECT_EQ(dead.Status, 2);
    EXPECT_EQ(dead.Out, "");
    EXPECT_EQ(dead.Err.find('\n'), dead.Err.size() - 1) << dead.Err;
}

TEST_F(CliFetchTest, RefusesBadRequestsWithOneLine) {
    ASSERT_TRUE(today_.Running());
    const std::string server = today_.ServerAddr();
    // Each case fails with exit 1 and one line, including a dead server when no code table exists
    // to fall back on.
    const std::vector<std::vector<std::string>> cases = {
        {"fetch", "now", "000001"},                             // no server
        {"fetch", "--server", server, "quote", "000001"},       // unknown request
        {"fetch", "--server", server, "now", "12345"},          // not six digits
        {"fetch", "--server", "127.0.0.1:1", "now", "000001"},  // no code table to be had
        {"fetch", "--server", server, "now", "000999"},         // not in the table
        {"fetch", "--server", server, "deals", "999901"},       // indices have no deals
        {"fetch", "--server", server, "info", "399001"},        // nor information
        {"fetch", "--server", "127.0.0.1/x?", "now", "000001"}, // not an address
    };
    // The trace shows the third argument and the code.
    for (const auto& args : cases) {
        SCOPED_TRACE(args[2] + " " + args.back());
        ExpectFailure(Run(args));
    }
}

// A server that cuts its answers short: the answer is named as damaged at once, not waited for.
TEST_F(CliFetchTest, AShortAnswerIsNamedAsSuch) {
    // This service truncates every answer under /webdata3/min/, for a stock and an index code
    // alike.
    test::QuotedProcess cut{{"--speed", "0", "--seed", "7", "--stocks", "300", "--date", std::to_string(todayDate_),
                             "--clock", "14:30:00", "--fault", "truncate:/webdata3/min/*"}};
    ASSERT_TRUE(cut.Running());
    for (const char* code : {"000001", "399001"}) {
        SCOPED_TRACE(code);
        // The run must finish within 8 seconds and name the answer as damaged, not report that
        // none arrived.
        const auto start = std::chrono::steady_clock::now();
        const TRun run = Run({"fetch", "--server", cut.ServerAddr(), "min", code});
        EXPECT_NE(run.Status, 0);
        EXPECT_NE(run.Err.find("too short or damaged"), std::string::npos) << run.Err;
        EXPECT_EQ(run.Err.find("no answer"), std::string::npos) << run.Err;
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(8));
    }
}

// ---- screen -------------------------------------------------------------------------------------------

class CliScreenTest : public CliTest {
protected:
    void SetUp() override {
        CliTest::SetUp();
        root_ = dir_.File("market");
        // Writes a generated market below root_. market_ keeps its calendar and the indices of the
        // falling stretch used below.
        market_ = test::WriteScreenMarket(root_, 120, 500);
    }

    // The CSV the core's scan gives for these hits.
    std::string Expected(const std::vector<TScreenHit>& hits) const {
        // The market is read back from disk, as the binary reads it, to build the expected CSV.
        const TScreenMarket market = TScreenMarket::FromRoot(root_);
        std::string csv = "list,code,name,date\n";
        // Indexed by the hit's list value. Slot 0 is never meant to be printed and stays empty.
        const char* names[] = {"", "fall", "strong", "potential", "long"};
        // One row per hit, in the core's order: list name, six-digit code, name, date.
        for (const TScreenHit& h : hits)
            csv += std::string(names[static_cast<int>(h.List)]) + "," + DisplayCode(market.Stocks[h.Row].Code) + "," +
                   market.Stocks[h.Row].Name + "," + std::to_string(h.Date) + "\n";
        return csv;
    }

    // The calendar date at index i as text, for command lines.
    std::string Day(std::size_t i) const { return std::to_string(market_.Calendar[i]); }

    std::string root_;
    test::TGeneratedMarket market_;
};

TEST_F(CliScreenTest, PrintsTheHitsOfTheScreens) {
    const TScreenMarket market = TScreenMarket::FromRoot(root_);
    const TScreenScan scan(market);
    // The fall's first and last calendar dates, over which the index change X is measured.
    const int32_t start = market_.Calendar[market_.FallFrom], end = market_.Calendar[market_.FallTo];
    const float x = TScreenRules::IndexChange(market.Index, start, end).X;
    for (bool weak : {false, true}) {
        // fall and weak both come from Decline, which differs only in the weak flag, and each must
        // find hits on this market.
        const std::vector<TScreenHit> hits = scan.Decline(start, end, x, weak).Hits;
        EXPECT_FALSE(hits.empty());
        const TRun run = Run({"screen", weak ? "weak" : "fall", "--start", std::to_string(start), "--end",
                              std::to_string(end), "--root", root_});
        EXPECT_EQ(run.Status, 0) << run.Err;
        EXPECT_EQ(run.Out, Expected(hits));
    }
    const int32_t last = market_.Calendar.back();
    // long can be asked for one date or for a whole month. --month takes the date divided by 100,
    // so 20240315 becomes 202403.
    const TRun byDate = Run({"screen", "long", "--date", std::to_string(last), "--root", root_});
    EXPECT_EQ(byDate.Status, 0) << byDate.Err;
    EXPECT_EQ(byDate.Out, Expected(scan.Long({last}).Hits));
    const TRun byMonth = Run({"screen", "long", "--month", std::to_string(last / 100), "--root", root_});
    EXPECT_EQ(byMonth.Status, 0) << byMonth.Err;
    // The month's hits come from the dates LongDates picks for the last day, which the binary's
    // output must match exactly.
    const std::vector<TScreenHit> monthHits = scan.Long(TScreenRules::LongDates(last, true)).Hits;
    EXPECT_EQ(byMonth.Out, Expected(monthHits));
}

TEST_F(CliScreenTest, WeekendDatesMoveBackToFriday) {
    // The fall's end is a weekday; the Sunday after a Friday end screens that Friday.
    std::size_t friday = market_.FallTo;
    while (TScreenRules::WeekdayOf(market_.Calendar[friday]) != 6) --friday;
    // Two days after the Friday found above, the date that must fall back to it.
    const int32_t sunday = TTimeUtil::NextDay(TTimeUtil::NextDay(market_.Calendar[friday]));
    const TRun moved = Run({"screen", "fall", "--start", Day(market_.FallFrom), "--end", std::to_string(sunday),
                            "--root", root_});
    // The same screen with the Friday given directly. Both runs must print the same rows.
    const TRun plain = Run({"screen", "fall", "--start", Day(market_.FallFrom), "--end", Day(friday), "--root", root_});
    EXPECT_EQ(moved.Status, 0) << moved.Err;
    EXPECT_EQ(moved.Out, plain.Out);
    // The moved run's rows carry the Friday's date, not the Sunday's.
    EXPECT_NE(moved.Out.find("," + Day(friday) + "\n"), std::string::npos) << moved.Out;
}

TEST_F(CliScreenTest, IndexFaultsAreTheWindowsMessages) {
    // A start before the index history: no bar on that date.
    TRun run = Run({"screen", "fall", "--start", "20000103", "--end", Day(market_.FallTo), "--root", root_});
    EXPECT_EQ(run.Status, 1);
    EXPECT_EQ(run.Out, "");
    // The exact message must be the whole of stderr, newline included.
    EXPECT_EQ(run.Err, "指数数据不完整！\n");

    // A zero index close on the start date.
    std::string index = ReadText(root_ + "/data/his/999901.day");
    // Bytes 16 to 19 of the first index record are zeroed, where the 28-byte index day layout of
    // the decode test keeps Close. Day(0) below is that record's date.
    std::fill(index.begin() + 16, index.begin() + 20, '\0');
    dir_.Write("market/data/his/999901.day", index);
    // weak is run from that first date, so the zero close is read at the start.
    run = Run({"screen", "weak", "--start", Day(0), "--end", Day(market_.FallTo), "--root", root_});
    EXPECT_EQ(run.Status, 1);
    EXPECT_EQ(run.Out, "");
    EXPECT_EQ(run.Err, "数据错误！\n");

    // A period over which the index did not fall examines no stock.
    run = Run({"screen", "fall", "--start", Day(market_.FallTo), "--end", Day(market_.FallTo), "--root", root_});
    // Start and end are the same date, so the index cannot have fallen. The result is a header
    // with no rows, not a failure.
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(run.Out, "list,code,name,date\n");
}

TEST_F(CliScreenTest, MisusedOptionsFail) {
    // In order: no screen, no --root, long without a date, both --date and --month, a dashed
    // month, fall without --end, an end before the start, a seven-digit start, and a root with no
    // market.
    const std::vector<std::vector<std::string>> runs = {
        {"screen"},
        {"screen", "strong", "--date", "20261211"},
        {"screen", "long", "--root", root_},
        {"screen", "long", "--date", "20261211", "--month", "202612", "--root", root_},
        {"screen", "long", "--month", "2026-12", "--root", root_},
        {"screen", "fall", "--start", "20261211", "--root", root_},
        {"screen", "fall", "--start", "20261211", "--end", "20261201", "--root", root_},
        {"screen", "weak", "--start", "2026121", "--end", "20261211", "--root", root_},
        {"screen", "long", "--date", "20261211", "--root", dir_.File("nothing")},
    };
    for (const std::vector<std::string>& args : runs) {
        SCOPED_TRACE(args.size() > 1 ? args[1] : args[0]);
        ExpectFailure(Run(args));
    }
}

// ---- formula ------------------------------------------------------------------------------------------

class CliFormulaTest : public CliTest {
protected:
    void SetUp() override {
        CliTest::SetUp();
        root_ = dir_.File("root");
        // Sixty bars for 600000, as SixtyDays builds them, under the root the formula command
        // reads.
        dir_.Write("root/data/his/600000.day", StockHistoryFile(SixtyDays()));
        // Ten bonus shares per ten on the twentieth bar.
        dir_.Write("root/data/sys/quan.dat", "600000\n1\n" + std::to_string(SixtyDays()[20].Stamp) + ",10,0,0,0,0\n");
    }

    // Runs the binary on a formula expression for 600000 in this root, with extra options appended
    // after the fixed ones.
    TRun Formula(const std::string& text, const std::vector<std::string>& options = {}) {
        std::vector<std::string> args = {"formula", "--expr", text, "--code", "600000", "--root", root_};
        args.insert(args.end(), options.begin(), options.end());
        return Run(args);
    }

    std::string root_;
};

TEST_F(CliFormulaTest, PrintsOneColumnPerOutputLineWithEmptyWarmUps) {
    // W is assigned with := and does not become a column, so the output has three lines: M5, UP
    // and S.
    const std::string text = "M5:MA(C,5);W:=C*2;UP:W>REF(W,1);S:SUM(V,0);";
    const TRun run = Formula(text);
    ASSERT_EQ(run.Status, 0) << run.Err;

    // The same text is compiled and run in-process on the unadjusted bars, to compare with the
    // binary.
    TFormula formula;
    TFormulaError error;
    ASSERT_TRUE(TFormula::Compile(text, formula, error));
    const THistoryData series = SeriesOf(SixtyDays());
    const TFormulaBars bars{series.Count(),      series.Open.data(),   series.High.data(), series.Low.data(),
                            series.Close.data(), series.Volume.data(), series.Amount.data()};
    std::vector<TFormulaLine> lines;
    TFormulaWork work;
    formula.Run(bars, nullptr, lines, work);
    // Three output lines, matching the three columns after date.
    ASSERT_EQ(lines.size(), 3u);

    const auto rows = CsvCells(run.Out);
    ASSERT_EQ(rows.size(), series.Count() + 1);
    EXPECT_EQ(rows[0], (std::vector<std::string>{"date", "M5", "UP", "S"}));
    // MA(C,5) first has five closes at bar 4, so rows 0 to 3 of M5 must be empty cells.
    EXPECT_EQ(lines[0].Begin, 4u);
    for (std::size_t i = 0; i < series.Count(); ++i) {
        SCOPED_TRACE(i);
        const auto& row = rows[i + 1];
        ASSERT_EQ(row.size(), 4u);
        EXPECT_EQ(row[0], std::to_string(series.Dates[i]));
        for (std::size_t k = 0; k < 3; ++k) {
            // Cells before a line's Begin are empty. Later cells must parse to exactly the
            // in-process value.
            if (i < lines[k].Begin)
                EXPECT_EQ(row[k + 1], "");
            else
                EXPECT_EQ(std::strtof(row[k + 1].c_str(), nullptr), lines[k].Values[i]) << row[k + 1];
        }
    }
}

TEST_F(CliFormulaTest, PeriodsAndAdjustmentsGiveTheSeriesCommandsBars) {
    // Each option set goes to both formula and series, including adjustment to the date of bar 10,
    // before the bar 20 event.
    const std::vector<std::vector<std::string>> options = {
        {},
        {"--period", "week"},
        {"--period", "month", "--adjust", "up"},
        {"--adjust", "down"},
        {"--period", "week", "--adjust", "down", "--adjust-date", std::to_string(SixtyDays()[10].Stamp)},
    };
    for (const std::vector<std::string>& o : options) {
        std::string trace;
        for (const std::string& a : o) trace += a + " ";
        SCOPED_TRACE(trace);
        // Six output lines that copy the six bar fields in the same order as the series CSV
        // columns.
        const TRun formula = Formula("O1:O;H1:H;L1:L;C1:C;V1:V;A1:AMOUNT;", o);
        // The series run reads the same day and quan files from the root, named explicitly.
        std::vector<std::string> args = {"series", root_ + "/data/his/600000.day", "--quan",
                                         root_ + "/data/sys/quan.dat", "--code", "600000"};
        args.insert(args.end(), o.begin(), o.end());
        const TRun series = Run(args);
        ASSERT_EQ(formula.Status, 0) << formula.Err;
        ASSERT_EQ(series.Status, 0) << series.Err;
        const std::string header = "date,O1,H1,L1,C1,V1,A1\n";
        ASSERT_EQ(formula.Out.rfind(header, 0), 0u) << formula.Out;
        // After each header the rows must be identical, so formula sees the very bars that series
        // prints.
        EXPECT_EQ(formula.Out.substr(header.size()), series.Out.substr(series.Out.find('\n') + 1));
    }
}

TEST_F(CliFormulaTest, FormulaFileReadsLikeTheExpression) {
    // Mixes LF and CRLF line ends and opens with a brace-enclosed line.
    const std::string text = "{均线}\nM:MA(CLOSE,3);\r\nX:CROSS(C,M);\n";
    // The file is prefixed with a UTF-8 byte order mark, which must not change what is read.
    const std::string file = Fixture("f.txt", "\xEF\xBB\xBF" + text);
    const TRun fromFile = Run({"formula", "--file", file, "--code", "600000", "--root", root_});
    const TRun fromExpr = Formula(text);
    EXPECT_EQ(fromFile.Status, 0) << fromFile.Err;
    // Reading from the file and from --expr must give identical output.
    EXPECT_EQ(fromFile.Out, fromExpr.Out);
    EXPECT_EQ(fromFile.Out.rfind("date,M,X\n", 0), 0u) << fromFile.Out;
}

TEST_F(CliFormulaTest, FormulaErrorsNameTheirLineAndColumn) {
    // Each text must also fail to compile in-process, which supplies the line, column and message
    // to look for.
    for (const char* text : {"M:MA(C,;", "X:C;\nY:=C+;", "X:NOSUCH(C);"}) {
        SCOPED_TRACE(text);
        TFormula formula;
        TFormulaError error;
        ASSERT_FALSE(TFormula::Compile(text, formula, error));
        const TRun run = Formula(text);
        ExpectFailure(run);
        // The message is placed as "line L, column C: " followed by the compiler's message.
        const std::string place =
            "line " + std::to_string(error.Line) + ", column " + std::to_string(error.Column) + ": ";
        EXPECT_NE(run.Err.find(place + error.Message), std::string::npos) << run.Err;
    }
}

TEST_F(CliFormulaTest, MisusedOptionsFail) {
    // Each case breaks one rule: no formula, both --expr and --file, no code, a code absent from
    // the root, a four-digit code, an unknown period, --date without --screen, a missing file,
    // --screen with --code, --screen on this root, a short date, and a stray positional argument.
    const std::vector<std::vector<std::string>> runs = {
        {"formula", "--code", "600000", "--root", root_},
        {"formula", "--expr", "X:C;", "--file", root_ + "/x", "--code", "600000", "--root", root_},
        {"formula", "--expr", "X:C;", "--root", root_},
        {"formula", "--expr", "X:C;", "--code", "600001", "--root", root_},
        {"formula", "--expr", "X:C;", "--code", "6000", "--root", root_},
        {"formula", "--expr", "X:C;", "--code", "600000", "--period", "year", "--root", root_},
        {"formula", "--expr", "X:C;", "--code", "600000", "--date", "20240105", "--root", root_},
        {"formula", "--file", root_ + "/missing.txt", "--code", "600000", "--root", root_},
        {"formula", "--screen", "--expr", "X:C>O;", "--code", "600000", "--root", root_},
        {"formula", "--screen", "--expr", "X:C>O;", "--root", root_},
        {"formula", "--screen", "--expr", "X:C>O;", "--date", "2024", "--root", root_},
        {"formula", "extra", "--expr", "X:C;", "--code", "600000", "--root", root_},
    };
    for (const std::vector<std::string>& args : runs) {
        std::string trace;
        for (const std::string& a : args) trace += a + " ";
        SCOPED_TRACE(trace);
        ExpectFailure(Run(args));
    }
}

class CliFormulaScreenTest : public CliTest {
protected:
    void SetUp() override {
        CliTest::SetUp();
        root_ = dir_.File("market");
        // A smaller generated market, 60 and 300 against the 120 and 500 of the screen tests.
        market_ = test::WriteScreenMarket(root_, 60, 300);
    }

    // Compiles the text and runs the core formula screen on the market read from disk, with two
    // worker threads. Hits become code,name rows in the order the screen returns them.
    std::string Expected(const std::string& text, int32_t date) const {
        TFormula formula;
        TFormulaError error;
        EXPECT_TRUE(TFormula::Compile(text, formula, error));
        const TScreenMarket market = TScreenMarket::FromRoot(root_);
        TWorkerPool pool(2);
        std::string csv = "code,name\n";
        // Code and name come from the hit's row in the market's stock table.
        for (const TScreenHit& h : TFormulaScreen(market, pool).Run(formula, date).Hits)
            csv += DisplayCode(market.Stocks[h.Row].Code) + "," + market.Stocks[h.Row].Name + "\n";
        return csv;
    }

    std::string root_;
    test::TGeneratedMarket market_;
};

TEST_F(CliFormulaScreenTest, PrintsTheCoresHitsInCodeTableOrder) {
    const std::string text = "M:=MA(C,10);X:C>M AND REF(C,1)<REF(M,1);";
    // Date 0 adds no --date option and asks the core for date 0 too. The other two pick a date in
    // the calendar and its last day.
    for (int32_t date : {0, market_.Calendar[150], market_.Calendar.back()}) {
        SCOPED_TRACE(date);
        std::vector<std::string> args = {"formula", "--screen", "--expr", text, "--root", root_};
        // --date is only added for a nonzero date.
        if (date) args.insert(args.end(), {"--date", std::to_string(date)});
        const TRun run = Run(args);
        EXPECT_EQ(run.Status, 0) << run.Err;
        const std::string expected = Expected(text, date);
        EXPECT_EQ(run.Out, expected);
        // More than one newline means a header plus at least one hit, so the comparison is not of
        // two empty results.
        EXPECT_GT(std::count(expected.begin(), expected.end(), '\n'), 1);
    }
    // Six-digit codes, Shenzhen ones too.
    const TRun all = Run({"formula", "--screen", "--expr", "X:C>0;", "--root", root_});
    // A Shenzhen code keeps its leading zeros, and a Shanghai code appears too.
    EXPECT_NE(all.Out.find("\n000001,"), std::string::npos) << all.Out;
    EXPECT_NE(all.Out.find("\n600001,"), std::string::npos) << all.Out;
    // A date without bars hits nothing.
    const TRun none = Run({"formula", "--screen", "--expr", "X:C>0;", "--date", "19990104", "--root", root_});
    // A date with no bars is not an error: exit 0 and only the header.
    EXPECT_EQ(none.Status, 0) << none.Err;
    EXPECT_EQ(none.Out, "code,name\n");
}

TEST_F(CliFormulaScreenTest, ALastLineThatIsNoConditionIsRefused) {
    // The last line, M, is an average and not a condition, so screening refuses the formula.
    const TRun run = Run({"formula", "--screen", "--expr", "X:C>O;M:MA(C,5);", "--root", root_});
    ExpectFailure(run);
    // The single stderr line must say "not a condition".
    EXPECT_NE(run.Err.find("not a condition"), std::string::npos) << run.Err;
}

} // namespace
} // namespace sorvik
