/*
 * Draws the K-line chart: price bars, volume bars and an indicator pane, with averages, a market
 * overlay, chip distribution, ex-rights markers, a cursor with its data box, and the drawing
 * tools' figures on top. Paint drives everything. LoadData copies the series from the data center
 * only when a generation stamp or the dirty_ flag says it changed, UpdateView lays out the panes
 * and the visible window, KLine scans that window for its extremes, and the painting steps then
 * run in a fixed order inside the graph's clip. Setters only record settings and mark dirty_, so
 * their effect appears on the next paint. The scratch vectors upRects_, downRects_, points_ and
 * lines_ batch the drawing, and pixels_ is valid only while Paint runs. The mouse handlers keep
 * PointerState, which decides whether a move drags the data box, a pane divider or the chart, and
 * an active drawing tool takes every mouse event first.
 */
#include "charts/HistoryGraph.h"

#include "analysis/TechEngine.h"
#include "market/TimeUtils.h"
#include "platform/GbkText.h"
#include "ui/DrawUtils.h"

#include <QDate>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace sorvik {
namespace {

// std::nearbyint uses the current rounding mode, which by default rounds halves to even: 2.5 gives
// 2 and 3.5 gives 4.
int Rnd(double v) {
    return static_cast<int>(std::nearbyint(v));
}

// Font family names passed to ClassicFont: the first for captions, titles and the data box, the
// second for numbers, axis labels and legends.
const QString kSong = QStringLiteral("宋体");
const QString kVerdana = QStringLiteral("Verdana");

// One-pixel lines and hollow boxes as filled rectangles: drawn in one call per colour without a pen.
void AddVLine(std::vector<QRect>& r, int x, int y1, int y2) {
    // The rectangle covers both end rows whatever their order: y1 = 10 and y2 = 7 give a rectangle
    // at y 7 that is 4 rows tall (7 to 10).
    r.emplace_back(x, std::min(y1, y2), 1, std::abs(y2 - y1) + 1);
}

// Top and bottom are inclusive rows. When the box is at most two pixels wide or at most two rows
// tall it has no hollow inside, so it is filled solid.
void AddBox(std::vector<QRect>& r, int left, int top, int w, int bottom) {
    if (w <= 2 || bottom - top <= 1) {
        r.emplace_back(left, top, w, bottom - top + 1);
        return;
    }
    // Outline as four rectangles: full-width rows at top and bottom, then the two sides between
    // them. With w = 5, top = 10 and bottom = 20 that gives rows 10 and 20, plus columns left and
    // left + 4 covering rows 11 to 19.
    r.emplace_back(left, top, w, 1);
    r.emplace_back(left, bottom, w, 1);
    r.emplace_back(left, top + 1, 1, bottom - top - 1);
    r.emplace_back(left + w - 1, top + 1, 1, bottom - top - 1);
}

QString TwoDigits(int v) {
    // Zero-pads to two digits: 7 gives "07" and 12 stays "12".
    return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0'));
}

bool IsMinuteKind(uint8_t kind) {
    // Relies on the minute kinds being numbered contiguously from kFiveMinutes to kSixtyMinutes.
    return kind >= TBaseKLine::kFiveMinutes && kind <= TBaseKLine::kSixtyMinutes;
}

// Weekdays strictly between two YYYYMMDD dates.
int WeekdaysBetween(uint32_t from, uint32_t to) {
    // Splits a YYYYMMDD integer into year, month and day for QDate. Any date QDate rejects makes
    // the whole function return 0.
    auto dayNumber = [](uint32_t d) {
        const QDate q(static_cast<int>(d / 10000), static_cast<int>(d / 100 % 100),
                      static_cast<int>(d % 100));
        return q;
    };
    QDate a = dayNumber(from), b = dayNumber(to);
    if (!a.isValid() || !b.isValid()) return 0;
    // The count stops at 10, so the result never exceeds 10. Callers only test it against zero.
    // From a Friday to the next Monday gives 0; to the next Tuesday gives 1, for the Monday.
    int n = 0;
    for (QDate d = a.addDays(1); d < b && n < 10; d = d.addDays(1))
        if (d.dayOfWeek() <= 5) ++n;
    return n;
}

// How the indicator pane draws one indicator: zero line, bar decoration and the start of each line.
enum class TZero { None, GridDot, White, Level };
enum class TDecor { None, Candles, American, Macd, Sar, Twr };
// Starts[k] is the first bar at which line k is drawn, which skips the warm-up bars whose values
// the indicator cannot yet have. DecorLine selects which lines feed the bar decoration, and
// DottedLine is -1 when no line is dotted.
struct TTechPlan {
    TZero Zero = TZero::None;
    TDecor Decor = TDecor::None;
    int DecorLine = 0;           // first line of the bar decoration
    int64_t DecorStart = 0;      // MACD bars start
    std::vector<int64_t> Starts; // one per drawn line, line k from Starts[k]
    int DottedLine = -1;
};

// Builds the plan from the indicator name and its first five parameters, zero where a parameter is
// absent. A name not listed here keeps the empty plan: no zero line, no decoration and no Starts,
// so PaintTechPane draws none of its lines.
void PlanFor(const std::string& name, const int64_t* p, TTechPlan& plan) {
    plan = TTechPlan{};
    // The longer of the first two periods, used by MACD, DMA, CHAIKIN and MASS. With MACD
    // parameters 12, 26, 9: m01 = 26, the lines start at 26 and 35, and the bars start at 35.
    const int64_t m01 = std::max(p[0], p[1]);
    if (name == "EXPMA") {
        plan.Decor = TDecor::Candles;
        plan.DecorLine = 2;
        plan.Starts = {p[0], p[1]};
    } else if (name == "MACD") {
        plan.Zero = TZero::GridDot;
        plan.Decor = TDecor::Macd;
        plan.DecorLine = 2;
        plan.DecorStart = m01 + p[2];
        plan.Starts = {m01, m01 + p[2]};
    } else if (name == "MTM") {
        plan.Zero = TZero::White;
        plan.Starts = {p[0]};
    } else if (name == "KDJ") {
        plan.Starts = {p[0], p[0], p[0]};
    } else if (name == "RSI") {
        plan.Starts = {p[0] + 1, p[1] + 1};
    } else if (name == "OBV" || name == "ASI") {
        plan.Starts = {0};
    } else if (name == "PSY") {
        plan.Starts = {p[0] + 1};
    } else if (name == "BOLL") {
        plan.Decor = TDecor::American;
        plan.DecorLine = 4;
        // The band lines start one period after the middle line has warmed up: with p0 = 20, the
        // lines start at 20, 41 and 41.
        plan.Starts = {p[0], 2 * p[0] + 1, 2 * p[0] + 1};
    } else if (name == "WR" || name == "CCI" || name == "WVAD") {
        plan.Starts = {p[0]};
    } else if (name == "ROC" || name == "OSC" || name == "EMV" || name == "VR") {
        plan.Zero = name == "VR" ? TZero::None : TZero::White;
        plan.Starts = {p[0], p[1]};
    } else if (name == "BRAR") {
        plan.Starts = {p[0], p[0]};
    } else if (name == "BIAS") {
        plan.Zero = TZero::White;
        plan.Starts = {p[0], p[1], p[2]};
    } else if (name == "CR") {
        plan.Zero = TZero::White;
        plan.Starts = {p[0], p[1], p[2], p[3], p[4]};
    } else if (name == "B3612") {
        plan.Zero = TZero::White;
        // Fixed start bars that do not follow the parameters.
        plan.Starts = {6, 12};
    } else if (name == "DMI") {
        plan.Starts = {p[0], p[0], p[0], p[0]};
    } else if (name == "TREND") {
        plan.Decor = TDecor::Candles;
        plan.DecorLine = 3;
        plan.Starts = {p[0], p[0], p[0]};
    } else if (name == "TAPI") {
        plan.Zero = TZero::White;
        plan.Starts = {p[0], p[0]};
    } else if (name == "SAR") {
        plan.Decor = TDecor::Sar;
        plan.DecorLine = 2;
    } else if (name == "DMA") {
        plan.Starts = {m01, m01 + p[0]};
    } else if (name == "TRIX") {
        plan.Starts = {p[0], p[1]};
        // The second TRIX line is drawn with a dotted pen.
        plan.DottedLine = 1;
    } else if (name == "TWR") {
        plan.Decor = TDecor::Twr;
        plan.Starts = {p[0]};
    } else if (name == "CHAIKIN") {
        plan.Zero = TZero::Level;
        plan.Starts = {m01};
    } else if (name == "SLOWKD") {
        // The smoothing periods add up, so each line starts after the sum of the earlier periods.
        const int64_t s = p[0] + p[1] + p[2];
        plan.Starts = {s, s + p[3]};
    } else if (name == "MASS") {
        plan.Starts = {m01};
    }
}

} // namespace

// ---- the graph ----

THistoryGraph::THistoryGraph(QPainter* canvas, int32_t code, const TTechParam* params,
                             std::shared_ptr<ITechCalc> engine)
    : TBaseGraph(canvas, code), Params(params ? *params : TTechParamFactory::GetTechParam()),
      KLine(Params, engine), MarketKLine(Params, engine) {
    // Without a caller's choice the graph opens on MACD. MarketKLine is always built for
    // kShanghaiIndex and shares the parameter store and engine with KLine.
    TechName = "MACD";
    KLine.Code = code;
    MarketKLine.Code = kShanghaiIndex;
}

void THistoryGraph::SetIndicator(const std::string& name) {
    // Skipped only when both this graph and KLine already use the name. Otherwise dirty_ makes the
    // next LoadSeries force a fresh copy of the series.
    if (name == TechName && KLine.TechName == name) return;
    TechName = name;
    KLine.SetIndicator(name);
    dirty_ = true;
}

void THistoryGraph::ParamChanged(const std::string& name) {
    // An empty name reloads the volume averages and recomputes the indicator. "VMA" reloads only
    // the volume averages, and the current indicator's name only recomputes it. The price averages
    // are never touched here.
    if (name.empty() || name == "VMA") KLine.ReloadVolumeAverages();
    if (name.empty() || name == TechName) KLine.RecalcIndicators();
}

void THistoryGraph::SetMAGroup(int n) {
    MAGroup = n;
    // A group of zero or less sets every average period to 0, which PaintAverages and PaintLegends
    // skip because they need a period above 1.
    if (n <= 0) {
        MAGroup = 0;
        for (std::size_t i = 0; i < TBaseKLine::kPriceMAs; ++i)
            KLine.PriceMAs[i].Period = MarketKLine.PriceMAs[i].Period = 0;
    } else {
        // Looks up the record "MA<n>". When it is missing, only MAGroup changes and the averages
        // keep their old periods.
        const TTechParamData* record = Params.FindParam("MA" + std::to_string(n));
        if (!record) return;
        // The first character of the record's coordinate attribute picks the period: 'M' month,
        // 'W' week, anything else day. An empty attribute counts as day.
        const char first = record->CoorAttr.empty() ? 'D' : record->CoorAttr[0];
        SetPeriod(first == 'M' ? TBaseKLine::kMonth : first == 'W' ? TBaseKLine::kWeek : TBaseKLine::kDay);
        // Copies as many periods as both the record and the average slots hold, into the stock
        // line and the market line alike.
        for (std::size_t i = 0; i < TBaseKLine::kPriceMAs && i < record->ParamSet.size(); ++i)
            KLine.PriceMAs[i].Period = MarketKLine.PriceMAs[i].Period = record->ParamSet[i].Value;
    }
    // Only the price averages follow the group; a change of period above has already marked the whole
    // series for the next paint.
    if (!dirty_) KLine.RecalcPriceAverages();
}

void THistoryGraph::SetPeriod(uint8_t kind) {
    // Setting the same kind again leaves dirty_ alone, so no reload follows.
    if (kind == PeriodKind) return;
    PeriodKind = KLine.PeriodKind = MarketKLine.PeriodKind = kind;
    dirty_ = true;
}

void THistoryGraph::SetLayout(int layout) {
    // Clamped to the five layouts 0 to 4.
    Layout = std::clamp(layout, 0, 4);
}

void THistoryGraph::SetAdjustMode(uint8_t mode) {
    // Marks the series dirty even when the mode does not change, so the next paint re-adjusts it.
    AdjustMode = mode;
    KLine.AdjustMode = mode;
    dirty_ = true;
}

