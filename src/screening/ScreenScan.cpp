#include "screening/ScreenScan.h"

#include "market/TypeDefs.h"
#include "screening/DayBars.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace sorvik {
namespace {

// One ex-rights event as it lowers the closes before its bar onto the scale after it: the K-line's
// own steps, so every adjusted close is the same single-precision value the charts show.
struct TEventStep {
    int32_t Date = 0;
    int64_t Bar = 0; // the first bar of the event's date; the closes before it change
    double RightsCost = 0;
    double RightsScale = 1;
    float Bonus = 1;
    float Transfer = 1;
    float Dividend = 0;

    bool Rights = false;
    bool Shares = false; // bonus or transfer shares

    // Steps that do not apply are left out: each is an identity on every value (+ 0, / 1), so the result
    // is the same single as the K-line's, without its double division for every bar.
    float Apply(float price) const {
        if (Rights) return static_cast<float>((RightsCost + price) / RightsScale) / Bonus / Transfer - Dividend;
        if (Shares) return price / Bonus / Transfer - Dividend;
        return price - Dividend;
    }
};

TEventStep StepOf(const TQuanItem& event, int64_t bar) {
    const float s = event.BonusPer10 / 10, t = event.TransferPer10 / 10, r = event.RightsPer10 / 10;
    const bool rights = r != 0 && event.RightsPrice != 0;
    TEventStep step;
    step.Date = event.EventDate;
    step.Bar = bar;
    step.RightsCost = rights ? double{event.RightsPrice} * r : 0.0;
    step.RightsScale = rights ? 1 + r : 1.0f;
    step.Bonus = s != 0 ? 1 + s : 1.0f;
    step.Transfer = t != 0 ? 1 + t : 1.0f;
    step.Dividend = event.Dividend;
    step.Rights = rights;
    step.Shares = s != 0 || t != 0;
    return step;
}

} // namespace

// What one thread of a scan keeps from stock to stock.
class TScreenScan::TWorker {
public:
    explicit TWorker(const std::string& root) : Bars(root) {}

    // The events that apply with adjustDate (0 < date <= adjustDate, a bar on that date), newest first;
    // events of one date in list order.
    void PrepareSteps(const TQuanData& events, int32_t adjustDate) {
        Steps.clear();
        if (adjustDate == 0) return;
        for (const TQuanItem& event : events) {
            if (event.EventDate <= 0 || event.EventDate > adjustDate) continue;
            const int64_t bar = Bars.FindFirst(event.EventDate);
            if (bar < 0) continue;
            // Insertion keeps the order stable without the buffer a library sort would take.
            Steps.push_back(StepOf(event, bar));
            for (std::size_t k = Steps.size() - 1; k > 0 && Steps[k - 1].Date < Steps[k].Date; --k)
                std::swap(Steps[k - 1], Steps[k]);
        }
    }

    float Adjusted(std::size_t i) const {
        float price = Bars.CloseAt(i);
        for (const TEventStep& step : Steps)
            if (static_cast<int64_t>(i) < step.Bar) price = step.Apply(price);
        return price;
    }

    // Closes[0 .. last] adjusted, the first non-positive one, and the largest magnitude among them.
    void AdjustCloses(std::size_t last) {
        float* closes = Closes.data();
        Bars.Closes(closes, last + 1);
        for (const TEventStep& step : Steps) {
            const auto to = std::min<std::size_t>(static_cast<std::size_t>(step.Bar), last + 1);
            for (std::size_t i = 0; i < to; ++i) closes[i] = step.Apply(closes[i]);
        }
        FirstNonPositive = INT64_MAX;
        LargestClose = 0;
        for (std::size_t i = 0; i <= last; ++i) {
            if (closes[i] <= 0 && FirstNonPositive == INT64_MAX) FirstNonPositive = static_cast<int64_t>(i);
            LargestClose = std::max(LargestClose, std::fabs(double{closes[i]}));
        }
        SumsUpTo = -1;
    }

    // Whether the 20-day average may cross the 120-day or the 250-day one on bar r, judged on the exact
    // window means. The averages the rule reads are running single-precision sums over bars 0 .. r:
    // each step rounds once (2^-24 of the sum at most, the sum at most n times the largest close), so
    // an average lies within (r + 2) x 2^-24 of the largest close of the exact mean. A cross that fails
    // by more than twice that on the exact means fails on the rule's averages too; the slack below is
    // four times that.
    bool MayCross(int64_t r) const {
        const float* c = Closes.data();
        const auto mean = [c](int64_t k, int64_t n) {
            double sum = 0;
            for (int64_t i = k - n + 1; i <= k; ++i) sum += c[i];
            return sum / static_cast<double>(n);
        };
        const double slack = static_cast<double>(r + 3) * LargestClose * 0x1p-21;
        const double a20 = mean(r, 20), b20 = mean(r - 1, 20);
        const double a120 = mean(r, 120), b120 = mean(r - 1, 120);
        if (a20 > a120 - slack && b120 > b20 - slack) return true;
        const double a250 = mean(r, 250), b250 = mean(r - 1, 250);
        return a20 > a250 - slack && b250 > b20 - slack;
    }

