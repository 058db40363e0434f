// History of the synthetic market. A security's day bars are generated backwards from its
// previous close, so that the newest bar always meets the code table; ex-rights events are
// applied on the way back, which leaves the familiar gap in the raw prices on each ex-date.
#include "Calendar.h"
#include "Market.h"
#include "Rng.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace sorvik::quoted {
namespace {

enum StreamTag : uint64_t { kTagHistory = 40, kTagEvents = 41, kTagFive = 42, kTagDayFactors = 43 };

constexpr int kFiveMinuteDays = 60;
constexpr int kBarsPerDay = 48;
constexpr double kTwoPi = 6.283185307179586;

void TradeDays(int32_t from, int32_t to, std::vector<int32_t>& out) {
    out.clear();
    for (int64_t n = DayNumber(from), end = DayNumber(to); n <= end; ++n) {
        const int32_t d = DateOfDayNumber(n);
        if (IsWeekday(d)) out.push_back(d);
    }
}

int32_t Ticks(double v) {
    return static_cast<int32_t>(std::lround(v));
}

// The moves all securities of a day share, drawn from the seed and the date alone, so that any
// one history can be built by itself: the exchange's (0 Shanghai, 1 Shenzhen), mostly common to
// both, and each industry's.
double ExchangeMove(uint64_t seed, int32_t date, int exchange) {
    Rng common(StreamKey(seed, {kTagDayFactors, static_cast<uint64_t>(date)}));
    Rng own(StreamKey(seed, {kTagDayFactors, static_cast<uint64_t>(date), static_cast<uint64_t>(exchange + 1)}));
    return 0.013 * (0.9 * common.Normal() + 0.45 * own.Normal());
}

double SectorMove(uint64_t seed, int32_t date, int industry) {
    Rng rng(StreamKey(seed, {kTagDayFactors, static_cast<uint64_t>(date), static_cast<uint64_t>(100 + industry)}));
    return 0.008 * rng.Normal();
}

// The market's liveliness (log of a volume factor): waves from a few weeks to a few years.
double MarketVolumeLevel(uint64_t seed, int32_t date) {
    Rng rng(StreamKey(seed, {kTagDayFactors, 0}));
    const double n = static_cast<double>(DayNumber(date));
    double level = 0;
    for (const double period : {41.0, 97.0, 263.0, 911.0})
        level += (period > 200 ? 0.35 : 0.2) * std::sin(kTwoPi * (n / period + rng.Uniform()));
    return level;
}

struct WalkParams {
    uint64_t seed;
    int exchange;     // whose daily move the security follows
    int industry;     // whose daily move it follows as well, -1 none
    double beta;      // share of the exchange's move
    double load;      // share of the industry's move
    double target;    // level the raw price drifts back to
    double sigma;     // daily deviation of its own returns
    double limitRate; // daily limit around the previous close
    double lots;      // average volume in lots
    double priceDiv;  // ticks per yuan
    int32_t minTicks; // price floor
    int32_t maxTicks; // price ceiling (what the 16-bit fields can carry)
};

// Walks from the newest bar back to the oldest; events are sorted oldest first.
void WalkBack(Rng& rng, const WalkParams& p, int32_t lastClose, const std::vector<int32_t>& dates,
              const std::vector<ExRightsEvent>& events, std::vector<DayBar>& out) {
    out.resize(dates.size());
    double close = lastClose;
    double ownVolume = 0; // the security's own volume regime, an AR(1) walked backwards
    const double newestVolume = dates.empty() ? 0.0 : MarketVolumeLevel(p.seed, dates.back());
    const double maxMove = p.limitRate - 0.003;
    auto event = events.rbegin();
    for (std::size_t i = dates.size(); i-- > 0;) {
        DayBar& bar = out[i];
        bar.date = dates[i];
        bar.close = Ticks(close);
        // Back towards the usual level, harder when far from it, plus the shared moves.
        const double away = std::log(close / p.target);
        const double farAway = std::max(0.0, std::abs(away) - 0.9) * (away > 0 ? 1 : -1);
        double common = p.beta * ExchangeMove(p.seed, bar.date, p.exchange);
        if (p.industry >= 0) common += p.load * SectorMove(p.seed, bar.date, p.industry);
        const double r = std::clamp(0.01 * away + 0.05 * farAway + common + p.sigma * rng.Normal(), -maxMove, maxMove);
        // The close before in whole ticks, moved a tick where rounding would put this close
        // outside its limits.
        int32_t before = std::max(p.minTicks, Ticks(close / (1 + r)));
        while (bar.close > Ticks(before * (1 + p.limitRate))) ++before;
        while (before > p.minTicks && bar.close < Ticks(before * (1 - p.limitRate))) --before;
        const double ref = before;
        const int32_t up = Ticks(ref * (1 + p.limitRate)), down = Ticks(ref * (1 - p.limitRate));
        const double range = 0.4 * (p.sigma + std::abs(common));
        const double open = ref * (1 + 0.4 * range * rng.Normal());
        const double high = std::max(open, close) * (1 + std::abs(range * rng.Normal()));
        const double low = std::min(open, close) * (1 - std::abs(range * rng.Normal()));
        bar.open = std::clamp(std::clamp(Ticks(open), down, up), p.minTicks, p.maxTicks);
        bar.high = std::min(up, std::max({Ticks(high), bar.open, bar.close}));
        bar.low = std::max({p.minTicks, down, std::min({Ticks(low), bar.open, bar.close})});
        bar.low = std::min({bar.low, bar.open, bar.close});
        // Volume: the market's waves, the security's own regime, day-to-day noise and more on
        // the days the price moves.
        ownVolume = 0.96 * ownVolume + 0.1 * rng.Normal();
        const double level =
            MarketVolumeLevel(p.seed, bar.date) - newestVolume + ownVolume + 0.25 * rng.Normal();
        bar.lots = static_cast<uint32_t>(
            std::max(1.0, std::round(p.lots * std::exp(level) * (1 + 12 * std::abs(r)) / 1.25)));
        bar.amount = bar.lots * 100.0 * (bar.open + bar.high + bar.low + bar.close) / 4 / p.priceDiv;
        // The close before: the reference price, or before an ex-date the price the
        // event's ex-rights formula starts from.
        double prev = ref;
        while (event != events.rend() && event->date > bar.date) ++event;
        if (event != events.rend() && event->date == bar.date) {
            const ExRightsEvent& e = *event;
            prev = ref * (1 + (e.bonusPer10 + e.transferPer10 + e.rightsPer10) / 10) +
                   (e.dividend - e.rightsPrice * e.rightsPer10 / 10) * p.priceDiv;
        }
        close = std::clamp(prev, static_cast<double>(p.minTicks), static_cast<double>(p.maxTicks));
    }
}

} // namespace