void THistoryGraph::SetPartialAdjustDate(int32_t date) {
    PartialAdjustDate = date;
    // The partial-adjust date is tied to the code shown now. LoadSeries drops it once another code
    // is shown, and a date of 0 clears it.
    PartialAdjustCode = date != 0 ? Code : 0;
}

void THistoryGraph::LoadData() {
    LoadSeries();
}

void THistoryGraph::LoadSeries() {
    // With no data center nothing is loaded and dirty_ stays set for a later call.
    if (!DataCenter) return;
    KLine.Code = Code;
    // The records are copied again only when the source says they changed: a repaint with nothing new
    // neither copies nor compares the series.
    const bool withMarket = !IsIndex() && !IsMinuteKind(PeriodKind);
    // The stamp also carries the market index's generation only when the overlay can use it: for
    // stocks on day, week or month bars.
    const TCopyStamp stamp{DataCenter, Code, PeriodKind, DataCenter->Generation(Code),
                           withMarket ? DataCenter->Generation(kShanghaiIndex) : 0};
    // The stamp is stored before copying, so the next call compares against this one even when the
    // copy turns out to change nothing.
    const bool fresh = dirty_ || !(stamp == copied_);
    copied_ = stamp;
    // A fresh copy is recomputed only when what it is computed from changed: a snapshot that leaves the
    // series as it was keeps the averages and the indicator.
    auto same = [](const THistoryData& a, const THistoryData& b) {
        return a.Dates == b.Dates && a.Open == b.Open && a.High == b.High && a.Low == b.Low &&
               a.Close == b.Close && a.Volume == b.Volume && a.Amount == b.Amount;
    };
    auto give = [&](TBaseKLine& line, const THistoryData& series, bool force) {
        // Skipped unless forced when the new series is non-empty and equal to what the line
        // already holds, and the line already has bars.
        if (!force && series.Count() > 0 && same(series, line.Raw) && line.Count() > 0) return;
        // An empty source into an empty line is skipped too; forcing still hands the empty series
        // over.
        if (series.Count() == 0 && line.Count() == 0 && !force) return;
        line.SetSeries(series);
        // Only a reload of the stock line sets reloaded_, which makes UpdateView restore the
        // cursor's date and tell the drawing tools.
        if (&line == &KLine) reloaded_ = true;
    };
    // An index has no adjustment and no ex-rights events. Its own history also feeds the market
    // line.
    if (IsIndex()) {
        KLine.AdjustDate = 0;
        KLine.Events.clear();
        if (fresh) {
            DataCenter->GetIndex(Code, PeriodKind, IndexRec);
            give(KLine, IndexRec.History, dirty_);
            give(MarketKLine, IndexRec.History, dirty_);
        }
        dirty_ = false;
        return;
    }
    // A snapshot that is not fresh keeps StockRec from the last copy.
    if (fresh) DataCenter->GetStock(Code, PeriodKind, StockRec);
    bool force = dirty_;
    if (withMarket) {
        int32_t adjustDate = 0;
        // Chooses the adjustment date. Automatic mode 0 uses the fixed date written here,
        // automatic mode 1 uses the trade date, and manual mode uses the partial date when it
        // belongs to this code. Otherwise the date is 0 and the bars stay unadjusted.
        if (AutoAdjust && AdjustMode == 0)
            adjustDate = 19910101;
        else if (AutoAdjust && AdjustMode == 1)
            adjustDate = DataCenter->TradeDate();
        else if (!AutoAdjust && PartialAdjustCode == Code)
            adjustDate = PartialAdjustDate;
        // A partial-adjust date left over from another code is cleared here.
        if (!AutoAdjust && PartialAdjustCode != Code) {
            PartialAdjustDate = 0;
            PartialAdjustCode = 0;
        }
        const std::size_t events = StockRec.Quans.size();
        // Events are compared byte by byte, and only on a fresh copy. An unchanged snapshot never
        // reloads them.
        const bool eventsChanged =
            fresh && (KLine.Events.size() != events ||
                      (events > 0 && std::memcmp(KLine.Events.data(), StockRec.Quans.data(),
                                                 events * sizeof(TQuanItem)) != 0));
        if (eventsChanged) KLine.SetEvents(StockRec.Quans);
        // Any change to the events, the adjust date or the adjust mode forces a new copy, because
        // the adjusted prices depend on all three.
        force = force || eventsChanged || adjustDate != KLine.AdjustDate || KLine.AdjustMode != AdjustMode;
        KLine.AdjustDate = adjustDate;
        KLine.AdjustMode = AdjustMode;
        if (fresh || force) give(KLine, StockRec.History, force);
        if (fresh) {
            TIndexData& market = marketRec_;
            DataCenter->GetIndex(kShanghaiIndex, PeriodKind, market);
            // The market line uses dirty_ and not force: adjustment settings do not change the
            // index series.
            give(MarketKLine, market.History, dirty_);
        }
    } else {
        // Reached only for stocks on minute bars, since indexes returned above. These bars stay
        // unadjusted, and the copy is forced once when an adjustment or events from a daily view
        // are still set.
        force = force || KLine.AdjustDate != 0 || !KLine.Events.empty();
        KLine.AdjustDate = 0;
        KLine.Events.clear();
        if (fresh || force) give(KLine, StockRec.History, force);
    }
    // Clearing dirty_ here means later repaints copy only when the stamp changes.
    dirty_ = false;
}

void THistoryGraph::UpdateView() {
    // The panes are laid out before the window is computed, because the window depends on the pane
    // width.
    View.Layout(Left, Top, Right, Bottom, Layout, MainShareKVT, VolumeShareKVT, MainShareKV, MainShareKT);
    ComputeWindow();
    // After a reload the cursor goes back to the bar of its remembered date, and the drawing tools
    // re-anchor to the new series.
    if (reloaded_) {
        reloaded_ = false;
        SyncCursorToDate();
        DrawCenter.SeriesChanged();
    }
}

int64_t THistoryGraph::BarCount() const {
    // Period kinds outside 1 to 7 count as an empty series.
    return PeriodKind >= 1 && PeriodKind <= 7 ? static_cast<int64_t>(KLine.Count()) : 0;
}

void THistoryGraph::ComputeWindow() {
    const int64_t count = BarCount();
    const int64_t previousFirst = View.FirstVisible;
    // BarPitch is in eighths of a pixel. A pane 801 pixels wide (800 usable) at a pitch of 64 (8
    // pixels) fits 100 bars.
    View.SetWindow(count, ZoomLevel, ScrollOffset);
    const int64_t fit = (static_cast<int64_t>(View.PaneRight - View.PaneLeft - 1) * 8) / View.BarPitch;
    if (IsMinuteKind(PeriodKind)) {
        // Minute bars always ask for more history.
        NeedHistory = true;
    } else {
        const int32_t trade = DataCenter ? DataCenter->TradeDate() : 0;
        // Takes the second-to-last bar, since the last bar may be the current trade date's. A
        // weekday between that bar and the trade date means bars are missing.
        const bool gap = count >= 2 && trade > 0 &&
                         WeekdaysBetween(KLine.Shown.Dates[static_cast<std::size_t>(count - 2)],
                                         static_cast<uint32_t>(trade)) > 0;
        // More history is also wanted when the pane could show more bars than exist, or when the
        // window started within the first three bars before this call.
        NeedHistory = gap || fit > count || previousFirst < 3;
    }
    // Keeps the cursor inside the new window.
    if (View.WindowValid()) CursorIndex = std::clamp(CursorIndex, View.FirstVisible, View.LastVisible);
}

void THistoryGraph::SyncCursorToDate() {
    const PLongwordArray& dates = KLine.Shown.Dates;
    const int64_t count = BarCount();
    // Needs bars and at least as many dates. A remembered date outside the series leaves the index
    // as it was.
    if (count <= 0 || dates.size() < static_cast<std::size_t>(count)) return;
    const uint32_t d = static_cast<uint32_t>(CursorDate);
    if (d >= dates.front() && d <= dates[static_cast<std::size_t>(count - 1)])
        CursorIndex = std::lower_bound(dates.begin(), dates.begin() + count, d) - dates.begin();
    if (View.WindowValid()) CursorIndex = std::clamp(CursorIndex, View.FirstVisible, View.LastVisible);
}

bool THistoryGraph::BarRising(int64_t i) const {
    const float open = KLine.Shown.Open[static_cast<std::size_t>(i)];
    const float close = KLine.Shown.Close[static_cast<std::size_t>(i)];
    // A bar that opens and closes at the same price takes its direction from
    // KLine.PreviousBodyRising.
    if (close != open) return close > open;
    return KLine.PreviousBodyRising(i);
}

QString THistoryGraph::PeriodName(uint8_t kind) {
    static const QString names[] = {QStringLiteral("日K线"),     QStringLiteral("周K线"),
                                    QStringLiteral("月K线"),     QStringLiteral("5分钟K线"),
                                    QStringLiteral("15分钟K线"), QStringLiteral("30分钟K线"),
                                    QStringLiteral("60分钟K线")};
    // Kinds 1 to 7 map in order to day, week, month, then 5, 15, 30 and 60 minutes. Any other kind
    // gives an empty text.
    return kind >= 1 && kind <= 7 ? names[kind - 1] : QString();
}

QString THistoryGraph::CaptionText() const {
    const bool index = IsIndex();
    const char* field = index ? IndexRec.Name : StockRec.Name;
    // The name is a fixed-size GBK field, read with its size so the text stops at the field's end.
    const std::string gbk(FieldText(field, index ? sizeof IndexRec.Name : sizeof StockRec.Name));
    // "%8s" pads the GBK name to eight bytes on the left.
    const QString name = QString(std::max<int>(0, 8 - static_cast<int>(gbk.size())), QLatin1Char(' ')) +
                         QString::fromStdString(GbkToUtf8(gbk));
    const QString code = QString::fromStdString(DisplayCode(Code));
    if (index) return QStringLiteral("%1[%2]: %3").arg(name, code, PeriodName(PeriodKind));
    // Stocks use a full-width colon and a code right-justified to six characters; indexes use an
    // ASCII colon and a space.
    return QStringLiteral("%1[%2]∶%3").arg(name, code.rightJustified(6), PeriodName(PeriodKind));
}

QString THistoryGraph::RangeText() const {
    if (!View.WindowValid()) return QString();
    const uint32_t first = KLine.Shown.Dates[static_cast<std::size_t>(View.FirstVisible)];
    const uint32_t last = KLine.Shown.Dates[static_cast<std::size_t>(View.LastVisible)];
    const int64_t bars = View.LastVisible - View.FirstVisible + 1;
    // Minute bar dates are MMDDhhmm, so month, day, hour and minute come from successive digit
    // pairs. The total is bars times the bar length: 48 five-minute bars show 240 minutes.
    if (IsMinuteKind(PeriodKind)) {
        static const int minutes[] = {5, 15, 30, 60};
        auto text = [](uint32_t d) {
            return QStringLiteral("%1月%2日 %3:%4")
                .arg(d / 1000000)
                .arg(d / 10000 % 100)
                .arg(TwoDigits(static_cast<int>(d / 100 % 100)), TwoDigits(static_cast<int>(d % 100)));
        };
        return QStringLiteral("%1～%2(%3分钟)")
            .arg(text(first), text(last))
            .arg(bars * minutes[PeriodKind - TBaseKLine::kFiveMinutes]);
    }
    // Day, week and month dates are YYYYMMDD. The unit is taken with PeriodKind - 1, so day, week
    // and month are kinds 1 to 3.
    auto text = [](uint32_t d) {
        return QStringLiteral("%1.%2.%3")
            .arg(d / 10000, 4, 10, QLatin1Char('0'))
            .arg(TwoDigits(static_cast<int>(d / 100 % 100)), TwoDigits(static_cast<int>(d % 100)));
    };
    static const QString units[] = {QStringLiteral("日"), QStringLiteral("周"), QStringLiteral("月")};
    return QStringLiteral("%1～%2(%3%4)").arg(text(first), text(last)).arg(bars).arg(units[PeriodKind - 1]);
}