    // The running window sums of the three averages over Closes[0 .. last].
    void RunSums(std::size_t last) {
        if (SumsUpTo >= static_cast<int64_t>(last)) return;
        SumsUpTo = static_cast<int64_t>(last);
        const float* closes = Closes.data();
        // The sums exactly as SimpleAverageInto runs them: a single-precision total, moved by the bar's
        // difference. The three windows run in one pass so that their dependency chains overlap.
        const auto move = [closes](float sum, std::size_t k, std::size_t n) {
            const float v = closes[k], leaving = closes[k - n];
            const double exact = double{v} - leaving;
            const float difference = v - leaving;
            return double{difference} == exact ? difference + sum : static_cast<float>(exact + sum);
        };
        float s20 = 0, s120 = 0, s250 = 0;
        float *o20 = Sums[0].data(), *o120 = Sums[1].data(), *o250 = Sums[2].data();
        std::size_t k = 0;
        for (; k <= last && k < 20; ++k) {
            o20[k] = s20 += closes[k];
            o120[k] = s120 += closes[k];
            o250[k] = s250 += closes[k];
        }
        for (; k <= last && k < 120; ++k) {
            o20[k] = s20 = move(s20, k, 20);
            o120[k] = s120 += closes[k];
            o250[k] = s250 += closes[k];
        }
        for (; k <= last && k < 250; ++k) {
            o20[k] = s20 = move(s20, k, 20);
            o120[k] = s120 = move(s120, k, 120);
            o250[k] = s250 += closes[k];
        }
        for (; k <= last; ++k) {
            o20[k] = s20 = move(s20, k, 20);
            o120[k] = s120 = move(s120, k, 120);
            o250[k] = s250 = move(s250, k, 250);
        }
    }

    // The three averages over the bars r - 51 .. r, as the K-line holds them: the window sum over the
    // period, or the close itself before the first full window.
    void FillAverages(int64_t r) {
        for (std::size_t m = 0; m < 3; ++m) {
            const int32_t n = TScreenRules::kLongPeriods[m];
            const float divisor = static_cast<float>(n);
            for (int64_t k = r - 51; k <= r; ++k) {
                const auto i = static_cast<std::size_t>(k);
                Averages[m][i] = k < n - 1 ? Closes[i] : Sums[m][i] / divisor;
            }
        }
    }

    void Grow(std::size_t count) {
        if (Closes.size() < count) {
            Closes.resize(count);
            for (PFloatArray& a : Sums) a.resize(count);
            for (PFloatArray& a : Averages) a.resize(count);
        }
    }

    TDayBars Bars;
    std::vector<TEventStep> Steps;
    PFloatArray Closes;
    PFloatArray Sums[3];
    PFloatArray Averages[3];
    int64_t FirstNonPositive = INT64_MAX;
    double LargestClose = 0;
    int64_t SumsUpTo = -1; // the sums are built over the adjusted closes up to this bar
    std::vector<TScreenHit> Hits;
    int32_t StoppedAt = INT32_MAX;
};

TScreenScan::TScreenScan(const TScreenMarket& market, TWorkerPool& pool) : market_(market), pool_(pool) {}

