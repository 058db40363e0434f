#include "Payloads.h"

#include "NamePool.h"
#include "WireFormat.h"
#include "platform/GbkText.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>

namespace sorvik::quoted {
namespace {

// Ticks divided by the stock's divisor, computed in double: 12345 ticks with div 100 give 123.45.
float Price(int32_t ticks, int div) {
    return static_cast<float>(static_cast<double>(ticks) / div);
}

// Writable pointer into a string that must already have its full size. Every caller allocates out
// before writing through it.
uint8_t* Bytes(std::string& s, std::size_t offset = 0) {
    return reinterpret_cast<uint8_t*>(s.data()) + offset;
}

// Rounds, then saturates to the uint32 range, so -3.2 becomes 0 and 2.6 becomes 3.
uint32_t U32(double v) {
    return static_cast<uint32_t>(
        std::clamp(std::round(v), 0.0, static_cast<double>(std::numeric_limits<uint32_t>::max())));
}

IndexSummary Summary(const IndexNow& idx) {
    IndexSummary s;
    s.last = static_cast<float>(idx.last);
    s.amount = static_cast<float>(idx.amount);
    s.volume = static_cast<float>(idx.volume);
    s.rising = idx.rising;
    s.falling = idx.falling;
    s.flat = idx.flat;
    s.bidVolume = static_cast<float>(idx.bidVolume);
    s.askVolume = static_cast<float>(idx.askVolume);
    return s;
}

void PutHeader(std::string& out, const Frame& frame) {
    // Uses indices 0 and 10, the two whose previous closes NewsRtf reports as the Shanghai and
    // Shenzhen headline indices.
    PutMarketHeader(Bytes(out), Summary(frame.indices[0]), Summary(frame.indices[10]));
}

// A stock that has not traded yet gets only kind, time and last. Every other field keeps its
// default value.
StockRecordFields StockFields(const Market& market, const Frame& frame, int row) {
    const Stock& s = market.Stocks()[row];
    const StockNow& now = frame.stocks[row];
    StockRecordFields f;
    f.kind = static_cast<int16_t>(s.kind);
    f.time = frame.recordTime;
    f.last = Price(now.last, s.priceDiv);
    if (!now.traded) return f; // open 0: nothing traded yet
    f.open = Price(now.open, s.priceDiv);
    f.high = Price(now.high, s.priceDiv);
    f.low = Price(now.low, s.priceDiv);
    f.amount = static_cast<float>(now.amount);
    f.volume = static_cast<float>(now.volume);
    f.volumeBeforeLast = static_cast<float>(now.volumeBeforeLast);
    for (int i = 0; i < 3; ++i) {
        // Three book levels on each side, with lots times 100 giving shares.
        f.bid[i] = {Price(now.bidPrice[i], s.priceDiv), now.bidLots[i] * 100.0f};
        f.ask[i] = {Price(now.askPrice[i], s.priceDiv), now.askLots[i] * 100.0f};
    }
    f.outerVolume = static_cast<float>(now.outer);
    // Inner volume is whatever part of the total volume was not counted as outer.
    f.innerVolume = static_cast<float>(now.volume - now.outer);
    std::vector<Deal> deals;
    market.NewestDeals(row, frame.pos, deals);
    for (std::size_t i = 0; i < deals.size(); ++i)
        f.deals[i] = {deals[i].WireTime(), Price(deals[i].price, s.priceDiv), deals[i].lots * 100.0f};
    return f;
}

IndexRecordFields IndexFields(const Market& market, const Frame& frame, int indexRow) {
    const IndexNow& idx = frame.indices[indexRow];
    IndexRecordFields f;
    f.time = frame.recordTime;
    f.last = static_cast<float>(idx.last);
    f.prevClose = static_cast<float>(market.Indices()[indexRow].prevClose);
    f.open = static_cast<float>(idx.open);
    f.high = static_cast<float>(idx.high);
    f.low = static_cast<float>(idx.low);
    f.amount = static_cast<float>(idx.amount);
    f.volume = static_cast<float>(idx.volume);
    f.bidVolume = static_cast<float>(idx.bidVolume);
    f.askVolume = static_cast<float>(idx.askVolume);
    f.rising = idx.rising;
    f.falling = idx.falling;
    f.flat = idx.flat;
    return f;
}

std::string Gbk(const std::string& utf8) {
    return Utf8ToGbk(utf8);
}

std::string DateText(int32_t date) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%d年%d月%d日", date / 10000, date / 100 % 100, date % 100);
    return buf;
}

} // namespace