void THistoryGraph::FinishScales() {
    // These extremes come from KLine.ScanWindow, which Paint runs over the visible window before
    // this call.
    View.PriceMax = KLine.MaxHigh;
    View.PriceMin = KLine.MinLow;
    View.TechMax = KLine.TechMax;
    View.TechMin = KLine.TechMin;
    View.FinishVolumeScale(KLine.MaxVolume);
    // The overlay is built only for stocks with the main pane shown and the overlay switched on. A
    // failed alignment leaves it off for this paint.
    OverlayValid = !IsIndex() && ShowMarketOverlay && View.Main.Shown && BuildMarketOverlay();
    if (View.Main.Shown) {
        View.FinishPriceScale(ThreeDecimals());
        if (OverlayValid) {
            // Base is the close just before the window, or the first close when the window starts
            // at bar 0, which matches PaintMarketOverlay.
            const int64_t b = View.FirstVisible > 0 ? View.FirstVisible - 1 : 0;
            const double base = KLine.Shown.Close[static_cast<std::size_t>(b)];
            bool changed = false;
            // Widens the price range so the index's relative move fits. Base 10, PriceMax 10.5 and
            // OverlayRelMax 0.08 set PriceMax to 10.8. Any widening then adds 3.5% of the range at
            // both ends.
            if (base > 0 && (View.PriceMax - base) / base < OverlayRelMax) {
                View.PriceMax = base * (1 + OverlayRelMax);
                changed = true;
            }
            if (base > 0 && (View.PriceMin - base) / base > OverlayRelMin) {
                View.PriceMin = base * (1 + OverlayRelMin);
                changed = true;
            }
            if (changed) {
                const double d = View.PriceMax - View.PriceMin;
                View.PriceMax += 0.035 * d;
                View.PriceMin -= 0.035 * d;
            }
        }
    }
    const TTechParamData* record = Params.FindParam(TechName);
    const std::string attr = record ? record->CoorAttr : std::string();
    // A coordinate attribute of "p" fixes the indicator scale to 0 to 100, and "-p" does the same
    // with the scale mirrored.
    View.TechMirrored = attr == "-p";
    if (attr == "p" || attr == "-p") {
        View.TechMax = 100;
        View.TechMin = 0;
    }
}

bool THistoryGraph::BuildMarketOverlay() {
    OverlayCloses.clear();
    const THistoryData& index = MarketKLine.Shown;
    const THistoryData& stock = KLine.Shown;
    // No overlay without a valid window or index bars.
    if (!View.WindowValid() || index.Count() == 0) return false;
    std::size_t j = 0;
    const std::size_t n = index.Count();
    std::size_t aligned = n;
    // Walks the visible stock dates and the index dates together, so j only moves forward. One
    // stock date missing from the index drops the whole overlay.
    for (int64_t i = View.FirstVisible; i <= View.LastVisible; ++i) {
        const uint32_t date = stock.Dates[static_cast<std::size_t>(i)];
        while (j < n && index.Dates[j] < date) ++j;
        if (j >= n || index.Dates[j] != date) {
            OverlayCloses.clear();
            return false;
        }
        // Remembers the index position of the first visible date. The base is the index close on
        // the bar before it, or its first bar when there is none before.
        if (aligned == n) aligned = j;
        OverlayCloses.push_back(index.Close[j]);
    }
    OverlayBase = index.Close[aligned > 0 ? aligned - 1 : 0];
    if (OverlayBase <= 0) return false;
    // Each close's change relative to the base: base 2000 and a close of 2100 give 0.05. The
    // maximum and minimum feed FinishScales.
    OverlayRelMax = OverlayRelMin = (OverlayCloses[0] - OverlayBase) / OverlayBase;
    for (float c : OverlayCloses) {
        const double r = (c - OverlayBase) / OverlayBase;
        OverlayRelMax = std::max(OverlayRelMax, r);
        OverlayRelMin = std::min(OverlayRelMin, r);
    }
    return true;
}

// ---- painting ----

void THistoryGraph::Paint() {
    // Loading, layout and the window scan run before the canvas check, so the graph's state is
    // current even when no canvas is set.
    LoadData();
    UpdateView();
    if (View.WindowValid()) KLine.ScanWindow(View.FirstVisible, View.LastVisible);
    if (!Canvas) return;
    QPainter& p = *Canvas;
    // Saved here and restored at the end, so the clip and render hints do not leak into the
    // holder's other painting.
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    // Inside its bounds; a clip of one rectangle also lets the painter stroke lines on its fast path.
    p.setClipRect(RectOf(Left, Top, Right, Bottom), Qt::IntersectClip);
    TPixelCanvas pixels(p);
    // pixels_ points at this stack object and is cleared before the function returns. The fill and
    // line helpers may use it only during Paint.
    pixels_ = &pixels;
    PaintFrame();
    PaintCaption();
    if (View.WindowValid()) {
        // FinishScales must run before any axis or series, because each maps values through the
        // ranges it sets.
        FinishScales();
        // The chips are painted before the bars, so the bars stay over them.
        if (!IsIndex() && ShowChips && View.Main.Shown) PaintChips();
        PaintRangeCaption();
        if (View.Main.Shown) PaintPriceAxis();
        if (View.Volume.Shown) PaintVolumeAxis();
        PaintDateAxis();
        if (View.Main.Shown) {
            if (OverlayValid) PaintMarketOverlay();
            PaintBars();
            PaintHighLow();
            PaintAverages();
            PaintExRights();
        }
        if (View.Volume.Shown) {
            PaintVolumeBars();
            PaintVolumeAverages();
        }
        if (View.Tech.Shown) PaintTechPane();
        // PaintCursor paints the legends itself, at the cursor's bar. Otherwise they show the last
        // visible bar.
        if (CursorShown())
            PaintCursor();
        else
            PaintLegends();
        if (View.Main.Shown) PaintMarkedDate();
        if (PointerState == kDragDivider) PaintDividerMark();
        // The drawing tools' figures come last, on top of everything else in the main pane.
        if (View.Main.Shown) DrawCenter.Paint(p, View, Code, KLine.Shown.Dates);
    }
    pixels_ = nullptr;
    p.restore();
}

void THistoryGraph::PaintFrame() {
    QPainter& p = *Canvas;
    const int L = Left, T = Top, R = Right, B = Bottom;
    // The 60-pixel column right of R - 61 holds the axis labels. The 16 pixels under the top hold
    // the caption, and the 15 pixels above the bottom hold the date axis.
    FillRectColor(p, RectOf(L, T, R, B), Colors[Background]);
    DrawRect(p, L, T, R, B, Colors[FrameLine]);
    DrawVLine(p, R - 61, T + 16, B, Colors[FrameLine]);
    DrawHLine(p, L, T + 16, R, Colors[FrameLine]);
    for (const TPane* pane : {&View.Main, &View.Volume, &View.Tech}) {
        if (!pane->Shown) continue;
        // Each shown pane gets a frame line one pixel above and one below it, stopping at the axis
        // column.
        DrawHLine(p, L, pane->Top - 1, R - 60, Colors[FrameLine]);
        DrawHLine(p, L, pane->Bottom + 1, R - 60, Colors[FrameLine]);
    }
    DrawHLine(p, L, B - 15, R, Colors[FrameLine]);
}

void THistoryGraph::PaintCaption() {
    QPainter& p = *Canvas;
    const QString text = CaptionText();
    p.setFont(ClassicFont(kSong, 9));
    const int w = TextWidth(p.font(), text);
    // The title fill stops before the axis column even when the caption text is wider.
    FillRectColor(p, RectOf(Left + 1, Top + 1, std::min(Left + 4 + w, Right - 61), Top + 16),
                  Colors[TitleFill]);
    p.setPen(PlainPen(Colors[TitleText]));
    TextOut(p, Left + 2, Top + 2, text);
}

void THistoryGraph::PaintRangeCaption() {
    QPainter& p = *Canvas;
    p.setFont(ClassicFont(kSong, 9));
    p.setPen(PlainPen(Colors[TitleText]));
    TextOutRight(p, Right - 60, Top + 2, RangeText());
}

void THistoryGraph::PaintPriceAxis() {
    QPainter& p = *Canvas;
    const TPane& m = View.Main;
    // Grid lines start at the largest multiple of Unit at or below the minimum. The 1e-9 keeps an
    // exact multiple from flooring one unit lower through rounding error.
    const TAxisStep s = PriceAxisStep(View.PriceMin, View.PriceMax, View.GridCount, m.Top, m.Bottom);
    const bool three = ThreeDecimals();
    const double start = std::floor(View.PriceMin / s.Unit + 1e-9) * s.Unit;
    // Walks upward at most 100 steps. It stops once a line reaches the pane top and skips lines
    // within 5 pixels of the bottom.
    for (int k = 0; k < 100; ++k) {
        const double v = start + k * s.Step;
        const int y = View.PriceY(v);
        if (y <= m.Top) break;
        if (y > m.Bottom - 5) continue;
        DrawDotHLine(p, View.PaneLeft, y, View.PaneRight - 2, Colors[GridDot], 2);
        DrawNumberSmallLeft(p, Right - 58, y - 6, v, Colors[LabelText], three, false);
    }
}

void THistoryGraph::PaintVolumeAxis() {
    QPainter& p = *Canvas;
    const TPane& v = View.Volume;
    p.setFont(ClassicFont(kVerdana, 8));
    for (int k = 0; k < 3; ++k) {
        // Labels at the top and at one and two thirds down. VolumeMax 9000 gives 9000, 6000 and
        // 3000. The top label is not raised, so it stays inside the pane.
        const int y = v.Top + Rnd(v.Height() * k / 3.0);
        if (k > 0) DrawDotHLine(p, View.PaneLeft, y, View.PaneRight - 2, Colors[FrameLine], 2);
        p.setPen(PlainPen(Colors[QuantityText]));
        TextOut(
            p, Right - 58, y - (k == 0 ? 0 : 6),
            QString::number(static_cast<qint64>(std::nearbyint(View.VolumeMax - k * View.VolumeMax / 3))));
    }
}

void THistoryGraph::ComputeDateMarks() {
    DateMarks.clear();
    DateMarksWithYear = false;
    if (!View.WindowValid()) return;
    const PLongwordArray& dates = KLine.Shown.Dates;
    const bool minute = IsMinuteKind(PeriodKind);
    // Minimum spacing in pixels between marks: 35 for minute bars and 60 otherwise.
    const int gap = minute ? 35 : 60;
    int lastX = 1 << 30;
    // Walks from the newest bar to the oldest, so DateMarks holds the newest mark first.
    for (int64_t i = View.LastVisible; i >= View.FirstVisible; --i) {
        const uint32_t d = dates[static_cast<std::size_t>(i)];
        const uint32_t prev = i > 0 ? dates[static_cast<std::size_t>(i - 1)] : 0;
        // A bar qualifies when it is the first of a new month (YYYYMM differs from the bar before)
        // or, for minute bars, of a new day (MMDD differs). Bar 0 compares with 0, so it always
        // qualifies.
        const bool first = minute ? d / 10000 != prev / 10000 : d / 100 != prev / 100;
        if (!first) continue;
        const int x = View.BarX(i);
        // lastX starts far to the right, so the newest qualifying bar is always marked. A mark too
        // close to the last one placed is dropped.
        if (lastX - x <= gap) continue;
        DateMarks.push_back({i, QString()});
        lastX = x;
    }
    if (DateMarks.empty()) return;
    const uint32_t newest = dates[static_cast<std::size_t>(DateMarks.front().Bar)];
    const uint32_t oldest = dates[static_cast<std::size_t>(DateMarks.back().Bar)];
    // Years are shown only when there are at least three marks and the span is more than a year,
    // which is a difference above 10000 in YYYYMMDD.
    DateMarksWithYear = !minute && DateMarks.size() >= 3 && newest - oldest > 10000;
    for (TDateMark& m : DateMarks) {
        const uint32_t d = dates[static_cast<std::size_t>(m.Bar)];
        // Labels are "month.day" for minute bars, "two-digit year.month" with years, and the month
        // number otherwise.
        if (minute)
            m.Label = QStringLiteral("%1.%2").arg(d / 1000000).arg(d / 10000 % 100);
        else if (DateMarksWithYear)
            m.Label =
                QStringLiteral("%1.%2").arg(TwoDigits(static_cast<int>(d / 10000 % 100))).arg(d / 100 % 100);
        else
            m.Label = QString::number(d / 100 % 100);
    }
}

