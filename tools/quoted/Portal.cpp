/*
 * Builds the portal's small HTML pages from the market and one frame of its session. PortalPageFor
 * lowercases the path, reads the "type" and "code" query values and picks a page builder. Each
 * builder computes its figures from the frame, such as counts, averages, rankings and trend
 * verdicts, renders them into a body string, and wraps that body with Page. Every page shares the
 * helpers above the builders: formatting, HTML escaping, colouring by sign and ranking of traded A
 * shares. Nothing is cached, so each request recomputes its page from the frame it is given.
 */
#include "Portal.h"

#include "Finance.h"
#include "NamePool.h"
#include "platform/GbkText.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <numeric>
#include <vector>

namespace sorvik::quoted {
namespace {

constexpr int kShanghaiComposite = 0;
constexpr int kShenzhenComponent = 10;
constexpr int kFirstSectorIndex = 16, kLastSectorIndex = 37;

// The attribute lets the compiler check the arguments against the format string, as it does for
// printf.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
    char buf[512];
    va_list args;
    va_start(args, format);
    // vsnprintf returns the length the full text would need. When that exceeds the buffer, the
    // clamp keeps the 511 bytes that were written. A negative result, which means an encoding
    // error, gives an empty string.
    const int n = std::vsnprintf(buf, sizeof buf, format, args);
    va_end(args);
    return std::string(buf, static_cast<std::size_t>(std::clamp(n, 0, static_cast<int>(sizeof buf) - 1)));
}

// Folds only ASCII capitals, so GBK or UTF-8 bytes above 127 pass through unchanged.
std::string Lower(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    return out;
}

// Escapes the characters that matter in element text and double-quoted attribute values. Every
// user-facing name and message goes through here before reaching the page.
std::string Escape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

// Returns an empty string when the key is absent. When the key repeats, it returns whichever match
// multimap::find yields.
std::string QueryValue(const std::multimap<std::string, std::string>& query, const char* key) {
    const auto it = query.find(key);
    return it == query.end() ? std::string() : it->second;
}

// Guards the code lookup, so that only exactly six ASCII digits reach Market::StockRow.
bool SixDigits(std::string_view s) {
    return s.size() == 6 && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Splits a yyyymmdd integer into year, month and day, printed without leading zeros.
std::string DateText(int32_t date) {
    return Format("%d年%d月%d日", date / 10000, date / 100 % 100, date % 100);
}

// Drops the seconds: 93500 becomes "09:35" and 113000 becomes "11:30".
std::string TimeText(int32_t hhmmss) {
    return Format("%02d:%02d", hhmmss / 10000, hhmmss / 100 % 100);
}

// Rise red, fall green, as on the quote screens.
const char* Tone(double change) {
    return change > 0 ? "up" : change < 0 ? "down" : "flat";
}

// Adds "+" only to positive values. Negatives already carry "-" from printf, and zero has no sign.
// For example, Signed(1.234, 2, "%") gives "+1.23%".
std::string Signed(double v, int decimals, const char* unit = "") {
    return Format("%s%.*f%s", v > 0 ? "+" : "", decimals, v, unit);
}

std::string Toned(double change, const std::string& text) {
    return std::string("<span class=\"") + Tone(change) + "\">" + text + "</span>";
}

// Escapes only the title. The body is inserted as given, so callers must escape any text they put
// into it.
std::string Page(const Market& market, const Frame& frame, const std::string& title, const std::string& body) {
    std::string html = "<!DOCTYPE html>\n<html lang=\"zh-CN\">\n<head>\n<meta charset=\"utf-8\">\n<title>" +
                       Escape(title) + "</title>\n";
    html += "<style>body{font-family:sans-serif;margin:1.5em;color:#222}h1{font-size:1.4em}"
            "table{border-collapse:collapse;margin:.5em 0 1em}th,td{border:1px solid #bbb;padding:.2em .6em;"
            "text-align:right}th{background:#eee}td.l,th.l{text-align:left}.up{color:#c00}.down{color:#080}"
            ".note{color:#777;font-size:.85em}</style>\n</head>\n<body>\n";
    html += "<h1>" + Escape(title) + "</h1>\n" + body;
    html += "<p class=\"note\">" + DateText(market.TradeDate()) + " " + TimeText(frame.recordTime) +
            "　本页由演示行情服务根据模拟行情生成，不构成投资建议。　<a href=\"/\">资讯首页</a></p>\n";
    html += "</body>\n</html>\n";
    return html;
}

// Reports the missing page with status 404, using the same page frame as every other reply.
PortalPage NotFound(const Market& market, const Frame& frame, const std::string& message) {
    return {404, Page(market, frame, "未找到页面", "<p>" + Escape(message) + "</p>\n")};
}

// Names are stored as GBK and are converted to UTF-8 before escaping, because the page is declared
// utf-8.
std::string Name(const Stock& s) {
    return Escape(GbkToUtf8(s.nameGbk));
}

// Prices are integer ticks. A divisor of 1000 gives three decimals and any other divisor gives
// two: 12345 ticks is "12.345" at 1000 and "123.45" at 100.
std::string PriceText(int32_t ticks, int div) {
    return Format("%.*f", div == 1000 ? 3 : 2, static_cast<double>(ticks) / div);
}

// Percent change against the previous close, both in ticks. For example, last 1050 against 1000
// gives 5.0.
double ChangePct(const Stock& s, const StockNow& now) {
    return (now.last - s.prevClose) * 100.0 / s.prevClose;
}

// Kinds 0 and 10 are the only ones counted in the statistics and rankings below.
bool IsAShare(const Stock& s) {
    return s.kind == 0 || s.kind == 10;
}

// Today's volume against the average day's pace so far.
double VolumeRatio(const Stock& s, const StockNow& now, const Frame& frame) {
    // The minute is floored at 1, so the division is defined before the open and at minute 0.
    const int minutes = std::max(1, frame.pos.minute);
    // Projects the lots traded so far over 241 minutes, then divides by the average day. For
    // example, 120000 shares is 1200 lots; at minute 60 that projects to 4820, and with an average
    // of 2410 lots the ratio is 2.0. A stock with no average gets 0.
    return s.avgDailyLots > 0 ? now.volume / 100 * 241 / minutes / s.avgDailyLots : 0.0;
}

// Links to the path that PortalPageFor routes to StockComment (show.asp with type=1).
std::string StockLink(const Stock& s) {
    return "<a href=\"/fsweb/ForSoftware/show.asp?type=1&amp;code=" + s.display + "\">" + Name(s) + "</a>";
}

// A negative minute means before the open. Exactly 113000 is treated as the midday break, and any
// time from 150000 on as the close.
std::string Phase(const Frame& frame) {
    if (frame.pos.minute < 0) return "开盘前";
    if (frame.recordTime >= 150000) return "收盘";
    if (frame.recordTime == 113000) return "午间休市";
    return "盘中" + TimeText(frame.recordTime);
}

struct MarketStats {
    int rising = 0, falling = 0, flat = 0, limitUp = 0, limitDown = 0, suspended = 0;
};

// Rows of market.Stocks() and frame.stocks correspond index by index. Suspensions count for every
// A share. Rises, falls and limit hits count only for shares that traded, and a limit counts only
// when the last price equals it to the tick.
MarketStats Stats(const Market& market, const Frame& frame) {
    MarketStats m;
    for (std::size_t r = 0; r < market.Stocks().size(); ++r) {
        const Stock& s = market.Stocks()[r];
        const StockNow& now = frame.stocks[r];
        if (!IsAShare(s)) continue;
        m.suspended += s.suspended;
        if (!now.traded) continue;
        if (now.last > s.prevClose) ++m.rising;
        else if (now.last < s.prevClose) ++m.falling;
        else ++m.flat;
        m.limitUp += now.last == s.limitUp;
        m.limitDown += now.last == s.limitDown;
    }
    return m;
}

double IndexChange(const Market& market, const Frame& frame, int row) {
    const double prev = market.Indices()[row].prevClose;
    // Returns 0 for an index with no positive previous close, instead of dividing by it.
    return prev > 0 ? (frame.indices[row].last - prev) * 100 / prev : 0.0;
}

// The point change and the percentage use the same sign for colour, so both cells of a row always
// share one tone.
std::string IndexTable(const Market& market, const Frame& frame, std::initializer_list<int> rows) {
    std::string t = "<table>\n<tr><th class=\"l\">指数</th><th>最新</th><th>涨跌</th><th>涨跌幅</th><th>开盘</th>"
                    "<th>最高</th><th>最低</th><th>成交额(亿元)</th></tr>\n";
    for (const int row : rows) {
        const IndexInfo& info = market.Indices()[row];
        const IndexNow& idx = frame.indices[row];
        const double change = idx.last - info.prevClose;
        t += "<tr><td class=\"l\">" + Escape(GbkToUtf8(info.nameGbk)) + "</td>";
        t += Format("<td>%.2f</td>", idx.last);
        t += "<td>" + Toned(change, Signed(change, 2)) + "</td>";
        t += "<td>" + Toned(change, Signed(IndexChange(market, frame, row), 2, "%")) + "</td>";
        t += Format("<td>%.2f</td><td>%.2f</td><td>%.2f</td><td>%.2f</td></tr>\n", idx.open, idx.high, idx.low,
                    idx.amount / 1e8);
    }
    return t + "</table>\n";
}

// Rows of the traded A shares, best first by a score; at most n.
template <typename Score>
std::vector<int> TopStocks(const Market& market, const Frame& frame, std::size_t n, Score score) {
    // Scores are stored negated, so the ascending partial_sort puts the highest first. Equal
    // scores fall back to the lower row first.
    std::vector<std::pair<double, int>> scored;
    for (std::size_t r = 0; r < market.Stocks().size(); ++r) {
        if (!IsAShare(market.Stocks()[r]) || !frame.stocks[r].traded) continue;
        const double v = score(static_cast<int>(r));
        // A NaN score leaves the stock out entirely. DarkHorses relies on this to filter its
        // candidates.
        if (!std::isnan(v)) scored.emplace_back(-v, static_cast<int>(r));
    }
    // Caps n at the candidate count, so fewer traded shares simply give a shorter list.
    n = std::min(n, scored.size());
    std::partial_sort(scored.begin(), scored.begin() + static_cast<std::ptrdiff_t>(n), scored.end());
    std::vector<int> rows;
    for (std::size_t i = 0; i < n; ++i) rows.push_back(scored[i].second);
    return rows;
}

std::string StockRowCells(const Market& market, const Frame& frame, int row) {
    const Stock& s = market.Stocks()[row];
    const StockNow& now = frame.stocks[row];
    const double change = ChangePct(s, now);
    // Five cells: code, linked name, price, toned percent change and volume ratio. Turnover is
    // shown in units of ten thousand (amount / 1e4).
    return "<td class=\"l\">" + s.display + "</td><td class=\"l\">" + StockLink(s) + "</td><td>" +
           PriceText(now.last, s.priceDiv) + "</td><td>" + Toned(change, Signed(change, 2, "%")) + "</td>" +
           Format("<td>%.2f</td><td>%.0f</td>", VolumeRatio(s, now, frame), now.amount / 1e4);
}

// The header row is left open without its closing tag, so each table can append its own extra
// column before closing it.
const char* kStockHeader = "<tr><th class=\"l\">代码</th><th class=\"l\">名称</th><th>最新</th><th>涨跌幅</th>"
                           "<th>量比</th><th>成交额(万元)</th>";

// Industry moves today: the average change of each industry's traded A shares.
std::vector<std::pair<double, int>> IndustryMoves(const Market& market, const Frame& frame) {
    // Indexed by industry number, so each s.industry must lie below kIndustryCount.
    std::vector<double> sum(kIndustryCount, 0);
    std::vector<int> count(kIndustryCount, 0);
    for (std::size_t r = 0; r < market.Stocks().size(); ++r) {
        const Stock& s = market.Stocks()[r];
        if (!IsAShare(s) || !frame.stocks[r].traded) continue;
        sum[s.industry] += ChangePct(s, frame.stocks[r]);
        ++count[s.industry];
    }
    std::vector<std::pair<double, int>> moves;
    // Industries with no traded A share are left out rather than reported as flat.
    for (int i = 0; i < kIndustryCount; ++i)
        if (count[i] > 0) moves.emplace_back(sum[i] / count[i], i);
    // Sorted by average change, strongest first. std::sort is not stable, so industries with equal
    // averages come in no fixed order.
    std::sort(moves.begin(), moves.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    return moves;
}

// The verdict on a stock's trend: closes since its last ex-rights date (so that a gap does not
// count as a fall) with today's price, against their 5- and 20-day averages.
struct Trend {
    double ma5 = 0, ma20 = 0;
    std::string view;
};

Trend TrendOf(const Market& market, const Frame& frame, int row) {
    const Stock& s = market.Stocks()[row];
    std::vector<DayBar> bars;
    market.StockDays(row, bars);
    std::vector<ExRightsEvent> events;
    market.ExRights(row, events);
    const int32_t since = events.empty() ? 0 : events.back().date;
    std::vector<double> closes;
    // Walks the day bars from newest to oldest. It takes at most 19 closes and stops at the first
    // bar dated before the last ex-rights event, so a bar on that date still counts. With no
    // events, `since` is 0 and nothing stops the walk early.
    for (auto it = bars.rbegin(); it != bars.rend() && closes.size() < 19 && it->date >= since; ++it)
        closes.push_back(it->close);
    // Today's last price becomes element 0, giving at most 20 values, newest first.
    closes.insert(closes.begin(), frame.stocks[row].last);
    auto average = [&](std::size_t n) {
        // Averages the newest n values in ticks, then converts them to currency units. If fewer
        // than n values exist it returns 0, which is how the ma20 <= 0 branch detects a short
        // history.
        return closes.size() >= n ? std::accumulate(closes.begin(), closes.begin() + n, 0.0) / n / s.priceDiv
                                  : 0.0;
    };
    Trend t;
    t.ma5 = average(5);
    t.ma20 = average(20);
    const double price = static_cast<double>(frame.stocks[row].last) / s.priceDiv;
    // A suspended stock gets its own verdict before the averages are looked at.
    if (s.suspended) {
        t.view = "今日停牌，复牌后再作判断。";
    } else if (t.ma20 <= 0) {
        t.view = "除权或上市以来交易日不足二十天，暂以观察为主。";
    } else if (price > t.ma5 && t.ma5 > t.ma20) {
        t.view = Format("股价位于5日均线（%.2f元）和20日均线（%.2f元）之上，短线趋势向上，可持股观察，"
                        "跌破5日均线时注意减仓。",
                        t.ma5, t.ma20);
    } else if (price < t.ma5 && t.ma5 < t.ma20) {
        t.view = Format("股价受制于5日均线（%.2f元）和20日均线（%.2f元），短线趋势偏弱，"
                        "不宜追涨，等待企稳信号。",
                        t.ma5, t.ma20);
    } else {
        t.view = Format("股价在5日均线（%.2f元）与20日均线（%.2f元）之间震荡，方向尚不明朗，"
                        "可在区间内高抛低吸。",
                        t.ma5, t.ma20);
    }
    return t;
}

PortalPage Home(const Market& market, const Frame& frame) {
    const MarketStats m = Stats(market, frame);
    std::string body = "<p>" + Phase(frame) +
                       Format("：上涨%d家，下跌%d家，平盘%d家，涨停%d家，跌停%d家，停牌%d家。</p>\n", m.rising,
                              m.falling, m.flat, m.limitUp, m.limitDown, m.suspended);
    // Only the Shanghai composite and Shenzhen component rows appear on the home page.
    body += IndexTable(market, frame, {kShanghaiComposite, kShenzhenComponent});
    body += "<ul>\n";
    static const char* const kItems[] = {"即时解盘", "大盘综述", "市场传闻", "黑马推荐", "专家在线"};
    // Menu types 1 to 5 under /fsweb/forsoftware/show0.asp map in this order to the five builders
    // dispatched in PortalPageFor.
    for (int i = 0; i < 5; ++i)
        body += Format("<li><a href=\"/fsweb/ForSoftware/show0.asp?type=%d\">%s</a></li>\n", i + 1, kItems[i]);
    // These two links use the shorter /forsoftware/ folder, which PortalPageFor routes separately
    // to MarketComments and Upgrade.
    body += "<li><a href=\"/forsoftware/show0.asp?type=4\">个股点评</a></li>\n"
            "<li><a href=\"/forsoftware/download.asp\">软件升级</a></li>\n</ul>\n";
    return {200, Page(market, frame, "Marvex资讯", body)};
}

PortalPage Commentary(const Market& market, const Frame& frame) {
    std::string body;
    // Before the open there are no intraday figures to describe, so the page reports only the two
    // previous closes.
    if (frame.pos.minute < 0) {
        body = Format("<p>今日尚未开盘。上证指数昨收%.2f点，深证成份指数昨收%.2f点。</p>\n",
                      market.Indices()[kShanghaiComposite].prevClose,
                      market.Indices()[kShenzhenComponent].prevClose);
        return {200, Page(market, frame, "即时解盘", body)};
    }
    const IndexNow& sh = frame.indices[kShanghaiComposite];
    const double prev = market.Indices()[kShanghaiComposite].prevClose;
    const double change = IndexChange(market, frame, kShanghaiComposite);
    const char* opening = sh.open > prev ? "高开" : sh.open < prev ? "低开" : "平开";
    // Thresholds are percent changes of the composite. For example, +0.5 gives "小幅上扬", -0.5 gives
    // "窄幅回落" and -1.0 gives "明显走弱".
    const char* course = change > 0.8 ? "震荡走高" : change > 0 ? "小幅上扬" : change > -0.8 ? "窄幅回落" : "明显走弱";
    body += "<p>截至" + TimeText(frame.recordTime) +
            Format("，上证指数%s于%.2f点后%s，盘中最高%.2f点，最低%.2f点，现报%.2f点，", opening, sh.open, course,
                   sh.high, sh.low, sh.last) +
            Toned(change, Signed(change, 2, "%")) +
            Format("；两市共成交%.1f亿元。</p>\n",
                   (frame.indices[kShanghaiComposite].amount + frame.indices[13].amount) / 1e8);
    const auto moves = IndustryMoves(market, frame);
    // The industry paragraph needs at least two industries, so that the leader and the laggard are
    // different entries.
    if (moves.size() >= 2) {
        body += "<p>板块方面，" + std::string(IndustryName(moves.front().second)) + "板块领涨（" +
                Toned(moves.front().first, Signed(moves.front().first, 2, "%")) + "），" +
                IndustryName(moves.back().second) + "板块表现最弱（" +
                Toned(moves.back().first, Signed(moves.back().first, 2, "%")) + "）。</p>\n";
    }
    body += "<h2>涨幅居前</h2>\n<table>\n" + std::string(kStockHeader) + "</tr>\n";
    // The top five traded A shares by percent change.
    for (const int row : TopStocks(market, frame, 5, [&](int r) {
             return ChangePct(market.Stocks()[r], frame.stocks[r]);
         }))
        body += "<tr>" + StockRowCells(market, frame, row) + "</tr>\n";
    body += "</table>\n";
    return {200, Page(market, frame, "即时解盘", body)};
}

PortalPage Summary(const Market& market, const Frame& frame) {
    const MarketStats m = Stats(market, frame);
    std::string body = "<p>" + DateText(market.TradeDate()) + "，" + Phase(frame) + "。</p>\n";
    // The index rows shown are listed by number. Each must exist in both market.Indices() and
    // frame.indices.
    body += IndexTable(market, frame, {0, 1, 2, 8, 10, 11, 12, 13});
    body += "<h2>涨跌统计（Ａ股）</h2>\n<table>\n<tr><th>上涨</th><th>下跌</th><th>平盘</th><th>涨停</th>"
            "<th>跌停</th><th>停牌</th></tr>\n";
    body += Format("<tr><td>%d</td><td>%d</td><td>%d</td><td>%d</td><td>%d</td><td>%d</td></tr>\n</table>\n",
                   m.rising, m.falling, m.flat, m.limitUp, m.limitDown, m.suspended);
    body += "<h2>深市行业指数</h2>\n<table>\n<tr><th class=\"l\">指数</th><th>最新</th><th>涨跌幅</th>"
            "<th>成交额(亿元)</th></tr>\n";
    // Rows 16 to 37 inclusive give 22 sector indices, filled in order by iota.
    std::vector<int> rows(kLastSectorIndex - kFirstSectorIndex + 1);
    std::iota(rows.begin(), rows.end(), kFirstSectorIndex);
    // Sorted by percent change, highest first. stable_sort keeps equal changes in row order, so
    // the table does not reshuffle between requests.
    std::stable_sort(rows.begin(), rows.end(), [&](int a, int b) {
        return IndexChange(market, frame, a) > IndexChange(market, frame, b);
    });
    for (const int row : rows) {
        const double change = IndexChange(market, frame, row);
        body += "<tr><td class=\"l\">" + Escape(GbkToUtf8(market.Indices()[row].nameGbk)) + "</td>" +
                Format("<td>%.2f</td>", frame.indices[row].last) + "<td>" +
                Toned(change, Signed(change, 2, "%")) + "</td>" +
                Format("<td>%.2f</td></tr>\n", frame.indices[row].amount / 1e8);
    }
    body += "</table>\n";
    return {200, Page(market, frame, "大盘综述", body)};
}

PortalPage Rumours(const Market& market, const Frame& frame) {
    static const char* const kRumours[] = {"公司正在洽谈一项资产收购",     "公司新产品订单大幅增加",
                                           "有机构资金近日持续调研该公司", "公司拟推出高比例送转方案",
                                           "公司所在行业将获政策扶持",     "公司大股东有意增持股份"};
    std::string body = "<p>以下为市场流传的消息，均未经证实，请以公司公告为准。</p>\n<ul>\n";
    // The six traded A shares with the highest volume ratio.
    for (const int row : TopStocks(market, frame, 6, [&](int r) {
             return VolumeRatio(market.Stocks()[r], frame.stocks[r], frame);
         })) {
        const Stock& s = market.Stocks()[row];
        body += "<li>" + StockLink(s) + "（" + s.display + "）" +
                Format("今日量比%.2f，成交活跃。传闻称%s。</li>\n", VolumeRatio(s, frame.stocks[row], frame),
                       kRumours[static_cast<std::size_t>(s.code) % std::size(kRumours)]);
    }
    // The before-open note is appended after any rows, whenever the minute is negative.
    if (frame.pos.minute < 0) body += "<li>今日尚未开盘，暂无传闻。</li>\n";
    body += "</ul>\n";
    return {200, Page(market, frame, "市场传闻", body)};
}

PortalPage DarkHorses(const Market& market, const Frame& frame) {
    const auto moves = IndustryMoves(market, frame);
    // An industry missing from the moves, because none of its shares traded, counts as a move of
    // 0, which selects the "against the market" reason.
    auto industryMove = [&](int industry) {
        for (const auto& [move, i] : moves)
            if (i == industry) return move;
        return 0.0;
    };
    const auto rows = TopStocks(market, frame, 5, [&](int r) {
        const Stock& s = market.Stocks()[r];
        const double change = ChangePct(s, frame.stocks[r]);
        const double ratio = VolumeRatio(s, frame.stocks[r], frame);
        // Rising on rising volume but not yet at the limit.
        if (change < 1 || frame.stocks[r].last >= s.limitUp || ratio < 1.1) return std::nan("");
        return change * ratio;
    });
    std::string body = "<p>今日放量上攻、尚未涨停的个股：</p>\n<table>\n" + std::string(kStockHeader) +
                       "<th class=\"l\">理由</th></tr>\n";
    for (const int row : rows) {
        const Stock& s = market.Stocks()[row];
        const double sector = industryMove(s.industry);
        body += "<tr>" + StockRowCells(market, frame, row) + "<td class=\"l\">" +
                (sector > 0 ? std::string(IndustryName(s.industry)) + "板块走强，放量上攻"
                            : std::string("逆市放量走强")) +
                "</td></tr>\n";
    }
    body += "</table>\n";
    // The table header is still emitted when no stock qualifies, followed by this note.
    if (rows.empty()) body += "<p>目前没有符合条件的个股。</p>\n";
    return {200, Page(market, frame, "黑马推荐", body)};
}

PortalPage Experts(const Market& market, const Frame& frame) {
    std::string body = "<p>专家在线答疑，今日回答投资者关注度最高的个股问题。</p>\n";
    // The three traded A shares with the largest turnover amount.
    const auto rows = TopStocks(market, frame, 3, [&](int r) { return frame.stocks[r].amount; });
    for (const int row : rows) {
        const Stock& s = market.Stocks()[row];
        body += "<h2>问：" + Name(s) + "（" + s.display + "）现价" + PriceText(frame.stocks[row].last, s.priceDiv) +
                "元，后市如何操作？</h2>\n<p>答：" + TrendOf(market, frame, row).view + "</p>\n";
    }
    // The message assumes an empty list means before the open. The list is empty whenever no A
    // share has traded.
    if (rows.empty()) body += "<p>今日尚未开盘，答疑将于开盘后进行。</p>\n";
    return {200, Page(market, frame, "专家在线", body)};
}

PortalPage MarketComments(const Market& market, const Frame& frame) {
    std::string body = "<p>成交最活跃的个股点评，点名称可查看详细点评。</p>\n<table>\n" +
                       std::string(kStockHeader) + "<th class=\"l\">点评</th></tr>\n";
    for (const int row : TopStocks(market, frame, 10, [&](int r) { return frame.stocks[r].amount; })) {
        const Stock& s = market.Stocks()[row];
        const StockNow& now = frame.stocks[row];
        const double change = ChangePct(s, now);
        // The limit checks come first, so a stock sealed at its up limit gets that remark even
        // when its change exceeds 3%. Otherwise, for example, 2.5% gives "稳中有升" and -1% gives
        // "小幅回调".
        const char* word = now.last == s.limitUp     ? "封住涨停，强势明显"
                           : now.last == s.limitDown ? "封住跌停，注意风险"
                           : change > 3              ? "放量走强"
                           : change > 0              ? "稳中有升"
                           : change == 0             ? "平盘整理"
                           : change > -3             ? "小幅回调"
                                                     : "走势偏弱";
        body += "<tr>" + StockRowCells(market, frame, row) + "<td class=\"l\">" + word + "</td></tr>\n";
    }
    body += "</table>\n";
    return {200, Page(market, frame, "个股点评", body)};
}

PortalPage StockComment(const Market& market, const Frame& frame, int row) {
    const Stock& s = market.Stocks()[row];
    const StockNow& now = frame.stocks[row];
    const int div = s.priceDiv;
    const double change = ChangePct(s, now);
    std::string body = "<table>\n";
    auto line = [&body](const char* label, const std::string& value) {
        body += std::string("<tr><th class=\"l\">") + label + "</th><td>" + value + "</td></tr>\n";
    };
    line("所属行业", IndustryName(s.industry));
    line("最新价", PriceText(now.last, div));
    line("涨跌幅", Toned(change, Signed(change, 2, "%")));
    line("昨收", PriceText(s.prevClose, div));
    // Open, high and low are shown only for a stock that has traded today.
    if (now.traded) {
        line("今开", PriceText(now.open, div));
        line("最高", PriceText(now.high, div));
        line("最低", PriceText(now.low, div));
    }
    line("成交量(手)", Format("%.0f", now.volume / 100));
    line("成交额(万元)", Format("%.2f", now.amount / 1e4));
    // Turnover as a percentage of tradable shares. For example, 500000 shares over 50000000 gives
    // "1.00%".
    line("换手率", Format("%.2f%%", now.volume * 100 / s.tradableShares));
    line("量比", Format("%.2f", VolumeRatio(s, now, frame)));
    line("涨停价", PriceText(s.limitUp, div));
    line("跌停价", PriceText(s.limitDown, div));
    body += "</table>\n";
    std::string state;
    // The limit note appears only for a traded stock at its limit, and is prefixed to the trend
    // verdict.
    if (now.traded && now.last == s.limitUp)
        state = "股价封于涨停板。";
    else if (now.traded && now.last == s.limitDown)
        state = "股价封于跌停板。";
    body += "<p>" + state + TrendOf(market, frame, row).view + "</p>\n";
    return {200, Page(market, frame, GbkToUtf8(s.nameGbk) + "（" + s.display + "）个股点评", body)};
}

PortalPage FinanceTable(const Market& market, const Frame& frame, int row) {
    const Stock& s = market.Stocks()[row];
    const std::string title = GbkToUtf8(s.nameGbk) + "（" + s.display + "）财务报表";
    std::vector<FinanceReport> reports;
    FinanceReports(market, row, reports);
    // With no reports, the reason depends on HasFinance: either a new listing without reports yet,
    // or a security that discloses none.
    if (reports.empty()) {
        const char* why = HasFinance(s) ? "该公司上市不久，尚未披露定期报告。" : "该证券不披露公司财务报表。";
        return {200, Page(market, frame, title, std::string("<p>") + why + "</p>\n")};
    }
    std::string body = "<h2>主要财务指标</h2>\n<table>\n<tr><th class=\"l\">报告期</th>";
    for (const FinanceReport& r : reports)
        body += Format("<th>%d%s</th>", r.date / 10000, r.annual ? "年报" : "中报");
    body += "</tr>\n";
    struct Field {
        const char* label;
        // A pointer to member lets the single loop below print every numeric field of a report
        // from this table.
        double FinanceReport::*value;
        int decimals;
    };
    static const Field kFields[] = {{"每股收益(元)", &FinanceReport::earningsPerShare, 2},
                                    {"每股净资产(元)", &FinanceReport::assetsPerShare, 2},
                                    {"净资产收益率(%)", &FinanceReport::returnOnEquity, 2},
                                    {"主营业务收入(万元)", &FinanceReport::mainRevenue, 0},
                                    {"主营业务利润(万元)", &FinanceReport::mainProfit, 0},
                                    {"营业利润(万元)", &FinanceReport::operatingProfit, 0},
                                    {"利润总额(万元)", &FinanceReport::totalProfit, 0},
                                    {"所得税(万元)", &FinanceReport::incomeTax, 0},
                                    {"净利润(万元)", &FinanceReport::netProfit, 0},
                                    {"总资产(万元)", &FinanceReport::totalAssets, 0},
                                    {"流动资产(万元)", &FinanceReport::currentAssets, 0},
                                    {"固定资产(万元)", &FinanceReport::fixedAssets, 0},
                                    {"流动负债(万元)", &FinanceReport::currentLiabilities, 0},
                                    {"长期负债(万元)", &FinanceReport::longTermLiabilities, 0},
                                    {"股东权益(万元)", &FinanceReport::equity, 0}};
    for (const Field& f : kFields) {
        body += std::string("<tr><th class=\"l\">") + f.label + "</th>";
        for (const FinanceReport& r : reports) body += Format("<td>%.*f</td>", f.decimals, r.*f.value);
        body += "</tr>\n";
    }
    // The share structure uses the first report, which this code takes to be the newest.
    const FinanceReport& newest = reports.front();
    body += "</table>\n<h2>股本结构（万股）</h2>\n<table>\n";
    body += Format("<tr><th class=\"l\">股本总额</th><td>%.0f</td></tr>\n<tr><th class=\"l\">流通股</th>"
                   "<td>%.0f</td></tr>\n<tr><th class=\"l\">国家持股</th><td>%.0f</td></tr>\n"
                   "<tr><th class=\"l\">境内法人持股</th><td>%.0f</td></tr>\n</table>\n",
                   newest.totalShares, newest.tradableShares, newest.stateShares, newest.legalPersonShares);
    return {200, Page(market, frame, title, body)};
}

PortalPage Upgrade(const Market& market, const Frame& frame) {
    // SORVIK_VERSION must expand to a string literal, because it is joined to the text at compile
    // time.
    const std::string body = "<p>您使用的 Sorvik " SORVIK_VERSION " 已是最新版本，无需升级。</p>\n";
    return {200, Page(market, frame, "软件升级", body)};
}

} // namespace

bool IsPortalPath(std::string_view path) {
    // The lowercase comparison makes the portal folders match in any letter case.
    const std::string p = Lower(path);
    return p == "/" || p.starts_with("/forsoftware/") || p.starts_with("/fsweb/forsoftware/");
}

PortalPage PortalPageFor(const Market& market, const Frame& frame, std::string_view path,
                         const std::multimap<std::string, std::string>& query) {
    const std::string p = Lower(path);
    // The query value is compared exactly, without case folding, so only "1" to "5" select a
    // column.
    const std::string type = QueryValue(query, "type");
    if (p == "/") return Home(market, frame);
    if (p == "/fsweb/forsoftware/show0.asp") {
        if (type == "1") return Commentary(market, frame);
        if (type == "2") return Summary(market, frame);
        if (type == "3") return Rumours(market, frame);
        if (type == "4") return DarkHorses(market, frame);
        if (type == "5") return Experts(market, frame);
        return NotFound(market, frame, "没有这个栏目。");
    }
    // Under the shorter folder, show0.asp serves only type 4. Any other type falls through to the
    // 404 below.
    if (p == "/forsoftware/show0.asp" && type == "4") return MarketComments(market, frame);
    if (p == "/forsoftware/download.asp") return Upgrade(market, frame);
    // The stock comment and the finance table share the code lookup below. They differ only in
    // their folder and type.
    const bool comment = p == "/fsweb/forsoftware/show.asp" && type == "1";
    const bool finance = p == "/forsoftware/show.asp" && type == "2";
    if (!comment && !finance) return NotFound(market, frame, "没有这个页面。");
    const std::string code = QueryValue(query, "code");
    // A code that is not six digits skips the lookup and is treated as unknown. NotFound escapes
    // the code before quoting it in the message.
    const int row = SixDigits(code) ? market.StockRow(code) : -1;
    if (row < 0) return NotFound(market, frame, "没有代码为“" + code + "”的股票。");
    return comment ? StockComment(market, frame, row) : FinanceTable(market, frame, row);
}

} // namespace sorvik::quoted