// Builds one entry per index carrying its member count and one per stock carrying its previous
// close as a price and its tradable shares divided by 100.
std::string CodeTableFile(const Market& market) {
    std::vector<CodeTableIndex> indices;
    for (const IndexInfo& info : market.Indices())
        indices.push_back({info.shortCode, info.nameGbk, static_cast<float>(info.prevClose),
                           static_cast<int32_t>(info.members.size())});
    std::vector<CodeTableStock> stocks;
    stocks.reserve(market.Stocks().size());
    for (const Stock& s : market.Stocks())
        stocks.push_back({s.code, s.nameGbk, Price(s.prevClose, s.priceDiv), s.avgDailyLots,
                          static_cast<float>(s.tradableShares / 100)});
    return EncodeCodeTable(market.TradeDate(), indices, stocks);
}

std::string StockSnapshot(const Market& market, const Frame& frame, int row) {
    // Layout: the market header followed by one stock record.
    std::string out(kMarketHeaderSize + kStockRecordSize, '\0');
    PutHeader(out, frame);
    PutStockRecord(Bytes(out, kMarketHeaderSize), StockFields(market, frame, row));
    return out;
}

std::string IndexSnapshot(const Market& market, const Frame& frame, int indexRow) {
    // Unlike the stock snapshot, an index snapshot carries no market header.
    std::string out(kIndexRecordSize, '\0');
    PutIndexRecord(Bytes(out), IndexFields(market, frame, indexRow));
    return out;
}

std::string StockMinutes(const Market& market, const Frame& frame, int row) {
    const StockNow& now = frame.stocks[row];
    // Room for every minute point of the day. Points after frame.pos.minute stay zero.
    std::string out(kStockRecordSize + kMinutePoints * kStockMinuteWireSize, '\0');
    PutStockRecord(Bytes(out), StockFields(market, frame, row));
    // Points not reached yet stay zero; the point in progress comes from the frame.
    for (int k = 0; k <= frame.pos.minute; ++k) {
        StockMinuteWire w;
        double volume, amount;
        // Stored minute statistics are cumulative, so the average price is cumulative amount over
        // cumulative shares. For example, 1,234,500 over 100,000 shares gives 12.345. The price
        // itself stays in ticks.
        if (k == frame.pos.minute) {
            w.price = static_cast<uint16_t>(now.minuteClose);
            volume = now.volume;
            amount = now.amount;
        } else {
            const MinuteStat& st = market.Minute(row, k);
            w.price = st.close;
            volume = st.cumLots * 100.0;
            amount = st.cumAmount;
        }
        w.volume = static_cast<float>(volume);
        // A minute with no volume yet gets an average of 0 instead of a division by zero.
        w.avgPrice = volume > 0 ? static_cast<float>(amount / volume) : 0.0f;
        PutStockMinute(Bytes(out, kStockRecordSize + k * kStockMinuteWireSize), w);
    }
    return out;
}