void Market::ExRights(int row, std::vector<ExRightsEvent>& out) const {
    out.clear();
    const Stock& s = stocks_[row];
    const bool aShare = s.kind == 0 || s.kind == 10;
    const bool bShare = s.kind == 1 || s.kind == 11;
    const bool fund = s.kind == 2 || s.kind == 12;
    if (!aShare && !bShare && !fund) return;
    Rng rng(StreamKey(seed_, {kTagEvents, static_cast<uint64_t>(s.code)}));
    const double price = static_cast<double>(s.prevClose) / s.priceDiv;
    const int64_t earliest = DayNumber(s.listDate) + 90;
    for (int year = s.listDate / 10000 + 1; year <= prevTradeDate_ / 10000; ++year) {
        if (!rng.Chance(0.55)) continue;
        int32_t date = DateOfDayNumber(DayNumber(year * 10000 + 515) + rng.Between(0, 90));
        if (!IsWeekday(date)) date = NextTradeDay(date);
        if (DayNumber(date) < earliest || date > prevTradeDate_) continue;
        ExRightsEvent e;
        e.date = date;
        if (aShare || bShare) {
            static constexpr float kBonus[] = {0, 0, 0, 1, 2, 3, 5};
            static constexpr float kTransfer[] = {0, 0, 0, 0, 2, 3, 5, 10};
            e.bonusPer10 = kBonus[rng.Between(0, 6)];
            if (aShare) e.transferPer10 = std::min(10.0f - e.bonusPer10, kTransfer[rng.Between(0, 7)]);
        }
        if (rng.Chance(fund ? 0.9 : 0.7))
            e.dividend = static_cast<float>(
                std::max(0.01, std::round(price * (0.005 + 0.03 * rng.Uniform()) * 100) / 100));
        if (aShare && rng.Chance(0.15)) {
            e.rightsPer10 = static_cast<float>(rng.Between(2, 3));
            e.rightsPrice = static_cast<float>(std::round(price * (0.4 + 0.3 * rng.Uniform()) * 100) / 100);
        }
        if (e.bonusPer10 + e.transferPer10 + e.dividend + e.rightsPer10 > 0) out.push_back(e);
    }
}

