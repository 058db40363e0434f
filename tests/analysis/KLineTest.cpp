/*
 * Tests the K-line object against hand-worked numbers: default average groups read from the
 * parameter store, price and volume adjustment by events in both modes, grouping of bars into
 * longer periods, and the averages and indicators computed over the resulting series. Further
 * tests cover partial recomputation after a parameter change, window scans, chip distribution and
 * the previous-body check. Each test builds fresh K-lines through the fixture over one store and
 * one shared engine. Events, adjustment mode and date and period kind are set before SetSeries,
 * which turns Raw into Shown and fills the averages and indicator lines from it.
 */
#include "analysis/KLine.h"

#include "analysis/TechEngine.h"
#include "analysis/TechParam.h"
#include "market/TimeUtils.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <filesystem>
#include <sstream>

namespace sorvik {
namespace {

// One bar in the field order that Bars copies into the series columns.
struct Bar {
    uint32_t date;
    float open, high, low, close, volume, amount;
};

// Appends each field to its own column, so all seven columns keep the same length; an empty vector
// gives an empty series.
THistoryData Bars(const std::vector<Bar>& bars) {
    THistoryData d;
    for (const Bar& b : bars) {
        d.Dates.push_back(b.date);
        d.Open.push_back(b.open);
        d.High.push_back(b.high);
        d.Low.push_back(b.low);
        d.Close.push_back(b.close);
        d.Volume.push_back(b.volume);
        d.Amount.push_back(b.amount);
    }
    return d;
}

// Every price 10 (high 11, low 9), volume 1000, amount 5000, on the given dates.
THistoryData Flat(const std::vector<uint32_t>& dates) {
    std::vector<Bar> bars;
    for (uint32_t date : dates) bars.push_back({date, 10, 11, 9, 10, 1000, 5000});
    return Bars(bars);
}

// One line per bar with all seven fields. Comparing two Show strings checks a whole series in one
// expectation and prints both series when they differ.
std::string Show(const THistoryData& d) {
    std::ostringstream out;
    for (std::size_t i = 0; i < d.Count(); ++i)
        out << d.Dates[i] << ": " << d.Open[i] << " " << d.High[i] << " " << d.Low[i] << " " << d.Close[i]
            << " " << d.Volume[i] << " " << d.Amount[i] << "\n";
    return out.str();
}

// Fills TQuanItem in the order date, a second field that is always 0 here, bonus, transfer,
// dividend, rights and rights price; bonus, transfer and rights are per 10 shares.
TQuanItem Event(int32_t date, float bonus, float transfer, float dividend, float rights, float price) {
    return TQuanItem{date, 0, bonus, transfer, dividend, rights, price};
}

class KLineTest : public testing::Test {
protected:
    // Copies the shipped techparam.xml into a fresh temporary directory, taken from
    // SORVIK_SOURCE_DIR or the current directory when that is unset, so each test's SetParam calls
    // only touch its own copy.
    void SetUp() override {
        const char* source = std::getenv("SORVIK_SOURCE_DIR");
        std::filesystem::copy_file(std::string(source ? source : ".") + "/data/sys/techparam.xml",
                                   dir_.File("techparam.xml"));
        store_ = std::make_unique<TTechParam>(dir_.Path().string());
        engine_ = std::make_shared<TStaticTechCalcEngine>();
    }

    // Each call gives a K-line with default settings over the fixture's store and shared engine.
    std::unique_ptr<TBaseKLine> Make() { return std::make_unique<TBaseKLine>(*store_, engine_); }