// Same scheme as StockMinutes. The current point takes the live index value and the earlier points
// come from the Market's stored index minutes.
std::string IndexMinutes(const Market& market, const Frame& frame, int indexRow) {
    std::string out(kIndexRecordSize + kMinutePoints * kIndexMinuteWireSize, '\0');
    PutIndexRecord(Bytes(out), IndexFields(market, frame, indexRow));
    for (int k = 0; k <= frame.pos.minute; ++k) {
        IndexMinuteWire w;
        if (k == frame.pos.minute) {
            const IndexNow& idx = frame.indices[indexRow];
            w = {static_cast<float>(idx.last), static_cast<float>(idx.volume),
                 static_cast<float>(idx.amount)};
        } else {
            const Market::IndexMinute& m = market.IndexMinuteAt(indexRow, k);
            w = {static_cast<float>(m.value), static_cast<float>(m.volume), static_cast<float>(m.amount)};
        }
        PutIndexMinute(Bytes(out, kIndexRecordSize + k * kIndexMinuteWireSize), w);
    }
    return out;
}

// Every deal of the stock up to the frame's position, with lots converted to shares.
std::string DealList(const Market& market, const Frame& frame, int row) {
    const Stock& s = market.Stocks()[row];
    std::vector<Deal> deals;
    market.DealsUpTo(row, frame.pos, deals);
    std::vector<WireDeal> wire;
    wire.reserve(deals.size());
    for (const Deal& d : deals) wire.push_back({d.WireTime(), Price(d.price, s.priceDiv), d.lots * 100.0f});
    return EncodeDeals(wire);
}

// One grid record for each of the kIndexCount indices, laid out back to back with no header.
std::string GridIndexFile(const Market& market, const Frame& frame) {
    std::string out(kIndexCount * kGridIndexSize, '\0');
    for (int i = 0; i < kIndexCount; ++i) {
        const IndexNow& idx = frame.indices[i];
        GridIndexFields f;
        f.prevClose = static_cast<float>(market.Indices()[i].prevClose);
        f.last = static_cast<float>(idx.last);
        f.open = static_cast<float>(idx.open);
        f.high = static_cast<float>(idx.high);
        f.low = static_cast<float>(idx.low);
        f.volume = static_cast<float>(idx.volume);
        f.amount = static_cast<float>(idx.amount);
        f.bidVolume = static_cast<float>(idx.bidVolume);
        f.askVolume = static_cast<float>(idx.askVolume);
        f.rising = idx.rising;
        f.flat = idx.flat;
        f.falling = idx.falling;
        PutGridIndex(Bytes(out, i * kGridIndexSize), f);
    }
    return out;
}

std::string GridPageFile(const Market& market, const Frame& frame, int page) {
    const int total = static_cast<int>(market.Stocks().size());
    // A page starting at or past the last stock yields an empty string. With 250 stocks and a page
    // size of 100, page 2 holds rows 200 to 249 and page 3 is empty.
    if (page < 0 || page * kGridPageSize >= total) return {};
    const int first = page * kGridPageSize;
    const int count = std::min(kGridPageSize, total - first);
    std::string out(kMarketHeaderSize + count * kGridStockSize, '\0');
    PutHeader(out, frame);
    for (int i = 0; i < count; ++i) {
        const int row = first + i;
        const Stock& s = market.Stocks()[row];
        const StockNow& now = frame.stocks[row];
        GridStockFields f;
        f.code = s.code;
        // Grid prices are raw ticks narrowed to 16 bits, not divided floats. Untraded stocks carry
        // only code and last.
        f.last = static_cast<uint16_t>(now.last);
        if (now.traded) {
            f.open = static_cast<uint16_t>(now.open);
            f.high = static_cast<uint16_t>(now.high);
            f.low = static_cast<uint16_t>(now.low);
            f.bid1 = static_cast<uint16_t>(now.bidPrice[0]);
            f.ask1 = static_cast<uint16_t>(now.askPrice[0]);
            f.volume = static_cast<float>(now.volume);
            f.amount = static_cast<float>(now.amount);
            f.lastVolume = now.lastLots * 100.0f;
            f.bid1Volume = now.bidLots[0] * 100.0f;
            f.ask1Volume = now.askLots[0] * 100.0f;
        }
        PutGridStock(Bytes(out, kMarketHeaderSize + i * kGridStockSize), f);
    }
    return out;
}