void THistoryGraph::PaintDateAxis() {
    QPainter& p = *Canvas;
    ComputeDateMarks();
    // Longer labels get the smaller font.
    p.setFont(ClassicFont(kVerdana, IsMinuteKind(PeriodKind) || DateMarksWithYear ? 8 : 9));
    for (const TDateMark& m : DateMarks) {
        const int x = View.BarX(m.Bar);
        DrawVLine(p, x, Bottom - 15, Bottom - 9, Colors[FrameLine]);
        for (const TPane* pane : {&View.Main, &View.Volume, &View.Tech})
            if (pane->Shown) DrawDotVLine(p, x, pane->Top + 1, pane->Bottom - 1, Colors[FrameLine], 3);
        p.setPen(PlainPen(Colors[AxisText]));
        TextOut(p, x + 2, Bottom - 15, m.Label);
    }
}

void THistoryGraph::AddCandle(int x, int yh, int yl, int yo, int yc, bool up) {
    std::vector<QRect>& r = up ? upRects_ : downRects_;
    // BarPitch is in eighths of a pixel, so below 9 the bars are too dense for bodies and each bar
    // is one line from high to low. The same happens when BarWidth is 1.
    const int w = View.BarWidth, left = x - w / 2;
    if (View.BarPitch < 9 || w == 1) {
        AddVLine(r, x, yh, yl);
        return;
    }
    const int top = std::min(yo, yc), bottom = std::max(yo, yc);
    // Falling bars get a wick through a filled body.
    if (!up) {
        AddVLine(r, x, yh, yl);
        r.emplace_back(left, top, w, bottom - top + 1);
        return;
    }
    // Rising: wicks above and below a hollow body.
    if (std::min(yh, yl) < top) AddVLine(r, x, std::min(yh, yl), top - 1);
    if (std::max(yh, yl) > bottom) AddVLine(r, x, bottom + 1, std::max(yh, yl));
    AddBox(r, left, top, w, bottom);
}

void THistoryGraph::AddAmericanBar(int x, int yh, int yl, int yc) {
    AddVLine(upRects_, x, yh, yl);
    // The close tick sticks out to the right, half a bar wide plus one pixel. It is left out when
    // bars are dense, and no open tick is drawn.
    if (View.BarPitch >= 9) upRects_.emplace_back(x, yc, View.BarWidth / 2 + 1, 1);
}

void THistoryGraph::FlushBars(bool american) {
    // American bars get the OHLC colour, or a fixed teal when dense. Only candles and volume bars
    // use the falling colour.
    FillRects(upRects_, !american ? Colors[CandleUp] : View.BarPitch < 9 ? QColor(0, 176, 176) : Colors[OhlcBar]);
    FillRects(downRects_, Colors[CandleDown]);
    // Emptied after each flush, so the next batch starts clean.
    upRects_.clear();
    downRects_.clear();
}

void THistoryGraph::FillRects(const std::vector<QRect>& rects, const QColor& color) {
    pixels_->FillRects(rects.data(), static_cast<int>(rects.size()), color);
}

void THistoryGraph::StrokePoints() {
    // Separate segments take the painter's direct cosmetic-line path, a polyline goes through the stroker;
    // a dotted pen keeps the polyline so its pattern runs on across the joints.
    if (Canvas->pen().style() != Qt::SolidLine) {
        // The caller sets the pen before this call. points_ has to hold the complete path.
        Canvas->drawPolyline(points_.data(), static_cast<int>(points_.size()));
        return;
    }
    lines_.clear();
    for (std::size_t k = 1; k < points_.size(); ++k) lines_.emplace_back(points_[k - 1], points_[k]);
    pixels_->DrawLines(lines_.data(), static_cast<int>(lines_.size()));
}

void THistoryGraph::PaintBars() {
    QPainter& p = *Canvas;
    const THistoryData& s = KLine.Shown;
    // Close-line mode joins the closes with one stroke and draws no boxes.
    if (BarKind == kCloseLine) {
        points_.clear();
        for (int64_t i = View.FirstVisible; i <= View.LastVisible; ++i)
            points_.emplace_back(View.BarX(i), View.PriceY(s.Close[static_cast<std::size_t>(i)]));
        p.setPen(CosmeticPen(Colors[PriceLine]));
        StrokePoints();
        return;
    }
    upRects_.clear();
    downRects_.clear();
    for (int64_t i = View.FirstVisible; i <= View.LastVisible; ++i) {
        const std::size_t k = static_cast<std::size_t>(i);
        const int x = View.BarX(i);
        const int yh = View.PriceY(s.High[k]), yl = View.PriceY(s.Low[k]), yc = View.PriceY(s.Close[k]);
        if (BarKind == kAmerican)
            AddAmericanBar(x, yh, yl, yc);
        else
            AddCandle(x, yh, yl, View.PriceY(s.Open[k]), yc, BarRising(i));
    }
    FlushBars(BarKind == kAmerican);
}

void THistoryGraph::PaintVolumeBars() {
    const THistoryData& s = KLine.Shown;
    // Same dense-bar rule as the candles: one line per bar.
    const bool thin = View.BarPitch < 9 || View.BarWidth == 1;
    const int w = View.BarWidth, half = w / 2;
    const int bottom = View.Volume.Bottom;
    upRects_.clear();
    downRects_.clear();
    for (int64_t i = View.FirstVisible; i <= View.LastVisible; ++i) {
        // Clamped to the pane bottom, so a zero volume still shows one row.
        const int y = std::min(View.VolumeY(s.Volume[static_cast<std::size_t>(i)]), bottom);
        const int x = View.BarX(i);
        const bool up = BarRising(i);
        std::vector<QRect>& r = up ? upRects_ : downRects_;
        if (thin)
            AddVLine(r, x, y, bottom);
        else if (up)
            AddBox(r, x - half, y, w, bottom);
        else
            r.emplace_back(x - half, y, w, bottom - y + 1);
    }
    FlushBars(false);
}

void THistoryGraph::PaintHighLow() {
    QPainter& p = *Canvas;
    const bool three = ThreeDecimals();
    // A bar right of the pane's middle gets its arrow and label to its left, so the text stays
    // inside the pane.
    const int middle = (View.PaneLeft + View.PaneRight) / 2;
    p.setFont(ClassicFont(kVerdana, 7));
    for (int k = 0; k < 2; ++k) {
        // The bars of the highest high and lowest low come from KLine's scan of the window. An
        // extreme off screen is skipped.
        const int64_t i = k == 0 ? KLine.MaxHighIndex : KLine.MinLowIndex;
        if (i < View.FirstVisible || i > View.LastVisible) continue;
        const float price = k == 0 ? KLine.MaxHigh : KLine.MinLow;
        const int x = View.BarX(i);
        const int y = View.PriceY(price);
        const bool left = x > middle;
        DrawArrow(p, left ? x - 2 : x + 2, y, left, Colors[LabelText]);
        const QString text = QString::number(price, 'f', three ? 3 : 2);
        p.setPen(PlainPen(Colors[LabelText]));
        // The label's top is kept inside the main pane, so an extreme at the pane edge still shows
        // its text.
        const int ty = std::clamp(y - 6, View.Main.Top, View.Main.Bottom - 12);
        if (left)
            TextOutRight(p, x - 13, ty, text);
        else
            TextOut(p, x + 13, ty, text);
    }
}

void THistoryGraph::PaintAverages() {
    QPainter& p = *Canvas;
    const double lo = View.PriceMin, hi = View.PriceMax;
    for (std::size_t k = 0; k < TBaseKLine::kPriceMAs; ++k) {
        const TPMA& ma = KLine.PriceMAs[k];
        // A period of 1 or less draws nothing, and neither do values that do not reach the last
        // visible bar.
        if (ma.Period <= 1 || ma.Values.size() <= static_cast<std::size_t>(View.LastVisible)) continue;
        // Starts no earlier than the average's period, skipping warm-up bars. It then skips
        // leading values outside the price range, so the line begins inside the pane.
        int64_t i = std::max<int64_t>(ma.Period, View.FirstVisible);
        while (i <= View.LastVisible &&
               (ma.Values[static_cast<std::size_t>(i)] < lo || ma.Values[static_cast<std::size_t>(i)] > hi))
            ++i;
        points_.clear();
        // Later values are clamped to the pane instead of breaking the line.
        for (; i <= View.LastVisible; ++i)
            points_.emplace_back(View.BarX(i), View.PriceY(std::clamp<double>(
                                                   ma.Values[static_cast<std::size_t>(i)], lo, hi)));
        if (points_.size() < 2) continue;
        // Average k uses the k-th main curve colour, matching its legend.
        p.setPen(CosmeticPen(Colors[MainCurve1 + static_cast<int>(k)]));
        StrokePoints();
    }
}

void THistoryGraph::PaintVolumeAverages() {
    QPainter& p = *Canvas;
    const double hi = View.VolumeMax;
    for (std::size_t k = 0; k < TBaseKLine::kVolumeMAs; ++k) {
        const TPMA& ma = KLine.VolumeMAs[k];
        if (ma.Period <= 1 || ma.Values.size() <= static_cast<std::size_t>(View.LastVisible)) continue;
        int64_t i = std::max<int64_t>(ma.Period, View.FirstVisible);
        while (i <= View.LastVisible && ma.Values[static_cast<std::size_t>(i)] > hi) ++i;
        points_.clear();
        for (; i <= View.LastVisible; ++i)
            points_.emplace_back(View.BarX(i), View.VolumeY(std::clamp<double>(
                                                   ma.Values[static_cast<std::size_t>(i)], 0, hi)));
        if (points_.size() < 2) continue;
        p.setPen(CosmeticPen(Colors[MainCurve1 + static_cast<int>(k)]));
        StrokePoints();
    }
}

void THistoryGraph::PaintTechLine(const PFloatArray& values, int64_t start, const QColor& color,
                                  bool dotted) {
    // Values shorter than the window draw nothing rather than reading past their end.
    if (values.size() <= static_cast<std::size_t>(View.LastVisible)) return;
    points_.clear();
    const double lo = View.TechMin, hi = View.TechMax;
    // The line begins at its planned start or at the window start, whichever is later. Values are
    // clamped into the indicator's range.
    for (int64_t i = std::max(start, View.FirstVisible); i <= View.LastVisible; ++i)
        points_.emplace_back(View.BarX(i),
                             View.TechY(std::clamp<double>(values[static_cast<std::size_t>(i)], lo, hi)));
    if (points_.size() < 2) return;
    QPen pen = CosmeticPen(color);
    if (dotted) pen.setStyle(Qt::DotLine);
    Canvas->setPen(pen);
    StrokePoints();
}

void THistoryGraph::PaintZeroLine(const QColor& color) {
    // The zero line is drawn only when 0 lies within the indicator's range.
    if (View.TechMin > 0 || View.TechMax < 0) return;
    DrawDotHLine(*Canvas, View.PaneLeft, View.TechY(0), View.PaneRight - 2, color, 2);
}

void THistoryGraph::PaintTechBars(const PFloatArray& open, const PFloatArray& high, const PFloatArray& low,
                                  const PFloatArray& close, bool american) {
    const std::size_t last = static_cast<std::size_t>(View.LastVisible);
    // Every array must reach the last visible bar. The open array is not needed for American bars.
    if (high.size() <= last || low.size() <= last || close.size() <= last ||
        (!american && open.size() <= last))
        return;
    const double lo = View.TechMin, hi = View.TechMax;
    auto y = [&](float v) { return View.TechY(std::clamp<double>(v, lo, hi)); };
    upRects_.clear();
    downRects_.clear();
    for (int64_t i = View.FirstVisible; i <= View.LastVisible; ++i) {
        const std::size_t k = static_cast<std::size_t>(i);
        const int x = View.BarX(i);
        const int yh = y(high[k]), yl = y(low[k]), yc = y(close[k]);
        if (american) {
            AddAmericanBar(x, yh, yl, yc);
            continue;
        }
        // Rising is decided on the indicator's own open and close. A tie falls back to the price
        // series' PreviousBodyRising for that bar.
        const bool up = close[k] != open[k] ? close[k] > open[k] : KLine.PreviousBodyRising(i);
        AddCandle(x, yh, yl, y(open[k]), yc, up);
    }
    FlushBars(american);
}