    test::TempDir dir_;
    std::unique_ptr<TTechParam> store_;
    std::shared_ptr<TStaticTechCalcEngine> engine_;
};

TEST_F(KLineTest, CreateReadsTheAverageGroups) {
    TTechParamData vma = store_->GetParam("VMA");
    vma.ParamSet.resize(2); // a record shorter than three: the missing period is 0
    store_->SetParam("VMA", vma);
    auto k = Make();
    std::vector<int32_t> prices, volumes;
    // PriceMA and VolumeMA return null for slots past the configured groups, so collecting the
    // non-null slots of 8 and 4 yields the periods actually read.
    for (std::size_t i = 0; i < 8; ++i)
        if (k->PriceMA(i)) prices.push_back(k->PriceMA(i)->Period);
    for (std::size_t i = 0; i < 4; ++i)
        if (k->VolumeMA(i)) volumes.push_back(k->VolumeMA(i)->Period);
    EXPECT_EQ(prices, (std::vector<int32_t>{5, 10, 20, 30, 60, 120, 250}));
    EXPECT_EQ(volumes, (std::vector<int32_t>{5, 10, 0}));
    // The active counts skip the 0 period left by the shortened VMA record.
    EXPECT_EQ(k->ActivePriceMACount(), 7u);
    EXPECT_EQ(k->ActiveVolumeMACount(), 2u);
    k->PriceMA(6)->Period = 2;
    EXPECT_EQ(k->ActivePriceMACount(), 6u) << "a period of 2 does not count";
    // Defaults after construction: the MACD indicator, period kind 1 (days, as in the aggregation
    // cases) and adjustment date 0, which means no adjustment.
    EXPECT_EQ(k->TechName, "MACD");
    EXPECT_EQ(k->PeriodKind, 1);
    EXPECT_EQ(k->AdjustDate, 0);
}

TEST_F(KLineTest, TenForTenBonusInModeZero) {
    auto k = Make();
    k->SetEvents({Event(20040107, 10, 0, 0, 0, 0)});
    // Mode 0 with an adjustment date before every bar: bars from the event day on are scaled by 1
    // + 10/10 = 2, so bars 2 and 3 show doubled prices and halved volume.
    k->AdjustDate = 19910101;
    k->SetSeries(Flat({20040105, 20040106, 20040107, 20040108}));
    ASSERT_EQ(k->Count(), 4u);
    for (int64_t i = 0; i < 4; ++i) {
        const TKLineBar bar = k->GetBar(i);
        const float f = i >= 2 ? 2.0f : 1.0f;
        EXPECT_EQ(bar.Open, 10 * f) << i;
        EXPECT_EQ(bar.High, 11 * f) << i;
        EXPECT_EQ(bar.Low, 9 * f) << i;
        EXPECT_EQ(bar.Close, 10 * f) << i;
        EXPECT_EQ(bar.Volume, 1000 / f) << i;
        EXPECT_EQ(bar.Amount, 5000) << "amounts never change, bar " << i;
    }
    EXPECT_EQ(k->Raw.Close[3], 10) << "Raw keeps the stored prices";
}

TEST_F(KLineTest, AdjustmentModesAndEventOrder) {
    const std::vector<uint32_t> days = {20040105, 20040106, 20040107, 20040108, 20040109};
    // Worked example for the first case: cost 5 x 0.3 = 1.5, so (10 + 0.5) x 1.3 - 1.5 = 12.15
    // from bar 2 on, with volume 1000 / 1.3. In mode 1 the bars before the event instead get (1.5
    // + 10) / 1.3 - 0.5, with volume 1000 x 1.3 = 1300.
    struct Case {
        const char* what;
        uint8_t mode;
        int32_t adjustDate;
        TQuanData events;
        std::vector<float> close; // from a close of 10 everywhere
        std::vector<float> volume;
    } cases[] = {
        {"dividend 0.5 and 3 rights per 10 at 5.00, mode 0: (P + 0.5) x 1.3 - 1.5 from the event on",
         0,
         19910101,
         {Event(20040107, 0, 0, 0.5f, 3, 5)},
         {10, 10, 12.15f, 12.15f, 12.15f},
         {1000, 1000, 1000 / 1.3f, 1000 / 1.3f, 1000 / 1.3f}},
        {"the same event in mode 1: (1.5 + P) / 1.3 - 0.5 before the event",
         1,
         20991231,
         {Event(20040107, 0, 0, 0.5f, 3, 5)},
         {11.5f / 1.3f - 0.5f, 11.5f / 1.3f - 0.5f, 10, 10, 10},
         {1300, 1300, 1000, 1000, 1000}},
        {"mode 0 applies the older event first: x2 then +1",
         0,
         19910101,
         {Event(20040108, 0, 0, 1, 0, 0), Event(20040106, 10, 0, 0, 0, 0)},
         {10, 20, 20, 21, 21},
         {1000, 500, 500, 500, 500}},
        {"mode 1 applies the newer event first: -1 then /2 (10 transferred per 10)",
         1,
         20991231,
         {Event(20040106, 0, 10, 0, 0, 0), Event(20040108, 0, 0, 1, 0, 0)},
         {4.5f, 9, 9, 10, 10},
         {2000, 1000, 1000, 1000, 1000}},
        {"mode 0 leaves events before the adjustment date alone",
         0,
         20040107,
         {Event(20040106, 10, 0, 0, 0, 0), Event(20040108, 0, 0, 1, 0, 0)},
         {10, 10, 10, 11, 11},
         {1000, 1000, 1000, 1000, 1000}},
        {"mode 1 leaves events after the adjustment date alone",
         1,
         20040107,
         {Event(20040106, 10, 0, 0, 0, 0), Event(20040108, 0, 0, 1, 0, 0)},
         {5, 10, 10, 10, 10},
         {2000, 1000, 1000, 1000, 1000}},
        {"an event on a Saturday has no bar and is skipped",
         0,
         19910101,
         {Event(20040110, 10, 0, 1, 0, 0)},
         {10, 10, 10, 10, 10},
         {1000, 1000, 1000, 1000, 1000}},
        {"rights without a price change nothing",
         0,
         19910101,
         {Event(20040107, 0, 0, 0, 3, 0)},
         {10, 10, 10, 10, 10},
         {1000, 1000, 1000, 1000, 1000}},
        {"no adjustment date, no adjustment",
         0,
         0,
         {Event(20040107, 10, 0, 0, 0, 0)},
         {10, 10, 10, 10, 10},
         {1000, 1000, 1000, 1000, 1000}},
    };
    // A fresh K-line per case, so no events or settings carry over between cases.
    for (const Case& c : cases) {
        auto k = Make();
        k->SetEvents(c.events);
        k->AdjustMode = c.mode;
        k->AdjustDate = c.adjustDate;
        k->SetSeries(Flat(days));
        ASSERT_EQ(k->Count(), days.size()) << c.what;
        for (std::size_t i = 0; i < days.size(); ++i) {
            // The tolerance is relative, 2e-6 of the expected value, to allow for float rounding.
            // Open is compared with the close column because flat bars open and close at 10.
            EXPECT_NEAR(k->Shown.Close[i], c.close[i], 2e-6 * c.close[i]) << c.what << ", bar " << i;
            EXPECT_NEAR(k->Shown.Open[i], c.close[i], 2e-6 * c.close[i]) << c.what << ", bar " << i;
            EXPECT_NEAR(k->Shown.Volume[i], c.volume[i], 2e-6 * c.volume[i]) << c.what << ", bar " << i;
            EXPECT_EQ(k->Shown.Amount[i], 5000) << c.what;
        }
    }
}

// The adjusted bars carry the bits of the one-bar arithmetic applied event by event: steps that change
// nothing (a factor of 1, no rights, no dividend) on signed zeros too, in the vector part and the tail of a
// range alike, and several events reaching overlapping stretches of bars, in the order of the mode.
TEST_F(KLineTest, AdjustmentBitsMatchTheOneBarArithmetic) {
    // Signed zeros, a tiny, a large and a negative price make any difference in operation order or
    // rounding show up in the bits.
    const float prices[] = {-0.0f,   0.0f, 10.37f, -2.5f, 1e-30f, 3e7f, 0.01f, -0.0f,
                            12.345f, 0.0f, 99.99f, 7.5f,  -0.0f,  3.3f, 8.8f,  0.5f};
    const std::size_t n = std::size(prices);
    std::vector<Bar> bars;
    for (std::size_t i = 0; i < n; ++i)
        bars.push_back({static_cast<uint32_t>(20040101 + i), prices[i], prices[i], prices[i], prices[i],
                        prices[i] * 1000, 1});
    const THistoryData series = Bars(bars);
    // One event (bonus, transfer, dividend, rights per 10, rights price) on bar 1 in mode 0 and bar 9 in
    // mode 1, so that a vector part and a tail are adjusted; then events on bars 3, 6, 7 and 13 together.
    const TQuanData cases[] = {
        {Event(20040102, 0, 0, 0, 0, 0)},
        {Event(20040102, 0, 0, 0.3f, 0, 0)},
        {Event(20040102, 10, 0, 0, 0, 0)},
        {Event(20040102, 0, 5, 0, 0, 0)},
        {Event(20040102, 0, 0, 0, 3, 5)},
        {Event(20040102, 1, 2, 0.1f, 3, 6.2f)},
        {Event(20040102, 0, 0, 0, 3, 0)},
        {Event(20040107, 0, 0, 0.3f, 0, 0), Event(20040104, 10, 0, 0.2f, 0, 0),
         Event(20040114, 0, 0, 0, 3, 5), Event(20040108, 1, 2, 0.1f, 3, 6.2f)},
    };
    // Mode 0 adjusts bars from the event on, and mode 1 adjusts the bars before it.
    for (uint8_t mode : {0, 1}) {
        for (TQuanData events : cases) {
            // In mode 1 single events move to 20040110, bar 9, so bars 0 to 8 are adjusted; mode 0
            // keeps bar 1, adjusting bars 1 to 15.
            if (mode == 1 && events.size() == 1) events[0].EventDate = 20040110;
            SCOPED_TRACE(testing::Message()
                         << "mode " << int{mode} << ", first event " << events[0].BonusPer10 << "/"
                         << events[0].TransferPer10 << "/" << events[0].Dividend << "/"
                         << events[0].RightsPer10 << "@" << events[0].RightsPrice << " of " << events.size());
            auto k = Make();
            k->SetEvents(events);
            k->AdjustMode = mode;
            k->AdjustDate = mode == 0 ? 19910101 : 20991231;
            k->SetSeries(series);
            // The reference starts from the raw closes and volumes and is adjusted in place, event
            // by event.
            std::vector<float> price(series.Close), volume(series.Volume);
            // Mode 0 applies events oldest first and mode 1 newest first, so the reference is
            // sorted the same way before replaying.
            std::sort(events.begin(), events.end(), [mode](const TQuanItem& x, const TQuanItem& y) {
                return mode == 0 ? x.EventDate < y.EventDate : x.EventDate > y.EventDate;
            });
            for (const TQuanItem& e : events) {
                const float s = e.BonusPer10 / 10, t = e.TransferPer10 / 10, r = e.RightsPer10 / 10;
                const float d = e.Dividend, q = e.RightsPrice;
                const bool rights = r != 0 && q != 0;
                const float bonus = s != 0 ? 1 + s : 1.0f, transfer = t != 0 ? 1 + t : 1.0f;
                const float factor = rights ? 1 + r : 1.0f;
                const double scale = factor, cost = rights ? double{q} * r : 0.0;
                // The dates are 20040101 + i for i below 16, all real days of one month, so the
                // date difference is the bar index.
                const std::size_t b = static_cast<std::size_t>(e.EventDate - 20040101);
                for (std::size_t i = 0; i < n; ++i) {
                    if (mode == 0 && i >= b) {
                        // Mode 0: add the dividend, multiply by bonus and transfer in float, then
                        // by the rights scale and minus the cost in double, rounding to float once
                        // at the end.
                        price[i] = static_cast<float>(((price[i] + d) * bonus) * transfer * scale - cost);
                        volume[i] = volume[i] / bonus / transfer / factor;
                    } else if (mode == 1 && i < b) {
                        // Mode 1: undo the rights in double and round to float, then divide by
                        // bonus and transfer and subtract the dividend in float.
                        price[i] = static_cast<float>((cost + price[i]) / scale) / bonus / transfer - d;
                        volume[i] = volume[i] * factor * bonus * transfer;
                    }
                }
            }
            for (std::size_t i = 0; i < n; ++i) {
                // Bit comparison, so -0.0 against 0.0 or a one-ulp rounding difference fails. Low
                // is checked because every input price column holds the same value.
                EXPECT_EQ(std::bit_cast<uint32_t>(k->Shown.Close[i]), std::bit_cast<uint32_t>(price[i]))
                    << "bar " << i << ": " << k->Shown.Close[i] << " against " << price[i];
                EXPECT_EQ(std::bit_cast<uint32_t>(k->Shown.Low[i]), std::bit_cast<uint32_t>(price[i]))
                    << "bar " << i;
                EXPECT_EQ(std::bit_cast<uint32_t>(k->Shown.Volume[i]), std::bit_cast<uint32_t>(volume[i]))
                    << "bar " << i << ": " << k->Shown.Volume[i] << " against " << volume[i];
            }
        }
    }
}

TEST_F(KLineTest, Aggregation) {
    struct Case {
        const char* what;
        uint8_t kind;
        THistoryData input;
        THistoryData expected;
    } cases[] = {
        {"week: Monday-Friday then Tuesday-Friday", 2,
         Bars({{20040105, 10, 11, 9, 10.5f, 100, 1000},
               {20040106, 10.5f, 12, 10, 11, 200, 2000},
               {20040107, 11, 11.5f, 8, 9, 300, 3000},
               {20040108, 9, 10, 8.5f, 9.5f, 400, 4000},
               {20040109, 9.5f, 10, 9, 9.8f, 500, 5000},
               {20040113, 9.8f, 10, 9.5f, 9.9f, 10, 100},
               {20040116, 9.9f, 13, 9.9f, 12, 20, 200}}),
         Bars({{20040109, 10, 12, 8, 9.8f, 1500, 15000}, {20040116, 9.8f, 13, 9.5f, 12, 30, 300}})},
        {"week: Wednesday and the following Monday (a smaller weekday)", 2, Flat({20040107, 20040112}),
         Flat({20040107, 20040112})},
        {"week: Friday and the next Friday (more than four days apart)", 2, Flat({20040109, 20040116}),
         Flat({20040109, 20040116})},
        {"week: dates that are no dates count as 1900-01-01, one group", 2, Flat({0, 20041399, 5}),
         Bars({{5, 10, 11, 9, 10, 3000, 15000}})},
        {"month: March then March of the next year, no bar between: one bar", 3, Flat({20040331, 20050301}),
         Bars({{20050301, 10, 11, 9, 10, 2000, 10000}})},
        {"month: a new month number starts a group", 3, Flat({20040130, 20040202, 20040227, 20040301}),
         Bars({{20040130, 10, 11, 9, 10, 1000, 5000},
               {20040227, 10, 11, 9, 10, 2000, 10000},
               {20040301, 10, 11, 9, 10, 1000, 5000}})},
        {"15 minutes: groups of three five-minute bars from the first bar", 5,
         Bars({{1, 1, 2, 1, 2, 1, 1},
               {2, 2, 3, 2, 3, 1, 1},
               {3, 3, 4, 3, 4, 1, 1},
               {4, 4, 5, 4, 5, 1, 1},
               {5, 5, 6, 5, 6, 1, 1}}),
         Bars({{3, 1, 4, 1, 4, 3, 3}, {5, 4, 6, 4, 6, 2, 2}})},
        {"day and five minutes stay as they are", 1, Flat({20040331, 20040331}), Flat({20040331, 20040331})},
    };
    // Kinds used: 1 day, 2 week, 3 month, 5 fifteen minutes, 7 sixty minutes.
    for (const Case& c : cases) {
        auto k = Make();
        k->PeriodKind = c.kind;
        k->SetSeries(c.input);
        EXPECT_EQ(Show(k->Shown), Show(c.expected)) << c.what;
    }

    // Sixty minutes over 48 five-minute bars: four bars of twelve.
    std::vector<Bar> bars;
    // Grouping runs by bar count from the first bar, so 48 bars give 4 groups of 12, each with
    // volume 12 x 100 = 1200. The highs rise with i, so each group's last bar holds its high.
    for (uint32_t i = 0; i < 48; ++i)
        bars.push_back({1050935 + i * 5, 10, 10 + i * 0.01f, 9, 10, 100, 1000}); // MMDDHHMM stamps
    auto k = Make();
    k->PeriodKind = 7;
    k->SetSeries(Bars(bars));
    ASSERT_EQ(k->Count(), 4u);
    for (std::size_t g = 0; g < 4; ++g) {
        EXPECT_EQ(k->Shown.Volume[g], 1200) << g;
        EXPECT_EQ(k->Shown.Dates[g], bars[g * 12 + 11].date) << g;
        EXPECT_EQ(k->Shown.High[g], bars[g * 12 + 11].high) << g;
    }
}

TEST_F(KLineTest, AveragesAndIndicatorSeeTheAdjustedAggregatedSeries) {
    // Sixty Mondays-to-Fridays with a 10-for-10 bonus in the middle: weeks built from adjusted days.
    std::vector<uint32_t> days;
    // The weekday formula keeps numbers 2 to 6, the Monday-to-Friday days. 300 such days from
    // Monday 20040105 make 60 full weeks.
    for (int32_t d = 20040105; days.size() < 300; d = TTimeUtil::NextDay(d)) {
        const int weekday = static_cast<int>(static_cast<int64_t>(TTimeUtil::IntToDate(d) + 6) % 7) + 1;
        if (weekday >= 2 && weekday <= 6) days.push_back(static_cast<uint32_t>(d));
    }
    auto k = Make();
    // Day 150 is the first day of week 30 (150 / 5), so weeks 0 to 29 close at 10 and weeks from
    // 30 on close at 20 with daily volume 500.
    k->SetEvents({Event(static_cast<int32_t>(days[150]), 10, 0, 0, 0, 0)});
    k->AdjustDate = 19910101;
    k->PeriodKind = 2;
    k->SetSeries(Flat(days));
    ASSERT_EQ(k->Count(), 60u);
    EXPECT_EQ(k->Shown.Close[29], 10);
    EXPECT_EQ(k->Shown.Close[30], 20) << "the week of the event closes adjusted";
    EXPECT_EQ(k->Shown.Volume[31], 2500) << "five adjusted days";
    const TPMA& ma5 = *k->PriceMA(0);
    ASSERT_EQ(ma5.Values.size(), 60u);
    // Weeks 27 to 29 close at 10 and weeks 30 and 31 at 20.
    EXPECT_EQ(ma5.GetValue(31), 14) << "(3 x 10 + 2 x 20) / 5";
    // With period 60 and only 60 weeks, the values are left empty.
    EXPECT_TRUE(k->PriceMA(4)->Values.empty()) << "period 60 over 60 weeks";
    EXPECT_EQ(k->VolumeMA(0)->Values.size(), 60u);
    ASSERT_NE(k->IndicatorLines(), nullptr);
    ASSERT_EQ(k->IndicatorLines()->size(), 3u);
    EXPECT_EQ((*k->IndicatorLines())[0].size(), 60u);

    // SetIndicator only names the indicator; the lines keep MACD's three until Recalc computes
    // RSI's two.
    k->SetIndicator("RSI");
    EXPECT_EQ(k->IndicatorLines()->size(), 3u) << "the lines change at the next Recalc";
    k->Recalc();
    EXPECT_EQ(k->IndicatorLines()->size(), 2u);

    // A series without dates empties what is shown and keeps what was loaded.
    k->SetSeries(THistoryData{});
    EXPECT_EQ(k->Count(), 0u);
    EXPECT_EQ(k->Raw.Count(), 300u);
    EXPECT_TRUE(k->PriceMA(0)->Values.empty());
    EXPECT_TRUE(k->IndicatorLines()->empty());
    // GetBar past the end gives a bar with date 0.
    EXPECT_EQ(k->GetBar(0).Date, 0u);
}

// A change of the indicator's or the volume averages' parameters recomputes that alone over the shown
// series, to the numbers a whole recomputation gives.
TEST_F(KLineTest, AParameterChangeRecomputesOnlyWhatItDrives) {
    std::vector<Bar> bars;
    uint32_t date = 20240102;
    for (int i = 0; i < 200;
         ++i, date = static_cast<uint32_t>(TTimeUtil::NextDay(static_cast<int32_t>(date)))) {
        // The closes cycle through 13 values and the volumes through 9, so changed periods give
        // different lines.
        const float close = 10.0f + static_cast<float>((i * 7) % 13) / 4.0f;
        bars.push_back(
            {date, close, close + 1, close - 1, close, 1000.0f + static_cast<float>(i % 9) * 100, 5000});
    }
    auto k = Make();
    k->AdjustDate = 19910101;
    k->SetEvents({Event(static_cast<int32_t>(bars[100].date), 10, 0, 0, 0, 0)});
    k->SetSeries(Bars(bars));
    const THistoryData shown = k->Shown;
    const PFloatArray ma5 = k->PriceMA(0)->Values;
    const TTechValue before = *k->IndicatorLines();

    TTechParamData macd = store_->GetParam("MACD");
    macd.ParamSet[0].Value = 5;
    store_->SetParam("MACD", macd);
    TTechParamData vma = store_->GetParam("VMA");
    vma.ParamSet[0].Value = 3;
    store_->SetParam("VMA", vma);
    // RecalcIndicators recomputes the indicator from the store but leaves the volume averages at
    // their old period until ReloadVolumeAverages.
    k->RecalcIndicators();
    EXPECT_EQ(k->VolumeMA(0)->Period, 5) << "the volume averages wait for their own reload";
    k->ReloadVolumeAverages();
    EXPECT_EQ(k->VolumeMA(0)->Period, 3);

    // A K-line built from scratch with the new parameters and the same events is the reference for
    // the partial recomputation.
    auto whole = Make();
    whole->AdjustDate = 19910101;
    whole->SetEvents(k->Events);
    whole->SetSeries(Bars(bars));
    EXPECT_NE(*k->IndicatorLines(), before);
    EXPECT_EQ(*k->IndicatorLines(), *whole->IndicatorLines());
    EXPECT_EQ(k->VolumeMA(0)->Values, whole->VolumeMA(0)->Values);
    EXPECT_EQ(Show(k->Shown), Show(shown)) << "the adjusted series stays as it was";
    EXPECT_EQ(k->PriceMA(0)->Values, ma5);
}

TEST_F(KLineTest, ScanWindow) {
    std::vector<Bar> bars;
    for (uint32_t i = 0; i < 80; ++i) {
        // Close is 10 + ((7i) mod 11) x 0.1, and every high is close + 0.2.
        const float c = 10 + static_cast<float>((i * 7) % 11) * 0.1f;
        bars.push_back({20040105 + i, c, c + 0.2f, c - 0.2f, c, 1000.0f + static_cast<float>(i % 13), 1});
    }
    bars[50].high = 13;
    bars[60].high = 13; // the first of two equal highs wins
    bars[55].low = 8;
    bars[34] = {20040139, 30, 30.2f, 29.8f, 30, 1000, 1}; // a spike just inside MACD's skip
    auto k = Make();
    k->SetSeries(Bars(bars));
    k->ScanWindow(40, 79);
    EXPECT_EQ(k->MaxHigh, 13);
    EXPECT_EQ(k->MaxHighIndex, 50);
    EXPECT_EQ(k->MinLow, 8);
    EXPECT_EQ(k->MinLowIndex, 55);
    // Volume is 1000 + i mod 13, and 51, 64 and 77 lie in the window with remainder 12.
    EXPECT_EQ(k->MaxVolume, 1012);

    // MACD skips max(12, 26) + 9 = 35 bars: a window from 0 scans its lines from 35, past the spike.
    k->ScanWindow(0, 79);
    // The whole window reaches the spike at bar 34, so the price high is its 30.2.
    EXPECT_EQ(k->MaxHigh, 30.2f);
    // The scans on the first indicator object give the reference extremes of its lines over a
    // chosen range.
    TBaseTech& tech = *k->Techs[0];
    tech.ScanRange(35, 79, 0);
    EXPECT_EQ(k->TechMax, tech.Max);
    EXPECT_EQ(k->TechMin, tech.Min);
    tech.ScanRange(34, 79, 0);
    EXPECT_GT(tech.Max, k->TechMax) << "the spike at 34 lies inside the skip";

    // BOLL doubles its parameter (2 x 20) and joins the price range, spike included.
    k->SetIndicator("BOLL");
    k->Recalc();
    k->ScanWindow(0, 79);
    tech.ScanRange(40, 79, 0);
    EXPECT_LT(tech.Max, 30);
    EXPECT_EQ(k->TechMax, 30.2f);
    EXPECT_EQ(k->TechMin, std::min(tech.Min, 8.0f));

    // DMA: max(10, 50) + 10 = 60.
    k->SetIndicator("DMA");
    k->Recalc();
    k->ScanWindow(0, 79);
    tech.ScanRange(60, 79, 0);
    EXPECT_EQ(k->TechMax, tech.Max);
    EXPECT_EQ(k->TechMin, tech.Min);

    // Bars 70 to 79: (7i) mod 11 equals 9 only at 72, giving close 10.9 and high 11.1.
    k->ScanWindow(70, 200); // clamped to the last bar
    EXPECT_EQ(k->MaxHighIndex, 72) << "(72 x 7) mod 11 = 9: the highest close of 70 .. 79";
    const float before = k->MaxHigh;
    // A window whose start is after its end leaves the earlier scan results in place.
    k->ScanWindow(79, 78); // empty window: nothing changes
    EXPECT_EQ(k->MaxHigh, before);
}

TEST_F(KLineTest, ChipDistribution) {
    auto k = Make();
    k->SetSeries(
        Bars({{20040105, 9.8f, 10, 9.5f, 9.9f, 1000, 1}, {20040106, 9.7f, 9.7f, 9.7f, 9.7f, 500, 1}}));
    // The result is a reference to the K-line's own Chips member, overwritten by each call.
    const TVolumeChip& chips = k->ChipDistribution(0, 1);
    EXPECT_EQ(&chips, &k->Chips);
    EXPECT_EQ(chips.LevelCount, 51);
    // Levels are hundredths of a price: low 9.50 gives 950 and high 10.00 gives 1000, so there are
    // 51 levels.
    EXPECT_EQ(chips.BaseLevel, 950);
    EXPECT_EQ(chips.LowLevel, 950);
    EXPECT_EQ(chips.HighLevel, 1000);
    ASSERT_EQ(chips.Levels.size(), 51u);
    // Every level gets 10 from the first bar, and level 970 (index 20) gets 5 more from the flat
    // bar at 9.70, which also makes MaxLevel 15.
    for (std::size_t v = 0; v < 51; ++v)
        EXPECT_EQ(chips.Levels[v], v == 20 ? 15.0f : 10.0f)
            << "level " << 950 + v; // 9.70 gets the flat bar too
    EXPECT_EQ(chips.MaxLevel, 15);

    struct Case {
        const char* what;
        THistoryData series;
        int64_t from, to;
        int32_t levels;
    } cases[] = {
        {"a span above 30,000 steps gives nothing", Bars({{1, 2, 400, 1, 2, 100, 1}}), 0, 0, 0},
        {"exactly 30,000 steps is allowed", Bars({{1, 2, 300.99f, 1, 2, 100, 1}}), 0, 0, 30000},
        {"from after to gives nothing", Bars({{1, 2, 3, 1, 2, 100, 1}}), 1, 0, 0},
        {"a window past the series is clamped", Bars({{1, 2, 2.05f, 2, 2, 100, 1}}), 0, 9, 6},
    };
    for (const Case& c : cases) {
        auto other = Make();
        other->SetSeries(c.series);
        const TVolumeChip& got = other->ChipDistribution(c.from, c.to);
        EXPECT_EQ(got.LevelCount, c.levels) << c.what;
        EXPECT_EQ(got.Levels.size(), static_cast<std::size_t>(c.levels)) << c.what;
    }
}

TEST_F(KLineTest, PreviousBodyRising) {
    auto k = Make();
    // Open is 10 everywhere; bar 0 closes above it, bars 1, 3 and 4 equal it (no body), and bar 2
    // closes below it.
    k->SetSeries(Bars({{1, 10, 11, 9, 11, 1, 1},
                       {2, 10, 11, 9, 10, 1, 1},
                       {3, 10, 11, 9, 9, 1, 1},
                       {4, 10, 11, 9, 10, 1, 1},
                       {5, 10, 11, 9, 10, 1, 1}}));
    struct Case {
        int64_t index;
        bool rising;
    } cases[] = {{0, true}, {1, true}, {2, true}, {3, false}, {4, false}, {5, true}, {99, true}};
    for (const Case& c : cases) EXPECT_EQ(k->PreviousBodyRising(c.index), c.rising) << c.index;
    auto flat = Make();
    flat->SetSeries(Bars({{1, 10, 11, 9, 10, 1, 1}, {2, 10, 11, 9, 10, 1, 1}}));
    EXPECT_TRUE(flat->PreviousBodyRising(1)) << "no earlier bar with a body";
}

} // namespace
} // namespace sorvik