// Writes four blocks, one per stock kind in blockKinds, each holding the twelve ranking lists in
// table order. Every list holds the top ten traded stocks of that kind.
std::string RankingFile(const Market& market, const Frame& frame) {
    struct Ranking {
        const char* title;
        bool descending;
        std::function<double(int row)> value;
    };
    const auto& stocks = market.Stocks();
    const int minute = frame.pos.minute;
    // Percentage change of last against ref, or 0 when ref is not positive. A last of 1100 against
    // a ref of 1000 gives 10.
    auto pct = [&](int row, int32_t ref) {
        return ref > 0 ? (frame.stocks[row].last - ref) * 100.0 / ref : 0.0;
    };
    auto change = [&](int row) { return pct(row, stocks[row].prevClose); };
    // Compares against the last price five minutes ago when that minute exists and has a nonzero
    // last. Otherwise it compares against the day's open.
    auto fiveMinutes = [&](int row) {
        const int32_t ref = minute >= 5 && market.Minute(row, minute - 5).last
                                ? market.Minute(row, minute - 5).last
                                : stocks[row].open;
        return pct(row, ref);
    };
    // Order ratio over the three book levels: 300 lots bid against 100 asked gives
    // (300-100)*100/400 = 50.
    auto orderRatio = [&](int row) {
        const StockNow& n = frame.stocks[row];
        const double bid = double(n.bidLots[0]) + n.bidLots[1] + n.bidLots[2];
        const double ask = double(n.askLots[0]) + n.askLots[1] + n.askLots[2];
        return bid + ask > 0 ? (bid - ask) * 100.0 / (bid + ask) : 0.0;
    };
    const std::vector<Ranking> rankings = {
        {"今日涨幅排名", true, change},
        {"今日跌幅排名", false, change},
        {"今日振幅排名", true,
         [&](int row) {
             return (frame.stocks[row].high - frame.stocks[row].low) * 100.0 / stocks[row].prevClose;
         }},
        {"5分钟涨幅排名", true, fiveMinutes},
        {"今日总手排名", true, [&](int row) { return std::round(frame.stocks[row].volume / 100); }},
        {"今日量比排名", true,
         [&](int row) {
             // Projects the lots traded so far onto a 241-minute day and divides by the average
             // daily lots. At minute 120 with 6000 lots and an average of 10000:
             // 6000*241/120/10000 = 1.205.
             return minute > 0 ? frame.stocks[row].volume / 100 * 241 / minute / stocks[row].avgDailyLots
                               : 0.0;
         }},
        {"今日换手率排名", true,
         [&](int row) { return frame.stocks[row].volume * 100 / stocks[row].tradableShares; }},
        {"5分钟跌幅排名", false, fiveMinutes},
        {"今日委比前十名", true, orderRatio},
        {"今日委比后十名", false, orderRatio},
        {"今日成交额排名", true, [&](int row) { return frame.stocks[row].amount / 10000; }},
        {"今日现手排名", true, [&](int row) { return static_cast<double>(frame.stocks[row].lastLots); }},
    };
    // GBK titles are converted once and paired with rankings by index, so the two lists must stay
    // in the same order.
    static const std::vector<std::string> titles = [] {
        std::vector<std::string> t;
        for (const char* s : {"今日涨幅排名", "今日跌幅排名", "今日振幅排名", "5分钟涨幅排名", "今日总手排名",
                              "今日量比排名", "今日换手率排名", "5分钟跌幅排名", "今日委比前十名",
                              "今日委比后十名", "今日成交额排名", "今日现手排名"})
            t.push_back(Utf8ToGbk(s));
        return t;
    }();

    std::string out(kRankingPayloadSize, '\0');
    const int blockKinds[4] = {10, 11, 0, 1};
    std::vector<int> rows;
    std::vector<std::pair<double, int>> scored;
    for (int b = 0; b < 4; ++b) {
        rows.clear();
        // Only stocks of the block's kind that have traded take part.
        for (std::size_t r = 0; r < stocks.size(); ++r)
            if (stocks[r].kind == blockKinds[b] && frame.stocks[r].traded)
                rows.push_back(static_cast<int>(r));
        for (std::size_t l = 0; l < rankings.size(); ++l) {
            const Ranking& ranking = rankings[l];
            scored.clear();
            for (int r : rows)
                scored.emplace_back(ranking.descending ? -ranking.value(r) : ranking.value(r), r);
            // With fewer than ten candidates, only that many entries are filled.
            const std::size_t n = std::min<std::size_t>(10, scored.size());
            std::partial_sort(scored.begin(), scored.begin() + n, scored.end());
            RankingList list;
            list.titleGbk = titles[l];
            list.tag = frame.recordTime;
            for (std::size_t i = 0; i < n; ++i) {
                const int r = scored[i].second;
                // Keeps only the last six digits of the code.
                list.entries[i] = {
                    stocks[r].code % 1000000, static_cast<uint16_t>(frame.stocks[r].last),
                    static_cast<float>(ranking.descending ? -scored[i].first : scored[i].first)};
            }
            PutRankingList(Bytes(out, b * kRankingBlockSize + l * kRankingListSize), list);
        }
    }
    return out;
}

