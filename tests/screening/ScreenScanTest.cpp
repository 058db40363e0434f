// The fast scans against a plain reference that follows the windows' steps one stock at a time through
// the data center and a K-line, on a generated market and on small hand-made ones.
#include "screening/DayBars.h"
#include "screening/ScreenScan.h"

#include "analysis/KLine.h"
#include "analysis/TechEngine.h"
#include "analysis/TechParam.h"
#include "datacenter/DataCenter.h"
#include "support/DataCenterFixture.h"
#include "support/ScreenMarketFiles.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <thread>

namespace sorvik {

// Lets gtest print a hit as row, list number and date when vectors of hits differ; it sits in
// sorvik itself, the namespace of TScreenHit, where lookup through the argument finds it.
void PrintTo(const TScreenHit& h, std::ostream* out) {
    *out << "{row " << h.Row << ", list " << static_cast<int>(h.List) << ", " << h.Date << "}";
}

namespace {

using test::TempDir;

// A data root with a data center over it and a parameter store for the reference's K-lines.
class Root {
public:
    // The callback writes the market files first, since the data center and FromRoot read them
    // when built; techparam.xml comes from SORVIK_SOURCE_DIR, or the working directory when that
    // is unset.
    explicit Root(const std::function<void(const std::filesystem::path&)>& write) {
        write(dir.Path());
        dir.Write("data/sys/config.xml", "<Config/>");
        const char* source = std::getenv("SORVIK_SOURCE_DIR");
        std::filesystem::create_directories(dir.Path() / "params");
        std::filesystem::copy_file(std::string(source ? source : ".") + "/data/sys/techparam.xml",
                                   dir.File("params/techparam.xml"));
        config = std::make_unique<TConfig>(dir.File("data/sys/config.xml"), dir.File("secret.key"));
        center = std::make_unique<TDataCenter>(*config, dir.Path().string());
        params = std::make_unique<TTechParam>(dir.File("params"));
        engine = std::make_shared<TStaticTechCalcEngine>();
        market = TScreenMarket::FromRoot(dir.Path().string());
    }

    // The decline windows' steps for every stock, adjusted up to the newest event.
    std::vector<TScreenHit> ReferenceDecline(int32_t start, int32_t end, float x, bool weak) {
        // One K-line is reused for every stock; each stock resets its code, events, adjustment and
        // series before any bar is read.
        std::vector<TScreenHit> hits;
        TBaseKLine kline(*params, engine);
        for (int32_t row = 0; row < center->CodeTable().Count(); ++row) {
            const TCodeEntry entry = center->CodeTable().EntryAt(row);
            // Only code table entries of kind 0 or 10 can give hits here.
            if (entry.Kind != 0 && entry.Kind != 10) continue;
            const TStockData stock = center->GetStock(entry.Code, 1);
            kline.Code = entry.Code;
            kline.SetEvents(stock.Quans);
            kline.AdjustMode = 1;
            // Adjusting up to the newest event takes every event out of the prices; a stock
            // without events keeps whatever AdjustDate the previous stock left.
            if (!stock.Quans.empty()) kline.AdjustDate = stock.Quans.back().EventDate;
            kline.SetSeries(stock.History);
            int64_t e = -1, s = -1;
            // Searching from the newest bar, each index is set once, so a repeated date resolves
            // to its newest bar; a missing start or end, or a zero start close, skips the stock.
            for (int64_t i = static_cast<int64_t>(kline.Count()) - 1; i >= 0; --i) {
                if (e < 0 && kline.GetBar(i).Date == static_cast<uint32_t>(end)) e = i;
                if (s < 0 && kline.GetBar(i).Date == static_cast<uint32_t>(start)) s = i;
            }
            if (e < 0 || s < 0 || kline.GetBar(s).Close == 0) continue;
            const long double cs = kline.GetBar(s).Close;
            // The percent is formed in long double and rounded to float, so the band tests compare
            // float-precision values: 10 to 8.5 gives -15.
            const auto change = static_cast<float>((kline.GetBar(e).Close - cs) / cs * 100);
            const long double S = change, X = x;
            TScreenList list = TScreenList::None;
            // The non-weak screen lists Fall only below twice the index change; the weak one
            // applies the bands of WeakList, e.g. x = -25 gives bound -3 and a Potential floor of
            // -7.5.
            if (!weak) {
                if (change < 2 * x) list = TScreenList::Fall;
            } else if (X >= -10) {
                if (S >= 0 && S < 10) list = TScreenList::Strong;
                else if (S >= 0.2L * X && S < 0) list = TScreenList::Potential;
            } else {
                const long double bound = X >= -20 ? -2 : (X >= -30 ? -3 : -5);
                if (S > bound && S < 10) list = TScreenList::Strong;
                else if (S > 0.3L * X && S <= bound) list = TScreenList::Potential;
            }
            // Hits come out in code table row order and carry the period's end date.
            if (list != TScreenList::None) hits.push_back({row, list, end});
        }
        return hits;
    }

