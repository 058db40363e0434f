// Formula screening against a plain per-stock loop: each stock's whole series as the history center
// decodes it, run through the formula and read at the screened date.
#include "screening/FormulaScreen.h"

#include "datacenter/HistoryDataCenter.h"
#include "platform/WorkerPool.h"
#include "support/ScreenMarketFiles.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace sorvik {

// Beside the history screens' tests.
void PrintTo(const TScreenHit& h, std::ostream* out);

namespace {

using test::TempDir;

// The EXPECT is not fatal, so a text that fails to compile still returns a default formula. The
// test then also fails on its hits.
TFormula Compiled(const std::string& text) {
    TFormula formula;
    TFormulaError error;
    EXPECT_TRUE(TFormula::Compile(text, formula, error)) << text << ": " << error.Line << ":" << error.Column << " "
                                                         << error.Message;
    return formula;
}

// The formulas cover a short reach, windows longer than some histories, and steps without a bound
// (EMA, BARSLAST) that need the whole series.
const char* const kFormulas[] = {
    "X:C>REF(C,1);",
    "X:C>MA(C,10) AND V>=MA(V,5);",
    "X:CROSS(MA(C,5),MA(C,20));",
    "A:=EMA(C,12)-EMA(C,26);X:A>EMA(A,9);",
    "X:BARSLAST(C<REF(C,1))>=2;",
    "X:HHV(H,30)=H OR LLV(L,250)=L;",
    "M:MA(C,5);X:C>M;",
    "X:AMOUNT>5000 AND V>5500 AND H>C AND L<C AND O=C;",
};

// SetUp writes a generated market into the temp dir and loads it. generated keeps the calendar,
// the codes and the FallTo index that the tests aim at.
class FormulaScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        generated = test::WriteScreenMarket(dir.Path(), 40, 320);
        market = TScreenMarket::FromRoot(dir.Path().string());
    }

    // The reference: the whole decoded series, the formula over all of it, the newest bar of the date.
    std::vector<TScreenHit> Reference(const TFormula& formula, int32_t date, const std::vector<int32_t>* codes = nullptr) {
        // Each call builds a fresh history center on the same root, so the reference never shares
        // state with the screen under test.
        THistoryDataCenter history(dir.Path().string() + "/");
        std::vector<TScreenHit> hits;
        for (std::size_t row = 0; row < market.Stocks.size(); ++row) {
            const TScreenStock& stock = market.Stocks[row];
            // Rows of other kinds are skipped, as the screen skips them. A hit records the row
            // index in market.Stocks, so the skipped rows leave gaps in the Row numbers.
            if (stock.Kind != 0 && stock.Kind != 10) continue;
            if (codes && std::find(codes->begin(), codes->end(), stock.Code) == codes->end()) continue;
            THistoryData series;
            history.Get(stock.Code, 1, series);
            const TTodayBar& t = stock.Today;
            // Today's bar is appended only when its date is set. Amount and volume are multiplied
            // by 100 before the append, so a screen that handles today's bar any other way fails
            // the comparison.
            if (t.Date != 0)
                THistoryDataCenter::AppendToday(series, t.Date, t.Open, t.High, t.Low, t.Close, t.Amount * 100,
                                                t.Volume * 100);
            // The loop searches from the newest bar backwards. Date 0 takes the last bar at once,
            // and a stock with no bar on the date gives no hit.
            int64_t at = -1;
            for (int64_t i = static_cast<int64_t>(series.Count()) - 1; i >= 0 && at < 0; --i)
                if (date == 0 || series.Dates[static_cast<std::size_t>(i)] == static_cast<uint32_t>(date)) at = i;
            if (at < 0) continue;
            const TFormulaBars bars{series.Count(),      series.Open.data(),   series.High.data(),
                                    series.Low.data(),   series.Close.data(),  series.Volume.data(),
                                    series.Amount.data()};
            std::vector<TFormulaLine> lines;
            TFormulaWork work;
            formula.Run(bars, nullptr, lines, work);
            const TFormulaLine& line = lines.back();
            const auto i = static_cast<std::size_t>(at);
            // Bars before the last line's Begin have no value yet, for example the first nine bars
            // of MA(C,10), so they never hit. Any nonzero value counts as true.
            if (i >= line.Begin && line.Values[i] != 0)
                hits.push_back({static_cast<int32_t>(row), TScreenList::None, static_cast<int32_t>(series.Dates[i])});
        }
        return hits;
    }

    TempDir dir;
    test::TGeneratedMarket generated;
    TScreenMarket market;
    // Two workers let chunks run at the same time. The stop test builds its own single-worker pool
    // where it needs a fixed order.
    TWorkerPool pool{2};
};

