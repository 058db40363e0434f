#pragma once
// The synthetic market of the quote service: securities, the trading day and the history,
// all derived from one seed and the trade date.
//
// Start-up builds the code table and walks every stock's trading day once, keeping per
// minute only the closing state (prices, cumulative volumes); the individual deals of a
// minute are regenerated on demand from the same random stream. What the market looks
// like at a given clock second is a Frame, built from those minute states and cached.
// History is generated per security when it is asked for.
#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace sorvik::quoted {

inline constexpr int kMinutes = 242;
inline constexpr int kIndexCount = 39;

struct Stock {
    int32_t code = 0;    // internal numbering
    std::string display; // six digits
    std::string nameGbk;
    int kind = -1;
    int priceDiv = 100;    // ticks per yuan: 1000 for B shares, 100 otherwise
    int32_t prevClose = 0; // ticks
    int32_t limitUp = 0, limitDown = 0;
    int32_t open = 0; // ticks of the first deal of the day
    int stepTicks = 1;
    float avgDailyLots = 0;
    double tradableShares = 0;
    int industry = 0;
    int32_t listDate = 0;
    bool specialTreatment = false; // an ST name: the daily limit is 5 %
    double limitRate = 0.1;        // daily limit as a share of the previous close
    bool suspended = false;
    double dealRate = 0; // deals per minute at an average time of day
    double dealLots = 1; // average lots per deal
    // The day's price path: how far the stock follows its exchange and its industry, the
    // opening gap and its own move over the day (logarithms of the price ratio).
    double beta = 1, sectorLoad = 0;
    double gap = 0, ownMove = 0;
    int limitRun = 0;    // +1 driven to the limit-up this day, -1 to the limit-down, 0 neither
    int limitMinute = 0; // minute point by which the run reaches its limit
};

// State at the end of one minute of a stock's day. Plain data without initialisers: the
// table of every stock's minutes is large and is written whole once, never zeroed first.
struct MinuteStat {
    uint16_t close;  // last deal inside this minute, 0 when none
    uint16_t last;   // last deal so far, 0 before the first
    uint16_t high, low;
    uint16_t target; // price the deals of this minute are drawn towards (within the limits)
    uint32_t cumLots, cumOuterLots;
    double cumAmount;
    uint32_t lastLots; // lots of the last deal so far
    int32_t lastTime;  // wire time of the last deal so far (HHMMSS, +1000000 for a sell)
};

struct Deal {
    int32_t seconds = 0; // seconds of the day
    int32_t price = 0;   // ticks
    uint32_t lots = 0;
    bool sell = false;
    int32_t WireTime() const;
};

// Where the session stands at a clock second: the minute point in progress (-1 before the
// open) and the last second of it already elapsed (0..59).
struct SessionPos {
    int minute = -1;
    int second = 0;
};

struct StockNow {
    bool traded = false;
    int32_t last = 0, open = 0, high = 0, low = 0; // ticks; last is the previous close before any deal
    int32_t minuteClose = 0;                       // last deal inside the current minute, 0 when none
    double volume = 0, amount = 0, outer = 0;      // shares, yuan, shares
    double volumeBeforeLast = 0;
    uint32_t lastLots = 0;
    int32_t lastTime = 0; // wire time of the last deal
    std::array<int32_t, 3> bidPrice{}, askPrice{};
    std::array<uint32_t, 3> bidLots{}, askLots{};
};

struct IndexNow {
    double last = 0, open = 0, high = 0, low = 0;
    double volume = 0, amount = 0, bidVolume = 0, askVolume = 0;
    uint16_t rising = 0, falling = 0, flat = 0;
};

struct Frame {
    int secondOfDay = 0;
    SessionPos pos;
    int32_t recordTime = 0; // HHMMSS stamped on records
    std::vector<StockNow> stocks;
    std::array<IndexNow, kIndexCount> indices{};
};

struct IndexInfo {
    int32_t code = 0;
    std::string shortCode;
    std::string display;
    std::string nameGbk;
    int market = 0; // 1 Shanghai, 0 Shenzhen
    double prevClose = 0;
    int32_t listDate = 0;
    std::vector<int> members; // stock rows
    std::vector<double> weights;
    double base = 0; // sum of weight x previous close
};

struct DayBar {
    int32_t date = 0;
    int32_t open = 0, high = 0, low = 0, close = 0; // ticks (stocks) or hundredths (indices)
    uint32_t lots = 0;                              // volume in lots
    double amount = 0;                              // yuan
};

