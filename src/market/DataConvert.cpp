#include "market/DataConvert.h"

#include <charconv>

#include "market/TimeUtils.h"
#include "platform/GbkText.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace sorvik {
namespace {

template <typename T> bool ReadRecord(TBytes bytes, T& out) {
    if (bytes.size() < sizeof(T)) return false;
    std::memcpy(&out, bytes.data(), sizeof(T));
    return true;
}

// Bid and ask volumes beyond this are garbage from the server.
constexpr float kMaxOrderVolume = 99999999999.0f;

float OrderVolumeOrZero(float v, bool inclusive) {
    bool ok = v > 0 && (inclusive ? v <= kMaxOrderVolume : v < kMaxOrderVolume);
    return ok ? v : 0.0f;
}

void ApplySummary(const TWireIndexSummary& s, TIndexNowRecord& now) {
    now.Last = s.Last;
    now.Volume = s.Volume;
    now.Amount = s.Amount;
    now.RisingCount = s.RisingCount;
    now.FallingCount = s.FallingCount;
    now.FlatCount = s.FlatCount;
    now.BidVolume = OrderVolumeOrZero(s.BidVolume, false);
    now.AskVolume = OrderVolumeOrZero(s.AskVolume, false);
}

TGridDataHeaderInfo MakeHeader(std::initializer_list<std::pair<const char*, bool>> columns) {
    TGridDataHeaderInfo header;
    for (const auto& [caption, numeric] : columns) {
        TGridColumn column{};
        SetField(column.Caption, sizeof column.Caption, Utf8ToGbk(caption));
        column.IsNumeric = numeric ? 1 : 0;
        header.push_back(column);
    }
    return header;
}

TGridCell Cell(std::string_view text) {
    TGridCell cell;
    cell.Set(text);
    return cell;
}

} // namespace

std::string TDataConvert::FormatPadded(double value, int intDigits, int decimals) {
    // to_chars with a precision prints exactly as "%.*f" does, without the locale and format parsing that
    // made snprintf the cost of a full quote grid; one pass finds the point and whether all is zero.
    char digits[400];
    const auto done =
        std::to_chars(digits, digits + sizeof digits, std::fabs(value), std::chars_format::fixed, decimals);
    const std::size_t length = done.ec == std::errc() ? static_cast<std::size_t>(done.ptr - digits) : 0;
    std::size_t intLength = length;
    bool allZero = true;
    for (std::size_t i = 0; i < length; ++i) {
        if (digits[i] == '.') {
            if (intLength == length) intLength = i;
        } else if (digits[i] != '0') {
            allZero = false;
        }
    }
    const std::size_t pad = intLength < static_cast<std::size_t>(intDigits) ? intDigits - intLength : 0;
    const bool negative = value < 0 && !allZero;
    std::string text;
    text.reserve(pad + length + (negative ? 1 : 0));
    if (negative) text.push_back('-');
    text.append(pad, '0');
    text.append(digits, length);
    return text;
}

bool TDataConvert::DecodeStockSnapshot(TBytes record, TStockNowRecord& now) {
    TWireStockRecord s;
    if (!ReadRecord(record, s)) return false;
    now.Last = s.Last;
    now.Open = s.Open;
    if (s.Last == 0 || s.Open == 0) {
        // Not traded yet: everything from High to InnerVolume is cleared.
        std::memset(&now.High, 0, offsetof(TStockNowRecord, OrderRatio) - offsetof(TStockNowRecord, High));
        return true;
    }
    now.High = s.High;
    now.Low = s.Low;
    now.Volume = s.Volume;
    now.Amount = s.Amount;
    now.LastVolume = s.Volume - s.VolumeBeforeLast;
    now.Bid1Price = s.Bid1Price;
    now.Bid1Volume = s.Bid1Volume;
    now.Bid2Price = s.Bid2Price;
    now.Bid2Volume = s.Bid2Volume;
    now.Bid3Price = s.Bid3Price;
    now.Bid3Volume = s.Bid3Volume;
    now.Ask1Price = s.Ask1Price;
    now.Ask1Volume = s.Ask1Volume;
    now.Ask2Price = s.Ask2Price;
    now.Ask2Volume = s.Ask2Volume;
    now.Ask3Price = s.Ask3Price;
    now.Ask3Volume = s.Ask3Volume;
    now.OuterVolume = s.OuterVolume;
    now.InnerVolume = s.InnerVolume;
    now.BidVolumeSum = s.Bid1Volume + s.Bid2Volume + s.Bid3Volume;
    now.AskVolumeSum = s.Ask1Volume + s.Ask2Volume + s.Ask3Volume;
    return true;
}

