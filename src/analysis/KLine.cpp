#include "analysis/KLine.h"

#include "analysis/TechEngine.h"
#include "analysis/TechParam.h"
#include "market/TimeUtils.h"

#include <algorithm>
#include <cmath>
#include <immintrin.h>

// Vectors live only inside this file's functions, none passed between functions of different vector units,
// so the ABI note GCC gives for wide vector types in a baseline build does not apply.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace sorvik {
namespace {

int32_t ParamAt(const TTechParamData* record, std::size_t i) {
    return record && i < record->ParamSet.size() ? record->ParamSet[i].Value : 0;
}

// Day number and weekday (Sunday 1 .. Saturday 7) of a YYYYMMDD date; a date outside 1900 .. 2099, or
// no date at all, counts as 1900-01-01.
struct TDay {
    int64_t Number;
    int Weekday;
};

TDay DayOf(uint32_t yyyymmdd) {
    const int64_t number = static_cast<int64_t>(TTimeUtil::IntToDate(static_cast<int32_t>(yyyymmdd)));
    // Day 0 of the date type, 1899-12-30, was a Saturday.
    return {number, static_cast<int>((number + 6) % 7) + 1};
}

// A price x 100 to the nearest 0.01 step (halves to even), refused when it is no price at all.
bool PriceLevel(float price, int64_t& level) {
    const double scaled = std::nearbyint(double{price} * 100);
    if (!(std::fabs(scaled) < 1e15)) return false;
    level = static_cast<int64_t>(scaled);
    return true;
}

// One event's steps, for the wide loops of the adjustment.
struct TEventSteps {
    float Dividend, Bonus, Transfer, Factor;
    double Scale, Cost;
    bool BonusStep, TransferStep, FactorStep, Rights;
};

// The rights step in double: lanes 0-3 and 4-7 widened, lifted (x·scale − cost) or lowered ((cost + x) /
// scale), narrowed back.
[[gnu::target("avx2")]] inline __m256 InDouble(__m256 x, __m256d scale, __m256d cost, bool lift) {
    __m256d low = _mm256_cvtps_pd(_mm256_castps256_ps128(x)),
            high = _mm256_cvtps_pd(_mm256_extractf128_ps(x, 1));
    if (lift) {
        low = _mm256_sub_pd(_mm256_mul_pd(low, scale), cost);
        high = _mm256_sub_pd(_mm256_mul_pd(high, scale), cost);
    } else {
        low = _mm256_div_pd(_mm256_add_pd(cost, low), scale);
        high = _mm256_div_pd(_mm256_add_pd(cost, high), scale);
    }
    return _mm256_set_m128(_mm256_cvtpd_ps(high), _mm256_cvtpd_ps(low));
}

// An event's adjustment of p[from .. to) eight bars at a time (AVX2, not FMA: a fused multiply-add rounds
// once where the one-bar loop rounds twice); each lane takes the operations of the one-bar loop in its
// order. Returns the first bar left for the narrower loops.
[[gnu::target("avx2")]] std::size_t WidePrices(float* p, std::size_t from, std::size_t to,
                                               const TEventSteps& e, bool lift) {
    const __m256 d = _mm256_set1_ps(e.Dividend), bonus = _mm256_set1_ps(e.Bonus),
                 transfer = _mm256_set1_ps(e.Transfer);
    const __m256d scale = _mm256_set1_pd(e.Scale), cost = _mm256_set1_pd(e.Cost);
    std::size_t i = from;
    for (; i + 8 <= to; i += 8) {
        __m256 x = _mm256_loadu_ps(p + i);
        if (lift) {
            x = _mm256_add_ps(x, d);
            if (e.BonusStep) x = _mm256_mul_ps(x, bonus);
            if (e.TransferStep) x = _mm256_mul_ps(x, transfer);
            if (e.Rights) x = InDouble(x, scale, cost, true);
        } else {
            x = e.Rights ? InDouble(x, scale, cost, false) : _mm256_add_ps(_mm256_setzero_ps(), x);
            if (e.BonusStep) x = _mm256_div_ps(x, bonus);
            if (e.TransferStep) x = _mm256_div_ps(x, transfer);
            x = _mm256_sub_ps(x, d);
        }
        _mm256_storeu_ps(p + i, x);
    }
    return i;
}

[[gnu::target("avx2")]] std::size_t WideVolumes(float* v, std::size_t from, std::size_t to,
                                                const TEventSteps& e, bool lift) {
    const __m256 bonus = _mm256_set1_ps(e.Bonus), transfer = _mm256_set1_ps(e.Transfer),
                 factor = _mm256_set1_ps(e.Factor);
    std::size_t i = from;
    for (; i + 8 <= to; i += 8) {
        __m256 x = _mm256_loadu_ps(v + i);
        if (lift) {
            if (e.BonusStep) x = _mm256_div_ps(x, bonus);
            if (e.TransferStep) x = _mm256_div_ps(x, transfer);
            if (e.FactorStep) x = _mm256_div_ps(x, factor);
        } else {
            if (e.FactorStep) x = _mm256_mul_ps(x, factor);
            if (e.BonusStep) x = _mm256_mul_ps(x, bonus);
            if (e.TransferStep) x = _mm256_mul_ps(x, transfer);
        }
        _mm256_storeu_ps(v + i, x);
    }
    return i;
}

bool Wide() {
    static const bool avx2 = __builtin_cpu_supports("avx2");
    return avx2;
}

} // namespace