// Chooses a slice of the date-sorted bars by chunk. Recent starts on January 1 of the year
// kRecentYears-1 before the trade year, Last20 takes the final twenty bars, and Year takes
// [year0101, (year+1)0101).
std::string DayFile(const std::vector<DayBar>& bars, bool index, DayChunk chunk, int year,
                    int32_t tradeDate) {
    std::size_t first = 0, last = bars.size();
    switch (chunk) {
    case DayChunk::Recent: {
        // With tradeDate 20240615 and kRecentYears of 3, from is 20220101.
        const int32_t from = (tradeDate / 10000 - (kRecentYears - 1)) * 10000 + 101;
        first = std::lower_bound(bars.begin(), bars.end(), from,
                                 [](const DayBar& b, int32_t d) { return b.date < d; }) -
                bars.begin();
        break;
    }
    case DayChunk::Last20:
        first = bars.size() > 20 ? bars.size() - 20 : 0;
        break;
    case DayChunk::Year: {
        auto before = [](const DayBar& b, int32_t d) { return b.date < d; };
        first = std::lower_bound(bars.begin(), bars.end(), year * 10000 + 101, before) - bars.begin();
        last = std::lower_bound(bars.begin(), bars.end(), (year + 1) * 10000 + 101, before) - bars.begin();
        break;
    }
    }
    // An empty slice, such as a year with no bars, gives an empty payload.
    if (first >= last) return {};
    // Marker of the first record: 1 the history is complete; 2 its year is complete back to
    // its start; 0 it starts inside its year.
    int marker = 0;
    if (first == 0)
        marker = 1;
    else if (chunk != DayChunk::Last20)
        marker = 2;
    const std::size_t size = index ? kIndexDayRecordSize : kStockDayRecordSize;
    std::string out((last - first) * size, '\0');
    for (std::size_t i = first; i < last; ++i) {
        const DayBar& bar = bars[i];
        // The marker rides in the hundred-millions place of the first date only: 20240102 with
        // marker 2 is written as 220240102.
        const int32_t stamp = bar.date + (i == first ? marker * 100000000 : 0);
        uint8_t* at = Bytes(out, (i - first) * size);
        if (index) {
            // Index amounts in hundreds of yuan, the unit of the day bar added from the snapshot.
            PutIndexDayRecord(at, {stamp, U32(bar.open), U32(bar.high), U32(bar.low), U32(bar.close),
                                   U32(bar.amount / 100), bar.lots});
        } else {
            // Stock prices stay as 16-bit ticks. Amounts are divided by 1000 before saturating to
            // 32 bits.
            PutStockDayRecord(at, {stamp, static_cast<uint16_t>(bar.open), static_cast<uint16_t>(bar.high),
                                   static_cast<uint16_t>(bar.low), static_cast<uint16_t>(bar.close),
                                   U32(bar.amount / 1000), bar.lots});
        }
    }
    return out;
}