template <typename Evaluate>
TScreenResult TScreenScan::Run(TScreenProgress* progress, Evaluate evaluate) const {
    const auto rows = static_cast<int32_t>(market_.Stocks.size());
    std::atomic<int32_t> done{0};
    std::vector<TWorker> workers;
    workers.reserve(pool_.Workers());
    for (std::size_t k = 0; k < pool_.Workers(); ++k) workers.emplace_back(market_.Root);

    pool_.Run(market_.Stocks.size(), kChunkRows, [&](std::size_t worker, std::size_t first, std::size_t last) {
        TWorker& w = workers[worker];
        for (std::size_t row = first; row < last; ++row) {
            // Once stopped, the chunks still handed out end here at their first row; the earliest row left
            // unscreened is the boundary.
            if (progress && progress->Stop.load(std::memory_order_relaxed)) {
                w.StoppedAt = std::min(w.StoppedAt, static_cast<int32_t>(row));
                return;
            }
            const TScreenStock& stock = market_.Stocks[row];
            if (TScreenMarket::IsScreened(stock.Kind)) evaluate(w, static_cast<int32_t>(row), stock);
        }
        const auto finished = static_cast<int32_t>(last - first);
        const int32_t total = done.fetch_add(finished) + finished;
        if (progress && progress->OnRows) progress->OnRows(total);
    });

    TScreenResult result;
    int32_t boundary = rows;
    for (const TWorker& w : workers) boundary = std::min(boundary, w.StoppedAt);
    result.Stopped = boundary < rows;
    result.RowsScreened = boundary;
    for (const TWorker& w : workers)
        for (const TScreenHit& hit : w.Hits)
            if (hit.Row < boundary) result.Hits.push_back(hit);
    std::sort(result.Hits.begin(), result.Hits.end(), [](const TScreenHit& a, const TScreenHit& b) {
        return a.Row != b.Row ? a.Row < b.Row : a.Date < b.Date;
    });
    return result;
}

TScreenResult TScreenScan::Decline(int32_t start, int32_t end, float x, bool weak,
                                   TScreenProgress* progress) const {
    return Run(progress, [start, end, x, weak](TWorker& w, int32_t row, const TScreenStock& stock) {
        w.Bars.Load(stock.Code, stock.Today);
        const int64_t e = w.Bars.FindLast(end), s = w.Bars.FindLast(start);
        if (e < 0 || s < 0) return;
        // Every event applies: the adjustment runs up to the newest one.
        int32_t newest = 0;
        for (const TQuanItem& event : stock.Events) newest = std::max(newest, event.EventDate);
        w.PrepareSteps(stock.Events, stock.Events.empty() ? 0 : newest);
        const float startClose = w.Adjusted(static_cast<std::size_t>(s));
        if (startClose == 0) return;
        const float change = TScreenRules::ChangePercent(startClose, w.Adjusted(static_cast<std::size_t>(e)));
        const TScreenList list = weak ? TScreenRules::WeakList(x, change)
                                      : (TScreenRules::FallHit(x, change) ? TScreenList::Fall : TScreenList::None);
        if (list != TScreenList::None) w.Hits.push_back({row, list, end});
    });
}

TScreenResult TScreenScan::Long(const std::vector<int32_t>& dates, TScreenProgress* progress) const {
    return Run(progress, [&dates](TWorker& w, int32_t row, const TScreenStock& stock) {
        w.Bars.Load(stock.Code, stock.Today);
        if (w.Bars.Count() <= static_cast<std::size_t>(TScreenRules::kLongFirstBar)) return;
        w.Grow(w.Bars.Count());
        // Dates whose applicable events are the same (no event between them) share one adjustment.
        auto eventsUpTo = [&stock](int32_t date) {
            return std::upper_bound(stock.Events.begin(), stock.Events.end(), date,
                                    [](int32_t d, const TQuanItem& e) { return d < e.EventDate; }) -
                   stock.Events.begin();
        };
        std::size_t j = 0;
        while (j < dates.size()) {
            const auto key = eventsUpTo(dates[j]);
            std::size_t groupEnd = j;
            int64_t last = -1;
            for (; groupEnd < dates.size() && eventsUpTo(dates[groupEnd]) == key; ++groupEnd)
                last = std::max(last, w.Bars.FindFirst(dates[groupEnd]));
            if (last >= TScreenRules::kLongFirstBar) {
                w.PrepareSteps(stock.Events, dates[j]);
                w.AdjustCloses(static_cast<std::size_t>(last));
                // A few dates are judged on exact window means first; the running sums, which cost
                // as much as many such judgements, are built only for a date that may cross. A whole
                // month builds them at once.
                const bool judgeFirst = groupEnd - j <= 3;
                for (; j < groupEnd; ++j) {
                    const int64_t r = w.Bars.FindFirst(dates[j]);
                    if (r < TScreenRules::kLongFirstBar || w.FirstNonPositive <= r) continue;
                    if (judgeFirst && !w.MayCross(r)) continue;
                    w.RunSums(static_cast<std::size_t>(last));
                    w.FillAverages(r);
                    if (TScreenRules::LongAccept(w.Averages[0].data(), w.Averages[1].data(),
                                                 w.Averages[2].data(), w.Closes.data(), r))
                        w.Hits.push_back({row, TScreenList::Long, dates[j]});
                }
            }
            j = groupEnd;
        }
    });
}

} // namespace sorvik