TEST_F(FormulaScreenTest, HitsEqualAPerStockLoopOnEveryDate) {
    const std::vector<int32_t>& calendar = generated.Calendar;
    // The last bar, one a stock lacks, a date inside most warm-ups, and the newest date.
    const int32_t dates[] = {0, calendar[generated.FallTo], calendar[3], calendar[40], calendar.back()};
    // anyHit guards against a vacuous pass in which both sides find nothing on every date.
    bool anyHit = false;
    for (const char* text : kFormulas) {
        const TFormula formula = Compiled(text);
        for (int32_t date : dates) {
            SCOPED_TRACE(std::string(text) + " on " + std::to_string(date));
            const TScreenResult result = TFormulaScreen(market, pool).Run(formula, date);
            EXPECT_EQ(result.Hits, Reference(formula, date));
            EXPECT_FALSE(result.Stopped);
            // RowsScreened counts every table row, including the rows of kinds that are skipped.
            EXPECT_EQ(result.RowsScreened, static_cast<int32_t>(market.Stocks.size()));
            anyHit = anyHit || !result.Hits.empty();
        }
    }
    EXPECT_TRUE(anyHit);
}

TEST_F(FormulaScreenTest, DatesWithoutBarsHitNothing) {
    // X:1 hits every screened stock that has a bar on the date, so any empty result comes from the
    // date matching alone.
    const TFormula formula = Compiled("X:1;");
    int32_t saturday = generated.Calendar[10];
    while (static_cast<int64_t>(TTimeUtil::IntToDate(saturday)) % 7 != 0) saturday = TTimeUtil::NextDay(saturday);
    // The other two dates lie outside the generated calendar.
    for (int32_t date : {saturday, 19990104, 20991231}) {
        SCOPED_TRACE(date);
        EXPECT_TRUE(TFormulaScreen(market, pool).Run(formula, date).Hits.empty());
    }
    // The suspended stock alone misses the date its bar was taken out of.
    const int32_t suspended = generated.Calendar[generated.FallTo];
    const TScreenResult result = TFormulaScreen(market, pool).Run(formula, suspended);
    const auto missing = std::find_if(market.Stocks.begin(), market.Stocks.end(), [&](const TScreenStock& s) {
        return s.Code == generated.Codes[15];
    }) - market.Stocks.begin();
    EXPECT_EQ(result.Hits, Reference(formula, suspended));
    EXPECT_TRUE(std::none_of(result.Hits.begin(), result.Hits.end(),
                             [&](const TScreenHit& h) { return h.Row == missing; }));
    // At date 0 every screened stock hits on its last bar, so exactly one hit fewer means that
    // only the suspended stock is missing.
    EXPECT_EQ(result.Hits.size(), Reference(formula, 0).size() - 1);
}

TEST_F(FormulaScreenTest, GroupsScreenOnlyTheirAShares) {
    const TFormula formula = Compiled(kFormulas[1]);
    const std::vector<std::vector<int32_t>> groups = {
        {generated.Codes[2], generated.Codes[3], generated.Codes[8], generated.Codes[21]},
        {generated.Codes[5], generated.Codes[11]}, // a B share and a bond: never screened
        {600999, generated.Codes[0]},              // a code outside the table
        {},
    };
    for (const std::vector<int32_t>& group : groups) {
        for (int32_t date : {0, generated.Calendar[200]}) {
            // The group is passed by pointer. Codes of other kinds or absent from the table add
            // nothing, and an empty group gives no hits.
            const TScreenResult result = TFormulaScreen(market, pool).Run(formula, date, &group);
            EXPECT_EQ(result.Hits, Reference(formula, date, &group));
        }
    }
    // The whole group hits with a formula that is always true.
    const std::vector<int32_t> group = groups[0];
    EXPECT_EQ(TFormulaScreen(market, pool).Run(Compiled("X:C>0;"), 0, &group).Hits.size(), group.size());
}

TEST_F(FormulaScreenTest, TodaysBarIsScreenedLikeTheDataCenterShowsIt) {
    const int32_t next = TTimeUtil::NextDay(generated.Calendar.back());
    for (std::size_t row = 0; row < market.Stocks.size(); ++row) {
        // Half of the stocks jump today, the others replace their last bar with a lower close.
        const float close = row % 2 ? 700.0f : 1.0f;
        // Every price of the bar equals close. Odd rows get a bar on the day after the calendar,
        // and even rows get one on the calendar's last date.
        market.Stocks[row].Today = TScreenMarket::TodayBarOf(row % 2 ? next : generated.Calendar.back(), close,
                                                             close, close, close, 5e6f, 3e5f);
    }
    for (const char* text : {"X:C>REF(C,1);", "X:V>MA(V,5)*2;", "X:AMOUNT>MA(AMOUNT,3);"}) {
        SCOPED_TRACE(text);
        const TFormula formula = Compiled(text);
        // On next only the odd rows have a bar. At date 0 each stock is read at its today bar,
        // wherever that falls.
        for (int32_t date : {0, next, generated.Calendar.back()}) {
            const TScreenResult result = TFormulaScreen(market, pool).Run(formula, date);
            EXPECT_EQ(result.Hits, Reference(formula, date));
        }
    }
    // Guards against both sides being empty on the new date.
    EXPECT_FALSE(TFormulaScreen(market, pool).Run(Compiled("X:C>REF(C,1);"), next).Hits.empty());
}