void THistoryGraph::PaintTechPane() {
    QPainter& p = *Canvas;
    const TPane& t = View.Tech;
    const TTechParamData* record = Params.FindParam(TechName);
    const std::string attr = record ? record->CoorAttr : std::string();
    const int h = t.Height();
    const int xLabel = Right - 58;
    p.setFont(ClassicFont(kVerdana, 8));
    auto label = [&](int y, const QString& text) {
        p.setPen(PlainPen(Colors[TechLevelText]));
        TextOut(p, xLabel, y - 6, text);
    };
    // A percent scale has dotted levels at 20%, 50% and 80% of the height. The labels from top
    // down are 100, 80, 50, 20, or 0, 20, 50, 80 when mirrored.
    if (attr == "p" || attr == "-p") {
        for (int tenth : {2, 5, 8})
            DrawDotHLine(p, View.PaneLeft, t.Top + Rnd(h * tenth / 10.0), View.PaneRight - 2,
                         Colors[TechLevelLine], 2);
        static const char* top[] = {"100", "80", "50", "20"};
        static const char* mirrored[] = {"0", "20", "50", "80"};
        const int ys[] = {t.Top + 6, t.Top + Rnd(h * 0.2), t.Top + Rnd(h * 0.5), t.Top + Rnd(h * 0.8)};
        for (int k = 0; k < 4; ++k) label(ys[k], QString::fromLatin1(attr == "p" ? top[k] : mirrored[k]));
    } else if (attr == "p100") {
        if (View.TechMin <= 100 && View.TechMax >= 100)
            DrawDotHLine(p, View.PaneLeft, View.TechY(100), View.PaneRight - 2, Colors[TechLevelLine], 2);
        for (int v : {100, 0, -100}) {
            const int y = View.TechY(v);
            if (y >= t.Top && y <= t.Bottom) label(y, QString::number(v));
        }
    } else {
        // Any other scale has five equal steps labelled from the maximum down. TechMax 50 and
        // TechMin 0 give 50, 40, 30, 20 and 10. Attribute "d" shows whole numbers, otherwise two
        // decimals.
        const bool whole = attr == "d";
        const double range = View.TechMax - View.TechMin;
        for (int k = 0; k < 5; ++k) {
            const int y = t.Top + Rnd(h * k / 5.0);
            if (k > 0) DrawDotHLine(p, View.PaneLeft, y, View.PaneRight - 2, Colors[GridDot], 2);
            const double v = View.TechMax - k * (range / 5);
            // The top label moves down six pixels so it stays inside the pane.
            label(k == 0 ? y + 6 : y, whole ? QString::number(static_cast<qint64>(std::nearbyint(v)))
                                            : QString::number(v, 'f', 2));
        }
    }
    if (record) {
        // The title is the full name followed by its parameters, for example "... :: (12,26,9)",
        // right-aligned above the pane.
        QString title = QString::fromStdString(record->FullName);
        if (!record->ParamSet.empty()) {
            title += QStringLiteral(" :: (");
            for (std::size_t i = 0; i < record->ParamSet.size(); ++i) {
                if (i > 0) title += QLatin1Char(',');
                title += QString::number(record->ParamSet[i].Value);
            }
            title += QLatin1Char(')');
        }
        p.setFont(ClassicFont(kSong, 9));
        p.setPen(PlainPen(Colors[LabelText]));
        TextOutRight(p, View.PaneRight, t.Top - 12, title);
    }

    // Without computed lines only the axis and title are drawn.
    const TTechValue* lines = KLine.IndicatorLines();
    if (!lines || lines->empty()) return;
    // An indicator that is not built in and has extension styles is drawn from those styles, and
    // the name-based plan is skipped.
    if (const std::vector<TTechLineStyle> styles = ExtensionStyles(); !styles.empty()) {
        PaintExtensionLines(*lines, styles);
        return;
    }
    // At most five parameters, zero where absent, as PlanFor expects.
    int64_t params[5] = {};
    for (std::size_t i = 0; record && i < 5 && i < record->ParamSet.size(); ++i)
        params[i] = record->ParamSet[i].Value;
    TTechPlan plan;
    PlanFor(TechName, params, plan);
    const TTechValue& v = *lines;
    // A line index outside the computed lines yields an empty array, and the size checks below
    // then draw nothing for it.
    auto line = [&](int k) -> const PFloatArray& {
        static const PFloatArray none;
        return k >= 0 && static_cast<std::size_t>(k) < v.size() ? v[static_cast<std::size_t>(k)] : none;
    };
    switch (plan.Zero) {
    case TZero::GridDot:
        PaintZeroLine(Colors[GridDot]);
        break;
    case TZero::White:
        PaintZeroLine(Qt::white);
        break;
    case TZero::Level:
        PaintZeroLine(Colors[TechLevelLine]);
        break;
    case TZero::None:
        break;
    }
    const int d = plan.DecorLine;
    switch (plan.Decor) {
    case TDecor::Candles:
        PaintTechBars(line(d), line(d + 1), line(d + 2), line(d + 3), false);
        break;
    case TDecor::American:
    case TDecor::Sar:
        PaintTechBars(line(d - 1), line(d), line(d + 1), line(d + 2), true);
        break;
    // MACD bars rise from the zero line, clamped into the pane: the rising colour above zero, the
    // falling colour at or below it. They begin at DecorStart.
    case TDecor::Macd: {
        const PFloatArray& bars = line(d);
        if (bars.size() <= static_cast<std::size_t>(View.LastVisible)) break;
        const int y0 = View.TechY(std::clamp<double>(0, View.TechMin, View.TechMax));
        upRects_.clear();
        downRects_.clear();
        for (int64_t i = std::max(plan.DecorStart, View.FirstVisible); i <= View.LastVisible; ++i) {
            const float b = bars[static_cast<std::size_t>(i)];
            const int y = View.TechY(std::clamp<double>(b, View.TechMin, View.TechMax));
            AddVLine(b > 0 ? upRects_ : downRects_, View.BarX(i), y0, y);
        }
        FillRects(upRects_, Colors[RiseColor]);
        FillRects(downRects_, Colors[FallColor]);
        break;
    }
    // TWR bars: a hollow box from the upper to the middle line in the rising colour, and a filled
    // block from the middle to the lower line in the falling colour. They start at the first
    // parameter.
    case TDecor::Twr: {
        const PFloatArray &upper = line(0), &middle = line(1), &lower = line(2);
        const std::size_t last = static_cast<std::size_t>(View.LastVisible);
        if (upper.size() <= last || middle.size() <= last || lower.size() <= last) break;
        upRects_.clear();
        downRects_.clear();
        const int w = std::max(1, View.BarWidth), half = w / 2;
        for (int64_t i = std::max(params[0], View.FirstVisible); i <= View.LastVisible; ++i) {
            const std::size_t k = static_cast<std::size_t>(i);
            const int x = View.BarX(i) - half;
            auto y = [&](float value) {
                return View.TechY(std::clamp<double>(value, View.TechMin, View.TechMax));
            };
            const int yu = y(upper[k]), ym = y(middle[k]), yl = y(lower[k]);
            AddBox(upRects_, x, std::min(yu, ym), w, std::max(yu, ym));
            downRects_.emplace_back(x, std::min(ym, yl), w, std::abs(yl - ym) + 1);
        }
        FlushBars(false);
        break;
    }
    case TDecor::None:
        break;
    }
    // SAR dots start one bar before the window. A value of 0 is treated as not computed and
    // skipped. A dot is in the rising candle colour when the SAR is at or above the close,
    // otherwise in the falling one.
    if (plan.Decor == TDecor::Sar) {
        const PFloatArray& sar = line(0);
        const PFloatArray& close = KLine.Shown.Close;
        if (sar.size() > static_cast<std::size_t>(View.LastVisible)) {
            // The radius is half the bar width. Below one pixel the dot is a single point.
            const int r = View.BarWidth / 2;
            for (int64_t i = std::max<int64_t>(0, View.FirstVisible - 1); i <= View.LastVisible; ++i) {
                const std::size_t k = static_cast<std::size_t>(i);
                if (sar[k] == 0) continue;
                const QColor& c = sar[k] >= close[k] ? Colors[CandleUp] : Colors[CandleDown];
                const int x = View.BarX(i),
                          y = View.TechY(std::clamp<double>(sar[k], View.TechMin, View.TechMax));
                p.setPen(CosmeticPen(c));
                if (r > 0)
                    p.drawEllipse(QPoint(x, y), r, r);
                else
                    p.drawPoint(x, y);
            }
        }
    }
    // Only lines with a planned start are stroked, at most five, each in its own indicator curve
    // colour.
    for (std::size_t k = 0; k < plan.Starts.size() && k < v.size() && k < 5; ++k)
        PaintTechLine(v[k], plan.Starts[k], Colors[TechCurve1 + static_cast<int>(k)],
                      static_cast<int>(k) == plan.DottedLine);
}

std::vector<TTechLineStyle> THistoryGraph::ExtensionStyles() const {
    const ITechExtension* extension = Params.Extension();
    // Built-in names never use extension styles, even when the extension knows them.
    if (!extension || IsTechName(TechName)) return {};
    return extension->Styles(TechName);
}

QColor THistoryGraph::TechLineColor(std::size_t k, const std::vector<TTechLineStyle>& styles) const {
    // A non-negative style colour is used as an RGB value. Otherwise the five indicator curve
    // colours repeat.
    if (k < styles.size() && styles[k].Color >= 0) return QColor::fromRgb(static_cast<QRgb>(styles[k].Color));
    return Colors[TechCurve1 + static_cast<int>(k % 5)];
}

void THistoryGraph::PaintSticks(const PFloatArray& values, int64_t start, bool volumeLike) {
    if (values.size() <= static_cast<std::size_t>(View.LastVisible)) return;
    // Sticks grow from the zero line, or from the nearer range edge when 0 is outside the range.
    const int y0 = View.TechY(std::clamp<double>(0, View.TechMin, View.TechMax));
    const bool thin = View.BarPitch < 9 || View.BarWidth == 1;
    const int w = View.BarWidth, half = w / 2;
    upRects_.clear();
    downRects_.clear();
    for (int64_t i = std::max(start, View.FirstVisible); i <= View.LastVisible; ++i) {
        const float v = values[static_cast<std::size_t>(i)];
        const int y = View.TechY(std::clamp<double>(v, View.TechMin, View.TechMax)), x = View.BarX(i);
        if (!volumeLike) {
            // Red above zero, green at and below it, as MACD's bars.
            AddVLine(v > 0 ? upRects_ : downRects_, x, y0, y);
            continue;
        }
        // As the volume pane: a rising bar hollow, a falling one filled.
        const bool up = BarRising(i);
        std::vector<QRect>& r = up ? upRects_ : downRects_;
        const int top = std::min(y, y0), bottom = std::max(y, y0);
        if (thin)
            AddVLine(r, x, y0, y);
        else if (up)
            AddBox(r, x - half, top, w, bottom);
        else
            r.emplace_back(x - half, top, w, bottom - top + 1);
    }
    if (volumeLike) {
        FlushBars(false);
        return;
    }
    FillRects(upRects_, Colors[RiseColor]);
    FillRects(downRects_, Colors[FallColor]);
}

void THistoryGraph::PaintExtensionLines(const TTechValue& lines, const std::vector<TTechLineStyle>& styles) {
    // Start bars come from KLine per line. A line without one starts at bar 0.
    const std::vector<std::size_t>& starts = KLine.IndicatorStarts();
    auto start = [&](std::size_t k) {
        return k < starts.size() ? static_cast<int64_t>(starts[k]) : int64_t{0};
    };
    const bool sticks = std::any_of(styles.begin(), styles.end(),
                                    [](const TTechLineStyle& s) { return s.Kind != TTechLineKind::Line; });
    // Extension styles get a zero line only when at least one of them draws sticks.
    if (sticks) PaintZeroLine(Colors[GridDot]);
    // Sticks first, so that lines stay visible over them.
    for (std::size_t k = 0; k < lines.size() && k < styles.size(); ++k)
        if (styles[k].Kind != TTechLineKind::Line)
            PaintSticks(lines[k], start(k), styles[k].Kind == TTechLineKind::VolStick);
    for (std::size_t k = 0; k < lines.size() && k < styles.size(); ++k)
        if (styles[k].Kind == TTechLineKind::Line)
            PaintTechLine(lines[k], start(k), TechLineColor(k, styles), false);
}