bool TDataConvert::DecodeIndexSnapshot(TBytes record, TIndexNowRecord& now) {
    TWireIndexRecord s;
    if (!ReadRecord(record, s)) return false;
    now.Last = s.Last;
    now.PrevClose = s.PrevClose;
    now.Open = s.Open;
    now.High = s.High;
    now.Low = s.Low;
    now.Amount = s.Amount;
    now.Volume = s.Volume;
    now.BidVolume = OrderVolumeOrZero(s.BidVolume, true);
    now.AskVolume = OrderVolumeOrZero(s.AskVolume, true);
    now.RisingCount = s.RisingCount;
    now.FallingCount = s.FallingCount;
    now.FlatCount = s.FlatCount;
    ComputeIndexDerivedFields(now);
    return true;
}

bool TDataConvert::DecodeMarketHeader(TBytes header, TIndexNowRecord& shanghai, TIndexNowRecord& shenzhen) {
    TWireMarketHeader h;
    if (!ReadRecord(header, h)) return false;
    ApplySummary(h.Shanghai, shanghai);
    ApplySummary(h.Shenzhen, shenzhen);
    return true;
}

int TDataConvert::DecodeStockMinutes(TBytes payload, TMinutePoint (&minutes)[kMinutesPerDay]) {
    TWireStockRecord s;
    if (!ReadRecord(payload, s)) return 0;
    float divisor = PriceDivisorOfKind(s.Kind);
    TBytes points = payload.subspan(sizeof s);
    int count =
        static_cast<int>(std::min<std::size_t>(kMinutesPerDay, points.size() / sizeof(TWireStockMinute)));
    for (int i = 0; i < count; ++i) {
        TWireStockMinute w;
        std::memcpy(&w, points.data() + i * sizeof w, sizeof w);
        minutes[i].Price = w.Price / divisor;
        minutes[i].AvgPrice = w.AvgPrice;
        minutes[i].Volume = w.Volume;
    }
    return count;
}

int TDataConvert::DecodeIndexMinutes(TBytes payload, TMinutePoint (&minutes)[kMinutesPerDay]) {
    if (payload.size() < sizeof(TWireIndexRecord)) return 0;
    TBytes points = payload.subspan(sizeof(TWireIndexRecord));
    int count =
        static_cast<int>(std::min<std::size_t>(kMinutesPerDay, points.size() / sizeof(TWireIndexMinute)));
    std::memcpy(minutes, points.data(), count * sizeof(TWireIndexMinute));
    return count;
}

bool TDataConvert::PutStockTick(TBytes record, TMinutePoint (&minutes)[kMinutesPerDay]) {
    TWireStockRecord s;
    if (!ReadRecord(record, s)) return false;
    int32_t k = TTimeUtil::MinuteIndexOfTime(s.Time);
    if (k < 0 || k >= kMinutesPerDay) return false;
    minutes[k].Price = s.Last;
    minutes[k].Volume = s.Volume;
    minutes[k].AvgPrice = s.Volume > 0 ? s.Amount / s.Volume : 0.0f;
    return true;
}

bool TDataConvert::PutIndexTick(TBytes record, TMinutePoint (&minutes)[kMinutesPerDay]) {
    TWireIndexRecord s;
    if (!ReadRecord(record, s)) return false;
    int32_t k = TTimeUtil::MinuteIndexOfTime(s.Time);
    if (k < 0 || k >= kMinutesPerDay) return false;
    minutes[k].Price = s.Last;
    minutes[k].Volume = s.Volume;
    minutes[k].Amount = s.Amount;
    return true;
}

TStockDealData TDataConvert::DecodeDeals(TBytes payload) {
    TStockDealData deals;
    int32_t count = 0;
    if (!ReadRecord(payload, count) || count <= 0) return deals;
    std::size_t whole = (payload.size() - sizeof count) / sizeof(TStockDeal);
    deals.resize(std::min<std::size_t>(whole, static_cast<std::size_t>(count)));
    std::memcpy(deals.data(), payload.data() + sizeof count, deals.size() * sizeof(TStockDeal));
    return deals;
}

void TDataConvert::MergeSnapshotDeals(TBytes record, TStockDealData& list) {
    TWireStockRecord s;
    if (!ReadRecord(record, s)) return;
    TStockDealData fresh;
    for (const TWireDeal& d : s.Deals)
        if (DealIsValid(d)) fresh.push_back(d);
    if (!fresh.empty()) MergeDeals(fresh, list);
}

void TDataConvert::MergeDeals(const TStockDealData& newDeals, TStockDealData& list) {
    if (newDeals.empty()) return;
    int32_t firstNew = DealTimeOfDay(newDeals.front());
    int32_t firstListed = list.empty() ? 0 : DealTimeOfDay(list.front());
    bool newStartsEarlier = firstNew < firstListed;
    const TStockDealData& head = newStartsEarlier ? newDeals : list;
    const TStockDealData& tail = newStartsEarlier ? list : newDeals;

    TStockDealData merged;
    merged.reserve(head.size() + tail.size());
    int32_t lastTaken = 0;
    for (const TStockDeal& d : head) {
        if (!DealIsValid(d)) continue;
        merged.push_back(d);
        lastTaken = DealTimeOfDay(d);
    }
    for (const TStockDeal& d : tail)
        if (DealIsValid(d) && DealTimeOfDay(d) > lastTaken) merged.push_back(d);
    list = std::move(merged);
}