// Same record layouts as DayFile, but it writes all bars and uses no marker on the first date.
std::string FiveMinuteFile(const std::vector<DayBar>& bars, bool index) {
    const std::size_t size = index ? kIndexDayRecordSize : kStockDayRecordSize;
    std::string out(bars.size() * size, '\0');
    for (std::size_t i = 0; i < bars.size(); ++i) {
        const DayBar& bar = bars[i];
        uint8_t* at = Bytes(out, i * size);
        if (index) {
            // Five-minute index amounts in yuan, as the bars built from the day's minutes.
            PutIndexDayRecord(at, {bar.date, U32(bar.open), U32(bar.high), U32(bar.low), U32(bar.close),
                                   U32(bar.amount), bar.lots});
        } else {
            PutStockDayRecord(at, {bar.date, static_cast<uint16_t>(bar.open), static_cast<uint16_t>(bar.high),
                                   static_cast<uint16_t>(bar.low), static_cast<uint16_t>(bar.close),
                                   U32(bar.amount / 1000), bar.lots});
        }
    }
    return out;
}

// One block per stock that has at least one ex-rights event, keyed by its display code. Stocks
// without events are left out.
std::string QuanFile(const Market& market) {
    std::vector<QuanBlock> blocks;
    std::vector<ExRightsEvent> events;
    for (std::size_t row = 0; row < market.Stocks().size(); ++row) {
        market.ExRights(static_cast<int>(row), events);
        if (events.empty()) continue;
        QuanBlock block;
        block.code = market.Stocks()[row].display;
        for (const ExRightsEvent& e : events)
            block.events.push_back(
                {e.date, e.bonusPer10, e.transferPer10, e.dividend, e.rightsPer10, e.rightsPrice});
        blocks.push_back(std::move(block));
    }
    return EncodeQuan(blocks);
}

// Built in UTF-8, with the GBK stock name decoded for embedding, and converted to GBK once at the
// end. Each formatted line is cut at 255 bytes by snprintf.
std::string CompanyInfoText(const Market& market, int row) {
    const Stock& s = market.Stocks()[row];
    const std::string name = GbkToUtf8(s.nameGbk);
    char buf[256];
    std::string t;
    t += "【公司概况】\r\n";
    std::snprintf(buf, sizeof buf, "股票代码：%s    股票简称：%s\r\n", s.display.c_str(), name.c_str());
    t += buf;
    t += std::string("所属行业：") + IndustryName(s.industry) + "\r\n";
    t += "上市日期：" + DateText(s.listDate) + "\r\n";
    std::snprintf(buf, sizeof buf, "流通股本：%.2f万股\r\n", s.tradableShares / 10000);
    t += buf;
    std::snprintf(buf, sizeof buf, "近期日均成交：%.0f手\r\n", static_cast<double>(s.avgDailyLots));
    t += buf;
    t += "\r\n【分红配股】\r\n";
    std::vector<ExRightsEvent> events;
    market.ExRights(row, events);
    if (events.empty()) t += "上市以来无分红配股记录。\r\n";
    for (const ExRightsEvent& e : events) {
        t += DateText(e.date) + "  10";
        if (e.bonusPer10 > 0) t += (std::snprintf(buf, sizeof buf, "送%g", e.bonusPer10), buf);
        if (e.transferPer10 > 0) t += (std::snprintf(buf, sizeof buf, "转%g", e.transferPer10), buf);
        // The per-share dividend is shown per 10 shares: 0.35 becomes 派3.50元.
        if (e.dividend > 0) t += (std::snprintf(buf, sizeof buf, "派%.2f元", e.dividend * 10.0), buf);
        if (e.rightsPer10 > 0)
            t +=
                (std::snprintf(buf, sizeof buf, "配%g股(配股价%.2f元)", e.rightsPer10, double(e.rightsPrice)),
                 buf);
        t += "\r\n";
    }
    t += "\r\n【最新动态】\r\n";
    // Three decimals for stocks priced in thousandths, two otherwise.
    std::snprintf(buf, sizeof buf, "%s收盘价%.*f元。\r\n", DateText(market.PrevTradeDate()).c_str(),
                  s.priceDiv == 1000 ? 3 : 2, static_cast<double>(s.prevClose) / s.priceDiv);
    t += buf;
    t += "本资料由演示行情服务生成，仅供测试使用。\r\n";
    return Gbk(t);
}

