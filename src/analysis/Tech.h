#pragma once
// Indicator results, the per-indicator wrapper that a K-line series keeps, and the indicator routines
// the engine dispatches to. Every routine fills result with its lines at the series length, warm-up
// positions 0, or empties it (no lines) when the series or a parameter does not allow the indicator.
#include "market/BaseDataStruct.h"

#include <array>
#include <memory>
#include <string>

namespace sorvik {

class ITechCalc;

// An indicator's lines in the order its table gives; no lines at all is the empty result.
using TTechValue = std::vector<PFloatArray>;

class TBaseTech {
public:
    void SetEngine(std::shared_ptr<ITechCalc> engine) { engine_ = std::move(engine); }
    void SetName(std::string name) { Name = std::move(name); }
    // Recomputes Lines over series; without an engine nothing changes.
    void Recalc(const THistoryData& series);
    const TTechValue& GetLines() const { return Lines; }
    // Max and Min of every line over max(from, skip) .. to, from the sentinels -1e7 and 1e7; a line with
    // a known start is scanned from max(from, start) instead.
    void ScanRange(int64_t from, int64_t to, int64_t skip);

    TTechValue Lines;
    // Where each line begins, when the engine knows it (indicators beyond the built-in ones); else empty.
    std::vector<std::size_t> Starts;
    float Min = 0;
    float Max = 0;
    std::string Name;

private:
    std::shared_ptr<ITechCalc> engine_;
};

// Working series the engine keeps between calls so that an indicator allocates only its result.
class TTechScratch {
public:
    static constexpr std::size_t kSlots = 4;
    // Slot k sized to n and zero-filled.
    PFloatArray& Zeroed(std::size_t slot, std::size_t n) {
        series_[slot].assign(n, 0.0f);
        return series_[slot];
    }
    // Terms an indicator adds in double before rounding; kept as they are, not as singles.
    std::vector<double>& Wide(std::size_t slot, std::size_t n) {
        wide_[slot].assign(n, 0.0);
        return wide_[slot];
    }

private:
    std::array<PFloatArray, kSlots> series_;
    std::array<std::vector<double>, 3> wide_;
};

// What a routine reads: the series, its parameter values p[0..] (as many as the name table says the
// indicator reads; the engine checks the record has them) and the scratch series.
struct TTechInput {
    const THistoryData& Data;
    const int32_t* P;
    TTechScratch& Scratch;
};

using TTechRoutine = void (*)(const TTechInput& in, TTechValue& result);

void CalcEXPMA(const TTechInput& in, TTechValue& result);
void CalcMACD(const TTechInput& in, TTechValue& result);
void CalcMTM(const TTechInput& in, TTechValue& result);
void CalcROC(const TTechInput& in, TTechValue& result);
void CalcCCI(const TTechInput& in, TTechValue& result);
void CalcBIAS(const TTechInput& in, TTechValue& result);
void CalcB3612(const TTechInput& in, TTechValue& result);
void CalcOSC(const TTechInput& in, TTechValue& result);
void CalcDMI(const TTechInput& in, TTechValue& result);
void CalcDMA(const TTechInput& in, TTechValue& result);
void CalcASI(const TTechInput& in, TTechValue& result);
void CalcTRIX(const TTechInput& in, TTechValue& result);
void CalcTWR(const TTechInput& in, TTechValue& result);
void CalcSAR(const TTechInput& in, TTechValue& result);
void CalcBOLL(const TTechInput& in, TTechValue& result);
void CalcTREND(const TTechInput& in, TTechValue& result);

void CalcKDJ(const TTechInput& in, TTechValue& result);
void CalcSLOWKD(const TTechInput& in, TTechValue& result);
void CalcRSI(const TTechInput& in, TTechValue& result);
void CalcWR(const TTechInput& in, TTechValue& result);
void CalcPSY(const TTechInput& in, TTechValue& result);
void CalcBRAR(const TTechInput& in, TTechValue& result);
void CalcCR(const TTechInput& in, TTechValue& result);
void CalcVR(const TTechInput& in, TTechValue& result);
void CalcOBV(const TTechInput& in, TTechValue& result);
void CalcEMV(const TTechInput& in, TTechValue& result);
void CalcTAPI(const TTechInput& in, TTechValue& result);
void CalcWVAD(const TTechInput& in, TTechValue& result);
void CalcCHAIKIN(const TTechInput& in, TTechValue& result);
void CalcMASS(const TTechInput& in, TTechValue& result);

} // namespace sorvik