    // The long-term window's steps 1 to 11, a new K-line per stock and a new series per date.
    std::vector<TScreenHit> ReferenceLong(const std::vector<int32_t>& dates) {
        std::vector<TScreenHit> hits;
        for (int32_t row = 0; row < center->CodeTable().Count(); ++row) {
            const TCodeEntry entry = center->CodeTable().EntryAt(row);
            if (entry.Kind != 0 && entry.Kind != 10) continue;
            // A new K-line per stock, and the series reloaded for each date so the 20, 120 and
            // 250-day averages are recomputed on prices adjusted to that date.
            TBaseKLine kline(*params, engine);
            kline.Code = entry.Code;
            kline.SetEvents(center->GetStock(entry.Code, 1).Quans);
            for (int32_t date : dates) {
                kline.AdjustMode = 1;
                kline.AdjustDate = date;
                kline.PriceMA(0)->Period = 20;
                kline.PriceMA(1)->Period = 120;
                kline.PriceMA(2)->Period = 250;
                kline.SetSeries(center->GetStock(entry.Code, 1).History);
                int64_t r = -1;
                for (int64_t i = 0; i < static_cast<int64_t>(kline.Count()); ++i) {
                    // A non-positive close ends the search, so a date lying after one is never
                    // found and the stock is skipped for that date.
                    if (kline.GetBar(i).Close <= 0) break;
                    if (kline.GetBar(i).Date == static_cast<uint32_t>(date)) {
                        r = i;
                        break;
                    }
                }
                // r must be at least 251, so the date needs 251 earlier bars; the window loops
                // then read back to r - 51 at most.
                if (r <= 250) continue;
                const auto ma = [&](std::size_t m, int64_t k) -> long double {
                    return kline.PriceMA(m)->GetValue(static_cast<std::size_t>(k));
                };
                const long double m20 = ma(0, r), m120 = ma(1, r), m250 = ma(2, r);
                if (!(m20 > 0 && m120 > 0 && m250 > 0)) continue;
                // A cross on r: the 20-day average above the 120 or 250-day one on r while below
                // it on r - 1.
                if (!((m20 > m120 && ma(1, r - 1) > ma(0, r - 1)) || (m20 > m250 && ma(2, r - 1) > ma(0, r - 1))))
                    continue;
                // The close on r may be at most 1.15 times the 20-day average, e.g. 11.5 against
                // 10.
                if (kline.GetBar(r).Close > 1.15L * m20) continue;
                bool apart = false;
                // The long averages are apart if on any of the 20 bars before r they differ by
                // more than 1% of the lower one.
                for (int64_t k = r - 1; k >= r - 20; --k) {
                    const long double low = std::min(ma(1, k), ma(2, k));
                    if (ma(1, k) != ma(2, k) && low != 0 && std::fabs(ma(1, k) - ma(2, k)) / low > 0.01L) apart = true;
                }
                // The crossed average is the lower of the two long ones; with both equal on r the
                // 250-day one counts as lower.
                const bool lowerCrossed = (m250 <= m120 && m20 > m250 && ma(2, r - 1) > ma(0, r - 1)) ||
                                          (m120 < m250 && m20 > m120 && ma(1, r - 1) > ma(0, r - 1));
                // Averages lying together and crossed from below accept at once; otherwise all
                // three checks below must pass.
                bool accept = !apart && lowerCrossed;
                if (!accept) {
                    accept = true;
                    // Within 50 bars neither long average may stray 5% or more from its value on
                    // r.
                    for (int64_t k = r - 1; k >= r - 50; --k)
                        if (std::fabs(ma(1, k) - m120) / m120 >= 0.05L || std::fabs(ma(2, k) - m250) / m250 >= 0.05L)
                            accept = false;
                    // Within 40 bars the 250-day average must stay below the 120-day one, by at
                    // most 10% of itself.
                    for (int64_t k = r - 1; k >= r - 40; --k)
                        if (!(ma(2, k) < ma(1, k) && ma(1, k) - ma(2, k) <= 0.1L * ma(2, k))) accept = false;
                    // Within 20 bars no earlier upward cross of the 20-day average over the
                    // 250-day one.
                    for (int64_t k = r - 1; k >= r - 20; --k)
                        if (ma(2, k) < ma(0, k) && ma(2, k - 1) > ma(0, k - 1)) accept = false;
                }
                if (accept) hits.push_back({row, TScreenList::Long, date});
            }
        }
        return hits;
    }

