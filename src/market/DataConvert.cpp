/*
 * Turns the server's fixed-layout wire records into the client's records and builds quote-grid
 * rows. The decode functions copy records with memcpy, reject payloads shorter than one record,
 * and fill now records, minute arrays, deal lists or ranking tables; the Put...Tick functions
 * write one minute slot from a snapshot. For grid rows, StockNumbers and IndexNumbers compute each
 * numeric cell once as a TCellNumber. The Format...Row functions print these through FormatPadded,
 * and the ...GridRow functions store them as rounded integer units through RoundedUnits.
 * Change-like cells carry kSortOffset in their text, and PutUnits takes it out again.
 */
#include "market/DataConvert.h"

#include <algorithm>
#include <array>
#include <charconv>

#include "market/PayloadCheck.h"
#include "market/TimeUtils.h"
#include "platform/GbkText.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace sorvik {
namespace {

// Copies the first sizeof(T) bytes into out; memcpy avoids an unaligned read, and extra bytes are
// ignored. A shorter span leaves out untouched and returns false.
template <typename T> bool ReadRecord(TBytes bytes, T& out) {
    if (bytes.size() < sizeof(T)) return false;
    std::memcpy(&out, bytes.data(), sizeof(T));
    return true;
}

// Bid and ask volumes beyond this are garbage from the server.
constexpr float kMaxOrderVolume = 99999999999.0f;

float OrderVolumeOrZero(float v, bool inclusive) {
    // Non-positive, NaN and oversized volumes become 0. inclusive chooses whether kMaxOrderVolume
    // itself passes, which the snapshot decoder allows and the market summary does not.
    bool ok = v > 0 && (inclusive ? v <= kMaxOrderVolume : v < kMaxOrderVolume);
    return ok ? v : 0.0f;
}

void ApplySummary(const TWireIndexSummary& s, TIndexNowRecord& now) {
    // Only these eight fields change. PrevClose, Open, High and Low keep their values, and no
    // derived fields are recomputed here.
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
        // Captions are UTF-8 here and are converted to GBK; numeric columns get IsNumeric 1.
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

// A numeric grid cell before it becomes text or units: the value (the sort offset added where the column
// carries one) and its pattern.
struct TCellNumber {
    double Value = 0;
    // Minimum digits before the point; FormatPadded pads with leading zeros.
    int IntDigits = 0;
    // Digits after the point, from 0 to 3, since RoundedUnits and PutUnits index four-entry scales
    // with it.
    int Decimals = 0;
    // True when Value includes kSortOffset, which PutUnits subtracts again.
    bool Offset = false;
};
using TCellNumbers = std::array<TCellNumber, TGridRow::kCells>;

// Added to changes before formatting so that negative values sort as text.
constexpr double kSortOffset = 99999;

// The numeric cells 2..19 of a stock row.
void StockNumbers(const TStockData& stock, const TStockNowRecord& now, TCellNumbers& cells) {
    const int priceDecimals = stock.ThreeDecimals != 0 ? 3 : 2;
    double change = 0, percent = 0, amplitude = 0;
    // Without both a last price and a previous close, change, percent and amplitude stay 0 and
    // print as the bare offset, 99999.00. Example: previous close 10.00 and last 10.50 give change
    // 0.50 and percent 5, so cell 7 holds 100004 and prints "100004.00".
    if (now.Last > 0 && now.PrevClose > 0) {
        change = static_cast<double>(now.Last) - now.PrevClose;
        percent = change / now.PrevClose * 100.0;
        // Amplitude divides the day's range by the last price, not by the previous close.
        amplitude = (static_cast<double>(now.High) - now.Low) / now.Last * 100.0;
    }
    auto price = [&](float v) { return TCellNumber{v, 3, priceDecimals, false}; };
    auto whole = [](double v, int digits) { return TCellNumber{v, digits, 0, false}; };
    // The kind prints with at least two digits, so kind 1 prints "01".
    cells[2] = whole(stock.Kind, 2);
    cells[3] = price(now.PrevClose);
    cells[4] = price(now.Open);
    cells[5] = price(now.Last);
    cells[6] = {change + kSortOffset, 6, priceDecimals, true};
    cells[7] = {percent + kSortOffset, 6, 2, true};
    cells[8] = price(now.High);
    cells[9] = price(now.Low);
    // Volumes are divided by 100 and amounts by 10000 before rounding. The first-level bid and ask
    // volumes in cells 18 and 19 are kept as they come.
    cells[10] = whole(now.LastVolume / 100.0, 10);
    cells[11] = whole(now.Volume / 100.0, 12);
    cells[12] = whole(now.Amount / 10000.0, 12);
    cells[13] = whole(now.OuterVolume / 100.0, 12);
    cells[14] = whole(now.InnerVolume / 100.0, 12);
    cells[15] = {amplitude + kSortOffset, 6, 2, true};
    cells[16] = price(now.Bid1Price);
    cells[17] = price(now.Ask1Price);
    cells[18] = whole(now.Bid1Volume, 12);
    cells[19] = whole(now.Ask1Volume, 12);
}

// The numeric cells 3..16 of an index row.
void IndexNumbers(const TIndexNowRecord& now, TCellNumbers& cells) {
    double change = 0, percent = 0;
    // Uses the same zero rule as stocks. Index values always use two decimals, and volumes,
    // amounts and queue volumes are divided by 10000. Cells 0 to 2 are left to the caller.
    if (now.Last > 0 && now.PrevClose > 0) {
        change = static_cast<double>(now.Last) - now.PrevClose;
        percent = change / now.PrevClose * 100.0;
    }
    auto value = [](float v) { return TCellNumber{v, 4, 2, false}; };
    auto whole = [](double v, int digits) { return TCellNumber{v, digits, 0, false}; };
    cells[3] = value(now.PrevClose);
    cells[4] = value(now.Open);
    cells[5] = value(now.Last);
    cells[6] = {change + kSortOffset, 6, 2, true};
    cells[7] = {percent + kSortOffset, 6, 2, true};
    cells[8] = value(now.High);
    cells[9] = value(now.Low);
    cells[10] = whole(now.Volume / 10000.0, 9);
    cells[11] = whole(now.Amount / 10000.0, 9);
    cells[12] = whole(now.BidVolume / 10000.0, 9);
    cells[13] = whole(now.AskVolume / 10000.0, 9);
    cells[14] = whole(now.RisingCount, 4);
    cells[15] = whole(now.FallingCount, 4);
    cells[16] = whole(now.FlatCount, 4);
}

// The code's six-digit text as DisplayCode gives it, written straight into the row: formatting it through
// snprintf was a tenth of copying the whole grid.
void PutDisplayCode(int32_t code, TGridRow& row) {
    // Keeps the last six decimal digits, zero-padded: 1399001 gives "399001" and 1 gives "000001".
    // A negative code keeps DisplayCode's text.
    int32_t six = code % 1000000;
    if (six < 0) {
        SetField(row.Code, sizeof row.Code, DisplayCode(code));
        return;
    }
    char text[6];
    for (int i = 5; i >= 0; --i, six /= 10) text[i] = static_cast<char>('0' + six % 10);
    SetField(row.Code, sizeof row.Code, std::string_view(text, sizeof text));
}

void PutUnits(const TCellNumbers& cells, int first, int last, TGridRow& row) {
    static constexpr int64_t kScale[] = {1, 10, 100, 1000};
    for (int c = first; c <= last; ++c) {
        const TCellNumber& n = cells[static_cast<std::size_t>(c)];
        const int64_t units = TDataConvert::RoundedUnits(n.Value, n.Decimals);
        // The offset is removed after rounding, in the cell's own units. Example: 99997.77 with 2
        // decimals rounds to 9999777, and subtracting 99999 * 100 leaves -123, a change of -1.23.
        row.Units[c] = n.Offset ? units - static_cast<int64_t>(kSortOffset) * kScale[n.Decimals] : units;
    }
}

} // namespace

int64_t TDataConvert::RoundedUnits(double value, int decimals) {
    static constexpr double kScale[] = {1, 10, 100, 1000};
    // Below 2^52 the scaled value's fraction is exact; the bound leaves room to scale units to thousandths.
    constexpr double kLimit = 0x1p50;
    // NaN gives 0. decimals must be 0 to 3 to index kScale.
    if (std::isnan(value)) return 0;
    const double magnitude = std::fabs(value);
    const double scaled = magnitude * kScale[decimals];
    // Magnitudes of 2^50 units or more, infinity included, clamp to 2^50.
    int64_t units = static_cast<int64_t>(kLimit);
    // Rounds the magnitude and restores the sign at the end, so -2.5 and 2.5 round alike. With 0
    // decimals, 2.5 has fraction 0.5 and error 0, so the even 2 stays, while 3.5 becomes 4.
    if (scaled < kLimit) {
        units = static_cast<int64_t>(scaled); // the floor: scaled is not negative
        const double fraction = scaled - static_cast<double>(units);
        if (fraction > 0.5) {
            ++units;
        } else if (fraction == 0.5) {
            // scaled is the product rounded; error is what that rounding dropped, so the exact product is
            // scaled + error: above the half it rounds up, at the half to even. Only here, since fma is a
            // library call on the baseline x86-64 and this runs for every cell of the grid.
            const double error = std::fma(magnitude, kScale[decimals], -scaled);
            if (error > 0 || (error == 0 && (units & 1) != 0)) ++units;
        }
    }
    return value < 0 ? -units : units;
}

std::string TDataConvert::FormatPadded(double value, int intDigits, int decimals) {
    // to_chars with a precision prints exactly as "%.*f" does, without the locale and format parsing that
    // made snprintf the cost of a full quote grid; one pass finds the point and whether all is zero.
    char digits[400];
    const auto done =
        std::to_chars(digits, digits + sizeof digits, std::fabs(value), std::chars_format::fixed, decimals);
    // If to_chars fails, length is 0 and only the padding is returned.
    const std::size_t length = done.ec == std::errc() ? static_cast<std::size_t>(done.ptr - digits) : 0;
    std::size_t intLength = length;
    bool allZero = true;
    for (std::size_t i = 0; i < length; ++i) {
        if (digits[i] == '.') {
            // Only the first point ends the integer part; with 0 decimals there is no point and
            // the whole text is integer.
            if (intLength == length) intLength = i;
        } else if (digits[i] != '0') {
            allZero = false;
        }
    }
    // Zeros fill the integer part up to intDigits: 5.5 with 3 and 2 gives "005.50", and -5.5 gives
    // "-005.50".
    const std::size_t pad = intLength < static_cast<std::size_t>(intDigits) ? intDigits - intLength : 0;
    // A value that prints as all zeros gets no sign, so -0.001 with 2 decimals prints "0.00".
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
    // Last and Open are always copied, even when the stock has not traded yet.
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
    // The last trade's volume is the cumulative volume minus the volume before that trade.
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
    // Sums of the three quoted levels on each side.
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
    // Here kMaxOrderVolume itself counts as a valid volume.
    now.BidVolume = OrderVolumeOrZero(s.BidVolume, true);
    now.AskVolume = OrderVolumeOrZero(s.AskVolume, true);
    now.RisingCount = s.RisingCount;
    now.FallingCount = s.FallingCount;
    now.FlatCount = s.FlatCount;
    // Runs on the record after all the copied fields are in place.
    ComputeIndexDerivedFields(now);
    return true;
}

bool TDataConvert::DecodeMarketHeader(TBytes header, TIndexNowRecord& shanghai, TIndexNowRecord& shenzhen) {
    TWireMarketHeader h;
    if (!ReadRecord(header, h)) return false;
    // One header carries both markets' summaries; a short header changes neither record.
    ApplySummary(h.Shanghai, shanghai);
    ApplySummary(h.Shenzhen, shenzhen);
    return true;
}

int TDataConvert::DecodeStockMinutes(TBytes payload, TMinutePoint (&minutes)[kMinutesPerDay]) {
    TWireStockRecord s;
    if (!ReadRecord(payload, s)) return 0;
    float divisor = PriceDivisorOfKind(s.Kind);
    // Minute points follow the stock record. Only whole points count, at most kMinutesPerDay, and
    // slots past the returned count are untouched.
    TBytes points = payload.subspan(sizeof s);
    int count =
        static_cast<int>(std::min<std::size_t>(kMinutesPerDay, points.size() / sizeof(TWireStockMinute)));
    for (int i = 0; i < count; ++i) {
        TWireStockMinute w;
        std::memcpy(&w, points.data() + i * sizeof w, sizeof w);
        // Only Price is divided by the kind's divisor; AvgPrice and Volume are copied as they
        // come.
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
    // The wire points are copied byte for byte into minutes, so TWireIndexMinute's layout is taken
    // as that of TMinutePoint.
    std::memcpy(minutes, points.data(), count * sizeof(TWireIndexMinute));
    return count;
}

bool TDataConvert::PutStockTick(TBytes record, TMinutePoint (&minutes)[kMinutesPerDay]) {
    TWireStockRecord s;
    if (!ReadRecord(record, s)) return false;
    // The snapshot's time picks the slot. A time outside the day's minutes returns false and
    // writes nothing.
    int32_t k = TTimeUtil::MinuteIndexOfTime(s.Time);
    if (k < 0 || k >= kMinutesPerDay) return false;
    minutes[k].Price = s.Last;
    minutes[k].Volume = s.Volume;
    // The average price is amount over volume, or 0 before any volume.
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
    // Index slots take the amount instead of an average price.
    minutes[k].Amount = s.Amount;
    return true;
}

bool TDataConvert::DecodeIndexGrid(TBytes payload, std::size_t i, TIndexNowRecord& now) {
    // Records are read from the start of the payload. IndexGridCount decides how many exist, and
    // any i beyond that returns false with now untouched.
    if (i >= IndexGridCount(payload)) return false;
    TGridIndexRecord r;
    std::memcpy(&r, payload.data() + i * sizeof r, sizeof r);
    now.PrevClose = r.PrevClose;
    now.Last = r.Last;
    now.Open = r.Open;
    now.High = r.High;
    now.Low = r.Low;
    now.Volume = r.Volume;
    now.Amount = r.Amount;
    now.BidVolume = r.BidVolume;
    now.AskVolume = r.AskVolume;
    now.RisingCount = r.RisingCount;
    now.FlatCount = r.FlatCount;
    now.FallingCount = r.FallingCount;
    ComputeIndexDerivedFields(now);
    return true;
}

bool TDataConvert::DecodeGridPage(TBytes page, std::vector<TGridPageRecord>& records) {
    // Cleared first, so a page shorter than the market header leaves records empty.
    records.clear();
    if (page.size() < sizeof(TWireMarketHeader)) return false;
    const TBytes body = page.subspan(sizeof(TWireMarketHeader));
    // Only whole records after the header are kept; a trailing partial record is dropped.
    records.resize(body.size() / sizeof(TGridPageRecord));
    std::memcpy(records.data(), body.data(), records.size() * sizeof(TGridPageRecord));
    return true;
}

void TDataConvert::ApplyGridPageRecord(const TGridPageRecord& r, bool threeDecimals, TStockNowRecord& now) {
    // Prices arrive as integers in hundredths, or thousandths for three-decimal stocks, so 1234
    // becomes 12.34 or 1.234. Volumes and amount are copied, and fields not listed keep their
    // values.
    const float divisor = threeDecimals ? 1000.0f : 100.0f;
    now.Last = r.Last / divisor;
    now.Open = r.Open / divisor;
    now.High = r.High / divisor;
    now.Low = r.Low / divisor;
    now.Bid1Price = r.Bid1Price / divisor;
    now.Ask1Price = r.Ask1Price / divisor;
    now.Volume = r.Volume;
    now.Amount = r.Amount;
    now.LastVolume = r.LastVolume;
    now.Bid1Volume = r.Bid1Volume;
    now.Ask1Volume = r.Ask1Volume;
}

bool TDataConvert::DecodeRankings(TBytes payload, TSortData& out) {
    // Zeroed first, so a short payload and every skipped entry leave zero codes.
    std::memset(&out, 0, sizeof out);
    if (payload.size() < sizeof(TRankingPayload)) return false;
    for (int b = 0; b < 4; ++b) {
        // Blocks 0 and 1 are Shanghai, 2 and 3 Shenzhen; 1 and 3 hold B shares with three decimals.
        const int32_t offset = b >= 2 ? kShenzhenOffset : 0;
        const float divisor = (b % 2) == 1 ? 1000.0f : 100.0f;
        for (int l = 0; l < 12; ++l) {
            TRankingWireList in;
            // Each list is copied out by offset, so no wire struct is read in place.
            std::memcpy(&in, payload.data() + offsetof(TRankingPayload, Blocks) + b * sizeof(TRankingWireBlock) +
                                 l * sizeof(TRankingWireList),
                        sizeof in);
            TSortDataList& list = out.Blocks[b].Lists[l];
            std::memcpy(list.Title, in.Title, sizeof list.Title);
            std::memcpy(list.Value, in.Value, sizeof list.Value);
            for (int e = 0; e < 10; ++e) {
                const TRankingWireEntry& w = in.Entries[e];
                // Codes outside 1..999999 leave their slot zero. Valid Shenzhen codes gain
                // kShenzhenOffset, so code 1 in block 2 becomes 1 + kShenzhenOffset.
                if (w.Code <= 0 || w.Code > 999999) continue;
                TSortDataEntry& entry = list.Entries[e];
                entry.Code = w.Code + offset;
                entry.Price = w.Price / divisor;
                entry.Value = w.Value;
            }
        }
    }
    return true;
}

TStockDealData TDataConvert::DecodeDeals(TBytes payload) {
    TStockDealData deals;
    int32_t count = 0;
    if (!ReadRecord(payload, count) || count <= 0) return deals;
    // The count is capped by the whole deals present: a count of 50 with room for 30 gives 30
    // deals.
    std::size_t whole = (payload.size() - sizeof count) / sizeof(TStockDeal);
    deals.resize(std::min<std::size_t>(whole, static_cast<std::size_t>(count)));
    // An empty vector has no storage: memcpy must not see its null pointer.
    if (!deals.empty())
        std::memcpy(deals.data(), payload.data() + sizeof count, deals.size() * sizeof(TStockDeal));
    return deals;
}

void TDataConvert::MergeSnapshotDeals(TBytes record, TStockDealData& list) {
    TWireStockRecord s;
    if (!ReadRecord(record, s)) return;
    TStockDealData fresh;
    // Deals embedded in the snapshot enter only if both DealIsValid and
    // TPayloadCheck::PlausibleDeal accept them. An empty set leaves list alone.
    for (const TWireDeal& d : s.Deals)
        if (DealIsValid(d) && TPayloadCheck::PlausibleDeal(d)) fresh.push_back(d);
    if (!fresh.empty()) MergeDeals(fresh, list);
}

void TDataConvert::MergeDeals(const TStockDealData& newDeals, TStockDealData& list) {
    if (newDeals.empty()) return;
    int32_t firstNew = DealTimeOfDay(newDeals.front());
    // An empty list counts as starting at 0, so the new deals are never earlier and become the
    // tail; those with times above 0 are all taken.
    int32_t firstListed = list.empty() ? 0 : DealTimeOfDay(list.front());
    bool newStartsEarlier = firstNew < firstListed;
    // Whichever run starts earlier is the head and is kept whole except for invalid deals. The
    // tail adds only deals later than the head's last kept time: a list timed 100 to 200 with new
    // deals timed 190 to 260 keeps the list and appends the new deals after 200.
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
    // Built once on first use. The 20 captions follow StockNumbers' cell order, with the code,
    // name and market columns marked non-numeric.
    static const TGridDataHeaderInfo header = MakeHeader({
        {"代码", false}, {"名称", false},  {"市场", false},  {"前收", true},   {"今开", true},
        {"现价", true},  {"涨跌", true},   {"涨跌幅", true}, {"最高", true},   {"最低", true},
        {"现手", true},  {"成交量", true}, {"成交额", true}, {"买盘", true},   {"卖盘", true},
        {"振幅", true},  {"买一价", true}, {"卖一价", true}, {"买一量", true}, {"卖一量", true},
    });
    return header;
}

const TGridDataHeaderInfo& TDataConvert::IndexGridHeader() {
    // Built once on first use; the 17 columns follow IndexNumbers' cell order.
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
    TCellNumbers cells;
    StockNumbers(stock, now, cells);
    PMyStringArray row;
    row.reserve(kStockColumns);
    row.push_back(Cell(DisplayCode(stock.Code)));
    row.push_back(Cell(FieldText(stock.Name, sizeof stock.Name)));
    // Cells from 2 on print the same numbers that StockGridRow stores as units, so the text and
    // the units agree.
    for (int c = 2; c < kStockColumns; ++c) {
        const TCellNumber& n = cells[static_cast<std::size_t>(c)];
        row.push_back(Cell(FormatPadded(n.Value, n.IntDigits, n.Decimals)));
    }
    return row;
}

PMyStringArray TDataConvert::FormatIndexRow(const TIndexData& index, const TIndexNowRecord& now) {
    TCellNumbers cells;
    IndexNumbers(now, cells);
    PMyStringArray row;
    row.reserve(kIndexColumns);
    row.push_back(Cell(DisplayCode(index.Code)));
    row.push_back(Cell(FieldText(index.Name, sizeof index.Name)));
    // Indices have no market text, so column 2 is an empty cell.
    row.push_back(Cell(""));
    for (int c = 3; c < kIndexColumns; ++c) {
        const TCellNumber& n = cells[static_cast<std::size_t>(c)];
        row.push_back(Cell(FormatPadded(n.Value, n.IntDigits, n.Decimals)));
    }
    return row;
}

void TDataConvert::StockGridRow(const TStockData& stock, const TStockNowRecord& now, TGridRow& row) {
    TCellNumbers cells;
    StockNumbers(stock, now, cells);
    PutDisplayCode(stock.Code, row);
    // The name bytes are copied raw, sized by row.Name.
    std::memcpy(row.Name, stock.Name, sizeof row.Name);
    row.Index = false;
    row.PriceDecimals = stock.ThreeDecimals != 0 ? 3 : 2;
    // The code and name columns carry no units.
    row.Units[0] = row.Units[1] = 0;
    PutUnits(cells, 2, kStockColumns - 1, row);
}

void TDataConvert::IndexGridRow(const TIndexData& index, const TIndexNowRecord& now, TGridRow& row) {
    TCellNumbers cells;
    IndexNumbers(now, cells);
    PutDisplayCode(index.Code, row);
    std::memcpy(row.Name, index.Name, sizeof row.Name);
    row.Index = true;
    row.PriceDecimals = 2;
    // All units are zeroed first because index rows fill only from column 3, which leaves column 2
    // at 0.
    std::fill(std::begin(row.Units), std::end(row.Units), 0);
    PutUnits(cells, 3, kIndexColumns - 1, row);
}

} // namespace sorvik
