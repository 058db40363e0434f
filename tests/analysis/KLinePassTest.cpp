#include "analysis/KLinePass.h"

#include "analysis/TechEngine.h"
#include "analysis/TechParam.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <mutex>
#include <random>

namespace sorvik {
namespace {

TTechParamSet ShippedSet() {
    const char* source = std::getenv("SORVIK_SOURCE_DIR");
    std::ifstream file(std::string(source ? source : ".") + "/data/sys/techparam.xml", std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    TTechParamSet set;
    EXPECT_TRUE(ReadTechParamSet(bytes, set));
    return set;
}

// Stock i: 40 + 13 i bars of a walk from its own seed on consecutive weekdays, an event on bar 30.
THistoryData Stock(std::size_t i, TQuanData& events) {
    std::mt19937 rng(static_cast<unsigned>(i));
    THistoryData d;
    d.Resize(40 + 13 * i);
    float close = 10;
    uint32_t date = 20200106; // a Monday
    for (std::size_t k = 0; k < d.Count(); ++k) {
        close += static_cast<float>(static_cast<int>(rng() % 41) - 20) / 100;
        d.Dates[k] = date;
        date += (k % 5 == 4) ? 3 : 1;
        if (date % 100 > 28) date = (date / 100 + 1) * 100 + 1;
        d.Open[k] = close - 0.05f;
        d.High[k] = close + 0.1f;
        d.Low[k] = close - 0.12f;
        d.Close[k] = close;
        d.Volume[k] = static_cast<float>(1000 + rng() % 5000);
        d.Amount[k] = d.Volume[k] * close;
    }
    events = {{static_cast<int32_t>(d.Dates[30]), 0, 2, 0, 0.3f, 0, 0}};
    return d;
}

struct TOutcome {
    THistoryData Shown;
    TTechValue Lines;
    PFloatArray FirstAverage;
};

// The pass on two workers gives every stock what one K-line alone gives it, and leaves out the stocks
// its loader refuses: MACD over days (four stocks of different lengths side by side, the loader's refusals
// breaking up the groups), over weeks (the shorter stocks too short for it, so groups mix stocks with and
// without lines), and an indicator computed stock by stock.
TEST(KLinePass, TwoWorkersGiveWhatOneKLineGives) {
    TTechParam store(ShippedSet());
    const TKLinePassSettings settings[] = {
        {0, 20200101, TBaseKLine::kDay, "MACD"},
        {1, 20991231, TBaseKLine::kWeek, "MACD"},
        {0, 20200101, TBaseKLine::kWeek, "DMI"},
    };
    constexpr std::size_t kStocks = 40;

    TWorkerPool pool(2);
    for (const TKLinePassSettings& setting : settings) {
        SCOPED_TRACE(setting.Indicator + " period " + std::to_string(setting.PeriodKind));
        TKLinePass pass(store, pool, setting);
        std::vector<TOutcome> got(kStocks);
        std::vector<int> visits(kStocks, 0);
        std::mutex guard;
        pass.Run(
            kStocks,
            [](std::size_t i, THistoryData& series, TQuanData& events) {
                if (i % 7 == 3) return false;
                series = Stock(i, events);
                return true;
            },
            [&](std::size_t i, const TBaseKLine& k) {
                std::lock_guard lock(guard);
                ++visits[i];
                got[i] = {k.Shown, *k.IndicatorLines(), k.PriceMA(0)->Values};
            });

        TBaseKLine alone(store, std::make_shared<TStaticTechCalcEngine>());
        alone.AdjustMode = setting.AdjustMode;
        alone.AdjustDate = setting.AdjustDate;
        alone.PeriodKind = setting.PeriodKind;
        alone.SetIndicator(setting.Indicator);
        std::size_t withLines = 0, withoutLines = 0;
        for (std::size_t i = 0; i < kStocks; ++i) {
            SCOPED_TRACE(i);
            if (i % 7 == 3) {
                EXPECT_EQ(visits[i], 0);
                continue;
            }
            ASSERT_EQ(visits[i], 1);
            TQuanData events;
            const THistoryData series = Stock(i, events);
            alone.SetEvents(events);
            alone.SetSeries(series);
            EXPECT_EQ(got[i].Shown.Dates, alone.Shown.Dates);
            EXPECT_EQ(got[i].Shown.Close, alone.Shown.Close);
            EXPECT_EQ(got[i].Lines, *alone.IndicatorLines());
            EXPECT_EQ(got[i].FirstAverage, alone.PriceMA(0)->Values);
            ++(alone.IndicatorLines()->empty() ? withoutLines : withLines);
        }
        EXPECT_GT(withLines, 8u);
        if (setting.PeriodKind == TBaseKLine::kWeek && setting.Indicator == "MACD") {
            EXPECT_GT(withoutLines, 0u);
        }
    }
}

} // namespace
} // namespace sorvik
