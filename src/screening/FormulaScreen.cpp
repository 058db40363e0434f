/*
 * Screens the market's stocks with a formula on one date in parallel over a worker pool, and
 * probes whether a formula's last output is a 0/1 condition. Run gives each pool worker its own
 * TWorker, so bar buffers, formula workspace and hits are not shared between workers; the shared
 * progress count is the atomic done. After the pool returns, every worker's hits are kept only
 * below the lowest row any worker stopped at, then sorted by row. EndsInCondition runs the formula
 * once over a fixed synthetic series.
 */
#include "screening/FormulaScreen.h"

#include "platform/WorkerPool.h"
#include "screening/DayBars.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace sorvik {
namespace {

// What one worker keeps from stock to stock.
struct TWorker {
    explicit TWorker(const std::string& root) : Bars(root) {}

    // Resizes all six columns together and never shrinks them, so one set of buffers serves each
    // later stock of this worker. Columns[0] stands in for all six in the size check.
    void Grow(std::size_t count) {
        if (Columns[0].size() >= count) return;
        for (PFloatArray& column : Columns) column.resize(count);
    }

    TDayBars Bars;
    PFloatArray Columns[6]; // open, high, low, close, volume, amount
    TFormulaWork Work;
    std::vector<TFormulaLine> Lines;
    std::vector<TScreenHit> Hits;
    // The lowest row at which this worker saw a stop request; INT32_MAX when it never stopped.
    int32_t StoppedAt = INT32_MAX;
};

// Whether the last line holds a non-zero value past its warm-up on its last bar.
bool LastBarHits(const std::vector<TFormulaLine>& lines, std::size_t count) {
    if (lines.empty() || count == 0) return false;
    const TFormulaLine& line = lines.back();
    // The line must cover every bar and its warm-up must end before the last bar; only then is the
    // last value counted.
    return line.Values.size() == count && line.Begin < count && line.Values[count - 1] != 0;
}

} // namespace

TFormulaScreen::TFormulaScreen(const TScreenMarket& market, TWorkerPool& pool) : market_(market), pool_(pool) {}

TScreenResult TFormulaScreen::Run(const TFormula& formula, int32_t date, const std::vector<int32_t>* codes,
                                         TScreenProgress* progress) const {
    std::vector<int32_t> wanted;
    if (codes) {
        wanted = *codes;
        std::sort(wanted.begin(), wanted.end());
    }
    const std::size_t reach = formula.Reach();
    const std::size_t rows = market_.Stocks.size();
    std::vector<TWorker> workers;
    workers.reserve(pool_.Workers());
    // One TWorker per pool worker, indexed by the worker number the pool passes to the callback.
    for (std::size_t k = 0; k < pool_.Workers(); ++k) workers.emplace_back(market_.Root);
    std::atomic<int32_t> done{0};

    pool_.Run(rows, kChunkRows, [&](std::size_t worker, std::size_t first, std::size_t last) {
        TWorker& w = workers[worker];
        for (std::size_t row = first; row < last; ++row) {
            if (progress && progress->Stop.load(std::memory_order_relaxed)) {
                w.StoppedAt = std::min(w.StoppedAt, static_cast<int32_t>(row));
                return;
            }
            const TScreenStock& stock = market_.Stocks[row];
            if (!TScreenMarket::IsScreened(stock.Kind)) continue;
            if (codes && !std::binary_search(wanted.begin(), wanted.end(), stock.Code)) continue;
            w.Bars.Load(stock.Code, stock.Today);
            const std::size_t count = w.Bars.Count();
            if (count == 0) continue;
            // Date 0 takes the newest bar. Otherwise FindLast gives the bar index, and a negative
            // index skips the stock.
            const int64_t at = date == 0 ? static_cast<int64_t>(count - 1) : w.Bars.FindLast(date);
            if (at < 0) continue;
            const auto end = static_cast<std::size_t>(at) + 1;
            // Only the last reach bars up to the screened bar are decoded, and reach 0 means all
            // of them. With 500 bars, at 499 and reach 120, from is 380 and n is 120. With reach
            // 600, from is 0 and n is 500.
            const std::size_t from = reach == 0 || reach >= end ? 0 : end - reach;
            const std::size_t n = end - from;
            w.Grow(n);
            w.Bars.Columns(from, n, w.Columns[0].data(), w.Columns[1].data(), w.Columns[2].data(),
                           w.Columns[3].data(), w.Columns[4].data(), w.Columns[5].data());
            const TFormulaBars bars{n,
                                    w.Columns[0].data(),
                                    w.Columns[1].data(),
                                    w.Columns[2].data(),
                                    w.Columns[3].data(),
                                    w.Columns[4].data(),
                                    w.Columns[5].data()};
            formula.Run(bars, nullptr, w.Lines, w.Work);
            if (LastBarHits(w.Lines, n))
                w.Hits.push_back({static_cast<int32_t>(row), TScreenList::None,
                                  static_cast<int32_t>(w.Bars.DateAt(end - 1))});
        }
        const auto finished = static_cast<int32_t>(last - first);
        // fetch_add returns the count before this chunk, so adding finished gives the running
        // total. A chunk left early by a stop is not counted.
        const int32_t total = done.fetch_add(finished) + finished;
        if (progress && progress->OnRows) progress->OnRows(total);
    });

    TScreenResult result;
    int32_t boundary = static_cast<int32_t>(rows);
    // The lowest stopping row over all workers. Hits at or past it are dropped, so the hits and
    // RowsScreened agree.
    for (const TWorker& w : workers) boundary = std::min(boundary, w.StoppedAt);
    result.Stopped = boundary < static_cast<int32_t>(rows);
    result.RowsScreened = boundary;
    for (const TWorker& w : workers)
        for (const TScreenHit& hit : w.Hits)
            if (hit.Row < boundary) result.Hits.push_back(hit);
    // Workers finish chunks in any order, so the hits are put back into row order.
    std::sort(result.Hits.begin(), result.Hits.end(),
              [](const TScreenHit& a, const TScreenHit& b) { return a.Row < b.Row; });
    return result;
}