TBaseKLine::TBaseKLine(const TTechParam& params, std::shared_ptr<ITechCalc> engine) : Params(&params) {
    const TTechParamData* prices = params.FindParam("MA1");
    for (std::size_t i = 0; i < kPriceMAs; ++i) PriceMAs[i].Period = ParamAt(prices, i);
    ReadVolumePeriods();
    if (!engine) engine = GetTechEngine();
    engine->SetParams(&params);
    Techs[0] = std::make_unique<TBaseTech>();
    Techs[0]->SetEngine(std::move(engine));
    SetIndicator("MACD");
}

void TBaseKLine::SetSeries(const THistoryData& series) {
    if (series.Count() > 0) {
        Raw = series;
        // The seven arrays of one length whatever the caller hands over.
        Raw.Resize(series.Count());
        Recalc();
    } else {
        Clear();
    }
}

void TBaseKLine::TakeSeries(THistoryData& series, bool indicators) {
    if (series.Count() == 0) {
        Clear();
        return;
    }
    std::swap(Raw, series);
    Raw.Resize(Raw.Count());
    if (indicators)
        Recalc();
    else
        RecalcSeries();
}

void TBaseKLine::Recalc() {
    RecalcSeries();
    RecalcIndicators();
}

void TBaseKLine::RecalcSeries() {
    Shown = Raw;
    Adjust();
    Aggregate();
    RecalcPriceAverages();
    CalcVolumeAverages();
}

void TBaseKLine::RecalcPriceAverages() {
    SimpleAverages(Shown.Close, PriceMAs);
}

void TBaseKLine::RecalcIndicators() {
    for (const std::unique_ptr<TBaseTech>& tech : Techs)
        if (tech) tech->Recalc(Shown);
}

void TBaseKLine::ReloadVolumeAverages() {
    ReadVolumePeriods();
    CalcVolumeAverages();
}

void TBaseKLine::ReadVolumePeriods() {
    const TTechParamData* volumes = Params->FindParam("VMA");
    for (std::size_t i = 0; i < kVolumeMAs; ++i) VolumeMAs[i].Period = ParamAt(volumes, i);
}

void TBaseKLine::CalcVolumeAverages() {
    SimpleAverages(Shown.Volume, VolumeMAs);
}

void TBaseKLine::Clear() {
    for (TPMA& ma : PriceMAs) ma.Calc(empty_);
    for (TPMA& ma : VolumeMAs) ma.Calc(empty_);
    Shown.Clear();
    for (const std::unique_ptr<TBaseTech>& tech : Techs)
        if (tech) tech->Recalc(emptySeries_);
}

TKLineBar TBaseKLine::GetBar(int64_t index) const {
    if (index < 0 || index >= static_cast<int64_t>(Count())) return {};
    const std::size_t i = static_cast<std::size_t>(index);
    return {Shown.Dates[i], Shown.Open[i],   Shown.High[i],  Shown.Low[i],
            Shown.Close[i], Shown.Volume[i], Shown.Amount[i]};
}

std::size_t TBaseKLine::ActivePriceMACount() const {
    return static_cast<std::size_t>(
        std::count_if(PriceMAs.begin(), PriceMAs.end(), [](const TPMA& ma) { return ma.Period > 2; }));
}

std::size_t TBaseKLine::ActiveVolumeMACount() const {
    return static_cast<std::size_t>(
        std::count_if(VolumeMAs.begin(), VolumeMAs.end(), [](const TPMA& ma) { return ma.Period > 2; }));
}

void TBaseKLine::SetIndicator(const std::string& name) {
    TechName = name;
    if (Techs[0]) Techs[0]->SetName(name);
}

