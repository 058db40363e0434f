// The synthetic market: coverage of the code table, the trading day's invariants at many
// clock seconds, and the history with its markers and ex-rights gaps.
#include "Market.h"
#include "Calendar.h"
#include "Payloads.h"
#include "platform/GbkText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <numeric>
#include <set>
#include <sstream>

namespace sorvik::quoted {
namespace {

constexpr int32_t kDate = 20240315; // a Friday

// A function-local static builds the 1500-stock market with seed 42 once, on first use, for every
// test that shares it.
const Market& SharedMarket() {
    static const Market market({42, 1500, kDate});
    return market;
}

// Seconds since midnight, e.g. Seconds(10, 15, 20) = 36000 + 900 + 20 = 36920.
int Seconds(int hh, int mm, int ss) {
    return hh * 3600 + mm * 60 + ss;
}

// The kind rule of the code numbering, written out from its range table.
int KindOf(int32_t code) {
    // Shenzhen codes carry 1000000 on top of their six digits, so 1000001 is Shenzhen 000001 while
    // 600000 stays a Shanghai code.
    const bool shenzhen = code > 999999;
    const int32_t c = shenzhen ? code - 1000000 : code;
    if (shenzhen) {
        if (c >= 1 && c <= 9999) return 0;
        if (c >= 200000 && c <= 299999) return 1;
        if (c >= 180000 && c <= 189999) return 2;
        if (c >= 100000 && c <= 139999) return 3;
        // A code outside every range returns -1, which never equals a real kind, so the comparison
        // in the test fails on it.
        return -1;
    }
    if (c >= 600000 && c <= 699999) return 10;
    if (c >= 900000 && c <= 900999) return 11;
    if (c >= 500000 && c <= 550999) return 12;
    if (c >= 696 && c <= 299999) return 13;
    return -1;
}

TEST(MarketCodes, EveryKindRangeWithUniqueNamesThatHavePinyin) {
    // Both the usual size and Market::kMaxStocks are built, so every kind range must still be
    // covered and every name unique at the largest table.
    for (int count : {1500, Market::kMaxStocks}) {
        const Market market({3, count, kDate});
        ASSERT_EQ(market.Stocks().size(), static_cast<std::size_t>(count));
        std::map<int, int> kinds;
        std::set<std::string> names, displays;
        int32_t previous = 0;
        for (const Stock& s : market.Stocks()) {
            ++kinds[s.kind];
            EXPECT_EQ(KindOf(s.code), s.kind) << s.code;
            EXPECT_GT(s.code, previous) << "code table is in ascending code order";
            previous = s.code;
            EXPECT_TRUE(displays.insert(s.display).second) << s.display;
            ASSERT_FALSE(s.nameGbk.empty()) << s.code;
            // At most 8 bytes, i.e. at most four two-byte characters.
            EXPECT_LE(s.nameGbk.size(), 8u);
            EXPECT_TRUE(names.insert(s.nameGbk).second) << GbkToUtf8(s.nameGbk);
            // Two-byte characters lie in the common range or are one of the six the pinyin
            // table knows beyond it.
            for (std::size_t i = 0; i < s.nameGbk.size(); ++i) {
                const auto hi = static_cast<unsigned char>(s.nameGbk[i]);
                if (hi < 0x80) continue;
                ASSERT_LT(i + 1, s.nameGbk.size());
                // A two-byte character is taken as lead*256 + trail, e.g. lead 0xB0 with trail
                // 0xA1 gives 0xB0A1; the index steps past the trail byte.
                const int w = hi * 256 + static_cast<unsigned char>(s.nameGbk[++i]);
                // Anything above 0xD7F9 must be one of the six listed values.
                const bool known = w <= 0xD7F9 || w == 0xDBDA || w == 0xE3F2 || w == 0xF6CE || w == 0xF0AE ||
                                   w == 0xDCD4 || w == 0xE4AF;
                EXPECT_TRUE(known) << GbkToUtf8(s.nameGbk);
            }
            // Kinds 1 and 11 quote in thousandths, every other kind in hundredths.
            const int div = s.kind == 1 || s.kind == 11 ? 1000 : 100;
            EXPECT_EQ(s.priceDiv, div);
            EXPECT_LE(s.limitUp, 65535) << "prices must fit the 16-bit wire fields";
            EXPECT_LT(s.listDate, kDate);
        }
        for (int kind : {0, 1, 2, 3, 10, 11, 12, 13}) EXPECT_GT(kinds[kind], 0) << "kind " << kind;
        // Each listed word or character must appear in some generated name, so the name pool is
        // checked to cover them.
        for (const char* word : {"银行", "西藏", "重庆", "圳", "泸", "鑫", "甬", "茉", "浏"}) {
            const std::string gbk = Utf8ToGbk(word);
            EXPECT_TRUE(std::any_of(names.begin(), names.end(), [&](const std::string& n) {
                return n.find(gbk) != std::string::npos;
            })) << word;
        }
    }
}

TEST(MarketCodes, SameSeedSameBytesOtherSeedOtherMarket) {
    // a and b share seed 9 and must match byte for byte; c differs only in its seed.
    const Market a({9, 800, kDate}), b({9, 800, kDate}), c({10, 800, kDate});
    EXPECT_EQ(CodeTableFile(a), CodeTableFile(b));
    EXPECT_NE(CodeTableFile(a), CodeTableFile(c));
    EXPECT_EQ(QuanFile(a), QuanFile(b));
    // Times at the open, mid-morning and the last second before 15:00.
    for (int second : {Seconds(9, 30, 0), Seconds(10, 41, 17), Seconds(14, 59, 59)}) {
        const auto fa = a.FrameAt(second), fb = b.FrameAt(second);
        EXPECT_EQ(GridPageFile(a, *fa, 2), GridPageFile(b, *fb, 2));
        EXPECT_EQ(RankingFile(a, *fa), RankingFile(b, *fb));
        // Rows 0, 123 and the last row, 799, of the 800-stock table.
        for (int row : {0, 123, 799}) {
            EXPECT_EQ(StockMinutes(a, *fa, row), StockMinutes(b, *fb, row));
            EXPECT_EQ(DealList(a, *fa, row), DealList(b, *fb, row));
        }
    }
    std::vector<DayBar> x, y;
    // Row 400 is a valid row of the 800-stock table.
    a.StockDays(400, x);
    b.StockDays(400, y);
    EXPECT_EQ(DayFile(x, false, DayChunk::Recent, 0, kDate), DayFile(y, false, DayChunk::Recent, 0, kDate));
}

TEST(MarketDay, PricesVolumesDealsAndIndexCountsStayConsistent) {
    const Market& m = SharedMarket();
    std::vector<double> lastVolume(m.Stocks().size(), 0);
    std::vector<Deal> deals;
    // Times cover before the open, the open, both edges of the lunch break, the afternoon, the
    // close and after it, in ascending order so the volume comparison sees time move forward.
    const int times[] = {Seconds(9, 0, 0),    Seconds(9, 30, 0),  Seconds(9, 30, 31), Seconds(10, 5, 59),
                         Seconds(11, 29, 59), Seconds(11, 30, 0), Seconds(12, 10, 0), Seconds(13, 0, 1),
                         Seconds(14, 2, 44),  Seconds(15, 0, 0),  Seconds(16, 0, 0)};
    for (int t : times) {
        SCOPED_TRACE(t);
        const auto frame = m.FrameAt(t);
        for (std::size_t r = 0; r < m.Stocks().size(); ++r) {
            const Stock& s = m.Stocks()[r];
            const StockNow& n = frame->stocks[r];
            // Before 09:30 volume is not checked and no stock may be traded.
            if (t < Seconds(9, 30, 0)) {
                EXPECT_FALSE(n.traded) << "nothing trades before 09:30";
                continue;
            }
            // Volume is cumulative: across the ascending times it never falls.
            EXPECT_GE(n.volume, lastVolume[r]) << s.display;
            lastVolume[r] = n.volume;
            if (!n.traded) continue;
            EXPECT_LE(n.low, std::min(n.open, n.last)) << s.display;
            EXPECT_GE(n.high, std::max(n.open, n.last)) << s.display;
            EXPECT_GE(n.low, s.limitDown);
            EXPECT_LE(n.high, s.limitUp);
            EXPECT_LE(n.outer, n.volume);
            // Deals are rebuilt only for every 50th row (0, 50, ..., 1450).
            if (r % 50 != 0) continue;
            m.DealsUpTo(static_cast<int>(r), frame->pos, deals);
            ASSERT_FALSE(deals.empty());
            double lots = 0, amount = 0;
            for (std::size_t i = 0; i < deals.size(); ++i) {
                if (i > 0) {
                    EXPECT_GT(deals[i].seconds, deals[i - 1].seconds) << "deal times strictly increase";
                }
                lots += deals[i].lots;
                // Price is divided by priceDiv and lots are hundreds of shares, e.g. price 1234 at
                // priceDiv 100 for 3 lots gives 12.34 * 300 = 3702.
                amount += static_cast<double>(deals[i].price) / s.priceDiv * deals[i].lots * 100;
            }
            // Volume counts shares, so the lots times 100 must match it exactly.
            EXPECT_EQ(lots * 100, n.volume);
            // The amount is rebuilt from rounded prices, so a relative tolerance of one millionth
            // is allowed.
            EXPECT_NEAR(amount, n.amount, 1e-6 * amount);
            // The day's last deal sets the last price and its first deal the open.
            EXPECT_EQ(deals.back().price, n.last);
            EXPECT_EQ(deals.front().price, n.open);
            EXPECT_LE(deals.back().seconds, t);
        }
        for (int i = 0; i < kIndexCount; ++i) {
            const IndexNow& idx = frame->indices[i];
            int traded = 0;
            // The bool traded adds as 0 or 1, so this counts traded members.
            for (int r : m.Indices()[i].members) traded += frame->stocks[r].traded;
            EXPECT_EQ(idx.rising + idx.falling + idx.flat, traded) << "index row " << i;
            if (t >= Seconds(9, 30, 0)) {
                EXPECT_LE(idx.low, std::min(idx.open, idx.last)) << i;
                EXPECT_GE(idx.high, std::max(idx.open, idx.last)) << i;
            }
        }
    }
    // After the close the market no longer moves.
    EXPECT_EQ(StockSnapshot(m, *m.FrameAt(Seconds(15, 30, 0)), 7),
              StockSnapshot(m, *m.FrameAt(Seconds(17, 0, 0)), 7));
}

TEST(MarketDay, MinutePayloadPointsCumulateAndStopAtTheClock) {
    const Market& m = SharedMarket();
    // 10:15:20 lies 45 minutes after 09:30.
    const auto frame = m.FrameAt(Seconds(10, 15, 20)); // point 45 in progress
    ASSERT_EQ(frame->pos.minute, 45);
    for (int row : {0, 10, 700, 1499}) {
        const std::string p = StockMinutes(m, *frame, row);
        // A stock payload is 166 bytes followed by 242 points of 10 bytes: 166 + 2420 = 2586.
        ASSERT_EQ(p.size(), 2586u);
        float previous = 0;
        for (int k = 0; k < 242; ++k) {
            float volume;
            // The point's volume float sits 6 bytes into it.
            std::memcpy(&volume, p.data() + 166 + k * 10 + 6, 4);
            if (k > 45) {
                // Points after the current one are still zero.
                EXPECT_EQ(volume, 0) << "point " << k << " has not happened";
                continue;
            }
            EXPECT_GE(volume, previous) << "point " << k;
            previous = volume;
        }
        float recordVolume;
        // The record's own volume float sits at byte 30 and must equal the latest point's
        // cumulative volume.
        std::memcpy(&recordVolume, p.data() + 30, 4);
        EXPECT_EQ(recordVolume, previous) << "the last point is the record's volume";
    }
    const std::string idx = IndexMinutes(m, *frame, 0);
    // An index payload is 60 bytes followed by 242 points of 12 bytes: 60 + 2904 = 2964.
    ASSERT_EQ(idx.size(), 2964u);
    float value;
    // Point 45's value float starts its 12-byte point.
    std::memcpy(&value, idx.data() + 60 + 45 * 12, 4);
    EXPECT_FLOAT_EQ(value, static_cast<float>(frame->indices[0].last));
}

// Reads the first 4-byte integer of the given record when records are `size` bytes long.
int32_t Stamp(const std::string& file, std::size_t record, std::size_t size) {
    int32_t v;
    std::memcpy(&v, file.data() + record * size, 4);
    return v;
}

TEST(MarketHistory, ChunksCarryTheFirstRecordMarker) {
    const Market& m = SharedMarket();
    // The first Shanghai A share: listed at the market's start.
    const int row = static_cast<int>(
        std::find_if(m.Stocks().begin(), m.Stocks().end(), [](const Stock& s) { return s.kind == 10; }) -
        m.Stocks().begin());
    std::vector<DayBar> bars;
    m.StockDays(row, bars);
    // This stock's history must start before 1995.
    ASSERT_LT(bars.front().date, 19950101);
    // The last bar is the trading day before the market's own date.
    EXPECT_EQ(bars.back().date, PrevTradeDay(kDate));
    EXPECT_EQ(bars.back().close, m.Stocks()[row].prevClose) << "the history meets the code table";

    const std::string recent = DayFile(bars, false, DayChunk::Recent, 0, kDate);
    // A marked stamp is marker * 100000000 + yyyymmdd, e.g. 2*100000000 + 20220104 = 220220104
    // reads back as marker 2 and year 2022.
    EXPECT_EQ(Stamp(recent, 0, 20) / 100000000, 2);
    EXPECT_EQ(Stamp(recent, 0, 20) % 100000000 / 10000, 2022);
    EXPECT_EQ(Stamp(recent, 1, 20) / 100000000, 0) << "only the first record is marked";
    const std::string last20 = DayFile(bars, false, DayChunk::Last20, 0, kDate);
    // Twenty records of 20 bytes each, with no marker.
    EXPECT_EQ(last20.size(), 400u);
    EXPECT_EQ(Stamp(last20, 0, 20) / 100000000, 0);
    const std::string middle = DayFile(bars, false, DayChunk::Year, 2001, kDate);
    EXPECT_EQ(Stamp(middle, 0, 20) / 100000000, 2);
    // The 2001 chunk carries marker 2 and ends on the year's last record.
    EXPECT_EQ(Stamp(middle, middle.size() / 20 - 1, 20), 20011231);
    const int firstYear = bars.front().date / 10000;
    const std::string first = DayFile(bars, false, DayChunk::Year, firstYear, kDate);
    // The earliest year's first record gets marker 1 instead of 2.
    EXPECT_EQ(Stamp(first, 0, 20), 100000000 + bars.front().date) << "the earliest year is complete";
    // A year before the listing yields nothing.
    EXPECT_TRUE(DayFile(bars, false, DayChunk::Year, firstYear - 1, kDate).empty());

    std::vector<DayBar> index;
    m.IndexDays(0, index);
    const std::string indexRecent = DayFile(index, true, DayChunk::Recent, 0, kDate);
    EXPECT_EQ(indexRecent.size() % 28, 0u);
    EXPECT_EQ(Stamp(indexRecent, 0, 28) / 100000000, 2);
}

TEST(MarketHistory, BarsAreWellFormedAndExRightsGapsShow) {
    const Market& m = SharedMarket();
    std::vector<DayBar> bars;
    std::vector<ExRightsEvent> events;
    int gaps = 0;
    // Every 37th row gives a spread sample across the kinds.
    for (int row = 0; row < static_cast<int>(m.Stocks().size()); row += 37) {
        m.StockDays(row, bars);
        for (std::size_t i = 0; i < bars.size(); ++i) {
            const DayBar& b = bars[i];
            ASSERT_LE(b.low, std::min(b.open, b.close)) << row << " " << b.date;
            ASSERT_GE(b.high, std::max(b.open, b.close)) << row << " " << b.date;
            ASSERT_LE(b.high, 65535);
            ASSERT_GT(b.low, 0);
            if (i > 0) {
                ASSERT_GT(b.date, bars[i - 1].date);
            }
        }
        m.ExRights(row, events);
        for (const ExRightsEvent& e : events) {
            const auto at =
                std::find_if(bars.begin(), bars.end(), [&](const DayBar& b) { return b.date == e.date; });
            ASSERT_NE(at, bars.end()) << "ex-date " << e.date << " is a trading day of the history";
            // The first bar has no previous close, and events granting less than one share per ten
            // need not open visibly lower.
            if (at == bars.begin() || e.bonusPer10 + e.transferPer10 < 1) continue;
            // The raw open starts from the ex-rights reference price, well below the
            // previous close on a share bonus.
            const double div = m.Stocks()[row].priceDiv;
            const double prev = (at - 1)->close;
            const double ratio = 1 + (e.bonusPer10 + e.transferPer10 + e.rightsPer10) / 10;
            // Reference price in integer price units: with prev 2000, 10 bonus shares per ten and
            // no dividend or rights, ratio is 2 and ref is 1000; the open must lie within 10% of
            // it.
            const double ref = (prev - e.dividend * div + e.rightsPrice * div * e.rightsPer10 / 10) / ratio;
            EXPECT_NEAR(at->open / ref, 1.0, 0.1) << row << " " << e.date;
            EXPECT_LT(at->open, prev) << row << " " << e.date;
            ++gaps;
        }
    }
    EXPECT_GT(gaps, 5);
}

TEST(MarketHistory, FiveMinuteBarsAddUpToTheirDays) {
    const Market& m = SharedMarket();
    const int row = 300;
    std::vector<DayBar> days, fives;
    m.StockDays(row, days);
    m.StockFiveMinutes(row, fives);
    // Sixty days of 48 five-minute bars each.
    ASSERT_EQ(fives.size(), 60u * 48u);
    for (std::size_t d = 0; d < 60; ++d) {
        // The last 60 daily bars pair in order with the 60 five-minute days.
        const DayBar& day = days[days.size() - 60 + d];
        const DayBar* bar = &fives[d * 48];
        uint32_t lots = 0;
        int32_t high = 0, low = 1 << 30;
        for (int j = 0; j < 48; ++j) {
            lots += bar[j].lots;
            high = std::max(high, bar[j].high);
            low = std::min(low, bar[j].low);
            // The five-minute date holds mmdd*10000 + hhmm, e.g. day 20240315 gives 3150935 for
            // the first bar, so dividing by 10000 yields the day's 0315.
            EXPECT_EQ(bar[j].date / 10000, day.date % 10000);
        }
        // The morning runs 09:35 to 11:30 (bars 0 to 23) and the afternoon 13:05 to 15:00 (bars 24
        // to 47).
        EXPECT_EQ(bar[0].date % 10000, 935);
        EXPECT_EQ(bar[23].date % 10000, 1130);
        EXPECT_EQ(bar[24].date % 10000, 1305);
        EXPECT_EQ(bar[47].date % 10000, 1500);
        EXPECT_EQ(bar[0].open, day.open);
        EXPECT_EQ(bar[47].close, day.close);
        EXPECT_EQ(high, day.high);
        EXPECT_EQ(low, day.low);
        EXPECT_EQ(lots, day.lots);
    }
}


// Whole synthetic days, each checked for the same invariants.
struct DayCase {
    uint64_t seed;
    int stocks;
    int32_t date;
};
// Different seeds, market sizes and dates, so the invariants hold beyond one generated day.
const DayCase kDays[] = {{42, 1500, kDate}, {7, 300, kDate}, {3, 1500, 20230704}, {19, 1500, 20211103}};

// 15:00 as seconds since midnight: 54000.
constexpr int kClose = 15 * 3600;

bool IsAShare(const Stock& s) {
    return s.kind == 0 || s.kind == 10;
}

// Volume of each minute point of an index (the cumulative volumes' differences).
std::vector<double> IndexMinuteVolumes(const Market& m, int indexRow) {
    // Points are cumulative, so each minute's own volume is the difference, e.g. 100, 250, 260
    // gives 100, 150, 10.
    std::vector<double> v(kMinutes);
    double before = 0;
    for (int k = 0; k < kMinutes; ++k) {
        v[k] = m.IndexMinuteAt(indexRow, k).volume - before;
        before = m.IndexMinuteAt(indexRow, k).volume;
    }
    return v;
}

// Median of v[from, to): the level of a stretch of minutes without its bursts.
double Median(const std::vector<double>& v, int from, int to) {
    std::vector<double> part(v.begin() + from, v.begin() + to);
    // nth_element places the middle element only; for an even count this takes the upper of the
    // two middle values, e.g. index 25 of 50.
    std::nth_element(part.begin(), part.begin() + part.size() / 2, part.end());
    return part[part.size() / 2];
}

class MarketDays : public ::testing::TestWithParam<DayCase> {
protected:
    // Each test gets a fresh market built from its parameter.
    void SetUp() override { market_ = std::make_unique<Market>(MarketConfig{GetParam().seed, GetParam().stocks, GetParam().date}); }
    std::unique_ptr<Market> market_;
};

TEST_P(MarketDays, EveryDealStaysWithinTheLimitOfItsName) {
    const Market& m = *market_;
    std::vector<Deal> deals;
    int specialTreatment = 0;
    for (std::size_t r = 0; r < m.Stocks().size(); ++r) {
        const Stock& s = m.Stocks()[r];
        SCOPED_TRACE(s.display);
        const std::string name = GbkToUtf8(s.nameGbk);
        // Names beginning "ST" or "*ST" have a 5% limit, all others 10%.
        const double rate = name.starts_with("ST") || name.starts_with("*ST") ? 0.05 : 0.1;
        specialTreatment += rate < 0.1;
        // Limits are rounded to whole price units, e.g. prevClose 1234 at 10% gives 1357.4, so
        // 1357.
        EXPECT_EQ(s.limitUp, std::lround(s.prevClose * (1 + rate)));
        EXPECT_EQ(s.limitDown, std::lround(s.prevClose * (1 - rate)));
        // All deals up to the close are checked.
        m.DealsUpTo(static_cast<int>(r), Market::PosAt(kClose), deals);
        for (const Deal& d : deals) {
            ASSERT_LE(d.price, s.limitUp) << d.seconds;
            ASSERT_GE(d.price, s.limitDown) << d.seconds;
        }
    }
    // Only a market of 1500 stocks or more must contain an ST name.
    if (m.Stocks().size() >= 1500) {
        EXPECT_GT(specialTreatment, 0) << "ST names occur";
    }
}

TEST_P(MarketDays, LimitRunsSuspensionsAndTheMarketsSize) {
    const Market& m = *market_;
    const auto close = m.FrameAt(kClose);
    int aShares = 0, up = 0, down = 0, suspended = 0;
    double volumeRatio = 0;
    std::vector<Deal> deals;
    for (std::size_t r = 0; r < m.Stocks().size(); ++r) {
        const Stock& s = m.Stocks()[r];
        const StockNow& n = close->stocks[r];
        // Only kinds 0 and 10 count here.
        if (!IsAShare(s)) continue;
        ++aShares;
        if (s.suspended) {
            ++suspended;
            m.DealsUpTo(static_cast<int>(r), close->pos, deals);
            EXPECT_TRUE(deals.empty()) << s.display;
            EXPECT_FALSE(n.traded) << s.display;
            EXPECT_EQ(n.last, s.prevClose) << "a suspended stock carries its previous close";
            EXPECT_EQ(n.volume, 0);
            continue;
        }
        ASSERT_TRUE(n.traded) << s.display;
        up += n.last == s.limitUp;
        down += n.last == s.limitDown;
        // Volume in shares / 100 gives lots, divided by the stock's average daily lots.
        volumeRatio += n.volume / 100 / s.avgDailyLots;
    }
    const int traded = aShares - suspended;
    EXPECT_GE(up, 1);
    EXPECT_GE(down, 1);
    // Limit-up and limit-down closes together stay at or below one twelfth of the A shares.
    EXPECT_LE(up + down, aShares / 12) << "a few, not a crowd";
    // Suspension counts are only required in markets with at least 1000 A shares.
    if (aShares >= 1000) {
        EXPECT_GE(suspended, 1);
        EXPECT_LE(suspended, aShares / 25);
    }
    // A usual day: volume around the stocks' average, an index move and turnover of a real market.
    EXPECT_GT(volumeRatio / traded, 0.4);
    EXPECT_LT(volumeRatio / traded, 2.5);
    const IndexNow& composite = close->indices[0];
    EXPECT_LT(std::abs(composite.last / m.Indices()[0].prevClose - 1), 0.08);
    // The bounds scale with the number of stocks: 300 stocks allow 4e8 to 4e10.
    EXPECT_GT(composite.amount, 20e8 * m.Stocks().size() / 1500);
    EXPECT_LT(composite.amount, 2000e8 * m.Stocks().size() / 1500);
}

TEST_P(MarketDays, IndexIsItsMembersWeightedMoveAndVolumeSum) {
    const Market& m = *market_;
    for (int i = 0; i < kIndexCount; ++i) {
        const IndexInfo& info = m.Indices()[i];
        if (info.members.empty()) continue;
        for (int k : {0, 45, 120, 121, 200, 241}) {
            SCOPED_TRACE(std::to_string(i) + " at point " + std::to_string(k));
            // Weighted by tradable market value, in yuan.
            double now = 0, before = 0, volume = 0;
            for (int r : info.members) {
                const Stock& s = m.Stocks()[r];
                const MinuteStat& st = m.Minute(r, k);
                // A member with no trade yet (last of 0) counts at its previous close.
                now += s.tradableShares * (st.last ? st.last : s.prevClose) / s.priceDiv;
                before += s.tradableShares * s.prevClose / s.priceDiv;
                volume += st.cumLots * 100.0;
            }
            // The index value is its previous close times the members' market value now over
            // before.
            EXPECT_NEAR(m.IndexMinuteAt(i, k).value, info.prevClose * now / before, 0.006);
            // The index volume is the members' cumulative lots in shares.
            EXPECT_DOUBLE_EQ(m.IndexMinuteAt(i, k).volume, volume);
        }
    }
}

TEST_P(MarketDays, IntradayVolumeIsUShapedNoisyAndBursty) {
    const Market& m = *market_;
    for (int i : {0, 10}) {
        SCOPED_TRACE(i);
        const std::vector<double> v = IndexMinuteVolumes(m, i);
        // Points 60 to 109 form the midday baseline.
        const double midday = Median(v, 60, 110);
        EXPECT_GT(Median(v, 0, 30), 1.5 * midday) << "busy after the open";
        EXPECT_GT(Median(v, 226, 240), 1.2 * midday) << "busy into the close";
        // Not a smooth curve: minutes rise and fall against their neighbours, and some burst.
        int rises = 0, steps = 0;
        for (int k = 31; k < 230; ++k) {
            // Points 120 and 121 are left out of the comparison.
            if (k == 120 || k == 121) continue;
            rises += v[k] > v[k - 1];
            ++steps;
        }
        // Neither mostly rising nor mostly falling: between a quarter and three quarters of the
        // steps rise.
        EXPECT_GT(rises, steps / 4);
        EXPECT_LT(rises, steps * 3 / 4);
        // At least one minute must reach 2.5 times the median of this stretch.
        EXPECT_GT(*std::max_element(v.begin() + 31, v.begin() + 230), 2.5 * Median(v, 31, 230));
    }
}

TEST_P(MarketDays, VolumeFollowsMovesAndIndustriesMoveTogether) {
    const Market& m = *market_;
    const auto close = m.FrameAt(kClose);
    struct Row {
        double move, volumeRatio;
        int industry;
    };
    std::vector<Row> rows;
    for (std::size_t r = 0; r < m.Stocks().size(); ++r) {
        const Stock& s = m.Stocks()[r];
        if (!IsAShare(s) || !close->stocks[r].traded) continue;
        // Move in percent of the previous close, paired with the close volume in lots over average
        // daily lots.
        rows.push_back({(close->stocks[r].last - s.prevClose) * 100.0 / s.prevClose,
                        close->stocks[r].volume / 100 / s.avgDailyLots, s.industry});
    }
    // Volume: the quarter that moved most against the quarter that moved least.
    std::vector<Row> sorted = rows;
    std::sort(sorted.begin(), sorted.end(),
              [](const Row& a, const Row& b) { return std::abs(a.move) < std::abs(b.move); });
    // The quarters are taken from both ends of the list sorted by absolute move.
    const std::size_t quarter = sorted.size() / 4;
    double calm = 0, moved = 0;
    for (std::size_t i = 0; i < quarter; ++i) {
        calm += sorted[i].volumeRatio;
        moved += sorted[sorted.size() - 1 - i].volumeRatio;
    }
    EXPECT_GT(moved, 1.2 * calm);
    // Industries: the spread between industry averages is far larger than chance would give.
    std::map<int, std::vector<double>> byIndustry;
    for (const Row& r : rows) byIndustry[r.industry].push_back(r.move);
    const double all = std::accumulate(rows.begin(), rows.end(), 0.0, [](double a, const Row& r) { return a + r.move; }) / rows.size();
    double between = 0, within = 0;
    for (const auto& [industry, moves] : byIndustry) {
        const double mean = std::accumulate(moves.begin(), moves.end(), 0.0) / moves.size();
        between += moves.size() * (mean - all) * (mean - all);
        for (double x : moves) within += (x - mean) * (x - mean);
    }
    const double groups = static_cast<double>(byIndustry.size());
    // One-way ANOVA F: between-group variance over (groups - 1) divided by within-group variance
    // over (rows - groups).
    const double f = (between / (groups - 1)) / (within / (rows.size() - groups));
    EXPECT_GT(f, 2.5) << "F statistic of the day's moves by industry";
}

// Test names read like seed42_1500_20240315.
INSTANTIATE_TEST_SUITE_P(Seeds, MarketDays, ::testing::ValuesIn(kDays), [](const auto& day) {
    return "seed" + std::to_string(day.param.seed) + "_" + std::to_string(day.param.stocks) + "_" +
           std::to_string(day.param.date);
});

// Code -> ex-dates of the quan file's text blocks.
std::map<std::string, std::set<int32_t>> QuanDates(const std::string& quan) {
    std::map<std::string, std::set<int32_t>> out;
    std::istringstream in(quan);
    std::string code, line;
    // Each block is a code line (a trailing carriage return dropped), a count line, then that many
    // lines starting with an 8-digit date.
    while (std::getline(in, code)) {
        if (!code.empty() && code.back() == '\r') code.pop_back();
        std::getline(in, line);
        // stoi throws on a count line that is not numeric, which ends the test with an error.
        const int n = std::stoi(line);
        for (int i = 0; i < n && std::getline(in, line); ++i) out[code].insert(std::stoi(line.substr(0, 8)));
    }
    return out;
}

TEST(MarketHistory, EveryMoveBeyondTheLimitHasItsEventInTheQuanFile) {
    const Market& m = SharedMarket();
    const auto quan = QuanDates(QuanFile(m));
    std::vector<DayBar> bars;
    int gaps = 0;
    for (int row = 0; row < static_cast<int>(m.Stocks().size()); row += 2) {
        const Stock& s = m.Stocks()[row];
        m.StockDays(row, bars);
        const auto it = quan.find(s.display);
        for (std::size_t i = 1; i < bars.size(); ++i) {
            const double prev = bars[i - 1].close;
            // The limits use the previous close, e.g. prev 1000 at a 0.1 rate gives 1100, so a
            // high of 1101 counts as beyond.
            const bool beyond = bars[i].high > std::lround(prev * (1 + s.limitRate)) ||
                                bars[i].low < std::lround(prev * (1 - s.limitRate));
            if (!beyond) continue;
            ASSERT_TRUE(it != quan.end() && it->second.count(bars[i].date))
                << s.display << " moves beyond its limit on " << bars[i].date << " without an event";
            ++gaps;
        }
    }
    // More than 100 such days must appear, so the check is not passing on an empty sample.
    EXPECT_GT(gaps, 100);
}

TEST(MarketHistory, VolumesChangeFromMonthToMonthAndWithTheMoves) {
    const Market& m = SharedMarket();
    std::vector<DayBar> bars;
    auto check = [&](const std::string& what) {
        SCOPED_TRACE(what);
        std::map<int, double> months;
        for (const DayBar& b : bars) months[b.date / 100] += b.lots;
        // The last month may be incomplete, so it is dropped.
        months.erase(std::prev(months.end())); // the month in progress
        std::vector<double> last;
        // The most recent complete months, up to 36.
        for (auto it = months.rbegin(); it != months.rend() && last.size() < 36; ++it) last.push_back(it->second);
        const double mean = std::accumulate(last.begin(), last.end(), 0.0) / last.size();
        double var = 0;
        for (double x : last) var += (x - mean) * (x - mean);
        // Coefficient of variation (standard deviation over mean) above 0.15.
        EXPECT_GT(std::sqrt(var / last.size()) / mean, 0.15) << "monthly volumes differ";
        // Days that move far trade more than quiet days.
        double quiet = 0, busy = 0;
        int nQuiet = 0, nBusy = 0;
        // Uses the last 750 bars, so each history checked needs more than 750 days.
        for (std::size_t i = bars.size() - 750; i < bars.size(); ++i) {
            const double move = std::abs(static_cast<double>(bars[i].close) / bars[i - 1].close - 1);
            // Quiet days move below 0.5%, busy days above 2.5%.
            if (move < 0.005) quiet += bars[i].lots, ++nQuiet;
            if (move > 0.025) busy += bars[i].lots, ++nBusy;
        }
        ASSERT_GT(nQuiet, 10);
        ASSERT_GT(nBusy, 10);
        EXPECT_GT(busy / nBusy, 1.1 * quiet / nQuiet);
    };
    m.IndexDays(0, bars);
    check("Shanghai composite");
    // The oldest stocks of each A-share board, which have long histories.
    for (int kind : {10, 0}) {
        const auto first = std::find_if(m.Stocks().begin(), m.Stocks().end(),
                                        [kind](const Stock& s) { return s.kind == kind; });
        // The first and the sixth stock of each board.
        for (int step : {0, 5}) {
            const int row = static_cast<int>(first - m.Stocks().begin()) + step;
            m.StockDays(row, bars);
            check(m.Stocks()[row].display);
        }
    }
}

} // namespace
} // namespace sorvik::quoted
