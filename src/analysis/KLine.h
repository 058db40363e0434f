#pragma once
// The series behind a K-line display or a history screen: the loaded day or five-minute series, the
// series shown from it (ex-rights adjusted, aggregated to the period), its seven price and three volume
// averages, the current indicator, the numbers a visible window needs for scaling, and the volume per
// price level of a window.
#include "analysis/MA.h"
#include "analysis/Tech.h"
#include "market/BaseDataStruct.h"
#include "market/Quan.h"

#include <array>
#include <memory>
#include <string>

namespace sorvik {

class ITechCalc;
class TTechParam;

// Volume per 0.01 price step over a window; Levels[k] belongs to the price (BaseLevel + k) / 100.
struct TVolumeChip {
    int32_t BaseLevel = 0; // lowest price of the window x 100
    int32_t LowLevel = 0;  // the same again
    int32_t HighLevel = 0; // highest price x 100
    float MaxLevel = 0;    // largest single level value
    int32_t LevelCount = 0;
    PFloatArray Levels;
};

// One shown bar; Date is 0 for an index outside the series.
struct TKLineBar {
    uint32_t Date = 0;
    float Open = 0, High = 0, Low = 0, Close = 0, Volume = 0, Amount = 0;
};

class TBaseKLine {
public:
    static constexpr std::size_t kPriceMAs = 7;
    static constexpr std::size_t kVolumeMAs = 3;
    static constexpr std::size_t kTechSlots = 5;
    // The K-line periods; kinds 1 and 4 are the stored series, the others are built from them.
    enum : uint8_t { kDay = 1, kWeek, kMonth, kFiveMinutes, kFifteenMinutes, kThirtyMinutes, kSixtyMinutes };

    // Average periods from the store's "MA1" and "VMA" records; slot 0 shows "MACD". The engine is the
    // process-wide one unless a caller hands its own; the store is bound to it and must outlive both.
    explicit TBaseKLine(const TTechParam& params, std::shared_ptr<ITechCalc> engine = nullptr);

    // A series with dates becomes Raw and is recomputed; one without empties Shown and keeps Raw.
    void SetSeries(const THistoryData& series);
    // The same without a copy: a series with dates trades its buffers with Raw (series is left holding
    // the old Raw, for the caller to refill). With indicators false the indicator slots keep their lines,
    // for a caller that computes the indicator itself; a series without dates empties them all the same.
    void TakeSeries(THistoryData& series, bool indicators = true);
    void SetEvents(const TQuanData& events) { Events = events; }
    // Adjust, aggregate, averages, indicator, in that order: weeks are built from adjusted days and
    // every average and indicator sees the adjusted, aggregated series.
    void Recalc();
    // Recalc without the indicator slots.
    void RecalcSeries();
    // Every average and the indicator over nothing; Shown emptied.
    void Clear();
    // After a change of the price averages' periods: only those averages, over Shown as it stands.
    void RecalcPriceAverages();
    // After a change of the indicator's parameters: only the indicator slots, over Shown as it stands.
    void RecalcIndicators();
    // After a change of the store's "VMA" record: the volume averages take its periods and are recomputed
    // over Shown as it stands.
    void ReloadVolumeAverages();

    std::size_t Count() const { return Shown.Count(); }
    TKLineBar GetBar(int64_t index) const;
    // nullptr past the last average.
    const TPMA* PriceMA(std::size_t i) const { return i < kPriceMAs ? &PriceMAs[i] : nullptr; }
    TPMA* PriceMA(std::size_t i) { return i < kPriceMAs ? &PriceMAs[i] : nullptr; }
    const TPMA* VolumeMA(std::size_t i) const { return i < kVolumeMAs ? &VolumeMAs[i] : nullptr; }
    TPMA* VolumeMA(std::size_t i) { return i < kVolumeMAs ? &VolumeMAs[i] : nullptr; }
    // Averages with a period above 2.
    std::size_t ActivePriceMACount() const;
    std::size_t ActiveVolumeMACount() const;

    // Takes effect at the next Recalc.
    void SetIndicator(const std::string& name);
    // The lines of slot 0; nullptr when there is no slot 0.
    const TTechValue* IndicatorLines() const { return Techs[0] ? &Techs[0]->Lines : nullptr; }
    // Where each indicator line begins, for indicators beyond the built-in ones; else empty.
    const std::vector<std::size_t>& IndicatorStarts() const { return Techs[0]->Starts; }

    // Window statistics over the shown bars from .. to (clamped to the series; nothing for an empty window).
    void ScanWindow(int64_t from, int64_t to);
    // Volume per 0.01 step over the bars from .. to; stored in Chips as well.
    const TVolumeChip& ChipDistribution(int64_t from, int64_t to);
    // Whether the nearest earlier bar with a body closed above its open; true when there is none.
    bool PreviousBodyRising(int64_t index) const;

    int32_t Code = 0;
    THistoryData Raw;
    THistoryData Shown;
    const TTechParam* Params;
    std::array<TPMA, kPriceMAs> PriceMAs{TPMA(0), TPMA(0), TPMA(0), TPMA(0), TPMA(0), TPMA(0), TPMA(0)};
    std::array<TPMA, kVolumeMAs> VolumeMAs{TPMA(0), TPMA(0), TPMA(0)};
    std::array<std::unique_ptr<TBaseTech>, kTechSlots> Techs;
    std::string TechName;
    TVolumeChip Chips;
    TQuanData Events;
    uint8_t AdjustMode = 0;
    int32_t AdjustDate = 0; // YYYYMMDD; 0 leaves prices as stored
    uint8_t PeriodKind = kDay;

    float MaxHigh = 0;
    float MinLow = 0;
    int64_t MaxHighIndex = 0;
    int64_t MinLowIndex = 0;
    float MaxVolume = 0;
    float TechMax = 0;
    float TechMin = 0;

private:
    void ReadVolumePeriods();
    void CalcVolumeAverages();
    void Adjust();
    void ApplyEvent(const TQuanItem& event, bool sortedDates);
    void Aggregate();

    std::vector<std::size_t> order_; // event order of the adjustment, kept between calls
    PFloatArray empty_;
    THistoryData emptySeries_;
};

} // namespace sorvik