void TBaseKLine::Adjust() {
    if (AdjustDate == 0 || Events.empty() || Shown.Count() == 0) return;
    // Mode 0 lifts the bars after each event onto the scale before it, oldest event first; mode 1 lowers
    // the bars before each event onto the scale after it, newest event first.
    order_.clear();
    for (std::size_t i = 0; i < Events.size(); ++i)
        if (AdjustMode == 0 ? Events[i].EventDate >= AdjustDate : Events[i].EventDate <= AdjustDate)
            order_.push_back(i);
    std::stable_sort(order_.begin(), order_.end(), [this](std::size_t a, std::size_t b) {
        return AdjustMode == 0 ? Events[a].EventDate < Events[b].EventDate
                               : Events[a].EventDate > Events[b].EventDate;
    });
    const bool sorted = std::is_sorted(Shown.Dates.begin(), Shown.Dates.end());
    for (std::size_t i : order_) ApplyEvent(Events[i], sorted);
}

void TBaseKLine::ApplyEvent(const TQuanItem& event, bool sortedDates) {
    const PLongwordArray& dates = Shown.Dates;
    if (event.EventDate <= 0) return;
    const uint32_t date = static_cast<uint32_t>(event.EventDate);
    // The first bar of exactly that date; an event on a day without a bar changes nothing.
    const auto found = sortedDates ? std::lower_bound(dates.begin(), dates.end(), date)
                                   : std::find(dates.begin(), dates.end(), date);
    if (found == dates.end() || *found != date) return;
    const std::size_t b = static_cast<std::size_t>(found - dates.begin());
    const float s = event.BonusPer10 / 10, t = event.TransferPer10 / 10, r = event.RightsPer10 / 10;
    const float d = event.Dividend, q = event.RightsPrice;
    // A step that does not apply runs as its identity (+0, x1, x1 - 0), which changes no value, so each
    // array takes all four steps in one pass. Every step is rounded to single precision as it lands; a
    // step of one operation on singles is the rounded double result, only the rights step goes through
    // double.
    const bool rights = r != 0 && q != 0;
    const float bonus = s != 0 ? 1 + s : 1.0f, transfer = t != 0 ? 1 + t : 1.0f;
    const float rightsFactor = rights ? 1 + r : 1.0f;
    const double rightsCost = rights ? double{q} * r : 0.0;
    const double rightsScale = rightsFactor;
    float* prices[] = {Shown.Open.data(), Shown.High.data(), Shown.Low.data(), Shown.Close.data()};
    float* volume = Shown.Volume.data();
    // Eight bars at a time where the processor has AVX2, then four, in vector registers, each lane taking
    // the same single and double operations in the same order as the one-bar loop that finishes the range. A
    // step that is its identity is left out where leaving it out gives the same bits: a product or quotient
    // by exactly 1, and the rights step of mode 0 (x·1 − 0). Adding a zero dividend stays, since it turns −0
    // into +0; for the same reason mode 1 keeps the +0 of its rights step as a single addition.
    const bool bonusStep = bonus != 1, transferStep = transfer != 1, factorStep = rightsFactor != 1;
    const __m128 d4 = _mm_set1_ps(d), bonus4 = _mm_set1_ps(bonus), transfer4 = _mm_set1_ps(transfer),
                 factor4 = _mm_set1_ps(rightsFactor), zero4 = _mm_setzero_ps();
    const __m128d scale2 = _mm_set1_pd(rightsScale), cost2 = _mm_set1_pd(rightsCost);
    // Lanes 0-1 and 2-3 widened to double, put through f, and narrowed back.
    auto inDouble = [](__m128 x, auto f) {
        const __m128 low = _mm_cvtpd_ps(f(_mm_cvtps_pd(x)));
        const __m128 high = _mm_cvtpd_ps(f(_mm_cvtps_pd(_mm_movehl_ps(x, x))));
        return _mm_movelh_ps(low, high);
    };
    const std::size_t from = AdjustMode == 0 ? b : 0, to = AdjustMode == 0 ? dates.size() : b;
    const std::size_t vectorEnd = from + (to - from) / 4 * 4;
    const bool wide = Wide(), lift = AdjustMode == 0;
    const TEventSteps steps{d,          bonus,     transfer,     rightsFactor, rightsScale,
                            rightsCost, bonusStep, transferStep, factorStep,   rights};
    const bool volumeSteps = bonusStep || transferStep || factorStep;
    if (AdjustMode == 0) {
        for (float* p : prices) {
            std::size_t i = wide ? WidePrices(p, from, to, steps, lift) : from;
            for (; i < vectorEnd; i += 4) {
                __m128 x = _mm_add_ps(_mm_loadu_ps(p + i), d4);
                if (bonusStep) x = _mm_mul_ps(x, bonus4);
                if (transferStep) x = _mm_mul_ps(x, transfer4);
                if (rights)
                    x = inDouble(x, [&](__m128d v) { return _mm_sub_pd(_mm_mul_pd(v, scale2), cost2); });
                _mm_storeu_ps(p + i, x);
            }
            for (; i < to; ++i)
                p[i] = static_cast<float>(((p[i] + d) * bonus) * transfer * rightsScale - rightsCost);
        }
        // Volumes that no step changes are left as they are.
        std::size_t i = !volumeSteps ? to : (wide ? WideVolumes(volume, from, to, steps, lift) : from);
        for (; i < vectorEnd; i += 4) {
            __m128 v = _mm_loadu_ps(volume + i);
            if (bonusStep) v = _mm_div_ps(v, bonus4);
            if (transferStep) v = _mm_div_ps(v, transfer4);
            if (factorStep) v = _mm_div_ps(v, factor4);
            _mm_storeu_ps(volume + i, v);
        }
        for (; i < to; ++i) volume[i] = volume[i] / bonus / transfer / rightsFactor;
    } else {
        for (float* p : prices) {
            std::size_t i = wide ? WidePrices(p, from, to, steps, lift) : from;
            for (; i < vectorEnd; i += 4) {
                __m128 x = _mm_loadu_ps(p + i);
                x = rights ? inDouble(x, [&](__m128d v) { return _mm_div_pd(_mm_add_pd(cost2, v), scale2); })
                           : _mm_add_ps(zero4, x);
                if (bonusStep) x = _mm_div_ps(x, bonus4);
                if (transferStep) x = _mm_div_ps(x, transfer4);
                _mm_storeu_ps(p + i, _mm_sub_ps(x, d4));
            }
            for (; i < to; ++i)
                p[i] = static_cast<float>((rightsCost + p[i]) / rightsScale) / bonus / transfer - d;
        }
        std::size_t i = !volumeSteps ? to : (wide ? WideVolumes(volume, from, to, steps, lift) : from);
        for (; i < vectorEnd; i += 4) {
            __m128 v = _mm_loadu_ps(volume + i);
            if (factorStep) v = _mm_mul_ps(v, factor4);
            if (bonusStep) v = _mm_mul_ps(v, bonus4);
            if (transferStep) v = _mm_mul_ps(v, transfer4);
            _mm_storeu_ps(volume + i, v);
        }
        for (; i < to; ++i) volume[i] = volume[i] * rightsFactor * bonus * transfer;
    }
}