const TGridDataHeaderInfo& TDataConvert::StockGridHeader() {
    static const TGridDataHeaderInfo header = MakeHeader({
        {"代码", false}, {"名称", false},  {"市场", false},  {"前收", true},   {"今开", true},
        {"现价", true},  {"涨跌", true},   {"涨跌幅", true}, {"最高", true},   {"最低", true},
        {"现手", true},  {"成交量", true}, {"成交额", true}, {"买盘", true},   {"卖盘", true},
        {"振幅", true},  {"买一价", true}, {"卖一价", true}, {"买一量", true}, {"卖一量", true},
    });
    return header;
}

const TGridDataHeaderInfo& TDataConvert::IndexGridHeader() {
    static const TGridDataHeaderInfo header = MakeHeader({
        {"代码", false},
        {"名称", false},
        {"市场", false},
        {"前收", true},
        {"今开", true},
        {"现价", true},
        {"涨跌", true},
        {"涨跌幅", true},
        {"最高", true},
        {"最低", true},
        {"成交量", true},
        {"成交额", true},
        {"委买量", true},
        {"委卖量", true},
        {"上涨家数", true},
        {"下跌家数", true},
        {"平盘家数", true},
    });
    return header;
}

PMyStringArray TDataConvert::FormatStockRow(const TStockData& stock, const TStockNowRecord& now) {
    const bool three = stock.ThreeDecimals != 0;
    const int priceDecimals = three ? 3 : 2;
    auto price = [&](float v) { return Cell(FormatPadded(v, 3, priceDecimals)); };
    auto whole = [](double v, int digits) { return Cell(FormatPadded(v, digits, 0)); };

    double change = 0, percent = 0, amplitude = 0;
    if (now.Last > 0 && now.PrevClose > 0) {
        change = static_cast<double>(now.Last) - now.PrevClose;
        percent = change / now.PrevClose * 100.0;
        amplitude = (static_cast<double>(now.High) - now.Low) / now.Last * 100.0;
    }

    PMyStringArray row;
    row.reserve(kStockColumns);
    row.push_back(Cell(DisplayCode(stock.Code)));
    row.push_back(Cell(FieldText(stock.Name, sizeof stock.Name)));
    row.push_back(whole(stock.Kind, 2));
    row.push_back(price(now.PrevClose));
    row.push_back(price(now.Open));
    row.push_back(price(now.Last));
    row.push_back(Cell(FormatPadded(change + 99999, 6, priceDecimals)));
    row.push_back(Cell(FormatPadded(percent + 99999, 6, 2)));
    row.push_back(price(now.High));
    row.push_back(price(now.Low));
    row.push_back(whole(now.LastVolume / 100.0, 10));
    row.push_back(whole(now.Volume / 100.0, 12));
    row.push_back(whole(now.Amount / 10000.0, 12));
    row.push_back(whole(now.OuterVolume / 100.0, 12));
    row.push_back(whole(now.InnerVolume / 100.0, 12));
    row.push_back(Cell(FormatPadded(amplitude + 99999, 6, 2)));
    row.push_back(price(now.Bid1Price));
    row.push_back(price(now.Ask1Price));
    row.push_back(whole(now.Bid1Volume, 12));
    row.push_back(whole(now.Ask1Volume, 12));
    return row;
}

PMyStringArray TDataConvert::FormatIndexRow(const TIndexData& index, const TIndexNowRecord& now) {
    auto value = [](float v) { return Cell(FormatPadded(v, 4, 2)); };
    auto whole = [](double v, int digits) { return Cell(FormatPadded(v, digits, 0)); };

    double change = 0, percent = 0;
    if (now.Last > 0 && now.PrevClose > 0) {
        change = static_cast<double>(now.Last) - now.PrevClose;
        percent = change / now.PrevClose * 100.0;
    }

    PMyStringArray row;
    row.reserve(kIndexColumns);
    row.push_back(Cell(DisplayCode(index.Code)));
    row.push_back(Cell(FieldText(index.Name, sizeof index.Name)));
    row.push_back(Cell(""));
    row.push_back(value(now.PrevClose));
    row.push_back(value(now.Open));
    row.push_back(value(now.Last));
    row.push_back(Cell(FormatPadded(change + 99999, 6, 2)));
    row.push_back(Cell(FormatPadded(percent + 99999, 6, 2)));
    row.push_back(value(now.High));
    row.push_back(value(now.Low));
    row.push_back(whole(now.Volume / 10000.0, 9));
    row.push_back(whole(now.Amount / 10000.0, 9));
    row.push_back(whole(now.BidVolume / 10000.0, 9));
    row.push_back(whole(now.AskVolume / 10000.0, 9));
    row.push_back(whole(now.RisingCount, 4));
    row.push_back(whole(now.FallingCount, 4));
    row.push_back(whole(now.FlatCount, 4));
    return row;
}

} // namespace sorvik