    // Members are destroyed in reverse order, so the data center goes before the config it was
    // built over and the directory is removed last.
    TempDir dir;
    std::unique_ptr<TConfig> config;
    std::unique_ptr<TDataCenter> center;
    std::unique_ptr<TTechParam> params;
    std::shared_ptr<ITechCalc> engine;
    TScreenMarket market;
};

class GeneratedMarket : public testing::Test {
protected:
    static void SetUpTestSuite() {
        // The market is written once for the whole suite; the callback keeps the generator's
        // calendar and fall period in generated_ for the tests to pick dates from.
        root_ = new Root([](const std::filesystem::path& p) { generated_ = test::WriteScreenMarket(p, 300, 700); });
    }
    static void TearDownTestSuite() {
        delete root_;
        root_ = nullptr;
    }
    // The i-th date of the generated trading calendar.
    static int32_t Day(std::size_t i) { return generated_.Calendar[i]; }

    static Root* root_;
    static test::TGeneratedMarket generated_;
};

Root* GeneratedMarket::root_ = nullptr;
test::TGeneratedMarket GeneratedMarket::generated_;

// The market read from the files must match the data center: index dates and closes, one stock per
// code table row, the event dates, and for screened kinds the fast day-bar reader's bars.
TEST_F(GeneratedMarket, MarketReadsAsTheDataCenterHasIt) {
    const TIndexData index = root_->center->GetIndex(kShanghaiIndex, 1);
    EXPECT_EQ(root_->market.Index.Dates, index.History.Dates);
    EXPECT_EQ(root_->market.Index.Close, index.History.Close);
    ASSERT_EQ(root_->market.Stocks.size(), static_cast<std::size_t>(root_->center->CodeTable().Count()));
    // One reader is reused; each Load replaces the previous stock's bars.
    TDayBars bars(root_->market.Root);
    for (const TScreenStock& stock : root_->market.Stocks) {
        const TStockData data = root_->center->GetStock(stock.Code, 1);
        EXPECT_EQ(stock.Events.size(), data.Quans.size()) << stock.Code;
        for (std::size_t k = 0; k < std::min(stock.Events.size(), data.Quans.size()); ++k)
            EXPECT_EQ(stock.Events[k].EventDate, data.Quans[k].EventDate);
        // The fast reader serves the screened two-decimal A shares only.
        if (!TScreenMarket::IsScreened(stock.Kind)) continue;
        bars.Load(stock.Code, stock.Today);
        ASSERT_EQ(bars.Count(), data.History.Count()) << stock.Code;
        for (std::size_t i = 0; i < bars.Count(); ++i) {
            ASSERT_EQ(bars.Dates()[i], data.History.Dates[i]);
            ASSERT_EQ(bars.CloseAt(i), data.History.Close[i]);
        }
    }
}

TEST_F(GeneratedMarket, DeclineScansEqualTheReference) {
    // The default pool and a single worker must both give the reference's hits in the same order,
    // so splitting rows into chunks may not change the result.
    const TScreenScan scan(root_->market);
    TWorkerPool one(1);
    const TScreenScan single(root_->market, one);
    struct Period {
        std::size_t from, to;
    } periods[] = {{generated_.FallFrom, generated_.FallTo}, {generated_.FallFrom + 5, generated_.FallTo - 3}};
    for (const Period& p : periods) {
        const int32_t start = Day(p.from), end = Day(p.to);
        const TIndexChange change = TScreenRules::IndexChange(root_->market.Index, start, end);
        ASSERT_EQ(change.Move, TIndexMove::Fell) << change.X;
        for (bool weak : {false, true}) {
            const std::vector<TScreenHit> expected = root_->ReferenceDecline(start, end, change.X, weak);
            // Guards against an equality that holds only because both sides are empty.
            EXPECT_GT(expected.size(), 5u) << "the market must give hits to compare";
            EXPECT_EQ(scan.Decline(start, end, change.X, weak).Hits, expected) << start << " " << end << " " << weak;
            EXPECT_EQ(single.Decline(start, end, change.X, weak).Hits, expected);
        }
    }
}

TEST_F(GeneratedMarket, LongScansEqualTheReference) {
    const TScreenScan scan(root_->market);
    const std::size_t n = generated_.Calendar.size();
    std::vector<std::vector<int32_t>> runs;
    // Single dates include calendar position 251, the first with 251 earlier days, and the last
    // day.
    for (std::size_t i : {std::size_t{251}, std::size_t{400}, n / 2, n - 1}) runs.push_back({Day(i)});
    // Whole months, one of them the last, which the history leaves unfinished.
    for (std::size_t i : {std::size_t{300}, n * 2 / 3, n - 1}) runs.push_back(TScreenRules::LongDates(Day(i), true));
    std::size_t total = 0;
    for (const std::vector<int32_t>& dates : runs) {
        const std::vector<TScreenHit> expected = root_->ReferenceLong(dates);
        total += expected.size();
        EXPECT_EQ(scan.Long(dates).Hits, expected) << dates.front() << " .. " << dates.back();
    }
    EXPECT_GT(total, 3u) << "the market must give hits to compare";
}

// Two windows may start their screens at the same time on the one pool: the second waits for the first,
// and each gets its own rows' hits.
TEST_F(GeneratedMarket, ScreensStartedTogetherOnOnePoolTakeTurns) {
    const int32_t start = Day(generated_.FallFrom), end = Day(generated_.FallTo);
    const float x = TScreenRules::IndexChange(root_->market.Index, start, end).X;
    const std::vector<int32_t> dates = TScreenRules::LongDates(Day(generated_.Calendar.size() * 2 / 3), true);
    const std::vector<TScreenHit> decline = root_->ReferenceDecline(start, end, x, true);
    const std::vector<TScreenHit> longTerm = root_->ReferenceLong(dates);
    ASSERT_FALSE(decline.empty());
    ASSERT_FALSE(longTerm.empty());

    // Two workers shared by both screens; the Long screen starts on another thread while Decline
    // runs here, three rounds over so the overlap recurs.
    TWorkerPool pool(2);
    const TScreenScan scan(root_->market, pool);
    for (int round = 0; round < 3; ++round) {
        std::vector<TScreenHit> other;
        std::thread second([&] { other = scan.Long(dates).Hits; });
        const std::vector<TScreenHit> here = scan.Decline(start, end, x, true).Hits;
        second.join();
        EXPECT_EQ(here, decline) << round;
        EXPECT_EQ(other, longTerm) << round;
    }
}

TEST_F(GeneratedMarket, StopKeepsTheHitsOfTheRowsBeforeIt) {
    const int32_t start = Day(generated_.FallFrom), end = Day(generated_.FallTo);
    const float x = TScreenRules::IndexChange(root_->market.Index, start, end).X;
    // An unstopped run screens every row and sets Stopped false.
    const TScreenResult whole = TScreenScan(root_->market).Decline(start, end, x, true);
    EXPECT_FALSE(whole.Stopped);
    EXPECT_EQ(whole.RowsScreened, static_cast<int32_t>(root_->market.Stocks.size()));

    for (std::size_t workers : {1, 2}) {
        TScreenProgress progress;
        // The first progress report asks to stop.
        progress.OnRows = [&progress](int32_t) { progress.Stop = true; };
        TWorkerPool pool(workers);
        const TScreenResult part = TScreenScan(root_->market, pool).Decline(start, end, x, true, &progress);
        if (workers == 1) {
            // One worker stops right after its first chunk.
            EXPECT_TRUE(part.Stopped);
            // The single worker checks Stop after each chunk, so it screens exactly kChunkRows
            // rows.
            EXPECT_EQ(part.RowsScreened, TScreenScan::kChunkRows);
        }
        // Two may run to the end before the stop is seen; either way the hits are those of the rows before.
        std::vector<TScreenHit> prefix;
        // Hits of the stopped run must be the whole run's hits for the rows before RowsScreened,
        // in the same order.
        for (const TScreenHit& hit : whole.Hits)
            if (hit.Row < part.RowsScreened) prefix.push_back(hit);
        EXPECT_EQ(part.Hits, prefix) << workers;
        // Stopped is true exactly when fewer rows were screened than the whole run.
        EXPECT_EQ(part.Stopped, part.RowsScreened < whole.RowsScreened);
    }
}

// Day files from (date, close) lists, a code table and quan.dat text.
struct HandStock {
    int32_t code;
    std::vector<std::pair<int32_t, float>> bars;
};

void WriteHandMarket(const std::filesystem::path& root, const std::vector<HandStock>& stocks,
                     const std::vector<std::pair<int32_t, float>>& index, const std::string& quan) {
    std::vector<test::TableStock> table;
    for (const HandStock& s : stocks) table.push_back({s.code, 10});
    // An empty index passes 0 to CodeTableFile.
    const std::string bytes = test::CodeTableFile(table, index.empty() ? 0 : index.back().first);
    test::screenmarket::WriteBytes(root / "data/sys/codetabl.dat", bytes.data(), bytes.size());
    for (const HandStock& s : stocks) {
        std::vector<test::screenmarket::TRecord> records;
        for (auto [date, close] : s.bars) {
            const uint16_t c = test::screenmarket::Cents(close);
            records.push_back({date, c, c, c, c, 100, 100});
        }
        test::screenmarket::WriteBytes(root / ("data/his/" + DisplayCode(s.code) + ".day"), records.data(),
                                       records.size() * sizeof records[0]);
    }
    std::vector<test::screenmarket::TIndexRecord> records;
    for (auto [date, close] : index) {
        const auto c = static_cast<uint32_t>(std::lround(close * 100));
        records.push_back({date, c, c, c, c, 100, 100});
    }
    test::screenmarket::WriteBytes(root / "data/his/999901.day", records.data(), records.size() * sizeof records[0]);
    test::screenmarket::WriteBytes(root / "data/sys/quan.dat", quan.data(), quan.size());
}

TEST(ScreenScan, AStockThatOnlyWentExDividendHasNotFallen) {
    // Flat at 10 yuan; two dividends of 2 yuan within the period take the stored price to 6.
    const std::vector<std::pair<int32_t, float>> index{
        {20261201, 1000}, {20261202, 980}, {20261203, 960}, {20261204, 940}, {20261207, 900}};
    // Stored closes fall from 10 to 6, a raw -40%, below the Fall line of -20 for x = -10; the two
    // dividend events must take it out.
    const std::vector<std::pair<int32_t, float>> bars{
        {20261201, 10}, {20261202, 8}, {20261203, 8}, {20261204, 6}, {20261207, 6}};
    Root root([&](const std::filesystem::path& p) {
        WriteHandMarket(p, {{600001, bars}}, index, "600001\n2\n20261202,0,0,2,0,0\n20261204,0,0,2,0,0\n");
    });
    const TScreenScan scan(root.market);
    EXPECT_TRUE(scan.Decline(20261201, 20261207, -10, false).Hits.empty());
    EXPECT_TRUE(root.ReferenceDecline(20261201, 20261207, -10, false).empty());

    // Adjusted only up to the oldest event, the second dividend stays in the prices as a fall of 25%.
    TBaseKLine kline(*root.params, root.engine);
    const TStockData stock = root.center->GetStock(600001, 1);
    kline.SetEvents(stock.Quans);
    kline.AdjustMode = 1;
    kline.AdjustDate = stock.Quans.front().EventDate;
    kline.SetSeries(stock.History);
    EXPECT_FLOAT_EQ(kline.GetBar(0).Close, 8);
    EXPECT_FLOAT_EQ(kline.GetBar(4).Close, 6);
}

// Closes at 10, a dip to 9.95 over the 20 bars before the last, then 11 on the last: the 20-day average
// crosses the long ones lying together on the last bar.
std::vector<std::pair<int32_t, float>> CrossingOn(int32_t lastDate, std::size_t barsBefore) {
    std::vector<int32_t> dates{lastDate};
    // Collects lastDate and barsBefore earlier weekdays, newest first, skipping WeekdayOf 1 and 7.
    while (dates.size() <= barsBefore) {
        int32_t d = dates.back();
        do d = TTimeUtil::PrevDay(d);
        while (TScreenRules::WeekdayOf(d) == 1 || TScreenRules::WeekdayOf(d) == 7);
        dates.push_back(d);
    }
    std::vector<std::pair<int32_t, float>> bars;
    // k counts back from the newest bar: k = 0 is lastDate at 11, k = 1 to 20 the dip at 9.95,
    // older bars 10; walking k down emits bars oldest first.
    for (std::size_t k = dates.size(); k-- > 0;) bars.push_back({dates[k], k == 0 ? 11.0f : (k <= 20 ? 9.95f : 10.0f)});
    return bars;
}

TEST(ScreenScan, LongNeeds251EarlierBarsAndScreensOnlyTheMonthsBarDates) {
    const int32_t today = 20261215; // a Tuesday in the middle of the month
    Root root([&](const std::filesystem::path& p) {
        // 600001 has 250 earlier bars and fails the 251-bar need; 1000002, row 1, has 251 and is
        // the one hit.
        WriteHandMarket(p, {{600001, CrossingOn(today, 250)}, {1000002, CrossingOn(today, 251)}},
                        {{today, 1000}}, "");
    });
    const TScreenScan scan(root.market);
    const std::vector<TScreenHit> expected{{1, TScreenList::Long, today}};
    EXPECT_EQ(scan.Long({today}).Hits, expected);
    EXPECT_EQ(root.ReferenceLong({today}), expected);
    // The month runs to 20261231, past the history, and its other dates give no hits.
    const std::vector<int32_t> month = TScreenRules::LongDates(today, true);
    EXPECT_EQ(month.back(), 20261231);
    EXPECT_EQ(scan.Long(month).Hits, expected);
    EXPECT_EQ(root.ReferenceLong(month), expected);
}

TEST(DayBars, TodaysBarLiesOnTheStoredSeriesAsTheDataCenterPutsIt) {
    TempDir dir;
    const std::vector<std::pair<int32_t, float>> stored{{20261210, 10}, {20261211, 10.5f}};
    WriteHandMarket(dir.Path(), {{600001, stored}, {600002, {}}}, {}, "");
    struct Case {
        int32_t code;
        TTodayBar today;
        std::vector<uint32_t> dates;
        float lastClose;
    } cases[] = {
        {600001, {20261214, 11}, {20261210, 20261211, 20261214}, 11},   // follows an earlier day
        {600001, {20261211, 11}, {20261210, 20261211}, 11},             // replaces its own day
        {600001, {20261209, 11}, {20261210, 20261211}, 10.5f},          // older than the file: dropped
        {600001, {}, {20261210, 20261211}, 10.5f},                      // no snapshot bar
        {600002, {20261214, 11}, {20261214}, 11},                       // an empty file
        {600003, {20261214, 11}, {20261214}, 11},                       // no file
    };
    // Each case loads over the previous one, so an empty or absent file must leave only today's
    // bar.
    TDayBars bars(dir.Path().string());
    for (const Case& c : cases) {
        bars.Load(c.code, c.today);
        THistoryData expected;
        // The expected bars are the stored file put through the data center's AppendToday, so the
        // reader must place today's bar as the data center does.
        if (c.code == 600001)
            for (auto [date, close] : stored) {
                expected.Dates.push_back(static_cast<uint32_t>(date));
                expected.Close.push_back(close);
            }
        expected.Resize(expected.Dates.size());
        if (c.today.Date != 0)
            THistoryDataCenter::AppendToday(expected, c.today.Date, 1, 1, 1, c.today.Close, 1, 1);
        ASSERT_EQ(std::vector<uint32_t>(bars.Dates(), bars.Dates() + bars.Count()), expected.Dates) << c.code;
        EXPECT_EQ(std::vector<uint32_t>(bars.Dates(), bars.Dates() + bars.Count()), c.dates);
        EXPECT_EQ(bars.CloseAt(bars.Count() - 1), c.lastClose);
    }
    // The last argument is the close; one ordering of the middle prices or a zero close gives Date
    // 0, meaning no bar.
    EXPECT_EQ(TScreenMarket::TodayBarOf(20261214, 10, 9, 11, 10).Date, 0); // high below low: no bar
    EXPECT_EQ(TScreenMarket::TodayBarOf(20261214, 10, 11, 9, 0).Date, 0);
    EXPECT_EQ(TScreenMarket::TodayBarOf(20261214, 10, 11, 9, 10.5f).Close, 10.5f);
}

} // namespace
} // namespace sorvik