void TBaseKLine::Aggregate() {
    const std::size_t n = Shown.Count();
    if (n == 0 || PeriodKind == kDay || PeriodKind == kFiveMinutes) return;
    THistoryData& s = Shown;
    std::size_t g = 0; // the current group; bar 0 opens it
    auto merge = [&s, &g](std::size_t j) {
        s.Dates[g] = s.Dates[j];
        s.High[g] = std::max(s.High[g], s.High[j]);
        s.Low[g] = std::min(s.Low[g], s.Low[j]);
        s.Close[g] = s.Close[j];
        s.Volume[g] += s.Volume[j];
        s.Amount[g] += s.Amount[j];
    };
    auto start = [&s, &g](std::size_t j) {
        ++g;
        s.Dates[g] = s.Dates[j];
        s.Open[g] = s.Open[j];
        s.High[g] = s.High[j];
        s.Low[g] = s.Low[j];
        s.Close[g] = s.Close[j];
        s.Volume[g] = s.Volume[j];
        s.Amount[g] = s.Amount[j];
    };
    if (PeriodKind == kWeek) {
        TDay first = DayOf(s.Dates[0]);
        for (std::size_t j = 1; j < n; ++j) {
            const TDay day = DayOf(s.Dates[j]);
            if (day.Number - first.Number > 4 || day.Weekday < first.Weekday) {
                start(j);
                first = day;
            } else {
                merge(j);
            }
        }
    } else if (PeriodKind == kMonth) {
        // Only the month numbers are compared, never the years. Bar j-1's date is read before the
        // group may overwrite it.
        uint32_t previous = s.Dates[0] / 100 % 100;
        for (std::size_t j = 1; j < n; ++j) {
            const uint32_t month = s.Dates[j] / 100 % 100;
            if (month != previous)
                start(j);
            else
                merge(j);
            previous = month;
        }
    } else {
        const std::size_t k = PeriodKind == kFifteenMinutes ? 3 : (PeriodKind == kThirtyMinutes ? 6 : 12);
        for (std::size_t j = 1; j < n; ++j) {
            if (j % k == 0)
                start(j);
            else
                merge(j);
        }
    }
    s.Resize(g + 1);
}

