#include "analysis/TechEngine.h"

#include "analysis/TechParam.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <sstream>

namespace sorvik {
namespace {

struct ReferenceCase {
    const char* name;
    std::vector<int32_t> params;
    std::vector<std::vector<float>> lines; // an empty line stands for a line returned empty
};

// kRefOpen … kRefAmount and kReferenceCases, from data/tech_reference.py.
#include "analysis/data/TechReference.inc"

std::string Show(const std::vector<float>& values) {
    std::ostringstream out;
    out.precision(9);
    out << "{";
    for (std::size_t i = 0; i < values.size(); ++i) out << (i ? ", " : "") << values[i];
    out << "}";
    return out.str();
}

// Agreement within one unit in the last place of a single.
bool WithinOneUlp(float got, float want) {
    return got == want || std::nextafter(want, got) == got;
}

THistoryData Series(const std::vector<float>& open, const std::vector<float>& high,
                    const std::vector<float>& low, const std::vector<float>& close,
                    const std::vector<float>& volume = {}, const std::vector<float>& amount = {}) {
    THistoryData d;
    d.Resize(close.size());
    for (std::size_t i = 0; i < close.size(); ++i) d.Dates[i] = 20040105 + static_cast<uint32_t>(i);
    d.Open = open;
    d.High = high;
    d.Low = low;
    d.Close = close;
    if (!volume.empty()) d.Volume = volume;
    if (!amount.empty()) d.Amount = amount;
    return d;
}

// Closes only: open, high and low equal the close.
THistoryData Closes(const std::vector<float>& close) {
    return Series(close, close, close, close);
}

class TechEngineTest : public testing::Test {
protected:
    void SetUp() override {
        const char* source = std::getenv("SORVIK_SOURCE_DIR");
        std::filesystem::copy_file(std::string(source ? source : ".") + "/data/sys/techparam.xml",
                                   dir_.File("techparam.xml"));
        store_ = std::make_unique<TTechParam>(dir_.Path().string());
        engine_.SetParams(store_.get());
    }

    void SetParams(const std::string& name, const std::vector<int32_t>& values) {
        TTechParamData record = store_->GetParam(name);
        record.ParamSet.clear();
        for (int32_t v : values) record.ParamSet.push_back({"p", v});
        store_->SetParam(name, record);
    }

    TTechValue Calc(const std::string& name, const THistoryData& data) {
        engine_.SetData(data);
        TTechValue result;
        engine_.CalcByName(name, result);
        return result;
    }

    TTechValue Calc(const std::string& name, const std::vector<int32_t>& params, const THistoryData& data) {
        SetParams(name, params);
        return Calc(name, data);
    }