void Market::StockDays(int row, std::vector<DayBar>& out) const {
    const Stock& s = stocks_[row];
    std::vector<int32_t> dates;
    TradeDays(s.listDate, prevTradeDate_, dates);
    std::vector<ExRightsEvent> events;
    ExRights(row, events);
    const bool bond = s.kind == 3 || s.kind == 13;
    const bool fund = s.kind == 2 || s.kind == 12;
    const bool bShare = s.kind == 1 || s.kind == 11;
    const bool aShare = s.kind == 0 || s.kind == 10;
    WalkParams p;
    p.seed = seed_;
    p.exchange = s.code > 999999 ? 1 : 0;
    p.industry = aShare ? s.industry : -1;
    p.beta = bond ? 0.05 : fund ? 0.7 : 1.0;
    p.load = 1.0;
    p.target = s.prevClose;
    p.sigma = bond ? 0.003 : fund ? 0.006 : bShare ? 0.015 : 0.018;
    p.limitRate = s.limitRate;
    p.lots = s.avgDailyLots;
    p.priceDiv = s.priceDiv;
    p.minTicks = std::max(1, s.priceDiv / 10);
    p.maxTicks = 60000;
    Rng rng(
        StreamKey(seed_, {kTagHistory, static_cast<uint64_t>(s.code), static_cast<uint64_t>(tradeDate_)}));
    WalkBack(rng, p, s.prevClose, dates, events, out);
}

void Market::IndexDays(int indexRow, std::vector<DayBar>& out) const {
    const IndexInfo& info = indices_[indexRow];
    std::vector<int32_t> dates;
    TradeDays(info.listDate, prevTradeDate_, dates);
    double lots = 0, value = 0;
    for (int r : info.members) {
        lots += stocks_[r].avgDailyLots;
        value += stocks_[r].avgDailyLots * stocks_[r].prevClose / stocks_[r].priceDiv;
    }
    WalkParams p;
    p.seed = seed_;
    p.exchange = info.market == 1 ? 0 : 1;
    // A sector index follows its industry as its members do.
    p.industry = SectorIndustry(indexRow);
    p.beta = 1.0;
    p.load = 1.0;
    p.target = info.prevClose * 100;
    p.sigma = 0.004;
    p.limitRate = 0.2;
    p.lots = lots > 0 ? lots : 1e6;
    // Hundredths of index points as "ticks"; the amount wants yuan per lot and point.
    p.priceDiv = lots > 0 ? 100.0 * (info.prevClose / (value / lots)) : 100.0 * info.prevClose / 10;
    p.minTicks = 100;
    p.maxTicks = 2000000000;
    Rng rng(
        StreamKey(seed_, {kTagHistory, static_cast<uint64_t>(info.code), static_cast<uint64_t>(tradeDate_)}));
    WalkBack(rng, p, static_cast<int32_t>(std::lround(info.prevClose * 100)), dates, {}, out);
}