TEST_F(FormulaScreenTest, StopKeepsTheHitsOfTheRowsScreenedBeforeIt) {
    const TFormula formula = Compiled("X:C>0;");
    const std::vector<TScreenHit> all = TFormulaScreen(market, pool).Run(formula, 0).Hits;

    // With Stop set before Run, no row is screened and the result is already marked stopped.
    TScreenProgress stopAtOnce;
    stopAtOnce.Stop = true;
    const TScreenResult none = TFormulaScreen(market, pool).Run(formula, 0, nullptr, &stopAtOnce);
    EXPECT_TRUE(none.Stopped);
    EXPECT_EQ(none.RowsScreened, 0);
    EXPECT_TRUE(none.Hits.empty());

    // This holds as a prefix only because hits come in row order and RowsScreened counts rows from
    // the first one.
    const auto prefixOf = [&all](int32_t rows) {
        std::vector<TScreenHit> prefix;
        for (const TScreenHit& h : all)
            if (h.Row < rows) prefix.push_back(h);
        return prefix;
    };
    const auto rows = static_cast<int32_t>(market.Stocks.size());
    // The table needs more than one chunk, so a stop after the first chunk leaves rows out.
    ASSERT_GT(rows, static_cast<int32_t>(TFormulaScreen::kChunkRows));

    // One worker: a stop asked after the first chunk ends the scan right before the second.
    TWorkerPool single(1);
    TScreenProgress stopAfterFirstChunk;
    std::vector<int32_t> reported;
    // OnRows receives the running count of rows done. With one worker the stop is seen before the
    // second chunk starts, so the callback runs once with kChunkRows.
    stopAfterFirstChunk.OnRows = [&](int32_t done) {
        reported.push_back(done);
        stopAfterFirstChunk.Stop = true;
    };
    const TScreenResult part = TFormulaScreen(market, single).Run(formula, 0, nullptr, &stopAfterFirstChunk);
    EXPECT_TRUE(part.Stopped);
    EXPECT_EQ(part.RowsScreened, static_cast<int32_t>(TFormulaScreen::kChunkRows));
    EXPECT_EQ(reported, std::vector<int32_t>{static_cast<int32_t>(TFormulaScreen::kChunkRows)});
    EXPECT_EQ(part.Hits, prefixOf(part.RowsScreened));

    // Two workers: wherever the stop finds the other one, the hits are those of the rows before the first
    // row left out.
    TScreenProgress racing;
    // The second worker may finish its chunk before the stop is seen. RowsScreened still counts
    // only the unbroken run of rows from the start, and Stopped is true exactly when some row was
    // left out.
    racing.OnRows = [&racing](int32_t) { racing.Stop = true; };
    const TScreenResult raced = TFormulaScreen(market, pool).Run(formula, 0, nullptr, &racing);
    EXPECT_LE(raced.RowsScreened, rows);
    EXPECT_EQ(raced.Stopped, raced.RowsScreened < rows);
    EXPECT_EQ(raced.Hits, prefixOf(raced.RowsScreened));
}

TEST(FormulaScreen, EmptyMarketHasNoHits) {
    TempDir dir;
    TScreenMarket market;
    // Root keeps the trailing slash that the screen expects even when there are no stocks.
    market.Root = dir.Path().string() + "/";
    TWorkerPool pool(2);
    TFormula formula;
    TFormulaError error;
    ASSERT_TRUE(TFormula::Compile("X:C>0;", formula, error));
    int32_t calls = 0;
    TScreenProgress progress;
    // With no rows there is no chunk, so OnRows is never called.
    progress.OnRows = [&](int32_t) { ++calls; };
    const TScreenResult result = TFormulaScreen(market, pool).Run(formula, 0, nullptr, &progress);
    EXPECT_TRUE(result.Hits.empty());
    EXPECT_FALSE(result.Stopped);
    EXPECT_EQ(result.RowsScreened, 0);
    EXPECT_EQ(calls, 0);
}

TEST(FormulaScreen, ConditionsAreTheLinesOfTrueAndFalse) {
    const std::pair<const char*, bool> cases[] = {
        {"X:C>O;", true},
        {"X:CROSS(MA(C,5),MA(C,20)) AND V>MA(V,5)*2;", true},
        {"A:MA(C,5);X:C>A;", true},
        {"X:NOT(C>O) OR C=O;", true},
        {"X:IF(C>REF(C,1),1,0);", true},
        {"X:EVERY(C>O,3);", true},
        {"X:C;", false},
        {"X:MA(C,5);", false},
        {"X:C>O;Y:C;", false},
        {"X:BARSLAST(C>O);", false},
        {"X:COUNT(C>O,10);", false},
        {"X:C>O;Y:=C;", true},
    };
    for (const auto& [text, condition] : cases) {
        TFormula formula;
        TFormulaError error;
        ASSERT_TRUE(TFormula::Compile(text, formula, error)) << text << " " << error.Message;
        // Only the last output line counts. Comparisons, logic, CROSS, EVERY and IF(...,1,0) count
        // as conditions, while plain values, MA, BARSLAST and COUNT do not. Y:=C is an assignment,
        // not an output, so X:C>O still ends the formula.
        EXPECT_EQ(TFormulaScreen::EndsInCondition(formula), condition) << text;
    }
}

} // namespace
} // namespace sorvik