void THistoryGraph::PaintLegends() {
    QPainter& p = *Canvas;
    // The legends show the cursor's bar, or the last visible one. Index 0 or less shows no
    // legends.
    const int64_t index = CursorShown() ? CursorIndex : View.LastVisible;
    if (index <= 0) return;
    const std::size_t at = static_cast<std::size_t>(index);
    const bool three = ThreeDecimals();
    if (View.Main.Shown) {
        // Six or more active averages use a smaller font and a 95-pixel pitch instead of 110.
        const bool crowded = KLine.ActivePriceMACount() >= 6;
        const int pitch = crowded ? 95 : 110;
        p.setFont(ClassicFont(kVerdana, crowded ? 7 : 8));
        const int y = View.Main.Top - (crowded ? 12 : 13);
        int x = View.PaneLeft;
        for (std::size_t k = 0; k < TBaseKLine::kPriceMAs; ++k) {
            const TPMA& ma = KLine.PriceMAs[k];
            // An average whose period is not below the bar index has no value yet and is skipped,
            // without taking a slot.
            if (ma.Period <= 1 || ma.Period >= index || ma.Values.size() <= at) continue;
            const QString text =
                QStringLiteral("%1MA: %2  ").arg(ma.Period).arg(ma.Values[at], 0, 'f', three ? 3 : 2);
            // A text that would cross the pane edge is not drawn, but its slot is still counted,
            // so the later legends keep their positions.
            if (x + TextWidth(p.font(), text) <= View.PaneRight) {
                p.setPen(PlainPen(Colors[MainCurve1 + static_cast<int>(k)]));
                TextOut(p, x, y, text);
            }
            x += pitch;
        }
    }
    if (View.Volume.Shown) {
        p.setFont(ClassicFont(kVerdana, 8));
        int x = View.PaneLeft;
        for (std::size_t k = 0; k < TBaseKLine::kVolumeMAs; ++k) {
            const TPMA& ma = KLine.VolumeMAs[k];
            // Volume averages follow the same rule and take 100 pixels each, with whole-number
            // values.
            if (ma.Period <= 1 || ma.Period >= index || ma.Values.size() <= at) continue;
            p.setPen(PlainPen(Colors[MainCurve1 + static_cast<int>(k)]));
            TextOut(p, x, View.Volume.Top - 13,
                    QStringLiteral("%1MA: %2")
                        .arg(ma.Period)
                        .arg(static_cast<qint64>(std::nearbyint(ma.Values[at]))));
            x += 100;
        }
    }
    const TTechParamData* record = Params.FindParam(TechName);
    const TTechValue* lines = KLine.IndicatorLines();
    if (!View.Tech.Shown || !record || !lines) return;
    if (const std::vector<TTechLineStyle> styles = ExtensionStyles(); !styles.empty()) {
        // Each line's value from where the line begins.
        const std::vector<std::size_t>& starts = KLine.IndicatorStarts();
        const bool crowded = lines->size() >= 5;
        p.setFont(ClassicFont(kVerdana, crowded ? 7 : 8));
        int x = View.PaneLeft;
        for (std::size_t k = 0; k < record->LabelSet.size() && k < lines->size(); ++k) {
            if (x > View.PaneRight - 120) break;
            const PFloatArray& values = (*lines)[k];
            // Extension lines skip their legend before their own start bar.
            if (values.size() <= at || (k < starts.size() && at < starts[k])) continue;
            p.setPen(PlainPen(TechLineColor(k, styles)));
            TextOut(p, x, View.Tech.Top - 13,
                    QStringLiteral("%1: %2")
                        .arg(QString::fromStdString(record->LabelSet[k].Text))
                        .arg(values[at], 0, 'f', 2));
            x += crowded ? 85 : 100;
        }
        return;
    }
    int64_t skip = 0;
    // By default the indicator legends wait until the bar index reaches the largest parameter.
    // MACD waits for the longer average plus the signal period (12, 26, 9 gives 35), DMA for the
    // longer average plus the first, and BOLL for twice the largest.
    for (const TTechParamValueItem& item : record->ParamSet) skip = std::max<int64_t>(skip, item.Value);
    auto param = [&](std::size_t i) -> int64_t {
        return i < record->ParamSet.size() ? record->ParamSet[i].Value : 0;
    };
    if (TechName == "MACD")
        skip = std::max(param(0), param(1)) + param(2);
    else if (TechName == "DMA")
        skip = std::max(param(0), param(1)) + param(0);
    else if (TechName == "BOLL")
        skip = 2 * skip;
    if (index < skip) return;
    // Five or more labels use a smaller font and an 85-pixel pitch. Legends stop once fewer than
    // 120 pixels are left in the pane.
    const bool crowded = record->LabelSet.size() >= 5;
    p.setFont(ClassicFont(kVerdana, crowded ? 7 : 8));
    int x = View.PaneLeft;
    for (std::size_t k = 0; k < record->LabelSet.size() && k < lines->size() && k < 5; ++k) {
        if (x > View.PaneRight - 120) break;
        const PFloatArray& values = (*lines)[k];
        if (values.size() <= at) continue;
        p.setPen(PlainPen(Colors[TechCurve1 + static_cast<int>(k)]));
        TextOut(p, x, View.Tech.Top - 13,
                QStringLiteral("%1: %2")
                    .arg(QString::fromStdString(record->LabelSet[k].Text))
                    .arg(values[at], 0, 'f', 2));
        x += crowded ? 85 : 100;
    }
}

void THistoryGraph::PaintMarketOverlay() {
    QPainter& p = *Canvas;
    const int64_t b = View.FirstVisible > 0 ? View.FirstVisible - 1 : 0;
    const double stockBase = KLine.Shown.Close[static_cast<std::size_t>(b)];
    // A dotted line marks the stock's base close, when it falls inside the main pane.
    const int yBase = View.PriceY(stockBase);
    if (yBase >= View.Main.Top && yBase <= View.Main.Bottom)
        DrawDotHLine(p, View.PaneLeft, yBase, View.PaneRight - 2, Colors[LabelText], 3);
    points_.clear();
    for (std::size_t k = 0; k < OverlayCloses.size(); ++k) {
        // Each index close is mapped onto the stock's price scale by its relative change from the
        // index base. Stock base 10 with the index up 5% plots at 10.5.
        const double v = stockBase * (1 + (OverlayCloses[k] - OverlayBase) / OverlayBase);
        points_.emplace_back(View.BarX(View.FirstVisible + static_cast<int64_t>(k)),
                             View.PriceY(std::clamp(v, View.PriceMin, View.PriceMax)));
    }
    QPen pen = CosmeticPen(Colors[MarketOverlayLine]);
    pen.setStyle(Qt::DotLine);
    p.setPen(pen);
    StrokePoints();
}

void THistoryGraph::PaintChips() {
    ChipAbove = ChipBelow = 0;
    int64_t from = View.FirstVisible, to = View.LastVisible;
    int left = View.PaneLeft, right = View.PaneRight;
    // With a cursor shown, the chips cover only the window start up to the cursor, drawn between
    // those two bars, and need at least two bars.
    if (CursorOn || CrossCursor) {
        to = CursorIndex;
        if (to - from + 1 < 2) return;
        left = View.BarX(from);
        right = View.BarX(to);
    }
    const TVolumeChip& chips = KLine.ChipDistribution(from, to);
    if (chips.LevelCount <= 0 || chips.MaxLevel <= 0) return;
    const int span = right - left;
    // Chip levels are prices in hundredths: level 1234 is 12.34. The levels are spread evenly from
    // the low level's row up to the high level's.
    const int yLow = View.PriceY(chips.LowLevel / 100.0), yHigh = View.PriceY(chips.HighLevel / 100.0);
    const int pixels = yLow - yHigh;
    const int n = chips.LevelCount;
    // The cross price converted to a level index relative to BaseLevel. It is -1 without a cross
    // cursor, so no run is split and all chips fall above it.
    const int crossLevel = CrossCursor ? Rnd(CrossPrice * 100.0) - chips.BaseLevel : -1;
    upRects_.clear();
    downRects_.clear();
    // Runs of equal values become one rectangle. Runs also end at the cross level, so each run
    // lies wholly below it or at and above it.
    for (int k = 0; k < n;) {
        int e = k + 1;
        const float value = chips.Levels[static_cast<std::size_t>(k)];
        // A run also ends where the cross price splits it, so the two colours stay apart.
        while (e < n && chips.Levels[static_cast<std::size_t>(e)] == value && (e != crossLevel)) ++e;
        // With the cross cursor, the chip totals below and at-or-above the price are summed for
        // PaintCrossPrice's percentages.
        if (CrossCursor) (k < crossLevel ? ChipBelow : ChipAbove) += static_cast<double>(value) * (e - k);
        // The length is proportional to the value against the largest level, at most half the
        // span. With a span of 400, the largest level gets 200 pixels. Bars grow leftward from the
        // right end.
        const int len = std::min(span / 2, Rnd(value * static_cast<double>(span) / chips.MaxLevel / 2));
        const int y1 = yLow - (n > 1 ? k * pixels / n : 0);
        const int y2 = yLow - (n > 1 ? e * pixels / n : pixels);
        if (len > 0)
            (CrossCursor && k >= crossLevel ? upRects_ : downRects_)
                .push_back(RectOf(right - len, y2, right, std::max(y2 + 1, y1)));
        k = e;
    }
    // Without a cross cursor every chip is in downRects_ and takes the plain chip colour.
    FillRects(downRects_, CrossCursor ? Colors[ChipBelowFill] : Colors[ChipFill]);
    FillRects(upRects_, Colors[ChipAboveFill]);
}

void THistoryGraph::PaintCursor() {
    QPainter& p = *Canvas;
    const int x = View.BarX(CursorIndex);
    // Solid through the main pane, dotted through the other panes.
    if (View.Main.Shown) DrawVLine(p, x, View.Main.Top, View.Main.Bottom + 1, Colors[CursorLine]);
    for (const TPane* pane : {&View.Volume, &View.Tech})
        if (pane->Shown) DrawDotVLine(p, x, pane->Top, pane->Bottom, Colors[CursorLine], 2);
    if (CrossCursor && View.Main.Shown) PaintCrossPrice(x);
    PaintLegends();
    PaintDataBox();
}

void THistoryGraph::PaintCrossPrice(int cursorX) {
    const TPane& m = View.Main;
    const int y = MousePos.y();
    // The price line and price box appear only while the pointer is inside the main pane. The box
    // sits in the axis column.
    if (MousePos.x() < View.PaneLeft || MousePos.x() > View.PaneRight || y <= m.Top || y >= m.Bottom) return;
    QPainter& p = *Canvas;
    DrawDotHLine(p, View.PaneLeft, y, View.PaneRight - 1, Colors[CursorLine], 2);
    const QRect box = RectOf(View.PaneRight + 1, y - 7, View.PaneRight + 57, y + 7);
    FillRectColor(p, box, Colors[Background]);
    p.setBrush(Qt::NoBrush);
    DrawRect(p, box.left(), box.top(), box.right() + 1, box.bottom() + 1, Colors[InfoBoxFrame]);
    DrawNumberSmall(p, box.right() - 2, y - 6, CrossPrice, Colors[LabelText], ThreeDecimals(), false);

    // The chip split uses the totals PaintChips summed earlier in this paint. It needs the chips
    // shown, a stock, room above, and a non-zero total.
    const double total = ChipAbove + ChipBelow;
    if (!ShowChips || IsIndex() || y <= m.Top + 7 || total <= 0) return;
    constexpr int w = 42, h = 26;
    // Near the right edge the box goes left of the cursor line so it stays in the pane.
    const int left = cursorX > View.PaneRight - 56 ? cursorX - w : cursorX + 1;
    const int top = y - h / 2;
    const QColor& edge = Colors[CursorLine];
    DrawDotHLine(p, left, top, left + w - 1, edge, 2);
    DrawDotHLine(p, left, top + h - 1, left + w - 1, edge, 2);
    DrawDotVLine(p, left, top, top + h - 1, edge, 2);
    DrawDotVLine(p, left + w - 1, top, top + h - 1, edge, 2);
    p.setFont(ClassicFont(kVerdana, 8));
    auto percent = [](double part, double whole) {
        return QStringLiteral("%1%").arg(static_cast<qint64>(std::nearbyint(part / whole * 100)));
    };
    p.setPen(PlainPen(Colors[RiseColor]));
    TextOutRight(p, left + w - 3, top + 1, percent(ChipAbove, total));
    p.setPen(PlainPen(Colors[FallColor]));
    TextOutRight(p, left + w - 3, top + 13, percent(ChipBelow, total));
}

