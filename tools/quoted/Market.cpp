/*
 * Builds one trading day of a synthetic market, deterministic in the seed and trade date. The
 * constructor's order matters. BuildStocks makes the securities, and BuildFactors draws the shared
 * exchange and sector paths and sets dayMove_, which PlanDay reads. BuildIndices picks members and
 * weights. WalkDays then stores each stock's per-minute cumulative stats in minutes_, and
 * BuildIndexMinutes reads those. Later queries (FrameAt, DealsUpTo, NewestDeals) regenerate a
 * minute's deals from a stream keyed by code, date and minute, seeded from the previous minute's
 * stored last price, so they replay exactly what WalkDays recorded. FrameAt keeps the newest frame
 * under a mutex.
 */
#include "Market.h"

#include "Calendar.h"
#include "NamePool.h"
#include "Rng.h"
#include "platform/GbkText.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <numbers>
#include <thread>

namespace sorvik::quoted {
namespace {

// Stream tags keep the random streams of different uses apart.
enum StreamTag : uint64_t {
    kTagStock = 1,
    kTagMinute = 2,
    kTagBook = 3,
    kTagDay = 4,
    kTagIndex = 7,
    kTagFactors = 8,
    kTagPath = 9,
};

constexpr int kOpenSecond = 9 * 3600 + 30 * 60;    // 09:30:00
constexpr int kMorningClose = 11 * 3600 + 30 * 60; // 11:30:00
constexpr int kAfternoonOpen = 13 * 3600;          // 13:00:00
constexpr int kClose = 15 * 3600;                  // 15:00:00

// Turns seconds of the day into an hhmmss number: 34215 becomes 9*10000 + 30*100 + 15 = 93015.
int32_t Hhmmss(int seconds) {
    return seconds / 3600 * 10000 + seconds / 60 % 60 * 100 + seconds % 60;
}

// Relative deal activity over the day, mean 1: busiest in the first half hour, quiet before
// lunch, a small rise after it and a second peak into the close.
const std::array<double, kMinutes>& Profile() {
    // Built once on first use. It is a floor of 0.7, an opening bump of 1.8 fading over about 14
    // minutes, a closing bump of 1.2 fading over about 16, and from minute 121 (the first
    // afternoon minute) an extra 0.45 fading over about 12. The final loop scales the table so it
    // sums to kMinutes.
    static const std::array<double, kMinutes> table = [] {
        std::array<double, kMinutes> t{};
        double sum = 0;
        for (int k = 0; k < kMinutes; ++k) {
            t[k] = 0.7 + 1.8 * std::exp(-k / 14.0) + 1.2 * std::exp(-(kMinutes - 1 - k) / 16.0);
            if (k >= 121) t[k] += 0.45 * std::exp(-(k - 121) / 12.0);
            sum += t[k];
        }
        for (double& v : t) v *= kMinutes / sum;
        return t;
    }();
    return table;
}

// share is the fraction of the stock count a board gets. Codes start at first and advance by 1 to
// maxStep per security. Shenzhen boards add 1000000 to the six-digit code.
struct BoardPlan {
    int kind;
    double share;
    int32_t first; // six-digit code of the first security
    int maxStep;
    bool shenzhen;
};

// Boards in code-table order (ascending internal code).
constexpr BoardPlan kBoards[] = {{13, 0.05, 10001, 3, false},  {12, 0.02, 500001, 2, false},
                                 {10, 0.42, 600000, 3, false}, {11, 0.03, 900000, 2, false},
                                 {0, 0.38, 1, 2, true},        {3, 0.05, 111001, 4, true},
                                 {2, 0.02, 184688, 2, true},   {1, 0.03, 200001, 2, true}};

struct IndexDef {
    int32_t code;
    const char* shortCode;
    const char* name;
    double prevClose;
    int32_t listDate;
};

// Row order carries meaning: InIndex, kSectorIndustry and the size-chosen rows 8, 10, 11 and 12
// all refer to rows by number. Codes below 1000000 are Shanghai. prevClose here is only a centre
// that BuildIndices scales by 0.8 to 1.2.
constexpr IndexDef kIndexDefs[kIndexCount] = {
    {999901, "1A0001", "上证指数", 1500, 19901219},  {999902, "1A0002", "上证Ａ股", 1570, 19920221},
    {999903, "1A0003", "上证Ｂ股", 110, 19920221},   {999904, "1B0001", "上工业股", 1300, 19930503},
    {999905, "1B0002", "上商业股", 2800, 19930503},  {999906, "1B0004", "上地产股", 1700, 19930503},
    {999907, "1B0005", "上公用股", 1900, 19930503},  {999908, "1B0006", "上证综合", 1600, 19930503},
    {999909, "1B0007", "上证３０", 3800, 19960715},  {999910, "1C0001", "上证基金", 1100, 20000509},
    {1399001, "399001", "深成指数", 4200, 19950123}, {1399002, "399002", "成份Ａ指", 4500, 19950123},
    {1399003, "399003", "成份Ｂ指", 2000, 19950123}, {1399006, "399006", "深证综指", 400, 19910403},
    {1399007, "399007", "深综Ａ指", 420, 19920504},  {1399008, "399008", "深综Ｂ指", 260, 19920504},
    {1399110, "399110", "农林指数", 900, 20010702},  {1399120, "399120", "采掘指数", 1100, 20010702},
    {1399130, "399130", "制造指数", 1000, 20010702}, {1399131, "399131", "食品指数", 1300, 20010702},
    {1399132, "399132", "纺织指数", 800, 20010702},  {1399133, "399133", "木材指数", 700, 20010702},
    {1399134, "399134", "造纸指数", 850, 20010702},  {1399135, "399135", "石化指数", 950, 20010702},
    {1399136, "399136", "电子指数", 1200, 20010702}, {1399137, "399137", "金属指数", 1000, 20010702},
    {1399138, "399138", "机械指数", 1050, 20010702}, {1399139, "399139", "医药指数", 1400, 20010702},
    {1399140, "399140", "水电指数", 900, 20010702},  {1399150, "399150", "建筑指数", 800, 20010702},
    {1399160, "399160", "运输指数", 950, 20010702},  {1399170, "399170", "ＩＴ指数", 1500, 20010702},
    {1399180, "399180", "批零指数", 1000, 20010702}, {1399190, "399190", "金融指数", 1600, 20010702},
    {1399200, "399200", "地产指数", 1100, 20010702}, {1399210, "399210", "服务指数", 900, 20010702},
    {1399220, "399220", "传播指数", 1250, 20010702}, {1399230, "399230", "综企指数", 850, 20010702},
    {1399305, "399305", "基金指数", 950, 20000703}};

// Industry of each Shenzhen sector index (rows 16..37), -1 for the manufacturing index,
// which takes the industries 2..11.
constexpr int kSectorIndustry[22] = {0,  1,  -1, 2,  3,  4,  5,  6,  7,  8,  9,
                                     10, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21};

// Membership by row number, from kind and industry. Kinds 10 to 13 are the Shanghai boards and 0
// to 3 the Shenzhen ones, as laid out in kBoards. Row 18 maps to -1 in kSectorIndustry, so it
// collects Shenzhen A shares of industries 2 to 11. Row 19 maps to industry 2.
bool InIndex(int row, const Stock& s) {
    const int k = s.kind;
    const int ind = s.industry;
    switch (row) {
    case 0:
        return k == 10 || k == 11;
    case 1:
        return k == 10;
    case 2:
        return k == 11;
    case 3:
        return k == 10 && ind >= 1 && ind <= 11;
    case 4:
        return k == 10 && ind == 16;
    case 5:
        return k == 10 && ind == 18;
    case 6:
        return k == 10 && (ind == 12 || ind == 14);
    case 7:
        return k == 10 && (ind == 0 || ind == 13 || ind == 15 || ind == 17 || ind >= 19);
    case 9:
        return k == 12;
    case 13:
        return k == 0 || k == 1;
    case 14:
        return k == 0;
    case 15:
        return k == 1;
    case 38:
        return k == 2;
    default:
        break;
    }
    if (row >= 16 && row <= 37) {
        if (k != 0) return false;
        const int want = kSectorIndustry[row - 16];
        return want < 0 ? ind >= 2 && ind <= 11 : ind == want;
    }
    return false; // rows 8, 10, 11, 12: chosen by size below
}

// Deal sizes around their mean: 256 quantiles of a log-normal spread.
const std::array<double, 256>& LotSpread() {
    // The seed is fixed, so every market shares the same table. The -0.245 equals 0.7²/2, which
    // makes the mean of exp(0.7N - 0.245) equal 1. Deal sizes therefore average dealLots before
    // the intensity scaling.
    static const std::array<double, 256> table = [] {
        std::array<double, 256> t{};
        Rng rng(0x5EED);
        for (double& v : t) v = std::exp(0.7 * rng.Normal() - 0.245);
        return t;
    }();
    return table;
}

// A minute's price move in units of this share of the price adds as much again to its
// activity, and so does the day's move in units of a fifteenth; kMeanMoveBoost is the
// product of both boosts on an average minute of an average stock, divided out again.
constexpr double kMinuteMoveScale = 0.0015;
constexpr double kMeanMoveBoost = 3.3;

int32_t Round(double v) {
    return static_cast<int32_t>(std::lround(v));
}

} // namespace

// 09:30:15 on a sell gives 93015 + 1000000 = 1093015. FillBook reads any value of at least 1000000
// as a sell.
int32_t Deal::WireTime() const {
    return Hhmmss(seconds) + (sell ? 1000000 : 0);
}

Market::Market(const MarketConfig& config)
    : seed_(config.seed), tradeDate_(config.tradeDate), prevTradeDate_(PrevTradeDay(config.tradeDate)) {
    // Clamps the requested count to 1..kMaxStocks before anything else is sized from it.
    BuildStocks(std::clamp(config.stocks, 1, kMaxStocks));
    BuildFactors();
    PlanDay();
    BuildIndices();
    // Every stock's day is independent of the others: walk them on two threads.
    minutes_.reset(new MinuteStat[stocks_.size() * kMinutes]);
    const int rows = static_cast<int>(stocks_.size());
    std::thread half([this, rows] { WalkDays(rows / 2, rows); });
    WalkDays(0, rows / 2);
    half.join();
    // Must follow the walk: it reads the finished minutes_ and runs FillFrame while indexRunHigh_
    // is still empty.
    BuildIndexMinutes();
}

// Boards get their share of count rounded, at least one each, and Shanghai A takes the rest. For
// 100 stocks, the other seven boards get 5, 2, 3, 38, 5, 2 and 3, which is 58, so Shanghai A gets
// 42. Below eight stocks only the two A boards are filled, three and two for five stocks.
void Market::BuildStocks(int count) {
    // Board sizes: every board present once the market is big enough, the rest to Shanghai A.
    int sizes[std::size(kBoards)] = {};
    const std::size_t shanghaiA = 2, shenzhenA = 4;
    if (count < static_cast<int>(std::size(kBoards))) {
        sizes[shenzhenA] = count / 2;
        sizes[shanghaiA] = count - count / 2;
    } else {
        int assigned = 0;
        for (std::size_t b = 0; b < std::size(kBoards); ++b) {
            if (b == shanghaiA) continue;
            sizes[b] = std::max(1, Round(count * kBoards[b].share));
            assigned += sizes[b];
        }
        sizes[shanghaiA] = count - assigned;
    }

    NamePool names;
    Rng nameRng(StreamKey(seed_, {kTagStock, 0}));
    const auto& anchors = NamePool::Anchors();
    stocks_.reserve(count);
    // No security lists within the last 120 days before the trade date.
    const int64_t lastListing = DayNumber(tradeDate_) - 120;

    for (std::size_t b = 0; b < std::size(kBoards); ++b) {
        const BoardPlan& plan = kBoards[b];
        int32_t six = plan.first;
        // Shanghai B codes are placed to end near 900999. For 10 securities the codes start at
        // 900979, and nine steps of at most 2 end no higher than 900997.
        if (plan.kind == 11) six = std::max(900000, 900999 - 2 * sizes[b]);
        const int kind = plan.kind;
        const bool aShare = kind == 0 || kind == 10;
        // Anchored names of this board, spread over it.
        std::vector<const NamePool::Anchor*> boardAnchors;
        if (aShare)
            for (const auto& a : anchors)
                if (a.shanghai == (kind == 10)) boardAnchors.push_back(&a);
        const int64_t firstListing = DayNumber(kind == 0                 ? 19910403
                                               : kind == 10              ? 19901219
                                               : kind == 1 || kind == 11 ? 19920221
                                               : kind == 2 || kind == 12 ? 19980407
                                                                         : 19961105);
        for (int i = 0; i < sizes[b]; ++i) {
            Stock s;
            s.kind = kind;
            // The 1000000 offset is what later code tests with code > 999999 to choose exchange 1.
            s.code = plan.shenzhen ? 1000000 + six : six;
            char buf[8];
            std::snprintf(buf, sizeof buf, "%06d", six);
            s.display = buf;
            Rng rng(StreamKey(seed_, {kTagStock, static_cast<uint64_t>(s.code)}));
            const bool bShare = kind == 1 || kind == 11;
            const bool fund = kind == 2 || kind == 12;
            // B shares are quoted with 1000 ticks per yuan, the others with 100.
            s.priceDiv = bShare ? 1000 : 100;
            double price, lots, shares;
            if (aShare) {
                // Log-normal around 9 yuan, with log standard deviation 0.6, clamped to 2..80
                // yuan. Volumes and share counts follow the same pattern.
                price = std::clamp(std::exp(std::log(9.0) + 0.6 * rng.Normal()), 2.0, 80.0);
                lots = std::clamp(std::exp(std::log(30000.0) + 0.8 * rng.Normal()), 2000.0, 600000.0);
                shares = std::clamp(std::exp(std::log(2e8) + 0.8 * rng.Normal()), 3e7, 5e9);
            } else if (bShare) {
                price = kind == 11 ? 0.3 + 1.2 * rng.Uniform() : 1.0 + 4.0 * rng.Uniform();
                // A product of two uniforms leans towards the low end of the range.
                lots = 500 + 19500 * rng.Uniform() * rng.Uniform();
                shares = 5e7 + 4.5e8 * rng.Uniform();
            } else if (fund) {
                price = 0.6 + 1.9 * rng.Uniform();
                lots = 2000 + 78000 * rng.Uniform() * rng.Uniform();
                shares = 1e9 + 2e9 * rng.Uniform();
            } else {
                price = 95 + 35 * rng.Uniform();
                lots = 50 + 4950 * rng.Uniform() * rng.Uniform();
                shares = 1e6 + 9e6 * rng.Uniform();
            }
            s.prevClose = Round(price * s.priceDiv);
            s.avgDailyLots = static_cast<float>(std::round(lots));
            s.tradableShares = std::round(shares / 100) * 100;
            // Every non-A security gets the last industry. Its sectorLoad of 0 then cancels that
            // sector's path.
            s.industry = aShare ? rng.Between(0, kIndustryCount - 1) : kIndustryCount - 1;
            // One tick step per 1000 ticks of price, at least 1: a close of 900 ticks steps by 1,
            // and 25000 steps by 25.
            s.stepTicks = std::max(1, s.prevClose / 1000);
            // Listing dates follow the codes, the first ones back to the market's start.
            const double at = sizes[b] > 1 ? static_cast<double>(i) / (sizes[b] - 1) : 0.0;
            const double jitter = i == 0 ? 0.0 : 0.04 * rng.Uniform();
            int32_t list =
                DateOfDayNumber(firstListing + static_cast<int64_t>((lastListing - firstListing) *
                                                                    std::min(1.0, at * at * 0.9 + jitter)));
            if (!IsWeekday(list)) list = NextTradeDay(list);
            s.listDate = list;

            // Spreads the anchors evenly over the board. An anchor is placed at the first i of
            // each slot, and only when names.Take accepts the name. For 10 securities and 3
            // anchors, i*3 mod 10 is below 3 at i = 0, 4 and 7, giving slots 0, 1 and 2.
            const std::size_t anchorSlot = boardAnchors.empty() ? 0 : (i * boardAnchors.size()) / sizes[b];
            const bool anchorHere = !boardAnchors.empty() &&
                                    sizes[b] >= static_cast<int>(boardAnchors.size()) &&
                                    (i * boardAnchors.size()) % sizes[b] < boardAnchors.size() &&
                                    names.Take(boardAnchors[anchorSlot]->gbk);
            if (anchorHere) {
                s.nameGbk = boardAnchors[anchorSlot]->gbk;
                s.industry = boardAnchors[anchorSlot]->industry;
            } else if (aShare) {
                s.nameGbk = nameRng.Chance(0.015) ? names.SpecialTreatment(nameRng)
                                                  : names.AShare(s.industry, nameRng);
            } else if (bShare) {
                s.nameGbk = names.BShare(nameRng);
            } else if (fund) {
                s.nameGbk = names.Fund(nameRng);
            } else if (kind == 13) {
                s.nameGbk = names.ShanghaiBond(s.display);
            } else {
                s.nameGbk = names.ShenzhenBond(nameRng);
            }

            // The name prefix alone decides the 5% limit. A close of 1000 ticks gets limits
            // 1100/900, or 1050/950 when specially treated.
            s.specialTreatment = s.nameGbk.starts_with("ST") || s.nameGbk.starts_with("*ST");
            s.limitRate = s.specialTreatment ? 0.05 : 0.1;
            s.limitUp = Round(s.prevClose * (1 + s.limitRate));
            s.limitDown = Round(s.prevClose * (1 - s.limitRate));

            // The day's character: how it follows the market, its own move, activity, suspension.
            Rng day(StreamKey(seed_,
                              {kTagDay, static_cast<uint64_t>(s.code), static_cast<uint64_t>(tradeDate_)}));
            const bool bond = kind == 3 || kind == 13;
            s.suspended = aShare && day.Chance(0.01);
            s.beta = bond ? 0.05 : fund ? 0.6 + 0.3 * day.Uniform() : 0.7 + 0.6 * day.Uniform();
            s.sectorLoad = aShare ? 0.6 + 0.8 * day.Uniform() : 0.0;
            const double own = bond ? 0.002 : bShare || fund ? 0.008 : 0.012;
            s.gap = 0.3 * own * day.Normal();
            s.ownMove = own * day.Normal();
            const double activity = std::exp(0.35 * day.Normal());
            const double maxRate = aShare ? 12.0 : 6.0;
            // About one deal per 4000 lots of average daily volume, clamped per minute: 30000 lots
            // gives 7.5. Dividing by dealRate*kMinutes makes a day's expected lots about
            // avgDailyLots times activity.
            s.dealRate = std::clamp(s.avgDailyLots / 4000.0, aShare ? 0.5 : 0.1, maxRate);
            s.dealLots = std::max(1.0, s.avgDailyLots * activity / (s.dealRate * kMinutes));

            // Keyed by the six-digit number without the exchange offset, which is the form
            // StockRow parses.
            rowByDisplay_.emplace(six, static_cast<int>(stocks_.size()));
            stocks_.push_back(std::move(s));
            six += rng.Between(1, plan.maxStep);
        }
    }
}

void Market::BuildIndices() {
    Rng rng(StreamKey(seed_, {kTagIndex, 0}));
    for (int row = 0; row < kIndexCount; ++row) {
        IndexInfo& info = indices_[row];
        const IndexDef& def = kIndexDefs[row];
        info.code = def.code;
        info.shortCode = def.shortCode;
        // The modulo strips the Shenzhen offset: 1399001 is shown as 399001.
        info.display = std::to_string(def.code % 1000000);
        info.nameGbk = Utf8ToGbk(def.name);
        info.market = def.code < 1000000 ? 1 : 0;
        // Scales the table value by 0.8 to 1.2 and rounds to hundredths.
        info.prevClose = std::round(def.prevClose * (0.8 + 0.4 * rng.Uniform()) * 100) / 100;
        info.listDate = def.listDate;
        for (std::size_t i = 0; i < stocks_.size(); ++i)
            if (InIndex(row, stocks_[i])) info.members.push_back(static_cast<int>(i));
    }
    // The size-chosen indices: the largest by market value.
    auto largest = [&](int kind, std::size_t n) {
        std::vector<int> rows;
        for (std::size_t i = 0; i < stocks_.size(); ++i)
            if (stocks_[i].kind == kind && !stocks_[i].suspended) rows.push_back(static_cast<int>(i));
        auto value = [&](int r) {
            return stocks_[r].tradableShares * stocks_[r].prevClose / stocks_[r].priceDiv;
        };
        std::stable_sort(rows.begin(), rows.end(), [&](int a, int b) { return value(a) > value(b); });
        if (rows.size() > n) rows.resize(n);
        std::sort(rows.begin(), rows.end());
        return rows;
    };
    indices_[8].members = largest(10, 30);
    indices_[11].members = largest(0, 40);
    indices_[12].members = largest(1, 10);
    // Row 10 is the union of rows 11 and 12, sorted by row.
    indices_[10].members = indices_[11].members;
    indices_[10].members.insert(indices_[10].members.end(), indices_[12].members.begin(),
                                indices_[12].members.end());
    std::sort(indices_[10].members.begin(), indices_[10].members.end());
    // A weight times a price in ticks gives market value in yuan. base is the total at the
    // previous close, so the index equals prevClose while every member sits at its previous close.
    // For example, one member of 1e8 shares at 1000 ticks with priceDiv 100 has weight 1e6 and
    // base 1e9.
    for (IndexInfo& info : indices_) {
        info.base = 0;
        for (int r : info.members) {
            const Stock& s = stocks_[r];
            info.weights.push_back(s.tradableShares / s.priceDiv);
            info.base += info.weights.back() * s.prevClose;
        }
    }
}

// Sets the two exchange log-paths, the activity multipliers, dayMove_ and the per-industry
// log-paths for the whole day.
void Market::BuildFactors() {
    Rng rng(StreamKey(seed_, {kTagFactors, static_cast<uint64_t>(tradeDate_)}));
    // The day's direction and liveliness, then minute by minute: a common move with a little
    // momentum and now and then a jump, each exchange following it with a share of its own.
    const double trend = 0.01 * rng.Normal();
    const double overnight = 0.004 * rng.Normal();
    const double dayLevel = 0.15 * rng.Normal();
    // Chosen so that kMinutes independent steps add up to a daily standard deviation of about
    // 1.1%.
    const double minuteSigma = 0.011 / std::sqrt(static_cast<double>(kMinutes));
    double common = overnight, own[2] = {0.4 * overnight, 0.4 * overnight}, momentum = 0;
    double noise = 0, burst = 0;
    double sum = 0;
    for (int k = 0; k < kMinutes; ++k) {
        double step = trend / kMinutes + minuteSigma * rng.Normal() + 0.3 * momentum;
        const bool jump = rng.Chance(0.012);
        if (jump) step += (rng.Chance(0.5) ? 1 : -1) * (0.002 + 0.004 * rng.Uniform());
        // Momentum is the step's departure from the drift, and 0.3 of it carries into the next
        // minute.
        momentum = step - trend / kMinutes;
        common += step;
        for (double& o : own) o += 0.5 * minuteSigma * rng.Normal();
        exchangePath_[0][k] = common + own[0];
        exchangePath_[1][k] = common + own[1];
        // Activity: a slowly wandering level, bursts that fade over a few minutes, and more
        // trading in the minutes the market moves.
        noise = 0.6 * noise + 0.8 * 0.3 * rng.Normal();
        burst = 0.55 * burst + (jump || rng.Chance(0.035) ? 0.5 + 1.5 * rng.Uniform() : 0.0);
        activity_[k] = std::exp(noise) * (1 + burst) * (1 + std::min(1.5, std::abs(step) / (2 * minuteSigma)));
        sum += activity_[k];
    }
    // What the market did over the day, and busier days the further it moved.
    dayMove_ = (exchangePath_[0][kMinutes - 1] + exchangePath_[1][kMinutes - 1]) / 2;
    const double dayActivity = std::exp(dayLevel) * (1 + 15 * std::abs(dayMove_)) / 1.15;
    // Rescales activity_ so its mean is dayActivity. The division by 1.15 makes a 1% market move
    // neutral, since 1 + 15*0.01 = 1.15.
    for (double& a : activity_) a *= dayActivity * kMinutes / sum;

    sectorPath_.assign(kIndustryCount, {});
    for (int i = 0; i < kIndustryCount; ++i) {
        // Keyed by i + 1, so no industry draws from PlanDay's stream, which ends in 0.
        Rng sector(StreamKey(seed_, {kTagFactors, static_cast<uint64_t>(tradeDate_), static_cast<uint64_t>(i + 1)}));
        const double drift = 0.008 * sector.Normal() / kMinutes;
        double level = 0.002 * sector.Normal();
        for (int k = 0; k < kMinutes; ++k) {
            level += drift + 0.6 * minuteSigma * sector.Normal();
            sectorPath_[i][k] = level;
        }
    }
}

void Market::PlanDay() {
    // A few A shares run to their limit each day, more to the side the market moves.
    Rng rng(StreamKey(seed_, {kTagFactors, static_cast<uint64_t>(tradeDate_), 0}));
    // A market up 1% gives 0.014 of A shares running up and a clamped 0.002 running down.
    const double upShare = std::clamp(0.008 + 0.6 * dayMove_, 0.003, 0.03);
    const double downShare = std::clamp(0.004 - 0.6 * dayMove_, 0.002, 0.03);
    int lowest = -1, highest = -1, ups = 0, downs = 0;
    double lowestDraw = 2, highestDraw = -1;
    for (std::size_t r = 0; r < stocks_.size(); ++r) {
        Stock& s = stocks_[r];
        const bool aShare = s.kind == 0 || s.kind == 10;
        // Drawn for every stock, even those skipped next, so each stock's draws do not depend on
        // which others are A shares or suspended.
        const double draw = rng.Uniform();
        const int minute = rng.Between(0, 200);
        if (!aShare || s.suspended) continue;
        s.limitMinute = minute;
        if (draw < upShare) s.limitRun = 1;
        if (draw > 1 - downShare) s.limitRun = -1;
        ups += s.limitRun > 0;
        downs += s.limitRun < 0;
        if (draw < lowestDraw) lowestDraw = draw, lowest = static_cast<int>(r);
        if (draw > highestDraw) highestDraw = draw, highest = static_cast<int>(r);
    }
    // Never a day without one of each once there are some A shares to choose from.
    if (ups == 0 && lowest >= 0 && lowest != highest) stocks_[lowest].limitRun = 1;
    if (downs == 0 && highest >= 0 && lowest != highest) stocks_[highest].limitRun = -1;
    for (Stock& s : stocks_) {
        const int exchange = s.code > 999999 ? 1 : 0;
        // A limit run at minute 0 adds 0.3 in log, about 35%, which the clamp turns into an open
        // at the limit.
        const double logOpen = s.gap + s.beta * exchangePath_[exchange][0] +
                               s.sectorLoad * sectorPath_[s.industry][0] +
                               (s.limitRun != 0 && s.limitMinute == 0 ? 0.3 * s.limitRun : 0.0);
        s.open = std::clamp(Round(s.prevClose * std::exp(logOpen)), s.limitDown, s.limitUp);
    }
}

// Gives each minute a target price: the stock's own random walk from its gap towards ownMove, plus
// its share of the exchange and sector paths. A limit run adds a ramp reaching ±0.3 at
// limitMinute. With limitMinute 9, minute 4 adds 0.15, and from minute 9 on the clamp holds the
// limit.
void Market::BuildTargets(int row) {
    const Stock& s = stocks_[row];
    Rng rng(StreamKey(seed_, {kTagPath, static_cast<uint64_t>(s.code), static_cast<uint64_t>(tradeDate_)}));
    const int exchange = s.code > 999999 ? 1 : 0;
    const double ownSigma = (s.kind == 3 || s.kind == 13 ? 0.002 : 0.016) / std::sqrt(double(kMinutes));
    double own = s.gap;
    for (int k = 0; k < kMinutes; ++k) {
        own += s.ownMove / kMinutes + ownSigma * rng.Normal();
        double level = own + s.beta * exchangePath_[exchange][k] + s.sectorLoad * sectorPath_[s.industry][k];
        // A limit run climbs past its limit by its minute; the clamp then holds it there.
        if (s.limitRun != 0)
            level += s.limitRun * 0.3 * std::min(1.0, (k + 1.0) / (s.limitMinute + 1.0));
        const int32_t target = std::clamp(Round(s.prevClose * std::exp(level)), s.limitDown, s.limitUp);
        minutes_[row * kMinutes + k].target = static_cast<uint16_t>(target);
    }
}

// Accepts only six digits. "000001" parses to 1 and finds the first Shenzhen A share.
int Market::StockRow(std::string_view display) const {
    if (display.size() != 6 ||
        !std::all_of(display.begin(), display.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return -1;
    const auto it = rowByDisplay_.find(std::stoi(std::string(display)));
    return it == rowByDisplay_.end() ? -1 : it->second;
}

int Market::IndexRow(std::string_view display) const {
    for (int row = 0; row < kIndexCount; ++row)
        if (indices_[row].display == display) return row;
    return -1;
}

int Market::SectorIndustry(int indexRow) {
    return indexRow >= 16 && indexRow <= 37 ? kSectorIndustry[indexRow - 16] : -1;
}

// Maps a second of the day to a minute and a second within it. 10:00:00 gives {30, 0}. Minute 120
// spans the lunch break with its second capped at 59, so 12:00:00 gives {120, 59}. From 15:00:00
// on the result is minute 241, and before 09:30:00 it is minute -1.
SessionPos Market::PosAt(int s) {
    if (s < kOpenSecond) return {-1, 0};
    if (s < kMorningClose) return {(s - kOpenSecond) / 60, (s - kOpenSecond) % 60};
    if (s < kAfternoonOpen) return {120, std::min(59, s - kMorningClose)};
    if (s < kClose) return {121 + (s - kAfternoonOpen) / 60, (s - kAfternoonOpen) % 60};
    return {241, std::min(59, s - kClose)};
}

int Market::MinuteStartSecond(int minute) {
    // Inverse of PosAt at second 0: minute 120 starts at 11:30:00, 121 at 13:00:00 and 241 at
    // 15:00:00.
    return minute <= 120 ? kOpenSecond + 60 * minute : kAfternoonOpen + 60 * (minute - 121);
}

int32_t Market::RecordTime(int s) {
    // Times inside the lunch break report 11:30:00, and times after the close report 15:00:00.
    if (s > kMorningClose && s < kAfternoonOpen) return Hhmmss(kMorningClose);
    if (s > kClose) return Hhmmss(kClose);
    return Hhmmss(s);
}

// Deals depend only on the stored previous minute and this minute's stream, so WalkDays and every
// later replay agree. start is 0 until the stock has traded, and the first deal then takes the
// planned open.
void Market::MinuteDeals(int row, int minute, std::vector<Deal>& out) const {
    const Stock& s = stocks_[row];
    if (s.suspended || minute < 0 || minute >= kMinutes) return;
    const int32_t start = minute > 0 ? Minute(row, minute - 1).last : 0;
    const int32_t target = Minute(row, minute).target;
    const int32_t before = minute > 0 ? Minute(row, minute - 1).target : s.prevClose;
    Rng rng(StreamKey(seed_, {kTagMinute, static_cast<uint64_t>(s.code), static_cast<uint64_t>(tradeDate_),
                              static_cast<uint64_t>(minute)}));
    // How busy this minute is: the time of day, the market's mood, the stock's own noise and
    // how far its price moves; a board sealed at its limit trades thinly. Half of it shows in
    // the number of deals, half in their size.
    const double move = std::abs(target - before) / (kMinuteMoveScale * s.prevClose);
    // A stock that moves far over the day trades more all day long.
    const double dayMove = std::abs(Minute(row, kMinutes - 1).target - s.prevClose) / double(s.prevClose);
    // The previous minute ended at a limit and the target stays there.
    const bool sealed = start != 0 && start == target && (target == s.limitUp || target == s.limitDown);
    // exp(0.35N - 0.06) has a mean of about 1, because 0.35²/2 is 0.06125.
    const double intensity = Profile()[minute] * activity_[minute] * std::exp(0.35 * rng.Normal() - 0.06) *
                             (1 + std::min(4.0, move)) * (1 + 15 * dayMove) / kMeanMoveBoost *
                             (sealed ? 0.35 : 1.0);
    // Splits the intensity evenly: an intensity of 4 doubles both the number of deals and their
    // size.
    const double sizeScale = std::sqrt(intensity);
    // The morning and afternoon closes trade once, at their first second.
    const bool closingMinute = minute == 120 || minute == 241;
    const bool opening = minute == 0 && s.dealRate >= 1;
    // Random rounding keeps the expected count: a rate of 2.3 gives 3 deals three times in ten.
    int n = static_cast<int>(s.dealRate * sizeScale + rng.Uniform());
    if (closingMinute) n = std::min(n, 1);
    if (opening) n = std::max(n, 1);
    n = std::min(n, 60);
    if (n == 0) return;
    // Distinct seconds (no two deals of a stock share a time), Floyd's sampling.
    uint64_t mask = closingMinute || opening ? 1 : 0;
    const int need = n - std::popcount(mask);
    for (int j = 60 - need; j < 60; ++j) {
        int t = rng.Between(0, j);
        if (mask >> t & 1) t = j;
        mask |= uint64_t{1} << t;
    }
    const int base = MinuteStartSecond(minute);
    int32_t price = start;
    const auto& spread = LotSpread();
    // Set bits are visited from low to high, so deals come out in time order. FillFrame's early
    // break and DealsUpTo's trimming rely on this.
    for (uint64_t bits = mask; bits; bits &= bits - 1) {
        // One draw per deal: the top bits choose the step, bit 0 the side of an unchanged
        // price, bits 1-8 the size, bits 9-10 how far a step towards a distant target jumps.
        const uint64_t r = rng.Next();
        Deal d;
        d.seconds = base + std::countr_zero(bits);
        if (price == 0) {
            price = s.open;
            d.sell = r & 1;
        } else if (price == target && (target == s.limitUp || target == s.limitDown)) {
            // At a held limit every deal meets the queue at the limit price.
            d.sell = target == s.limitDown;
        } else {
            // Drawn towards the minute's target, with a random step of one tick size.
            const double distance = static_cast<double>(target - price) / s.stepTicks;
            // The pull shifts both thresholds. Five steps below target gives +0.3: up when u <
            // 0.6, flat otherwise, never down.
            const double pull = std::clamp(0.12 * distance, -0.3, 0.3);
            const double u = static_cast<double>(r >> 11) * 0x1.0p-53;
            const int direction = u < 0.3 + pull ? 1 : u >= 0.7 + pull ? -1 : 0;
            // A jump of 1 up to 1 + |distance|/4 steps: a target 12 steps away with both bits set
            // moves 4 steps.
            const int ticks = 1 + static_cast<int>(std::abs(distance) / 4 * ((r >> 9) & 3) / 3);
            price = std::clamp(price + direction * ticks * s.stepTicks, s.limitDown, s.limitUp);
            d.sell = direction < 0 || (direction == 0 && (r & 1));
        }
        d.price = price;
        d.lots = static_cast<uint32_t>(
            std::max(1.0, std::round(s.dealLots * sizeScale * spread[(r >> 1) & 255])));
        out.push_back(d);
    }
}

// Carries one running state through the day, so high, low and the cumulative totals accumulate
// across minutes. close is reset each minute and stays 0 in a minute without deals, while last
// keeps the earlier price.
void Market::WalkDays(int firstRow, int endRow) {
    std::vector<Deal> scratch;
    scratch.reserve(64);
    for (int row = firstRow; row < endRow; ++row) {
        BuildTargets(row);
        const double yuanPerLotTick = 100.0 / stocks_[row].priceDiv;
        MinuteStat state{};
        for (int k = 0; k < kMinutes; ++k) {
            scratch.clear();
            MinuteDeals(row, k, scratch);
            state.close = 0;
            // Copied in because storing state overwrites the whole entry, target included.
            state.target = minutes_[row * kMinutes + k].target;
            for (const Deal& d : scratch) {
                const auto p = static_cast<uint16_t>(d.price);
                if (state.last == 0) state.high = state.low = p;
                state.last = state.close = p;
                state.high = std::max(state.high, p);
                state.low = std::min(state.low, p);
                state.cumLots += d.lots;
                if (!d.sell) state.cumOuterLots += d.lots;
                // Ticks times lots times 100 shares divided by priceDiv gives yuan: 1000 ticks for
                // 5 lots at priceDiv 100 is 5000 yuan.
                state.cumAmount += static_cast<double>(d.price) * d.lots * yuanPerLotTick;
                state.lastLots = d.lots;
                state.lastTime = d.WireTime();
            }
            minutes_[row * kMinutes + k] = state;
        }
    }
}

// The stream is keyed by the deal count, so the book stays the same until another deal prints in
// the minute. After a sell at 1000 with a step of 1, the best ask is 1001 and the best bid 1000.
// After a buy, the ask is 1000 and the bid 999. Levels beyond a limit show price and lots 0.
void Market::FillBook(int row, int minute, std::size_t dealsInMinute, StockNow& now) const {
    const Stock& s = stocks_[row];
    Rng rng(StreamKey(seed_, {kTagBook, static_cast<uint64_t>(s.code), static_cast<uint64_t>(tradeDate_),
                              static_cast<uint64_t>(minute), dealsInMinute}));
    const int32_t step = s.stepTicks;
    const bool lastSell = now.lastTime >= 1000000;
    const int32_t ask1 = lastSell ? now.last + step : now.last;
    const int32_t bid1 = ask1 - step;
    for (int i = 0; i < 3; ++i) {
        const int32_t bp = bid1 - i * step;
        const int32_t ap = ask1 + i * step;
        const auto lotsB =
            static_cast<uint32_t>(std::max(1.0, std::round(s.dealLots * (0.5 + 3 * rng.Uniform()))));
        const auto lotsA =
            static_cast<uint32_t>(std::max(1.0, std::round(s.dealLots * (0.5 + 3 * rng.Uniform()))));
        const bool bidOk = bp >= s.limitDown && bp > 0;
        const bool askOk = ap <= s.limitUp;
        now.bidPrice[i] = bidOk ? bp : 0;
        now.bidLots[i] = bidOk ? lotsB : 0;
        now.askPrice[i] = askOk ? ap : 0;
        now.askLots[i] = askOk ? lotsA : 0;
    }
}

// For each stock, starts from the stored previous minute and replays this minute's deals up to
// pos.second. Untraded stocks keep last at their previous close with traded false. Index values
// weigh every member, but counts, volumes and book depth come only from traded ones.
void Market::FillFrame(Frame& frame, std::vector<Deal>& scratch) const {
    const SessionPos pos = frame.pos;
    frame.stocks.assign(stocks_.size(), StockNow{});
    for (std::size_t r = 0; r < stocks_.size(); ++r) {
        const int row = static_cast<int>(r);
        const Stock& s = stocks_[r];
        StockNow& now = frame.stocks[r];
        now.last = s.prevClose;
        if (pos.minute < 0) continue;
        MinuteStat state = pos.minute > 0 ? Minute(row, pos.minute - 1) : MinuteStat{};
        scratch.clear();
        MinuteDeals(row, pos.minute, scratch);
        const int minuteStart = MinuteStartSecond(pos.minute);
        std::size_t taken = 0;
        int32_t minuteClose = 0;
        for (const Deal& d : scratch) {
            if (d.seconds - minuteStart > pos.second) break;
            ++taken;
            if (state.last == 0) state.high = state.low = static_cast<uint16_t>(d.price);
            state.last = static_cast<uint16_t>(d.price);
            minuteClose = d.price;
            state.high = std::max<uint16_t>(state.high, state.last);
            state.low = std::min<uint16_t>(state.low, state.last);
            state.cumLots += d.lots;
            if (!d.sell) state.cumOuterLots += d.lots;
            state.cumAmount += static_cast<double>(d.price) * d.lots * (100.0 / s.priceDiv);
            state.lastLots = d.lots;
            state.lastTime = d.WireTime();
        }
        // Nothing traded yet today, so the stock keeps its default fields.
        if (state.last == 0) continue;
        now.traded = true;
        now.last = state.last;
        now.open = s.open;
        now.high = state.high;
        now.low = state.low;
        now.minuteClose = minuteClose;
        now.volume = state.cumLots * 100.0;
        now.amount = state.cumAmount;
        now.outer = state.cumOuterLots * 100.0;
        now.lastLots = state.lastLots;
        now.lastTime = state.lastTime;
        now.volumeBeforeLast = now.volume - state.lastLots * 100.0;
        FillBook(row, pos.minute, taken, now);
    }
    for (int i = 0; i < kIndexCount; ++i) {
        const IndexInfo& info = indices_[i];
        IndexNow& idx = frame.indices[i];
        double sum = 0;
        for (std::size_t m = 0; m < info.members.size(); ++m) {
            const StockNow& now = frame.stocks[info.members[m]];
            sum += info.weights[m] * now.last;
            if (!now.traded) continue;
            const int32_t prev = stocks_[info.members[m]].prevClose;
            if (now.last > prev)
                ++idx.rising;
            else if (now.last < prev)
                ++idx.falling;
            else
                ++idx.flat;
            idx.volume += now.volume;
            idx.amount += now.amount;
            for (int l = 0; l < 3; ++l) {
                idx.bidVolume += now.bidLots[l] * 100.0;
                idx.askVolume += now.askLots[l] * 100.0;
            }
        }
        idx.last = info.base > 0 ? std::round(info.prevClose * sum / info.base * 100) / 100 : info.prevClose;
        // Skipped while indexRunHigh_ is empty, which is the case only for BuildIndexMinutes' own
        // opening frame.
        if (pos.minute < 0 || indexRunHigh_.empty()) continue;
        idx.open = indexOpen_[i];
        // Running extremes up to the previous minute, widened by the current value.
        const double runHigh = pos.minute > 0 ? indexRunHigh_[i * kMinutes + pos.minute - 1] : idx.open;
        const double runLow = pos.minute > 0 ? indexRunLow_[i * kMinutes + pos.minute - 1] : idx.open;
        idx.high = std::max(runHigh, idx.last);
        idx.low = std::min(runLow, idx.last);
    }
}

// Sets each index's open from a frame at 09:30:00 and computes each minute's closing value and
// cumulative volume and amount. It also keeps running highs and lows from the open for FillFrame.
void Market::BuildIndexMinutes() {
    // The open of an index is its value at 09:30:00.
    std::vector<Deal> scratch;
    scratch.reserve(64);
    Frame opening;
    opening.secondOfDay = kOpenSecond;
    opening.pos = PosAt(kOpenSecond);
    FillFrame(opening, scratch);
    for (int i = 0; i < kIndexCount; ++i) indexOpen_[i] = opening.indices[i].last;

    indexMinutes_.assign(kIndexCount * kMinutes, IndexMinute{});
    indexRunHigh_.assign(kIndexCount * kMinutes, 0);
    indexRunLow_.assign(kIndexCount * kMinutes, 0);
    for (int i = 0; i < kIndexCount; ++i) {
        const IndexInfo& info = indices_[i];
        double high = indexOpen_[i], low = indexOpen_[i];
        for (int k = 0; k < kMinutes; ++k) {
            IndexMinute& point = indexMinutes_[i * kMinutes + k];
            double sum = 0;
            for (std::size_t m = 0; m < info.members.size(); ++m) {
                const int row = info.members[m];
                const MinuteStat& st = Minute(row, k);
                // A member that has not traded yet counts at its previous close.
                sum += info.weights[m] * (st.last ? st.last : stocks_[row].prevClose);
                point.volume += st.cumLots * 100.0;
                point.amount += st.cumAmount;
            }
            point.value =
                info.base > 0 ? std::round(info.prevClose * sum / info.base * 100) / 100 : info.prevClose;
            high = std::max(high, point.value);
            low = std::min(low, point.value);
            indexRunHigh_[i * kMinutes + k] = high;
            indexRunLow_[i * kMinutes + k] = low;
        }
    }
}

std::shared_ptr<const Frame> Market::FrameAt(int secondOfDay) const {
    // Clamps the input to the seconds of one day.
    secondOfDay = std::clamp(secondOfDay, 0, 86399);
    const SessionPos pos = PosAt(secondOfDay);
    {
        std::lock_guard lock(frameMutex_);
        // Seconds that fall on the same session position share one frame.
        if (lastFrame_ && lastFrame_->pos.minute == pos.minute && lastFrame_->pos.second == pos.second &&
            lastFrame_->recordTime == RecordTime(secondOfDay))
            return lastFrame_;
    }
    auto frame = std::make_shared<Frame>();
    frame->secondOfDay = secondOfDay;
    frame->pos = pos;
    frame->recordTime = RecordTime(secondOfDay);
    std::vector<Deal> scratch;
    scratch.reserve(64);
    FillFrame(*frame, scratch);
    std::lock_guard lock(frameMutex_);
    lastFrame_ = frame;
    return frame;
}

void Market::DealsUpTo(int row, SessionPos pos, std::vector<Deal>& out) const {
    out.clear();
    if (pos.minute < 0) return;
    // Minutes are appended in order and deals within a minute ascend, so only the tail can lie
    // past the limit.
    for (int k = 0; k <= pos.minute; ++k) MinuteDeals(row, k, out);
    const int limit = MinuteStartSecond(pos.minute) + pos.second;
    while (!out.empty() && out.back().seconds > limit) out.pop_back();
}

// Collects at most the six latest deals at or before the position, newest first, then reverses
// them into time order. Only the current minute can hold deals past the limit.
void Market::NewestDeals(int row, SessionPos pos, std::vector<Deal>& out) const {
    out.clear();
    if (pos.minute < 0) return;
    std::vector<Deal> minute;
    const int limit = MinuteStartSecond(pos.minute) + pos.second;
    // Walk back minute by minute until six deals are found.
    for (int k = pos.minute; k >= 0 && out.size() < 6; --k) {
        minute.clear();
        MinuteDeals(row, k, minute);
        for (auto it = minute.rbegin(); it != minute.rend() && out.size() < 6; ++it)
            if (it->seconds <= limit) out.push_back(*it);
    }
    std::reverse(out.begin(), out.end());
}

} // namespace sorvik::quoted