struct ExRightsEvent {
    int32_t date = 0;
    float bonusPer10 = 0, transferPer10 = 0, dividend = 0, rightsPer10 = 0, rightsPrice = 0;
};

struct MarketConfig {
    uint64_t seed = 1;
    int stocks = 1500;
    int32_t tradeDate = 20240102;
};

class Market {
public:
    static constexpr int kMaxStocks = 9000;

    explicit Market(const MarketConfig& config);

    uint64_t Seed() const { return seed_; }
    int32_t TradeDate() const { return tradeDate_; }
    int32_t PrevTradeDate() const { return prevTradeDate_; }
    const std::vector<Stock>& Stocks() const { return stocks_; }
    const std::array<IndexInfo, kIndexCount>& Indices() const { return indices_; }

    // Row of a stock or an index by its six-digit text; -1 when unknown.
    int StockRow(std::string_view display) const;
    int IndexRow(std::string_view display) const;

    // Industry a Shenzhen sector index follows; -1 for other indices and the manufacturing
    // index, which spans several industries.
    static int SectorIndustry(int indexRow);

    static SessionPos PosAt(int secondOfDay);
    static int MinuteStartSecond(int minute);
    // HHMMSS stamped on records at a clock second: the clock while trading or before the
    // open, 11:30:00 over lunch, 15:00:00 after the close.
    static int32_t RecordTime(int secondOfDay);

    // The market at a clock second, cached for repeated asks of the same second.
    std::shared_ptr<const Frame> FrameAt(int secondOfDay) const;

    const MinuteStat& Minute(int row, int minute) const { return minutes_[row * kMinutes + minute]; }
    // Deals of one minute, appended to out in time order.
    void MinuteDeals(int row, int minute, std::vector<Deal>& out) const;
    // Every deal of the day up to the position, oldest first.
    void DealsUpTo(int row, SessionPos pos, std::vector<Deal>& out) const;
    // The newest (at most) six deals up to the position, oldest first.
    void NewestDeals(int row, SessionPos pos, std::vector<Deal>& out) const;

    // Index value, cumulative volume (shares) and amount (yuan) at the end of a minute.
    struct IndexMinute {
        double value = 0, volume = 0, amount = 0;
    };
    const IndexMinute& IndexMinuteAt(int indexRow, int minute) const {
        return indexMinutes_[indexRow * kMinutes + minute];
    }

    // History: day bars from the listing date to the previous trading day, oldest first.
    void StockDays(int row, std::vector<DayBar>& out) const;
    void IndexDays(int indexRow, std::vector<DayBar>& out) const;
    // Ex-rights events of a stock, oldest first.
    void ExRights(int row, std::vector<ExRightsEvent>& out) const;
    // Five-minute bars of the last 60 trading days (stamp MMDDHHMM in DayBar::date).
    void StockFiveMinutes(int row, std::vector<DayBar>& out) const;
    void IndexFiveMinutes(int indexRow, std::vector<DayBar>& out) const;

private:
    void BuildStocks(int count);
    void BuildIndices();
    void BuildFactors();
    void PlanDay();
    void BuildTargets(int row);
    void WalkDays(int firstRow, int endRow);
    void BuildIndexMinutes();
    void FillFrame(Frame& frame, std::vector<Deal>& scratch) const;
    void FillBook(int row, int minute, std::size_t dealsInMinute, StockNow& now) const;
    void FiveMinutesFromDays(uint64_t key, const std::vector<DayBar>& days, std::vector<DayBar>& out) const;

    uint64_t seed_;
    int32_t tradeDate_;
    int32_t prevTradeDate_;
    std::vector<Stock> stocks_;
    std::array<IndexInfo, kIndexCount> indices_;
    std::unordered_map<int32_t, int> rowByDisplay_;
    // Paths shared by many stocks: the log move of each exchange (0 Shanghai, 1 Shenzhen) and of
    // each industry at the end of every minute point, and the market's deal activity per point.
    std::array<std::array<double, kMinutes>, 2> exchangePath_{};
    std::vector<std::array<double, kMinutes>> sectorPath_;
    std::array<double, kMinutes> activity_{};
    double dayMove_ = 0; // the market's log move over the day
    std::unique_ptr<MinuteStat[]> minutes_; // kMinutes per stock
    std::vector<IndexMinute> indexMinutes_; // kMinutes per index
    std::array<double, kIndexCount> indexOpen_{};
    std::vector<double> indexRunHigh_, indexRunLow_; // over the open and complete minutes

    mutable std::mutex frameMutex_;
    mutable std::shared_ptr<const Frame> lastFrame_;
};

} // namespace sorvik::quoted