void THistoryGraph::PaintDataBoxFrame() {
    const std::array<QColor, 6> colors = {Colors[InfoBoxFill],   Colors[InfoBoxFrame],
                                          Colors[InfoBoxShadow], Colors[InfoBoxTitleFill],
                                          Colors[LabelText],     Colors[FrameLine]};
    // Kept at the canvas's device-pixel ratio: a picture of fewer pixels would be stretched, its text
    // and lines blurred, on a high-density screen.
    const qreal ratio = Canvas->device()->devicePixelRatioF();
    // The cached frame is reused while the six colours and the device pixel ratio stay the same.
    if (!dataBoxFrame_.isNull() && colors == dataBoxColors_ && dataBoxFrame_.devicePixelRatio() == ratio)
        return;
    dataBoxColors_ = colors;
    // Three extra pixels on each side hold the shadow, which is offset by three.
    const QSize logical(kDataBoxWidth + 3, kDataBoxHeight + 3);
    dataBoxFrame_ = QImage((QSizeF(logical) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    dataBoxFrame_.setDevicePixelRatio(ratio);
    dataBoxFrame_.fill(Qt::transparent);
    QPainter p(&dataBoxFrame_);
    const int right = kDataBoxWidth, bottom = kDataBoxHeight;
    FillRectColor(p, RectOf(right, 3, right + 3, bottom + 3), Colors[InfoBoxShadow]);
    FillRectColor(p, RectOf(3, bottom, right, bottom + 3), Colors[InfoBoxShadow]);
    FillRectColor(p, RectOf(0, 0, right, bottom), Colors[InfoBoxFill]);
    p.setBrush(Qt::NoBrush);
    DrawRect(p, 0, 0, right, bottom, Colors[InfoBoxFrame]);
    DrawHLine(p, 0, 3, right, Colors[InfoBoxFrame]);
    DrawHLine(p, 0, bottom - 4, right, Colors[InfoBoxFrame]);
    FillRectColor(p, RectOf(1, 4, 104, 19), Colors[InfoBoxTitleFill]);
    static const QString labels[] = {
        QStringLiteral("开盘价"), QStringLiteral("最高价"), QStringLiteral("最低价"),
        QStringLiteral("收盘价"), QStringLiteral("成交量"), QStringLiteral("成交额"),
        QStringLiteral("涨跌幅"), QStringLiteral("  振幅"), QStringLiteral("换手率")};
    p.setFont(ClassicFont(kSong, 9));
    p.setPen(PlainPen(Colors[LabelText]));
    // Nine label rows, 15 pixels apart from row 21, matching the value rows in PaintDataBox.
    for (int k = 0; k < 9; ++k) TextOut(p, 6, 21 + 15 * k, labels[k]);
    DrawDotVLine(p, 43, 20, bottom - 5, Colors[FrameLine], 2);
}

void THistoryGraph::PaintDividerMark() {
    // Divider 0 lies under the main pane, divider 1 under the volume pane.
    const TPane& pane = DividerDragged == 0 ? View.Main : View.Volume;
    DrawDotHLine(*Canvas, Left + 1, pane.Bottom + 2, Right - 1, Colors[CursorLine], 2);
}

void THistoryGraph::PaintDataBox() {
    QPainter& p = *Canvas;
    const QRect r = DataBoxRect();
    const int x = r.left(), y = r.top();
    p.setBrush(Qt::NoBrush);
    // While the box is dragged only a grey outline follows the pointer.
    if (PointerState == kDragDataBox) {
        DrawRect(p, x, y, x + kDataBoxWidth, y + kDataBoxHeight, QColor(192, 192, 192));
        return;
    }
    // Frame, shadow and labels do not change with the bar: drawn once, copied at every cursor step.
    PaintDataBoxFrame();
    p.drawImage(x, y, dataBoxFrame_);

    const TDataBoxValues v = DataBoxValues(CursorIndex);
    p.setFont(ClassicFont(kSong, 9));
    p.setPen(PlainPen(Colors[InfoBoxText]));
    const int dateWidth = TextWidth(p.font(), v.DateText);
    // The date is centred in the 103-pixel title strip.
    TextOut(p, x + 1 + std::max(0, (103 - dateWidth) / 2), y + 5, v.DateText);

    const int vx = x + 100;
    auto row = [y](int k) { return y + 21 + 15 * k; };
    const bool three = ThreeDecimals();
    const QColor& priceColor = Colors[v.Rising ? RiseColor : FallColor];
    const float prices[] = {v.Open, v.High, v.Low, v.Close};
    for (int k = 0; k < 4; ++k) DrawNumberSmall(p, vx, row(k), prices[k], priceColor, three, false);
    for (int k = 0; k < 2; ++k) {
        const double value = k == 0 ? v.Volume : v.Amount;
        // Ten million or more switches to the smaller font so the number fits.
        p.setFont(ClassicFont(kVerdana, value >= 10000000 ? 7 : 8));
        p.setPen(PlainPen(Colors[ValueText]));
        TextOutRight(p, vx, row(4 + k), QString::number(static_cast<qint64>(std::nearbyint(value))));
    }
    // Change and amplitude take their colour from the sign of the change. Turnover stays in the
    // plain label colour.
    const QColor change = ColorOfChange(Colors, static_cast<float>(v.ChangePercent), 0);
    DrawNumberSmall(p, vx, row(6), v.ChangePercent, change, false, true);
    DrawNumberSmall(p, vx, row(7), v.AmplitudePercent, change, false, true);
    DrawNumberSmall(p, vx, row(8), v.TurnoverPercent, Colors[LabelText], false, true);
}

int THistoryGraph::MarkerSize() const {
    // Bars narrower than 5 pixels get markers of 6. Wider bars get their width plus one, between 6
    // and 12: a width of 7 gives 8.
    if (View.BarWidth < 5) return 6;
    return std::clamp(View.BarWidth + 1, 6, 12);
}

void THistoryGraph::PaintExRights() {
    // Ex-rights markers appear only on daily bars of stocks that have events.
    if (PeriodKind != TBaseKLine::kDay || IsIndex() || KLine.Events.empty()) return;
    QPainter& p = *Canvas;
    const PLongwordArray& dates = KLine.Shown.Dates;
    const uint32_t first = dates[static_cast<std::size_t>(View.FirstVisible)];
    const uint32_t last = dates[static_cast<std::size_t>(View.LastVisible)];
    const int s = MarkerSize();
    const int top = View.Main.Top;
    for (const TQuanItem& e : KLine.Events) {
        const uint32_t d = static_cast<uint32_t>(e.EventDate);
        if (d < first || d > last) continue;
        const auto it =
            std::lower_bound(dates.begin() + View.FirstVisible, dates.begin() + View.LastVisible + 1, d);
        // An event shows only on a visible bar with exactly its date.
        if (it == dates.begin() + View.LastVisible + 1 || *it != d) continue;
        const int x = View.BarX(it - dates.begin());
        const int32_t a = KLine.AdjustDate;
        // An event counts as applied when an adjust date is set and the event is on or after it in
        // mode 0, or on or before it in mode 1. The triangle then takes that mode's candle colour
        // and points right in mode 0, left otherwise.
        const bool applied = a != 0 && (AdjustMode == 0 ? e.EventDate >= a : e.EventDate <= a);
        const QColor color = applied ? Colors[AdjustMode == 0 ? CandleUp : CandleDown] : Colors[ExRightsMark];
        const QPoint tri[3] = {QPoint(x, top), QPoint(x, top + s),
                               QPoint(AdjustMode == 0 ? x + s : x - s, top)};
        p.setPen(CosmeticPen(color));
        p.setBrush(color);
        p.drawPolygon(tri, 3);
    }
    p.setBrush(Qt::NoBrush);
}

void THistoryGraph::PaintMarkedDate() {
    const int32_t marked = DataCenter ? DataCenter->MarkedDate() : 0;
    // Nothing is marked without a positive marked date, or in layout kT.
    if (marked <= 0 || Layout == kT) return;
    const PLongwordArray& dates = KLine.Shown.Dates;
    const auto end = dates.begin() + View.LastVisible + 1;
    const auto it = std::lower_bound(dates.begin() + View.FirstVisible, end, static_cast<uint32_t>(marked));
    if (it == end || *it != static_cast<uint32_t>(marked)) return;
    const int x = View.BarX(it - dates.begin());
    // The width is at least 4 and forced odd, so the apex sits over the bar: 4 gives 5 and 6 gives
    // 7.
    const int w = std::max(View.BarWidth, 4) | 1;
    const int h = w / 2 + 1;
    const int y = View.Main.Bottom;
    const QPoint tri[3] = {QPoint(x - w / 2, y), QPoint(x + w / 2, y), QPoint(x, y - h)};
    QPainter& p = *Canvas;
    p.setPen(CosmeticPen(Qt::yellow));
    p.setBrush(QColor(Qt::yellow));
    p.drawPolygon(tri, 3);
    p.setBrush(Qt::NoBrush);
}

// ---- keys ----

void THistoryGraph::SetCursorBar(int64_t i) {
    // The date is recorded with the index, so after a reload SyncCursorToDate can put the cursor
    // back on the same date.
    CursorIndex = i;
    if (i >= 0 && static_cast<std::size_t>(i) < KLine.Shown.Dates.size())
        CursorDate = static_cast<int32_t>(KLine.Shown.Dates[static_cast<std::size_t>(i)]);
}

void THistoryGraph::Step(int64_t delta) {
    if (!View.WindowValid()) return;
    if (!CursorOn) {
        // The first press shows the cursor at the far end of the direction it came from.
        CursorOn = true;
        // A step to the left shows the cursor on the last visible bar, a step to the right on the
        // first.
        SetCursorBar(delta < 0 ? View.LastVisible : View.FirstVisible);
        return;
    }
    int64_t i = CursorIndex + delta;
    // Stepping past the window scrolls it by the step and puts the cursor on the edge it moved
    // toward.
    if (i < View.FirstVisible || i > View.LastVisible) {
        ScrollOffset += delta;
        ComputeWindow();
        i = delta < 0 ? View.FirstVisible : View.LastVisible;
    }
    SetCursorBar(i);
}

void THistoryGraph::StepLeft(TShiftState shift) {
    // Ctrl steps a tenth of the visible bars plus one: 80 visible bars step 9 at a time.
    Step(-((shift & ssCtrl) ? View.VisibleCount / 10 + 1 : 1));
}

void THistoryGraph::StepRight(TShiftState shift) {
    Step((shift & ssCtrl) ? View.VisibleCount / 10 + 1 : 1);
}

void THistoryGraph::ZoomIn() {
    // Zoom stays within 0 and kMaxZoom, and the window is recomputed at once.
    ZoomLevel = std::min(ZoomLevel + 1, TKLineGeometry::kMaxZoom);
    ComputeWindow();
}

void THistoryGraph::ZoomOut() {
    ZoomLevel = std::max(ZoomLevel - 1, 0);
    ComputeWindow();
}

void THistoryGraph::ZoomAt(int x, int steps) {
    // Only a pointer over the pane keeps its bar in place. Elsewhere the zoom just changes.
    const bool anchored = View.WindowValid() && x >= View.PaneLeft && x < View.PaneRight;
    const int64_t bar = anchored ? View.BarAt(x) : 0;
    ZoomLevel = std::clamp(ZoomLevel + steps, 0, TKLineGeometry::kMaxZoom);
    ComputeWindow();
    if (!anchored || !View.WindowValid()) return;
    // The slot x falls in at the new pitch, rounded as BarAt rounds; the window starts that many bars
    // before the anchored bar.
    const int64_t offset = static_cast<int64_t>(x - View.PaneLeft - 1 - View.BarWidth / 2) * 8;
    const int64_t slot = offset >= 0 ? (offset + View.BarPitch / 2) / View.BarPitch : 0;
    // Takes the window to start at BarCount - VisibleCount + ScrollOffset, and sets the offset so
    // the anchored bar lands in the slot under x.
    ScrollOffset = bar - slot - (BarCount() - View.VisibleCount);
    ComputeWindow();
}

void THistoryGraph::ScrollBy(int steps) {
    // Moves by a tenth of the visible bars plus one per notch; positive notches lower the offset.
    // With 60 visible bars, one notch moves 7 bars.
    ScrollOffset -= static_cast<int64_t>(steps) * (View.VisibleCount / 10 + 1);
    ComputeWindow();
}

void THistoryGraph::KeyEnd() {
    // With the cursor shown, End jumps to the last visible bar. Without it, End switches to the
    // next indicator in the store, and an empty name changes nothing.
    if (CursorOn && View.WindowValid()) {
        SetCursorBar(View.LastVisible);
        return;
    }
    const std::string next = Params.NextName(TechName);
    if (!next.empty()) SetIndicator(next);
}

void THistoryGraph::KeyHome() {
    // Home mirrors End: the first visible bar, or the previous indicator.
    if (CursorOn && View.WindowValid()) {
        SetCursorBar(View.FirstVisible);
        return;
    }
    const std::string previous = Params.PrevName(TechName);
    if (!previous.empty()) SetIndicator(previous);
}

void THistoryGraph::SetCrossCursor(bool on) {
    CrossCursor = on;
    // Turning the cross off also forgets its price, which stops the chip split.
    if (!on) CrossPrice = 0;
}

void THistoryGraph::ResetModes() {
    // The indicator, zoom, scroll and figures are left as they are.
    CrossCursor = false;
    CrossPrice = 0;
    CursorOn = false;
    ShowMarketOverlay = false;
    PointerState = kIdle;
}

// ---- hit tests ----

QRect THistoryGraph::DataBoxRect() const {
    // A box dragged well right of the pane snaps back to the pane's right edge. One dragged near
    // the bottom moves up to the top of the volume pane, or of the first pane shown.
    int x = DataBoxPos.x(), y = DataBoxPos.y();
    if (x > View.PaneRight + 20) x = View.PaneRight;
    if (y > Bottom - 36)
        y = View.Volume.Shown ? View.Volume.Top : View.Main.Shown ? View.Main.Top : View.Tech.Top;
    // The box and its shadow stay inside the graph, off the price panel beside it.
    x = std::max(Left, std::min(x, Right - kDataBoxWidth - 3));
    y = std::max(Top, std::min(y, Bottom - kDataBoxHeight - 3));
    return QRect(x, y, kDataBoxWidth, kDataBoxHeight);
}

// Strict comparisons, so the frame's own pixels do not count as a hit. No hit without a shown
// cursor.
bool THistoryGraph::HitDataBox(int x, int y) const {
    if (!CursorShown() || !View.WindowValid()) return false;
    const QRect r = DataBoxRect();
    return r.left() < x && x < r.left() + kDataBoxWidth && r.top() < y && y < r.top() + kDataBoxHeight;
}

// Returns 0 for the divider under the main pane (only when another pane follows), 1 for the one
// under the volume pane in layout kKVT, and -1 otherwise. Each divider is three pixels tall.
int THistoryGraph::DividerAt(int x, int y) const {
    if (x < Left || x >= Right || !View.Main.Shown) return -1;
    const TPane& m = View.Main;
    if ((View.Volume.Shown || View.Tech.Shown) && y > m.Bottom && y <= m.Bottom + 3) return 0;
    if (Layout == kKVT && y > View.Volume.Bottom && y <= View.Volume.Bottom + 3) return 1;
    return -1;
}

bool THistoryGraph::HitDivider(int x, int y) const {
    return DividerAt(x, y) >= 0;
}

// The 12 pixels above each pane hold its legend. The returned name is the parameter record behind
// it: "MA" plus the group, "VMA", or the indicator's name.
bool THistoryGraph::HitLegend(int x, int y, std::string& name) const {
    if (x < View.PaneLeft || x > View.PaneRight) return false;
    auto over = [y](const TPane& pane) { return pane.Shown && y >= pane.Top - 12 && y < pane.Top; };
    if (over(View.Main))
        name = "MA" + std::to_string(MAGroup);
    else if (over(View.Volume))
        name = "VMA";
    else if (over(View.Tech))
        name = TechName;
    else
        return false;
    return true;
}

bool THistoryGraph::HitMarker(int x, int y, int& eventIndex) const {
    eventIndex = -1;
    if (PeriodKind != TBaseKLine::kDay || IsIndex() || BarCount() < 2 || !View.WindowValid() ||
        !View.Main.Shown)
        return false;
    if (x < View.PaneLeft || x > View.PaneRight || y < View.Main.Top || y >= View.Main.Top + 12) return false;
    const int s = MarkerSize();
    const PLongwordArray& dates = KLine.Shown.Dates;
    // Looks at the bars within one marker size on either side of x, and returns the first event in
    // StockRec whose date falls between them.
    const int64_t a = View.BarAt(x - s), b = View.BarAt(x + s);
    if (static_cast<std::size_t>(b) >= dates.size()) return false;
    const uint32_t from = dates[static_cast<std::size_t>(a)], to = dates[static_cast<std::size_t>(b)];
    for (std::size_t k = 0; k < StockRec.Quans.size(); ++k) {
        const uint32_t d = static_cast<uint32_t>(StockRec.Quans[k].EventDate);
        if (d >= from && d <= to) {
            eventIndex = static_cast<int>(k);
            return true;
        }
    }
    return false;
}

// An index outside the series returns the default values.
TDataBoxValues THistoryGraph::DataBoxValues(int64_t i) const {
    TDataBoxValues v;
    const THistoryData& s = KLine.Shown;
    if (i < 0 || i >= BarCount() || static_cast<std::size_t>(i) >= s.Count()) return v;
    const std::size_t k = static_cast<std::size_t>(i);
    v.Date = s.Dates[k];
    if (IsMinuteKind(PeriodKind))
        v.DateText = QStringLiteral("%1月%2日 %3:%4")
                         .arg(v.Date / 1000000)
                         .arg(v.Date / 10000 % 100)
                         .arg(TwoDigits(static_cast<int>(v.Date / 100 % 100)),
                              TwoDigits(static_cast<int>(v.Date % 100)));
    else
        v.DateText = QString::fromStdString(
            TTimeUtil::DateToText(TTimeUtil::IntToDate(static_cast<int32_t>(v.Date)), '.'));
    v.Open = s.Open[k];
    v.High = s.High[k];
    v.Low = s.Low[k];
    v.Close = s.Close[k];
    v.Volume = s.Volume[k];
    // Amounts are divided by 100 for display.
    v.Amount = s.Amount[k] / 100.0;
    v.Rising = BarRising(i);
    // The previous close comes from the bar before, or from the bar's own open for the first bar.
    const double prev = k > 0 ? s.Close[k - 1] : s.Open[k];
    v.PrevClose = prev;
    if (prev > 0) {
        v.ChangePercent = (v.Close - prev) / prev * 100;
        // The amplitude spans from the previous close when it lies outside the bar. With prev 10,
        // high 11 and low 10.5 the result is 10%; with prev inside the range it is (high - low) /
        // prev.
        if (prev < v.Low)
            v.AmplitudePercent = (v.High - prev) / prev * 100;
        else if (prev > v.High)
            v.AmplitudePercent = (prev - v.Low) / prev * 100;
        else
            v.AmplitudePercent = (static_cast<double>(v.High) - v.Low) / prev * 100;
    }
    const double shares = StockRec.TradableShares;
    if (!IsIndex() && shares > 1)
        v.TurnoverPercent = (IsMinuteKind(PeriodKind) ? v.Volume / 100 : v.Volume) / shares * 100;
    return v;
}

// ---- pointer ----

bool THistoryGraph::MouseDown(QObject*, Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y) {
    // Returns true when the press was taken. The checks run in a fixed order: drawing tool,
    // ex-rights marker, data box, divider, legend, then the chart itself.
    MousePos = QPoint(x, y);
    if (DrawCenter.Tool != TDrawCenter::kOff) {
        DrawCenter.MouseDown(button, shift, x, y);
        return true;
    }
    if (button != Qt::LeftButton || !View.WindowValid()) return false;
    int event = -1;
    if (HitMarker(x, y, event)) {
        const int32_t date = StockRec.Quans[static_cast<std::size_t>(event)].EventDate;
        // Clicking the marker of the partial-adjust date already in force clears it. Any other
        // marker makes its date the new one.
        SetPartialAdjustDate(PartialAdjustCode == Code && PartialAdjustDate == date ? 0 : date);
        PointerState = kIdle;
        NeedsRepaint = true;
        return true;
    }
    if (HitDataBox(x, y)) {
        PointerState = kDragDataBox;
        return true;
    }
    const int divider = DividerAt(x, y);
    if (divider >= 0) {
        PointerState = kDragDivider;
        DividerDragged = divider;
        return true;
    }
    std::string legend;
    if (HitLegend(x, y, legend)) {
        // A press on a legend is taken here, so it neither drags nor moves the cursor.
        PointerState = kIdle;
        return true;
    }
    if (!ContainsPoint(x, y)) return false;
    // A press on the chart puts the cursor on that bar and grabs it for dragging.
    const int64_t bar = View.BarAt(x);
    SetCursorBar(bar);
    DragAnchor = bar;
    CursorOn = true;
    PointerState = kDragChart;
    NeedsRepaint = true;
    return true;
}

void THistoryGraph::DragDivider(int y) {
    const TPane &m = View.Main, &v = View.Volume;
    // The lower limit wins when the graph is too small for both.
    auto limit = [](int value, int low, int high) { return std::max(low, std::min(value, high)); };
    const int height = Bottom - Top;
    switch (Layout) {
    case kKV:
        // Shares are pixel heights over the height less 49. With Top 0, Bottom 449 and a main top
        // of 20, y = 240 gives (240 - 20) / 400 = 0.55.
        MainShareKV = static_cast<float>(limit(y, m.Top + 40, Bottom - 90) - m.Top) / (height - 49);
        break;
    case kKT:
        MainShareKT = static_cast<float>(limit(y, m.Top + 40, Bottom - 40) - m.Top) / (height - 49);
        break;
    case kKVT: {
        const int h = height - 63;
        if (h <= 0) break;
        if (DividerDragged == 0) {
            // Dragging the upper divider in kKVT keeps the volume pane at its share but at least
            // 35 pixels. Its top sits 14 pixels under the main pane, and it is cut back so its
            // bottom ends at least 38 pixels above the graph bottom.
            const int mainBottom = limit(y, m.Top + 40, Bottom - 120);
            const int volumeTop = mainBottom + 14;
            const int volumeBottom =
                std::min(volumeTop + std::max(35, Rnd(h * static_cast<double>(VolumeShareKVT))), Bottom - 38);
            MainShareKVT = static_cast<float>(mainBottom - m.Top) / h;
            VolumeShareKVT = static_cast<float>(volumeBottom - volumeTop) / h;
        } else {
            VolumeShareKVT = static_cast<float>(limit(y, v.Top + 35, Bottom - 85) - v.Top) / h;
        }
        break;
    }
    default:
        return;
    }
    // Laid out again at once, so the next move's hit tests and the next paint use the new panes.
    View.Layout(Left, Top, Right, Bottom, Layout, MainShareKVT, VolumeShareKVT, MainShareKV, MainShareKT);
    ComputeWindow();
}

void THistoryGraph::MouseMove(QObject*, Qt::KeyboardModifiers shift, int x, int y) {
    MousePos = QPoint(x, y);
    if (DrawCenter.Tool != TDrawCenter::kOff) {
        DrawCenter.MouseMove(shift, x, y);
        return;
    }
    if (!View.WindowValid()) return;
    switch (PointerState) {
    case kDragDataBox:
        DataBoxPos = QPoint(x, y);
        NeedsRepaint = true;
        break;
    case kDragDivider:
        DragDivider(y);
        NeedsRepaint = true;
        break;
    case kDragChart: {
        const int64_t c = View.BarAt(x);
        if (c == DragAnchor) break;
        // The grabbed bar moves back under the pointer.
        ScrollOffset += DragAnchor - c;
        ComputeWindow();
        SyncCursorToDate();
        NeedsRepaint = true;
        break;
    }
    default:
        if (!CrossCursor) break;
        SetCursorBar(View.BarAt(x));
        // The cross price is read only inside the main pane, and is 0 elsewhere.
        CrossPrice = y > View.Main.Top && y < View.Main.Bottom ? static_cast<float>(View.PriceAt(y)) : 0.0f;
        NeedsRepaint = true;
        break;
    }
}

void THistoryGraph::MouseUp(QObject*, Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y) {
    if (DrawCenter.Tool != TDrawCenter::kOff) DrawCenter.MouseUp(button, shift, x, y);
    // Every release ends any drag and asks for a repaint, even when nothing moved.
    PointerState = kIdle;
    NeedsRepaint = true;
}

} // namespace sorvik