void TBaseKLine::ScanWindow(int64_t from, int64_t to) {
    // Clamped to the bars there are: a window past the series reads nothing outside it.
    from = std::max<int64_t>(from, 0);
    to = std::min<int64_t>(to, static_cast<int64_t>(Count()) - 1);
    if (to < from) return;
    const PFloatArray &high = Shown.High, &low = Shown.Low;
    MaxHigh = high[from];
    MinLow = low[from];
    MaxHighIndex = MinLowIndex = from;
    for (int64_t i = from + 1; i <= to; ++i) {
        if (high[i] > MaxHigh) {
            MaxHigh = high[i];
            MaxHighIndex = i;
        }
        if (low[i] < MinLow) {
            MinLow = low[i];
            MinLowIndex = i;
        }
    }
    MaxVolume = RangeMax(Shown.Volume, from + 1, to, Shown.Volume[from]);

    // Lines are 0 or still settling before this index: the largest parameter, or a known longer warm-up.
    const TTechParamData* record = Params->FindParam(TechName);
    int64_t skip = 0;
    if (record)
        for (const TTechParamValueItem& item : record->ParamSet) skip = std::max<int64_t>(skip, item.Value);
    const int64_t p0 = ParamAt(record, 0), p1 = ParamAt(record, 1), p2 = ParamAt(record, 2);
    if (TechName == "MACD")
        skip = std::max(p0, p1) + p2;
    else if (TechName == "DMA")
        skip = std::max(p0, p1) + p0;
    else if (TechName == "BOLL")
        skip = 2 * skip;

    TBaseTech& tech = *Techs[0];
    tech.ScanRange(from, to, skip);
    TechMax = tech.Max;
    TechMin = tech.Min;
    if (TechName == "EXPMA" || TechName == "TWR" || TechName == "SAR" || TechName == "BOLL") {
        TechMax = std::max(TechMax, MaxHigh);
        TechMin = std::min(TechMin, MinLow);
    }
}

const TVolumeChip& TBaseKLine::ChipDistribution(int64_t from, int64_t to) {
    Chips.BaseLevel = Chips.LowLevel = Chips.HighLevel = Chips.LevelCount = 0;
    Chips.MaxLevel = 0;
    Chips.Levels.clear();
    from = std::max<int64_t>(from, 0);
    to = std::min<int64_t>(to, static_cast<int64_t>(Count()) - 1);
    if (from > to) return Chips;
    const PFloatArray &high = Shown.High, &low = Shown.Low, &volume = Shown.Volume;
    float hi = 0, lo = 10000000.0f;
    for (int64_t i = from; i <= to; ++i) {
        hi = std::max(hi, high[i]);
        lo = std::min(lo, low[i]);
    }
    int64_t top = 0, bottom = 0;
    if (!PriceLevel(hi, top) || !PriceLevel(lo, bottom)) return Chips;
    const int64_t count = top - bottom + 1;
    if (count > 30000 || count <= 0) return Chips;
    Chips.BaseLevel = Chips.LowLevel = static_cast<int32_t>(bottom);
    Chips.HighLevel = static_cast<int32_t>(top);
    Chips.LevelCount = static_cast<int32_t>(count);
    Chips.Levels.assign(static_cast<std::size_t>(count), 0.0f);
    float* levels = Chips.Levels.data();
    for (int64_t i = from; i <= to; ++i) {
        int64_t first = 0, last = 0;
        // A bar without a price range on the scale (not a number) adds nothing.
        if (!PriceLevel(low[i], first) || !PriceLevel(high[i], last)) continue;
        first = std::max(first, bottom);
        last = std::min(last, top);
        const double share = volume[i] / 100.0;
        for (int64_t v = first; v <= last; ++v)
            levels[v - bottom] = static_cast<float>(levels[v - bottom] + share);
    }
    for (float level : Chips.Levels) Chips.MaxLevel = std::max(Chips.MaxLevel, level);
    return Chips;
}

bool TBaseKLine::PreviousBodyRising(int64_t index) const {
    if (index >= static_cast<int64_t>(Count())) return true;
    for (int64_t i = index - 1; i >= 0; --i)
        if (Shown.Close[i] != Shown.Open[i]) return Shown.Close[i] > Shown.Open[i];
    return true;
}

} // namespace sorvik