bool TFormulaScreen::EndsInCondition(const TFormula& formula) {
    if (formula.Outputs().empty()) return false;
    // A deterministic walk through the kinds of market a condition is written for: a climb, a slide, a
    // flat stretch with no change at all, and noise with volume bursts, long enough for yearly windows.
    constexpr std::size_t kBars = 600;
    PFloatArray columns[6];
    for (PFloatArray& c : columns) c.resize(kBars);
    float price = 10;
    uint32_t seed = 12345;
    for (std::size_t i = 0; i < kBars; ++i) {
        // A linear congruential step. The top 24 bits of the seed, scaled into [-0.5, 0.5), give
        // the noise, so every call builds the same series.
        seed = seed * 1664525u + 1013904223u;
        const float noise = static_cast<float>(seed >> 8) / static_cast<float>(1u << 24) - 0.5f;
        // Phases of 100 bars cycle through climb, slide, flat and slight rise. In the first 40
        // bars of the flat phase the price is kept and the spread is 0, so open, high, low and
        // close are equal.
        const std::size_t phase = i / 100 % 4;
        const float drift = phase == 0 ? 0.01f : (phase == 1 ? -0.012f : (phase == 2 ? 0.0f : 0.004f));
        const bool flat = phase == 2 && i % 100 < 40;
        if (!flat) price = std::max(0.5f, price * (1 + drift + 0.04f * noise));
        const float spread = flat ? 0 : price * 0.02f * (0.5f + std::fabs(noise));
        columns[0][i] = flat ? price : price - spread * noise;
        columns[1][i] = price + spread;
        columns[2][i] = price - spread;
        columns[3][i] = price;
        columns[4][i] = (i % 37 == 0 ? 8000.0f : 1000.0f) * (1.5f + noise);
        columns[5][i] = columns[4][i] * price * 100;
    }
    const TFormulaBars bars{kBars,          columns[0].data(), columns[1].data(), columns[2].data(),
                            columns[3].data(), columns[4].data(), columns[5].data()};
    std::vector<TFormulaLine> lines;
    TFormulaWork work;
    formula.Run(bars, nullptr, lines, work);
    // There must be one line per output and a full-length last line. From its Begin on, each value
    // must be exactly 0 or 1.
    if (lines.size() != formula.Outputs().size()) return false;
    const TFormulaLine& last = lines.back();
    if (last.Values.size() != kBars) return false;
    for (std::size_t i = last.Begin; i < kBars; ++i)
        if (last.Values[i] != 0 && last.Values[i] != 1) return false;
    return true;
}

} // namespace sorvik
