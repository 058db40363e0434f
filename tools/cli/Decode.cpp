/*
 * Decodes one payload or cache file, chosen by KIND, into a single JSON document on stdout, and
 * also holds the record-to-JSON converters that fetch reuses. RunDecode checks KIND against a
 * fixed set, reads the file up to a size cap and hands the bytes to Decode. Decode checks the
 * length for that kind and then reads fixed-layout records with RecordAt, or passes the bytes to
 * the market and data-center decoders. Each size check runs before any record is read, because
 * RecordAt itself does no bounds checking.
 */
#include "Decode.h"

#include "CliCommon.h"
#include "datacenter/HistoryDataCenter.h"
#include "datacenter/LocalData.h"
#include "market/CodeTable.h"
#include "market/DataConvert.h"
#include "platform/GbkText.h"

#include <cstdio>
#include <cstring>
#include <set>

namespace sorvik::cli {

// Copies every snapshot field under its own name. Each value goes through JsonNumber, so the stock
// JSON of decode and fetch is formatted the same way.
TJson StockNowJson(const TStockNowRecord& r) {
    TJson o = TJson::object();
    o["Last"] = JsonNumber(r.Last);
    o["PrevClose"] = JsonNumber(r.PrevClose);
    o["Open"] = JsonNumber(r.Open);
    o["High"] = JsonNumber(r.High);
    o["Low"] = JsonNumber(r.Low);
    o["Volume"] = JsonNumber(r.Volume);
    o["Amount"] = JsonNumber(r.Amount);
    o["LastVolume"] = JsonNumber(r.LastVolume);
    o["AvgPrice"] = JsonNumber(r.AvgPrice);
    o["Change"] = JsonNumber(r.Change);
    o["ChangePct"] = JsonNumber(r.ChangePct);
    o["Reserved"] = JsonNumber(r.Reserved);
    o["Bid1Price"] = JsonNumber(r.Bid1Price);
    o["Bid1Volume"] = JsonNumber(r.Bid1Volume);
    o["Bid2Price"] = JsonNumber(r.Bid2Price);
    o["Bid2Volume"] = JsonNumber(r.Bid2Volume);
    o["Bid3Price"] = JsonNumber(r.Bid3Price);
    o["Bid3Volume"] = JsonNumber(r.Bid3Volume);
    o["Ask1Price"] = JsonNumber(r.Ask1Price);
    o["Ask1Volume"] = JsonNumber(r.Ask1Volume);
    o["Ask2Price"] = JsonNumber(r.Ask2Price);
    o["Ask2Volume"] = JsonNumber(r.Ask2Volume);
    o["Ask3Price"] = JsonNumber(r.Ask3Price);
    o["Ask3Volume"] = JsonNumber(r.Ask3Volume);
    o["BidVolumeSum"] = JsonNumber(r.BidVolumeSum);
    o["AskVolumeSum"] = JsonNumber(r.AskVolumeSum);
    o["OuterVolume"] = JsonNumber(r.OuterVolume);
    o["InnerVolume"] = JsonNumber(r.InnerVolume);
    o["OrderRatio"] = JsonNumber(r.OrderRatio);
    o["OrderDiff"] = JsonNumber(r.OrderDiff);
    o["VolumeRatio"] = JsonNumber(r.VolumeRatio);
    o["Turnover"] = JsonNumber(r.Turnover);
    return o;
}

// The three advance/decline counts are stored as plain integers, and every other field goes
// through JsonNumber.
TJson IndexNowJson(const TIndexNowRecord& r) {
    TJson o = TJson::object();
    o["Last"] = JsonNumber(r.Last);
    o["PrevClose"] = JsonNumber(r.PrevClose);
    o["Open"] = JsonNumber(r.Open);
    o["High"] = JsonNumber(r.High);
    o["Low"] = JsonNumber(r.Low);
    o["Reserved"] = JsonNumber(r.Reserved);
    o["Change"] = JsonNumber(r.Change);
    o["ChangePct"] = JsonNumber(r.ChangePct);
    o["Volume"] = JsonNumber(r.Volume);
    o["Amount"] = JsonNumber(r.Amount);
    o["BidVolume"] = JsonNumber(r.BidVolume);
    o["AskVolume"] = JsonNumber(r.AskVolume);
    o["RisingCount"] = r.RisingCount;
    o["FallingCount"] = r.FallingCount;
    o["FlatCount"] = r.FlatCount;
    return o;
}

// Makes one object per deal, in the order of the container. Time is copied unchanged; Price and
// Volume go through JsonNumber.
TJson DealsJson(const TStockDealData& deals) {
    TJson a = TJson::array();
    for (const TStockDeal& d : deals) {
        TJson& o = a.emplace_back(TJson::object());
        o["Time"] = d.Time;
        o["Price"] = JsonNumber(d.Price);
        o["Volume"] = JsonNumber(d.Volume);
    }
    return a;
}

// Stocks carry the average price in the third value of a point, indices the cumulative amount.
TJson MinutesJson(const TMinutePoint* points, std::size_t count, bool index) {
    // Only the first count entries of points are read, so the caller must supply at least that
    // many.
    TJson a = TJson::array();
    for (std::size_t i = 0; i < count; ++i) {
        TJson& o = a.emplace_back(TJson::object());
        o["Price"] = JsonNumber(points[i].Price);
        o["Volume"] = JsonNumber(points[i].Volume);
        if (index)
            o["Amount"] = JsonNumber(points[i].Amount);
        else
            o["AvgPrice"] = JsonNumber(points[i].AvgPrice);
    }
    return a;
}

namespace {

// 256 << 20 bytes, i.e. 256 MiB, is the largest input ReadWholeFile is allowed to load.
constexpr std::size_t kMaxInputBytes = 256u << 20;

constexpr const char* kHelp = "usage: sorvik-cli decode KIND FILE [--index]\n"
                              "Prints the records of FILE as one JSON document.\n"
                              "KIND:\n"
                              "  codetable   code table (codetabl.dat)\n"
                              "  stock-now   stock snapshot payload: market header + stock record\n"
                              "  index-now   index snapshot payload\n"
                              "  stock-min   stock minute payload\n"
                              "  index-min   index minute payload\n"
                              "  deals       deal payload\n"
                              "  grid-index  index grid payload (grd_idx.dat)\n"
                              "  grid-page   stock grid page payload (grddataN.dat)\n"
                              "  rankings    rankings payload (sortdata.dat as sent)\n"
                              "  day         day file; --index for the 28-byte index layout\n"
                              "  min5        five-minute file; --index for the 28-byte index layout\n"
                              "  minfile     cached .min file; --index for an index\n"
                              "  allstock    allstock.dat\n"
                              "  allindex    allindex.dat\n"
                              "  quan        quan.dat\n";

// memcpy into a local copy reads packed records at any offset without alignment concerns. There is
// no range check here: the caller guarantees that offset + sizeof(T) fits in bytes.
template <typename T> T RecordAt(TBytes bytes, std::size_t offset) {
    T record;
    std::memcpy(&record, bytes.data() + offset, sizeof record);
    return record;
}

// FieldText cuts the fixed-width field to its text, and that text is then converted from GBK to
// UTF-8.
std::string Gbk(const char* field, std::size_t width) {
    return GbkToUtf8(FieldText(field, width));
}

// Always throws, so a caller can treat the call as the end of decoding.
void WrongLength(const std::string& kind, std::size_t size, const std::string& expected) {
    throw TCliError("not a " + kind + " file: " + std::to_string(size) + " bytes, expected " + expected);
}

void RequireSize(const std::string& kind, const std::vector<uint8_t>& bytes, std::size_t size) {
    if (bytes.size() != size) WrongLength(kind, bytes.size(), std::to_string(size));
}

// Whole records only: count of records of recordSize after head bytes.
std::size_t RequireRecords(const std::string& kind, const std::vector<uint8_t>& bytes, std::size_t head,
                           std::size_t recordSize) {
    // Example: 100 bytes with head 20 and recordSize 16 leave 80 bytes, which is 5 records. 101
    // bytes leave 81, whose remainder of 1 gets the error "20 + a multiple of 16". With head 0 an
    // empty file passes with zero records.
    if (bytes.size() < head || (bytes.size() - head) % recordSize != 0)
        WrongLength(kind, bytes.size(),
                    (head ? std::to_string(head) + " + " : std::string()) + "a multiple of " +
                        std::to_string(recordSize));
    // The division is exact because the remainder was checked to be zero above.
    return (bytes.size() - head) / recordSize;
}

// Reads only the first sizeof(TWireMarketHeader) bytes, so the caller must have already checked
// that the file is at least that long. The header decodes into two index snapshots.
void PutMarketHeader(TJson& o, const std::vector<uint8_t>& bytes) {
    TIndexNowRecord shanghai{}, shenzhen{};
    TDataConvert::DecodeMarketHeader(TBytes(bytes.data(), sizeof(TWireMarketHeader)), shanghai, shenzhen);
    o["Shanghai"] = IndexNowJson(shanghai);
    o["Shenzhen"] = IndexNowJson(shenzhen);
}

// The snapshot record's own fields and its deals, as the data center takes them in.
void PutStockRecord(TJson& o, TBytes record) {
    // Kind and Time are read straight from the wire layout, while the remaining values come from
    // TDataConvert's decoding.
    const TWireStockRecord wire = RecordAt<TWireStockRecord>(record, 0);
    TStockNowRecord now{};
    TDataConvert::DecodeStockSnapshot(record, now);
    TStockDealData deals;
    TDataConvert::MergeSnapshotDeals(record, deals);
    o["Kind"] = wire.Kind;
    o["Time"] = wire.Time;
    o["Now"] = StockNowJson(now);
    o["Deals"] = DealsJson(deals);
}

// record must hold at least a whole TWireIndexRecord; both callers check the payload size before
// calling this.
void PutIndexRecord(TJson& o, TBytes record) {
    const TWireIndexRecord wire = RecordAt<TWireIndexRecord>(record, 0);
    TIndexNowRecord now{};
    TDataConvert::DecodeIndexSnapshot(record, now);
    o["Time"] = wire.Time;
    o["Now"] = IndexNowJson(now);
}

TJson DecodeCodeTable(const std::vector<uint8_t>& bytes) {
    // A file too short for the header plus the index block is rejected here with a size message,
    // before the loader sees it.
    if (bytes.size() < TCodeTable::kHeaderSize + TCodeTable::kIndexBlockSize)
        WrongLength("codetable", bytes.size(),
                    "at least " + std::to_string(TCodeTable::kHeaderSize + TCodeTable::kIndexBlockSize));
    // The table is given a directory path but filled from the bytes by LoadFromBytes.
    TCodeTable stocks("/nonexistent/");
    try {
        stocks.LoadFromBytes(bytes);
    } catch (const TCodeTableReadError& e) {
        // The loader's read errors are turned into TCliError, so the command reports them the same
        // way as its other input errors.
        throw TCliError(std::string("not a codetable file: ") + e.what());
    }
    TIndexCodeTable indices("/nonexistent/");
    // The index table is loaded from the same bytes only after the stock table has loaded.
    indices.LoadFromBytes(bytes);
    // TradeDate is taken from the stock table.
    TJson document = {{"TradeDate", stocks.TradeDate()}, {"Indices", TJson::array()}, {"Stocks", TJson::array()}};
    for (int32_t row = 0; row < indices.Count(); ++row) {
        const TIndexEntry e = indices.EntryAt(row);
        TJson& o = document["Indices"].emplace_back(TJson::object());
        o["Code"] = e.Code;
        o["ShortCode"] = Gbk(e.ShortCode, sizeof e.ShortCode);
        o["Name"] = Gbk(e.Name, sizeof e.Name);
        o["FullName"] = Gbk(e.FullName, sizeof e.FullName);
        o["PrevClose"] = JsonNumber(e.PrevClose);
        o["Market"] = e.Market;
    }
    for (int32_t row = 0; row < stocks.Count(); ++row) {
        const TCodeEntry e = stocks.EntryAt(row);
        TJson& o = document["Stocks"].emplace_back(TJson::object());
        o["Code"] = e.Code;
        o["Name"] = Gbk(e.Name, sizeof e.Name);
        o["Pinyin"] = Gbk(e.Pinyin, sizeof e.Pinyin);
        o["Kind"] = e.Kind;
        o["PrevClose"] = JsonNumber(e.PrevClose);
        o["AvgDailyVolume"] = JsonNumber(e.AvgDailyVolume);
        o["TradableShares"] = JsonNumber(e.TradableShares);
    }
    return document;
}

TJson DecodeRankings(const std::vector<uint8_t>& bytes) {
    // The payload must have exactly the size of TRankingPayload, so every block offset below falls
    // inside the bytes.
    RequireSize("rankings", bytes, sizeof(TRankingPayload));
    // Market labels in the order the blocks are stored.
    static const char* const kBlocks[] = {"ShanghaiA", "ShanghaiB", "ShenzhenA", "ShenzhenB"};
    TJson blocks = TJson::array();
    for (std::size_t b = 0; b < 4; ++b) {
        // Block b starts at the offset of Blocks plus b whole blocks, and is copied out so its
        // arrays can be walked in place.
        const TRankingWireBlock block = RecordAt<TRankingWireBlock>(bytes, offsetof(TRankingPayload, Blocks) +
                                                                               b * sizeof(TRankingWireBlock));
        TJson lists = TJson::array();
        for (const TRankingWireList& list : block.Lists) {
            TJson entries = TJson::array();
            for (const TRankingWireEntry& e : list.Entries)
                entries.push_back({{"Code", e.Code}, {"Price", e.Price}, {"Value", JsonNumber(e.Value)}});
            lists.push_back({{"Title", Gbk(list.Title, sizeof list.Title)},
                             {"Value", std::vector<int>(std::begin(list.Value), std::end(list.Value))},
                             {"Entries", std::move(entries)}});
        }
        blocks.push_back({{"Market", kBlocks[b]}, {"Lists", std::move(lists)}});
    }
    return {{"Blocks", std::move(blocks)}};
}

// Steps through bytes in whole records. It relies on DecodeHistory having checked that the size is
// an exact multiple of the record, or the last read would run past the end.
template <typename Record> TJson HistoryRecordsJson(const std::vector<uint8_t>& bytes) {
    TJson a = TJson::array();
    for (std::size_t at = 0; at < bytes.size(); at += sizeof(Record)) {
        const Record r = RecordAt<Record>(bytes, at);
        TJson& o = a.emplace_back(TJson::object());
        o["Stamp"] = r.Stamp;
        o["Open"] = r.Open;
        o["High"] = r.High;
        o["Low"] = r.Low;
        o["Close"] = r.Close;
        o["Amount"] = r.Amount;
        o["Volume"] = r.Volume;
    }
    return a;
}

TJson DecodeHistory(const std::string& kind, const std::vector<uint8_t>& bytes, bool index) {
    // --index picks the index record layout over the stock layout. Both the size check and the
    // loop below use the same type, so they always agree.
    RequireRecords(kind, bytes, 0, index ? sizeof(THisIndexRecord) : sizeof(THisStockRecord));
    return {{"Records", index ? HistoryRecordsJson<THisIndexRecord>(bytes) : HistoryRecordsJson<THisStockRecord>(bytes)}};
}

template <typename NowRecord>
TJson DecodeMinuteFile(const std::vector<uint8_t>& bytes, bool index) {
    // Layout: the snapshot record, an int32 point count, kMinutesPerDay points, then an int32
    // trade date and an int32 last time. That is where the trailing 8 bytes come from.
    constexpr std::size_t pointsAt = sizeof(NowRecord) + 4;
    constexpr std::size_t dateAt = pointsAt + kMinutesPerDay * sizeof(TMinutePoint);
    RequireSize("minfile", bytes, dateAt + 8);
    TMinutePoint points[kMinutesPerDay];
    // Copied out in one block so MinutesJson gets an aligned array.
    std::memcpy(points, bytes.data() + pointsAt, sizeof points);
    TJson o = TJson::object();
    if constexpr (std::is_same_v<NowRecord, TStockNowRecord>)
        o["Now"] = StockNowJson(RecordAt<TStockNowRecord>(bytes, 0));
    else
        o["Now"] = IndexNowJson(RecordAt<TIndexNowRecord>(bytes, 0));
    // The stored point count is printed, but all kMinutesPerDay points are output regardless of
    // its value.
    o["PointCount"] = RecordAt<int32_t>(bytes, sizeof(NowRecord));
    o["Minutes"] = MinutesJson(points, kMinutesPerDay, index);
    o["TradeDate"] = RecordAt<int32_t>(bytes, dateAt);
    o["LastTime"] = RecordAt<int32_t>(bytes, dateAt + 4);
    return o;
}

TJson DecodeQuan(const std::vector<uint8_t>& bytes) {
    // The bytes are parsed as text by the same parser the history data center uses.
    const TQuan quan = THistoryDataCenter::ParseQuan(
        std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    // An empty file yields an empty Entries list. A non-empty file in which the parser found
    // nothing is rejected.
    if (quan.empty() && !bytes.empty()) throw TCliError("not a quan file: no entry found");
    TJson entries = TJson::array();
    for (const TDiskQuanData& entry : quan) {
        TJson items = TJson::array();
        for (const TQuanItem& q : entry.Items) {
            TJson& o = items.emplace_back(TJson::object());
            o["EventDate"] = q.EventDate;
            o["BonusPer10"] = JsonNumber(q.BonusPer10);
            o["TransferPer10"] = JsonNumber(q.TransferPer10);
            o["Dividend"] = JsonNumber(q.Dividend);
            o["RightsPer10"] = JsonNumber(q.RightsPer10);
            o["RightsPrice"] = JsonNumber(q.RightsPrice);
        }
        // Entry codes are GBK text and are converted like the other names.
        entries.push_back({{"Code", GbkToUtf8(entry.Code)}, {"Items", std::move(items)}});
    }
    return {{"Entries", std::move(entries)}};
}

TJson Decode(const std::string& kind, const std::vector<uint8_t>& bytes, bool index) {
    // One span over the whole input, so the per-kind branches can take subspans without copying.
    const TBytes all(bytes.data(), bytes.size());
    if (kind == "codetable") return DecodeCodeTable(bytes);
    if (kind == "stock-now") {
        // The payload is exactly a market header followed by one stock record, so the record is
        // the subspan right after the header.
        RequireSize(kind, bytes, sizeof(TWireMarketHeader) + sizeof(TWireStockRecord));
        TJson o = TJson::object();
        PutMarketHeader(o, bytes);
        PutStockRecord(o, all.subspan(sizeof(TWireMarketHeader)));
        return o;
    }
    if (kind == "index-now") {
        RequireSize(kind, bytes, sizeof(TWireIndexRecord));
        TJson o = TJson::object();
        PutIndexRecord(o, all);
        return o;
    }
    if (kind == "stock-min" || kind == "index-min") {
        const bool isIndex = kind == "index-min";
        // The minute payloads have fixed sizes. The snapshot record sits at the start of the same
        // bytes, which is why the same span is passed to PutStockRecord or PutIndexRecord.
        RequireSize(kind, bytes, isIndex ? kIndexMinutePayloadSize : kStockMinutePayloadSize);
        // Zeroed, so points the decoder leaves unwritten are never read as garbage.
        TMinutePoint points[kMinutesPerDay] = {};
        const int count = isIndex ? TDataConvert::DecodeIndexMinutes(all, points)
                                  : TDataConvert::DecodeStockMinutes(all, points);
        TJson o = TJson::object();
        if (isIndex)
            PutIndexRecord(o, all);
        else
            PutStockRecord(o, all);
        // Only the count of points returned by the decoder is printed.
        o["Minutes"] = MinutesJson(points, static_cast<std::size_t>(count), isIndex);
        return o;
    }
    if (kind == "deals") {
        // The first four bytes hold the deal count. A file shorter than that gets -1, so it fails
        // the check below. Example: a count of 3 requires exactly 4 + 3 × sizeof(TStockDeal)
        // bytes.
        int32_t count = bytes.size() >= 4 ? RecordAt<int32_t>(bytes, 0) : -1;
        if (count < 0 || bytes.size() != 4 + static_cast<std::size_t>(count) * sizeof(TStockDeal))
            WrongLength(kind, bytes.size(), "4 + 12 x the count it starts with");
        return {{"Deals", DealsJson(TDataConvert::DecodeDeals(all))}};
    }
    if (kind == "grid-index") {
        // Index grid records are stored back to back with no header.
        const std::size_t n = RequireRecords(kind, bytes, 0, sizeof(TGridIndexRecord));
        TJson indices = TJson::array();
        for (std::size_t i = 0; i < n; ++i) {
            const TGridIndexRecord r = RecordAt<TGridIndexRecord>(bytes, i * sizeof r);
            TJson& o = indices.emplace_back(TJson::object());
            o["PrevClose"] = JsonNumber(r.PrevClose);
            o["Last"] = JsonNumber(r.Last);
            o["Open"] = JsonNumber(r.Open);
            o["High"] = JsonNumber(r.High);
            o["Low"] = JsonNumber(r.Low);
            o["Volume"] = JsonNumber(r.Volume);
            o["Amount"] = JsonNumber(r.Amount);
            o["BidVolume"] = JsonNumber(r.BidVolume);
            o["AskVolume"] = JsonNumber(r.AskVolume);
            o["RisingCount"] = r.RisingCount;
            o["FlatCount"] = r.FlatCount;
            o["FallingCount"] = r.FallingCount;
        }
        return {{"Indices", std::move(indices)}};
    }
    if (kind == "grid-page") {
        // A grid page is a market header followed by whole stock records.
        const std::size_t n = RequireRecords(kind, bytes, sizeof(TWireMarketHeader), sizeof(TGridPageRecord));
        TJson document = TJson::object();
        PutMarketHeader(document, bytes);
        TJson& stocks = document["Stocks"] = TJson::array();
        for (std::size_t i = 0; i < n; ++i) {
            const TGridPageRecord r =
                RecordAt<TGridPageRecord>(bytes, sizeof(TWireMarketHeader) + i * sizeof(TGridPageRecord));
            TJson& o = stocks.emplace_back(TJson::object());
            o["Code"] = r.Code;
            // Prices are copied as stored, and the volume and amount fields go through JsonNumber.
            o["Last"] = r.Last;
            o["Open"] = r.Open;
            o["High"] = r.High;
            o["Low"] = r.Low;
            o["Bid1Price"] = r.Bid1Price;
            o["Ask1Price"] = r.Ask1Price;
            o["Volume"] = JsonNumber(r.Volume);
            o["Amount"] = JsonNumber(r.Amount);
            o["LastVolume"] = JsonNumber(r.LastVolume);
            o["Bid1Volume"] = JsonNumber(r.Bid1Volume);
            o["Ask1Volume"] = JsonNumber(r.Ask1Volume);
        }
        return document;
    }
    if (kind == "rankings") return DecodeRankings(bytes);
    if (kind == "day" || kind == "min5") return DecodeHistory(kind, bytes, index);
    if (kind == "minfile")
        return index ? DecodeMinuteFile<TIndexNowRecord>(bytes, true) : DecodeMinuteFile<TStockNowRecord>(bytes, false);
    if (kind == "allstock" || kind == "allindex") {
        const bool isIndex = kind == "allindex";
        // These files are bare arrays of the in-memory snapshot records, each checked as whole
        // records.
        const std::size_t size = isIndex ? sizeof(TIndexNowRecord) : sizeof(TStockNowRecord);
        const std::size_t n = RequireRecords(kind, bytes, 0, size);
        TJson records = TJson::array();
        for (std::size_t i = 0; i < n; ++i)
            records.push_back(isIndex ? IndexNowJson(RecordAt<TIndexNowRecord>(bytes, i * size))
                                      : StockNowJson(RecordAt<TStockNowRecord>(bytes, i * size)));
        return {{"Records", std::move(records)}};
    }
    // Only "quan" can reach this point, because RunDecode rejects every kind outside kKinds before
    // calling Decode. Any new kind must be added both there and above this line.
    return DecodeQuan(bytes);
}

} // namespace

int RunDecode(const std::vector<std::string>& args) {
    // There are no value options, and "index" is the only flag.
    const TArgs a = ParseArgs(args, {}, {"index"});
    // Help is answered before any argument check, so "decode --help" succeeds even without KIND
    // and FILE.
    if (a.Help) {
        std::fputs(kHelp, stdout);
        return 0;
    }
    if (a.Positional.size() != 2) throw TCliError("usage: sorvik-cli decode KIND FILE [--index]");
    static const std::set<std::string> kKinds = {"codetable", "stock-now", "index-now",  "stock-min",
                                                 "index-min", "deals",     "grid-index", "grid-page",
                                                 "rankings",  "day",       "min5",       "minfile",
                                                 "allstock",  "allindex",  "quan"};
    // The kind is checked before the file is read, so a misspelt kind never loads the input.
    if (!kKinds.count(a.Positional[0])) throw TCliError("unknown kind: " + a.Positional[0]);
    const std::vector<uint8_t> bytes = ReadWholeFile(a.Positional[1], kMaxInputBytes);
    const std::string text = JsonText(Decode(a.Positional[0], bytes, a.Has("index")));
    std::fwrite(text.data(), 1, text.size(), stdout);
    return 0;
}

} // namespace sorvik::cli