void Market::FiveMinutesFromDays(uint64_t key, const std::vector<DayBar>& days,
                                 std::vector<DayBar>& out) const {
    out.clear();
    const std::size_t first = days.size() > kFiveMinuteDays ? days.size() - kFiveMinuteDays : 0;
    out.reserve((days.size() - first) * kBarsPerDay);
    std::array<double, kBarsPerDay + 1> path{};
    std::array<double, kBarsPerDay> weight{};
    for (std::size_t d = first; d < days.size(); ++d) {
        const DayBar& day = days[d];
        Rng rng(StreamKey(seed_, {kTagFive, key, static_cast<uint64_t>(day.date)}));
        // A bridge from the open to the close, kept inside the day's range.
        const double spread = std::max(1.0, (day.high - day.low) / 5.0);
        double walk = 0;
        std::array<double, kBarsPerDay + 1> w{};
        for (int j = 1; j <= kBarsPerDay; ++j) w[j] = walk += spread * 0.3 * rng.Normal();
        for (int j = 0; j <= kBarsPerDay; ++j) {
            const double t = static_cast<double>(j) / kBarsPerDay;
            path[j] = std::clamp(day.open + (day.close - day.open) * t + w[j] - t * w[kBarsPerDay],
                                 static_cast<double>(day.low), static_cast<double>(day.high));
        }
        path[0] = day.open;
        path[kBarsPerDay] = day.close;
        const int highBar = rng.Between(0, kBarsPerDay - 1);
        const int lowBar = rng.Between(0, kBarsPerDay - 1);
        double weightSum = 0;
        for (int j = 0; j < kBarsPerDay; ++j) {
            const double x = (j + 0.5) / kBarsPerDay;
            weight[j] = (1.6 - 1.2 * std::sin(3.141592653589793 * x)) * std::exp(0.3 * rng.Normal());
            weightSum += weight[j];
        }
        uint32_t lotsLeft = day.lots;
        double amountLeft = day.amount;
        const int32_t mmdd = day.date % 10000;
        for (int j = 0; j < kBarsPerDay; ++j) {
            DayBar bar;
            const int endMinute = j < 24 ? 9 * 60 + 30 + 5 * (j + 1) : 13 * 60 + 5 * (j - 23);
            bar.date = mmdd * 10000 + endMinute / 60 * 100 + endMinute % 60;
            bar.open = static_cast<int32_t>(std::lround(path[j]));
            bar.close = static_cast<int32_t>(std::lround(path[j + 1]));
            const double jiggle = std::abs(rng.Normal()) * spread * 0.2;
            bar.high = j == highBar ? day.high
                                    : std::min(day.high, static_cast<int32_t>(std::lround(
                                                             std::max(path[j], path[j + 1]) + jiggle)));
            bar.low = j == lowBar ? day.low
                                  : std::max(day.low, static_cast<int32_t>(std::lround(
                                                          std::min(path[j], path[j + 1]) - jiggle)));
            bar.high = std::max({bar.high, bar.open, bar.close});
            bar.low = std::min({bar.low, bar.open, bar.close});
            if (j + 1 < kBarsPerDay) {
                bar.lots = static_cast<uint32_t>(day.lots * weight[j] / weightSum);
                bar.amount = day.amount * weight[j] / weightSum;
                lotsLeft -= bar.lots;
                amountLeft -= bar.amount;
            } else {
                bar.lots = lotsLeft;
                bar.amount = std::max(0.0, amountLeft);
            }
            out.push_back(bar);
        }
    }
}

void Market::StockFiveMinutes(int row, std::vector<DayBar>& out) const {
    std::vector<DayBar> days;
    StockDays(row, days);
    FiveMinutesFromDays(static_cast<uint64_t>(stocks_[row].code), days, out);
}

void Market::IndexFiveMinutes(int indexRow, std::vector<DayBar>& out) const {
    std::vector<DayBar> days;
    IndexDays(indexRow, days);
    FiveMinutesFromDays(static_cast<uint64_t>(indices_[indexRow].code), days, out);
}

} // namespace sorvik::quoted
