// Every indicator line, every average and the adjusted K-line series, fingerprinted over random series and
// compared bit for bit with the fingerprints the straightforward loops gave before any of them was tuned.
// A faster loop must round every value exactly as before, so a single differing bit anywhere shows here
// with the indicator, parameter set and line it belongs to.
//
// SORVIK_WRITE_FINGERPRINTS=<file> writes the current fingerprints as a new TechFingerprints.inc instead
// of comparing; do that only with arithmetic known to be unchanged.
#include "analysis/KLine.h"
#include "analysis/MA.h"
#include "analysis/TechEngine.h"
#include "analysis/TechParam.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <string>

namespace sorvik {
namespace {

struct TFingerprint {
    const char* Key;
    uint64_t Hash;
};

const TFingerprint kFingerprints[] = {
#include "analysis/data/TechFingerprints.inc"
};

// FNV-1a over the length and the bit patterns of a series; a key's fingerprint runs on over every
// series it sees, so one value differing anywhere changes it.
class THash {
public:
    void Add(const void* bytes, std::size_t size) {
        const auto* p = static_cast<const unsigned char*>(bytes);
        for (std::size_t i = 0; i < size; ++i) value_ = (value_ ^ p[i]) * 1099511628211ULL;
    }
    template <class T> void Add(const std::vector<T>& series) {
        const uint64_t size = series.size();
        Add(&size, sizeof size);
        Add(series.data(), series.size() * sizeof(T));
    }
    uint64_t Value() const { return value_; }

private:
    uint64_t value_ = 14695981039346656037ULL;
};

// Seeded from the raw generator words only, so the series are the same with any standard library.
class TRandom {
public:
    explicit TRandom(uint32_t seed) : rng_(seed) {}
    // 0 .. 1
    double Unit() { return rng_() / 4294967296.0; }
    int32_t Between(int32_t low, int32_t high) {
        return low + static_cast<int32_t>(rng_() % static_cast<uint32_t>(high - low + 1));
    }

private:
    std::mt19937 rng_;
};

float Cents(double price) {
    return static_cast<float>(std::nearbyint(price * 100) / 100);
}

// A random walk in cents with the bars that take the rarer branches: flat bars (high = low), unchanged
// closes, zero volume and amount, and now and then a bar of zero prices.
THistoryData RandomSeries(std::size_t n, uint32_t seed) {
    TRandom r(seed);
    THistoryData d;
    d.Resize(n);
    double close = 5 + r.Unit() * 40;
    uint32_t date = 20000103;
    for (std::size_t i = 0; i < n; ++i) {
        const double roll = r.Unit();
        double open = close * (1 + (r.Unit() - 0.5) * 0.02);
        double next = open * (1 + (r.Unit() - 0.49) * 0.06);
        double high = std::max(open, next) * (1 + r.Unit() * 0.02);
        double low = std::min(open, next) * (1 - r.Unit() * 0.02);
        if (roll < 0.04) open = next = high = low = close;
        if (roll >= 0.04 && roll < 0.08) next = close;
        if (roll >= 0.08 && roll < 0.09) open = next = high = low = 0;
        const bool still = roll >= 0.09 && roll < 0.12;
        d.Dates[i] = date++;
        d.Open[i] = Cents(open);
        d.High[i] = Cents(high);
        d.Low[i] = Cents(low);
        d.Close[i] = Cents(next);
        d.Volume[i] = still ? 0.0f : static_cast<float>(std::nearbyint(1e4 + r.Unit() * 5e7));
        d.Amount[i] = still ? 0.0f : static_cast<float>(d.Volume[i] * double{d.Close[i]});
        if (next > 0) close = next;
    }
    return d;
}

// Lengths around the warm-ups of the shipped and the random parameters, and long ones for the loops that
// run several windows or series side by side.
constexpr std::size_t kLengths[] = {1, 2, 3, 4, 5, 6, 9, 13, 14, 20, 27, 28, 35, 41, 60, 61, 97, 250, 1031};

TTechParamSet ShippedSet() {
    const char* source = std::getenv("SORVIK_SOURCE_DIR");
    std::ifstream file(std::string(source ? source : ".") + "/data/sys/techparam.xml", std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    TTechParamSet set;
    EXPECT_TRUE(ReadTechParamSet(bytes, set));
    return set;
}

// Set 0 is the shipped one; set 1 takes values around the refusals (-1 .. 4), sets 2 to 4 anything up to
// 45, each value drawn on its own.
TTechParamSet ParameterSet(const TTechParamSet& shipped, uint32_t which) {
    TTechParamSet set = shipped;
    if (which == 0) return set;
    TRandom r(1000 + which);
    for (std::size_t i = TTechParam::kFirstIndicator; i < set.size(); ++i)
        for (TTechParamValueItem& item : set[i].ParamSet)
            item.Value = which == 1 ? r.Between(-1, 4) : r.Between(1, 45);
    return set;
}

// Lines left from another computation: an indicator must overwrite every value it returns, whatever the
// buffers it is handed held before.
void Soil(TTechValue& result, std::size_t n, uint32_t seed) {
    result.resize(1 + seed % 7);
    for (std::size_t k = 0; k < result.size(); ++k) result[k].assign(seed % 3 == 0 ? n + k : n, -777.25f);
}

using TPrints = std::map<std::string, uint64_t>;

void Record(TPrints& prints, std::map<std::string, THash>& hashes) {
    for (const auto& [key, hash] : hashes) prints[key] = hash.Value();
}

void IndicatorPrints(TPrints& prints) {
    const TTechParamSet shipped = ShippedSet();
    std::map<std::string, THash> hashes;
    for (uint32_t which = 0; which < 5; ++which) {
        TTechParam store(ParameterSet(shipped, which));
        TStaticTechCalcEngine engine;
        engine.SetParams(&store);
        TTechValue result;
        uint32_t soil = which;
        for (std::size_t n : kLengths) {
            engine.SetData(RandomSeries(n, static_cast<uint32_t>(n * 7 + which)));
            for (const std::string& name : store.IndicatorNames()) {
                if (!IsTechName(name)) continue;
                Soil(result, n, soil++);
                engine.CalcByName(name, result);
                const std::string prefix = name + " set " + std::to_string(which);
                THash& count = hashes[prefix + " lines"];
                const uint64_t lines = result.size();
                count.Add(&lines, sizeof lines);
                for (std::size_t k = 0; k < result.size(); ++k)
                    hashes[prefix + " line " + std::to_string(k)].Add(result[k]);
            }
        }
    }
    Record(prints, hashes);
}

void AveragePrints(TPrints& prints) {
    std::map<std::string, THash> hashes;
    for (std::size_t n : kLengths) {
        const THistoryData d = RandomSeries(n, static_cast<uint32_t>(n * 13 + 5));
        for (int32_t p : {-1, 0, 1, 2, 3, 5, 10, 12, 26, 60}) {
            const std::string suffix = " " + std::to_string(p);
            TPMA simple(p);
            simple.Calc(d.Close);
            hashes["TPMA" + suffix].Add(simple.Values);
            TEMA exponential(p);
            exponential.Calc(d.Volume);
            hashes["TEMA" + suffix].Add(exponential.Values);
            for (int32_t s : {0, 3}) {
                const std::string key = suffix + " from " + std::to_string(s);
                PFloatArray out(n, 0.0f);
                SimpleAverageInto(d.Amount, out, p, s, static_cast<int32_t>(n) - 1);
                hashes["SimpleAverageInto" + key].Add(out);
                out.assign(n, 0.0f);
                ExponentialAverageInto(d.High, out, p, s, static_cast<int32_t>(n) - 1);
                hashes["ExponentialAverageInto" + key].Add(out);
            }
        }
    }
    Record(prints, hashes);
}

// Both adjustment directions over events of every kind (one on a day without a bar), at the day, week and
// month periods, with the averages and the indicator recomputed over the adjusted series.
void KLinePrints(TPrints& prints) {
    TTechParam store(ShippedSet());
    auto engine = std::make_shared<TStaticTechCalcEngine>();
    std::map<std::string, THash> hashes;
    THistoryData series = RandomSeries(700, 99);
    // Calendar days, weekends left out, so that weeks and months group as on a real series.
    uint32_t y = 2001, m = 1, day = 1, weekday = 1;
    for (std::size_t i = 0; i < series.Count(); ++i) {
        series.Dates[i] = y * 10000 + m * 100 + day;
        do {
            weekday = weekday % 7 + 1;
            if (++day > 28) {
                day = 1;
                if (++m > 12) m = 1, ++y;
            }
        } while (weekday > 5);
    }
    const auto at = [&series](std::size_t i) { return static_cast<int32_t>(series.Dates[i]); };
    const TQuanData events = {{at(120), 0, 3, 0, 0.25f, 0, 0},
                              {at(260), 0, 0, 5, 0, 2, 4.5f},
                              {at(261) + 1, 0, 1, 0, 0, 0, 0},
                              {at(400), 0, 1, 2, 0.1f, 3, 6.2f},
                              {at(640), 0, 0, 0, 0.37f, 0, 0}};
    for (uint8_t mode : {0, 1}) {
        for (int32_t adjust : {at(300), at(699)}) {
            for (uint8_t period : {TBaseKLine::kDay, TBaseKLine::kWeek, TBaseKLine::kMonth}) {
                for (const char* indicator : {"MACD", "BOLL", "KDJ"}) {
                    TBaseKLine k(store, engine);
                    k.AdjustMode = mode;
                    k.AdjustDate = adjust;
                    k.PeriodKind = period;
                    k.SetEvents(events);
                    k.SetIndicator(indicator);
                    k.SetSeries(series);
                    const std::string key =
                        "KLine mode " + std::to_string(mode) + " period " + std::to_string(period) + " ";
                    THash& shown = hashes[key + "shown"];
                    shown.Add(k.Shown.Dates);
                    for (const PFloatArray* a : {&k.Shown.Open, &k.Shown.High, &k.Shown.Low, &k.Shown.Close,
                                                 &k.Shown.Volume, &k.Shown.Amount})
                        shown.Add(*a);
                    for (std::size_t i = 0; i < TBaseKLine::kPriceMAs; ++i)
                        hashes[key + "price average " + std::to_string(i)].Add(k.PriceMA(i)->Values);
                    for (std::size_t i = 0; i < TBaseKLine::kVolumeMAs; ++i)
                        hashes[key + "volume average " + std::to_string(i)].Add(k.VolumeMA(i)->Values);
                    for (const PFloatArray& line : *k.IndicatorLines()) hashes[key + indicator].Add(line);
                }
            }
        }
    }
    Record(prints, hashes);
}

TEST(OutputFingerprints, EveryIndicatorAverageAndAdjustedSeriesIsBitForBitAsBefore) {
    TPrints prints;
    IndicatorPrints(prints);
    AveragePrints(prints);
    KLinePrints(prints);

    if (const char* path = std::getenv("SORVIK_WRITE_FINGERPRINTS")) {
        std::ofstream out(path);
        out << "// Written by OutputFingerprintTest with SORVIK_WRITE_FINGERPRINTS; do not edit by hand.\n";
        for (const auto& [key, hash] : prints) out << "{\"" << key << "\", " << hash << "ULL},\n";
        ASSERT_TRUE(out.good());
        GTEST_SKIP() << "fingerprints written to " << path;
    }

    TPrints expected;
    for (const TFingerprint& print : kFingerprints) expected[print.Key] = print.Hash;
    for (const auto& [key, hash] : expected) {
        const auto found = prints.find(key);
        if (found == prints.end())
            ADD_FAILURE() << key << ": no longer computed";
        else
            EXPECT_EQ(found->second, hash) << key << " differs";
    }
    for (const auto& [key, hash] : prints)
        EXPECT_TRUE(expected.count(key)) << key << ": computed now but has no recorded fingerprint";
}

} // namespace
} // namespace sorvik