std::string NewsRtf(const Market& market) {
    const auto& idx = market.Indices();
    char buf[256];
    std::vector<std::string> lines;
    lines.push_back("市场快讯  " + DateText(market.TradeDate()));
    std::snprintf(buf, sizeof buf, "上证指数昨收%.2f点，深证成份指数昨收%.2f点。", idx[0].prevClose,
                  idx[10].prevClose);
    lines.emplace_back(buf);
    int suspended = 0;
    // Counts suspended stocks by summing the flag over all stocks.
    for (const Stock& s : market.Stocks()) suspended += s.suspended;
    std::snprintf(buf, sizeof buf, "沪深两市共有%zu只证券挂牌，今日停牌%d只。", market.Stocks().size(),
                  suspended);
    lines.emplace_back(buf);
    lines.emplace_back("本行情为演示数据，所有价格和成交均为模拟生成。");
    return GbkRichText(lines);
}

// Each GBK byte of 0x80 or above becomes an \'hh escape, and backslash and braces are escaped, so
// the text cannot break the rich-text structure. The font name goes through the same path. Each
// line ends with \par.
std::string GbkRichText(const std::vector<std::string>& lines) {
    // Rich text with the GBK bytes escaped, code page 936.
    std::string rtf = "{\\rtf1\\ansi\\ansicpg936\\deff0{\\fonttbl{\\f0\\fnil\\fcharset134 ";
    auto append = [&rtf](const std::string& utf8) {
        for (unsigned char c : Utf8ToGbk(utf8)) {
            if (c >= 0x80) {
                char hex[8];
                std::snprintf(hex, sizeof hex, "\\'%02x", c);
                rtf += hex;
            } else {
                if (c == '\\' || c == '{' || c == '}') rtf += '\\';
                rtf += static_cast<char>(c);
            }
        }
    };
    append("宋体");
    rtf += ";}}\r\n\\viewkind4\\uc1\\pard\\f0\\fs20 ";
    for (const std::string& line : lines) {
        append(line);
        rtf += "\\par\r\n";
    }
    rtf += "}\r\n";
    return rtf;
}

std::string FundListText(const Market& market) {
    std::string t = "基金代码,基金简称,单位净值,累计净值,净值日期\r\n";
    char buf[128];
    for (const Stock& s : market.Stocks()) {
        // Lists only stocks of kind 2 or 12.
        if (s.kind != 2 && s.kind != 12) continue;
        // Net value close to the market price, accumulated value above it by the paid dividends.
        const double price = static_cast<double>(s.prevClose) / s.priceDiv;
        // The net value is the price times 1.02 plus 0.0001 per unit of code%97, rounded to four
        // places. The accumulated value adds 0.05 per unit of code%7. Price 1.000 with code%97 = 3
        // gives 1.0203, and code%7 = 2 makes it 1.1203.
        const double nav = std::round(price * (1.02 + 0.0001 * (s.code % 97)) * 10000) / 10000;
        std::snprintf(buf, sizeof buf, "%s,%s,%.4f,%.4f,%d\r\n", s.display.c_str(),
                      GbkToUtf8(s.nameGbk).c_str(), nav, nav + 0.05 * (s.code % 7), market.PrevTradeDate());
        t += buf;
    }
    return Gbk(t);
}

// A single GBK line with the loopback address, the given port and a display name.
std::string ServerListText(int port) {
    return Gbk("127.0.0.1:" + std::to_string(port) + ",sorvik-quoted 演示行情服务器\r\n");
}

} // namespace sorvik::quoted