    test::TempDir dir_;
    std::unique_ptr<TTechParam> store_;
    TStaticTechCalcEngine engine_;
};

TEST_F(TechEngineTest, IndicatorsMatchTheIndependentReference) {
    const THistoryData data = Series(kRefOpen, kRefHigh, kRefLow, kRefClose, kRefVolume, kRefAmount);
    for (const ReferenceCase& c : kReferenceCases) {
        std::ostringstream params;
        for (int32_t p : c.params) params << p << " ";
        SCOPED_TRACE(std::string(c.name) + " (" + params.str() + ")\nopen " + Show(kRefOpen) + "\nhigh " +
                     Show(kRefHigh) + "\nlow " + Show(kRefLow) + "\nclose " + Show(kRefClose));
        TTechValue got = Calc(c.name, c.params, data);
        ASSERT_EQ(got.size(), c.lines.size());
        for (std::size_t k = 0; k < got.size(); ++k) {
            ASSERT_EQ(got[k].size(), c.lines[k].size()) << "line " << k;
            bool same = true;
            for (std::size_t i = 0; i < got[k].size(); ++i)
                same = same && WithinOneUlp(got[k][i], c.lines[k][i]);
            EXPECT_TRUE(same) << "line " << k << "\n got  " << Show(got[k]) << "\n want " << Show(c.lines[k]);
        }
    }
}

TEST_F(TechEngineTest, LengthTests) {
    std::vector<float> closes;
    for (int i = 0; i < 40; ++i) closes.push_back(10 + static_cast<float>(i % 7) * 0.25f);
    auto first = [&](std::size_t n) { return Closes({closes.begin(), closes.begin() + n}); };
    struct Case {
        const char* name;
        std::vector<int32_t> params;
        std::size_t bars;
        std::vector<std::size_t> lineSizes; // empty: the empty result
    } cases[] = {
        {"B3612", {}, 12, {}},
        {"B3612", {}, 13, {13, 13}},
        {"MACD", {4, 8, 3}, 11, {}},           // p1 + p2 bars
        {"MACD", {4, 8, 3}, 12, {12, 12, 12}}, // p1 + p2 + 1 bars
        {"MACD", {9, 3, 2}, 8, {}},            // a short period past the series
        {"MACD", {2, 3, 5}, 9, {}},            // DEA does not fit: DIF and DEA cannot be combined
        {"EXPMA", {2, 5}, 10, {0, 10, 10, 10, 10, 10}},
        {"EXPMA", {5, 9}, 10, {10, 0, 10, 10, 10, 10}}, // N-1 <= 9
        {"MTM", {3, 4}, 7, {0}},                        // the average needs p0 + p1 <= N-1
        {"MTM", {3, 4}, 8, {8}},
        {"ROC", {3, 8}, 8, {}},
        {"BIAS", {3, 6, 12}, 10, {10, 10, 0}},
        {"BIAS", {3, 1, 12}, 20, {}},
        {"OSC", {3, 9}, 9, {}},
        {"DMA", {2, 9}, 10, {10, 10}},
        {"TRIX", {3, 12}, 5, {5, 0}},
        {"TRIX", {3, 4}, 4, {0, 0}}, // the first average comes back empty, and all built on it
        {"TRIX", {12, 6}, 6, {}},
        {"BOLL", {8}, 8, {}},
        {"BOLL", {0}, 20, {}},
        {"TREND", {5, 6, 4}, 5, {5, 5, 5, 5, 5, 5, 5}}, // needs N-1 >= min(p0, p1, p2) only
        {"TREND", {5, 6, 6}, 6, {6, 6, 6, 6, 6, 6, 6}},
        {"TREND", {0, 6, 6}, 20, {}},
        {"TWR", {5}, 5, {}},
        {"SAR", {5}, 5, {}},
        {"SAR", {1}, 20, {}},
        {"CCI", {1}, 20, {}},
        {"DMI", {1}, 20, {}},
        {"ASI", {}, 1, {1}},
        {"MACD", {1, 8, 3}, 20, {}},
        {"MACD", {4, 8, 0}, 20, {}},
        {"KDJ", {9}, 9, {}},
        {"KDJ", {9}, 10, {10, 10, 10}},
        {"KDJ", {1}, 20, {}},
        {"SLOWKD", {5, 3, 3, 3}, 5, {}},
        {"SLOWKD", {5, 3, 3, 3}, 6, {6, 6}},
        {"RSI", {3, 40}, 10, {10, 0}},
        {"RSI", {20, 30}, 10, {0, 0}},
        {"RSI", {0, 3}, 10, {}},
        {"WR", {5}, 5, {}},
        {"PSY", {5}, 5, {}},
        {"PSY", {5}, 6, {6}},
        {"BRAR", {5}, 6, {6, 6}},
        {"BRAR", {0}, 6, {}},
        {"CR", {5, 3, 5, 10, 20}, 10, {10, 10, 10, 0, 0}},
        {"VR", {26, 6}, 10, {10, 10}}, // needs N-1 >= min(p0, p1): VR stays 0
        {"VR", {26, 12}, 10, {}},
        {"OBV", {}, 1, {1}},
        {"EMV", {3, 9}, 9, {}},
        {"EMV", {3, 8}, 9, {9, 9}},
        {"TAPI", {6}, 6, {}},
        {"WVAD", {6}, 7, {7}},
        {"CHAIKIN", {5, 3}, 6, {}}, // p0 + 1 bars with p0 >= p1: EMA(AD, p0) is empty
        {"CHAIKIN", {3, 5}, 7, {7}},
        {"CHAIKIN", {2, 5}, 20, {}},
        {"MASS", {5, 8}, 8, {}},
        {"MASS", {5, 8}, 9, {9}},
        {"MASS", {2, 5}, 20, {}},
    };
    for (const Case& c : cases) {
        TTechValue got = Calc(c.name, c.params, first(c.bars));
        std::vector<std::size_t> sizes;
        for (const PFloatArray& line : got) sizes.push_back(line.size());
        EXPECT_EQ(sizes, c.lineSizes)
            << c.name << " over " << c.bars << " bars, first params " << (c.params.empty() ? 0 : c.params[0]);
    }
}

TEST_F(TechEngineTest, WarmUpPositions) {
    std::vector<float> closes;
    for (int i = 0; i < 30; ++i) closes.push_back(10 + static_cast<float>((i * 7) % 5) * 0.5f);
    const THistoryData data = Closes(closes);
    // Index of the first non-zero element of each line (the price copies are left out).
    auto firstNonZero = [](const PFloatArray& line) {
        for (std::size_t i = 0; i < line.size(); ++i)
            if (line[i] != 0) return static_cast<int>(i);
        return -1;
    };
    struct Case {
        const char* name;
        std::vector<int32_t> params;
        std::vector<int> starts;
    } cases[] = {
        {"BOLL", {5}, {4, 9, 9}},    // bands from 2·p0-1, not p0-1
        {"MACD", {4, 8, 3}, {3, 4}}, // DIF carries S alone from p0-1; DEA from 2·p2-2
        {"MTM", {3, 4}, {6}},        // first value at p0 + p1 - 1
        {"B3612", {}, {2, 5}},       // M6 and M12 count as 0 inside their warm-up
        {"TREND", {6, 5, 5}, {5, 5, 5}},
        {"TWR", {4}, {3, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        TTechValue got = Calc(c.name, c.params, data);
        ASSERT_GE(got.size(), c.starts.size()) << c.name;
        for (std::size_t k = 0; k < c.starts.size(); ++k)
            EXPECT_EQ(firstNonZero(got[k]), c.starts[k]) << c.name << " line " << k;
    }
}

TEST_F(TechEngineTest, ZeroDivisorsRepeatThePreviousValue) {
    // ROC: the close three bars back is 0 at index 4, so ROC[4] repeats ROC[3].
    TTechValue roc = Calc("ROC", {3, 2}, Closes({5, 0, 4, 10, 8, 6}));
    ASSERT_EQ(roc.size(), 2u);
    EXPECT_EQ(roc[0], (PFloatArray{0, 0, 0, 100, 100, 50}));
    // BIAS: a close of 0 repeats the previous value.
    TTechValue bias = Calc("BIAS", {2, 2, 2}, Closes({4, 6, 0, 2, 2}));
    ASSERT_EQ(bias.size(), 3u);
    EXPECT_EQ(bias[0], (PFloatArray{0, 100.0f / 6, 100.0f / 6, 50, 0}));
    // CCI over a flat series: every mean deviation is 0, so 0 is repeated throughout.
    TTechValue cci = Calc("CCI", {3}, Closes(PFloatArray(8, 7.5f)));
    ASSERT_EQ(cci.size(), 1u);
    EXPECT_EQ(cci[0], PFloatArray(8, 0.0f));
    // DMI over equal bars: no true range, so +DI and -DI stay 0, and so do ADX and ADXR.
    TTechValue dmi = Calc("DMI", {2}, Closes(PFloatArray(10, 3.0f)));
    ASSERT_EQ(dmi.size(), 4u);
    for (const PFloatArray& line : dmi) EXPECT_EQ(line, PFloatArray(10, 0.0f));
}

TEST_F(TechEngineTest, OscillatorEdgeCases) {
    // KDJ over equal highs and lows: RSV stays 0, K and D decay by 2/3 a bar, J is held at 0.
    TTechValue kdj = Calc("KDJ", {3}, Closes(PFloatArray(8, 5.0f)));
    ASSERT_EQ(kdj.size(), 3u);
    EXPECT_EQ(kdj[0][1], 50.0f);
    EXPECT_EQ(kdj[0][2], 100.0f / 3);
    EXPECT_EQ(kdj[1][2], 400.0f / 9);
    EXPECT_EQ(kdj[2][2], 100.0f / 9);
    for (std::size_t i = 3; i < 8; ++i) {
        EXPECT_FLOAT_EQ(kdj[0][i], kdj[0][i - 1] * 2 / 3) << i;
        EXPECT_EQ(kdj[2][i], 0.0f) << "J clamped at " << i;
    }
    // RSI over rising closes: 0 below p, 100 from p on.
    TTechValue rsi = Calc("RSI", {3, 5}, Closes({1, 2, 3, 4, 5, 6, 7, 8}));
    ASSERT_EQ(rsi.size(), 2u);
    EXPECT_EQ(rsi[0], (PFloatArray{0, 0, 0, 100, 100, 100, 100, 100}));
    EXPECT_EQ(rsi[1], (PFloatArray{0, 0, 0, 0, 0, 100, 100, 100}));
    // PSY's first value stands at p0+1, never at p0.
    TTechValue psy = Calc("PSY", {3}, Closes({1, 2, 3, 4, 3, 2, 1}));
    ASSERT_EQ(psy.size(), 1u);
    EXPECT_EQ(psy[0], (PFloatArray{0, 0, 0, 0, 200.0f / 3, 100.0f / 3, 0}));
    // WR over a flat window after a moving one: 0, not the previous value.
    TTechValue wr = Calc("WR", {2}, Series({1, 1, 1, 1}, {2, 4, 4, 4}, {1, 2, 4, 4}, {2, 3, 4, 4}));
    ASSERT_EQ(wr.size(), 1u);
    EXPECT_EQ(wr[0], (PFloatArray{0, 100.0f / 3, 0, 0}));
    // BRAR: bar 1 closes at its high, so its U is 0 although the high is above the previous close.
    TTechValue brar = Calc("BRAR", {2}, Series({10, 10, 11}, {10, 11, 12}, {10, 10, 10.5f}, {10, 11, 11.5f}));
    ASSERT_EQ(brar.size(), 2u);
    EXPECT_EQ(brar[0], (PFloatArray{0, 0, 400}));
    EXPECT_EQ(brar[1], (PFloatArray{0, 0, 800}));
    // TAPI: a zero close keeps 0; a value below 10 is multiplied by 100.
    TTechValue tapi = Calc(
        "TAPI", {2}, Series({1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}, {0, 1, 2, 4}, {}, {50, 0.05f, 1, 8}));
    ASSERT_EQ(tapi.size(), 2u);
    EXPECT_EQ(tapi[0], (PFloatArray{0, 500, 50, 200}));
    // OBV adds and subtracts the amount in 10,000s by the close's move.
    TTechValue obv = Calc("OBV", Series({1, 1, 1, 1}, {9, 9, 9, 9}, {1, 1, 1, 1}, {5, 6, 6, 4}, {},
                                        {10000, 20000, 30000, 50000}));
    ASSERT_EQ(obv.size(), 1u);
    EXPECT_EQ(obv[0], (PFloatArray{0, 2, 2, -3}));
    // MASS over equal highs and lows: every ratio is 0.
    TTechValue mass = Calc("MASS", {3, 4}, Closes(PFloatArray(10, 7.0f)));
    ASSERT_EQ(mass.size(), 1u);
    EXPECT_EQ(mass[0], PFloatArray(10, 0.0f));
    // EMV: a bar without volume moves nothing.
    TTechValue emv =
        Calc("EMV", {1, 1}, Series({1, 1, 1}, {2, 3, 4}, {1, 1, 1}, {1, 1, 1}, {100, 0, 1e7f}, {1, 1, 1}));
    ASSERT_EQ(emv.size(), 2u);
    EXPECT_EQ(emv[0], (PFloatArray{0, 0, 1.5f}));
}

TEST_F(TechEngineTest, DmiBelowTwicePeriodHasNoAdx) {
    TTechValue dmi = Calc(
        "DMI", {3}, Series({1, 2, 3, 4, 5, 6}, {2, 3, 5, 6, 8, 9}, {1, 2, 3, 4, 5, 6}, {2, 3, 4, 5, 7, 8}));
    ASSERT_EQ(dmi.size(), 4u);
    EXPECT_NE(dmi[0][5], 0.0f);
    EXPECT_EQ(dmi[1][5], 0.0f); // no bar falls
    EXPECT_EQ(dmi[2], PFloatArray(6, 0.0f));
    EXPECT_EQ(dmi[3], PFloatArray(6, 0.0f));
}

TEST_F(TechEngineTest, SarAccelerationTopsOutNearPoint22) {
    // Highs rise by one a bar: after the first turn the stop trails below and every bar is a new high.
    std::vector<float> open, high, low, close;
    for (int i = 0; i < 20; ++i) {
        high.push_back(10.0f + i);
        low.push_back(9.5f + i);
        open.push_back(9.6f + i);
        close.push_back(9.9f + i);
    }
    TTechValue sar = Calc("SAR", {3}, Series(open, high, low, close));
    ASSERT_EQ(sar.size(), 5u);
    const PFloatArray& s = sar[0];
    EXPECT_EQ(s[1], 11.0f); // seeded above the bars: the close rises from bar 2 to bar 3
    EXPECT_EQ(s[2], 9.5f);  // the next bar lies above it: turned to the lowest low of the window
    std::vector<double> factors;
    for (std::size_t i = 3; i < s.size(); ++i)
        factors.push_back((double{s[i]} - s[i - 1]) / (high[i] - s[i - 1]));
    std::ostringstream shown;
    for (double f : factors) shown << f << " ";
    for (std::size_t k = 0; k < 10; ++k) EXPECT_NEAR(factors[k], 0.02 * (k + 1), 2e-5) << shown.str();
    EXPECT_NEAR(factors[10], 0.22, 2e-5) << shown.str();
    EXPECT_NEAR(factors.back(), 0.22, 2e-5) << shown.str();
    EXPECT_EQ(sar[2], high);
    EXPECT_EQ(sar[4], close);
}

TEST_F(TechEngineTest, ParameterRecordsAndNames) {
    const THistoryData data = Closes({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15});
    // A record shorter than the indicator reads: empty, never a read past the record.
    EXPECT_TRUE(Calc("MACD", {4, 8}, data).empty());
    EXPECT_TRUE(Calc("TREND", {}, data).empty());
    // Extra values are ignored.
    EXPECT_EQ(Calc("BOLL", {3, 99}, data).size(), 7u);
    // Names are exact.
    TTechValue passed{PFloatArray{1, 2}};
    engine_.SetData(data);
    engine_.CalcByName("macd", passed);
    EXPECT_EQ(passed, TTechValue{PFloatArray({1, 2})}) << "an unknown name leaves the result as passed";
    engine_.CalcByName("MACD", passed);
    EXPECT_TRUE(passed.empty()) << "a known name overwrites it";
    // Without a store: indicators with parameters give nothing, those without still compute.
    TStaticTechCalcEngine bare;
    bare.SetData(data);
    TTechValue result;
    bare.CalcByName("BOLL", result);
    EXPECT_TRUE(result.empty());
    bare.CalcByName("B3612", result);
    EXPECT_EQ(result.size(), 2u);
}

TEST_F(TechEngineTest, EveryNameIsKnown) {
    const char* names[] = {"EXPMA", "MACD", "MTM",   "KDJ",     "RSI",    "ROC",   "OBV", "CCI",
                           "PSY",   "WR",   "BRAR",  "BIAS",    "CR",     "B3612", "OSC", "DMI",
                           "EMV",   "TAPI", "DMA",   "ASI",     "TRIX",   "WVAD",  "VR",  "TWR",
                           "SAR",   "BOLL", "TREND", "CHAIKIN", "SLOWKD", "MASS"};
    for (const char* name : names) {
        EXPECT_TRUE(IsTechName(name)) << name;
        TTechValue passed{PFloatArray{1}};
        engine_.SetData(Closes({1, 2}));
        engine_.CalcByName(name, passed);
        EXPECT_NE(passed, TTechValue{PFloatArray{1}}) << name << " is handled";
    }
    EXPECT_FALSE(IsTechName("MA1"));
    EXPECT_FALSE(IsTechName(""));
}

TEST_F(TechEngineTest, SetDataCopiesAndEvensOutTheArrays) {
    THistoryData data = Closes({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13});
    data.Close.resize(5); // a caller's short array reads as zeros, never past its end
    engine_.SetData(data);
    TTechValue result;
    engine_.CalcByName("B3612", result);
    ASSERT_EQ(result.size(), 2u);
    EXPECT_EQ(result[0].size(), 13u);

    THistoryData none;
    none.Close = {1, 2, 3};
    engine_.SetData(none); // no dates: every array empties
    engine_.CalcByName("ASI", result);
    ASSERT_EQ(result.size(), 1u);
    EXPECT_TRUE(result[0].empty());
}

TEST_F(TechEngineTest, BaseTechRecalcAndScanRange) {
    TBaseTech tech;
    tech.SetName("ROC");
    SetParams("ROC", {2, 2});
    const THistoryData data = Closes({10, 20, 5, 10, 20});
    tech.Recalc(data);
    EXPECT_TRUE(tech.GetLines().empty()) << "no engine bound: nothing happens";

    auto engine = std::make_shared<TStaticTechCalcEngine>();
    engine->SetParams(store_.get());
    tech.SetEngine(engine);
    tech.Recalc(data);
    ASSERT_EQ(tech.GetLines().size(), 2u);
    EXPECT_EQ(tech.Lines[0], (PFloatArray{0, 0, -50, -50, 300}));
    EXPECT_EQ(tech.Lines[1], (PFloatArray{0, 0, -25, -50, 125}));

    struct Case {
        int64_t from, to, skip;
        float max, min;
    } cases[] = {
        {0, 4, 0, 300, -50}, {0, 3, 0, 0, -50},      {0, 4, 4, 300, 125},
        {3, 3, 0, -50, -50}, {3, 2, 0, -1e7f, 1e7f}, {5, 9, 0, -1e7f, 1e7f},
    };
    for (const Case& c : cases) {
        tech.ScanRange(c.from, c.to, c.skip);
        EXPECT_EQ(tech.Max, c.max) << c.from << ".." << c.to << " skip " << c.skip;
        EXPECT_EQ(tech.Min, c.min) << c.from << ".." << c.to << " skip " << c.skip;
    }

    const PFloatArray* kept = &tech.GetLines()[0];
    tech.Recalc(Closes({10, 20, 5, 10, 20, 40}));
    EXPECT_EQ(&tech.GetLines()[0], kept);
    EXPECT_EQ(tech.Lines[0].back(), 300);

    tech.Recalc(THistoryData{}); // no dates: no lines
    EXPECT_TRUE(tech.GetLines().empty());
    tech.ScanRange(0, 10, 0);
    EXPECT_EQ(tech.Max, -10000000.0f);
    EXPECT_EQ(tech.Min, 10000000.0f);

    tech.Recalc(data);
    tech.SetName("NOPE");
    tech.Recalc(data);
    EXPECT_TRUE(tech.GetLines().empty()) << "an unknown name gives no lines";
}

TEST(TechEngine, OneSharedEngine) {
    std::shared_ptr<ITechCalc> a = GetTechEngine();
    std::shared_ptr<ITechCalc> b = GetTechEngine();
    ASSERT_TRUE(a);
    EXPECT_EQ(a.get(), b.get());
}

} // namespace
} // namespace sorvik
