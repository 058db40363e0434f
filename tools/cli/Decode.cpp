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

void PutStockNow(TJsonWriter& j, const TStockNowRecord& r) {
    j.BeginObject();
    j.Field("Last", r.Last);
    j.Field("PrevClose", r.PrevClose);
    j.Field("Open", r.Open);
    j.Field("High", r.High);
    j.Field("Low", r.Low);
    j.Field("Volume", r.Volume);
    j.Field("Amount", r.Amount);
    j.Field("LastVolume", r.LastVolume);
    j.Field("AvgPrice", r.AvgPrice);
    j.Field("Change", r.Change);
    j.Field("ChangePct", r.ChangePct);
    j.Field("Reserved", r.Reserved);
    j.Field("Bid1Price", r.Bid1Price);
    j.Field("Bid1Volume", r.Bid1Volume);
    j.Field("Bid2Price", r.Bid2Price);
    j.Field("Bid2Volume", r.Bid2Volume);
    j.Field("Bid3Price", r.Bid3Price);
    j.Field("Bid3Volume", r.Bid3Volume);
    j.Field("Ask1Price", r.Ask1Price);
    j.Field("Ask1Volume", r.Ask1Volume);
    j.Field("Ask2Price", r.Ask2Price);
    j.Field("Ask2Volume", r.Ask2Volume);
    j.Field("Ask3Price", r.Ask3Price);
    j.Field("Ask3Volume", r.Ask3Volume);
    j.Field("BidVolumeSum", r.BidVolumeSum);
    j.Field("AskVolumeSum", r.AskVolumeSum);
    j.Field("OuterVolume", r.OuterVolume);
    j.Field("InnerVolume", r.InnerVolume);
    j.Field("OrderRatio", r.OrderRatio);
    j.Field("OrderDiff", r.OrderDiff);
    j.Field("VolumeRatio", r.VolumeRatio);
    j.Field("Turnover", r.Turnover);
    j.EndObject();
}

void PutIndexNow(TJsonWriter& j, const TIndexNowRecord& r) {
    j.BeginObject();
    j.Field("Last", r.Last);
    j.Field("PrevClose", r.PrevClose);
    j.Field("Open", r.Open);
    j.Field("High", r.High);
    j.Field("Low", r.Low);
    j.Field("Reserved", r.Reserved);
    j.Field("Change", r.Change);
    j.Field("ChangePct", r.ChangePct);
    j.Field("Volume", r.Volume);
    j.Field("Amount", r.Amount);
    j.Field("BidVolume", r.BidVolume);
    j.Field("AskVolume", r.AskVolume);
    j.IntField("RisingCount", r.RisingCount);
    j.IntField("FallingCount", r.FallingCount);
    j.IntField("FlatCount", r.FlatCount);
    j.EndObject();
}

void PutDeals(TJsonWriter& j, const TStockDealData& deals) {
    j.BeginArray();
    for (const TStockDeal& d : deals) {
        j.BeginObject();
        j.IntField("Time", d.Time);
        j.Field("Price", d.Price);
        j.Field("Volume", d.Volume);
        j.EndObject();
    }
    j.EndArray();
}

// Stocks carry the average price in the third value of a point, indices the cumulative amount.
void PutMinutes(TJsonWriter& j, const TMinutePoint* points, std::size_t count, bool index) {
    j.BeginArray();
    for (std::size_t i = 0; i < count; ++i) {
        j.BeginObject();
        j.Field("Price", points[i].Price);
        j.Field("Volume", points[i].Volume);
        if (index)
            j.Field("Amount", points[i].Amount);
        else
            j.Field("AvgPrice", points[i].AvgPrice);
        j.EndObject();
    }
    j.EndArray();
}

namespace {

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

template <typename T> T RecordAt(TBytes bytes, std::size_t offset) {
    T record;
    std::memcpy(&record, bytes.data() + offset, sizeof record);
    return record;
}

std::string Gbk(const char* field, std::size_t width) {
    return GbkToUtf8(FieldText(field, width));
}

void WrongLength(const std::string& kind, std::size_t size, const std::string& expected) {
    throw TCliError("not a " + kind + " file: " + std::to_string(size) + " bytes, expected " + expected);
}

void RequireSize(const std::string& kind, const std::vector<uint8_t>& bytes, std::size_t size) {
    if (bytes.size() != size) WrongLength(kind, bytes.size(), std::to_string(size));
}

// Whole records only: count of records of recordSize after head bytes.
std::size_t RequireRecords(const std::string& kind, const std::vector<uint8_t>& bytes, std::size_t head,
                           std::size_t recordSize) {
    if (bytes.size() < head || (bytes.size() - head) % recordSize != 0)
        WrongLength(kind, bytes.size(),
                    (head ? std::to_string(head) + " + " : std::string()) + "a multiple of " +
                        std::to_string(recordSize));
    return (bytes.size() - head) / recordSize;
}

void PutMarketHeader(TJsonWriter& j, const std::vector<uint8_t>& bytes) {
    TIndexNowRecord shanghai{}, shenzhen{};
    TDataConvert::DecodeMarketHeader(TBytes(bytes.data(), sizeof(TWireMarketHeader)), shanghai, shenzhen);
    j.Key("Shanghai");
    PutIndexNow(j, shanghai);
    j.Key("Shenzhen");
    PutIndexNow(j, shenzhen);
}

// The snapshot record's own fields and its deals, as the data center takes them in.
void PutStockRecord(TJsonWriter& j, TBytes record) {
    const TWireStockRecord wire = RecordAt<TWireStockRecord>(record, 0);
    TStockNowRecord now{};
    TDataConvert::DecodeStockSnapshot(record, now);
    TStockDealData deals;
    TDataConvert::MergeSnapshotDeals(record, deals);
    j.IntField("Kind", wire.Kind);
    j.IntField("Time", wire.Time);
    j.Key("Now");
    PutStockNow(j, now);
    j.Key("Deals");
    PutDeals(j, deals);
}

void PutIndexRecord(TJsonWriter& j, TBytes record) {
    const TWireIndexRecord wire = RecordAt<TWireIndexRecord>(record, 0);
    TIndexNowRecord now{};
    TDataConvert::DecodeIndexSnapshot(record, now);
    j.IntField("Time", wire.Time);
    j.Key("Now");
    PutIndexNow(j, now);
}

void DecodeCodeTable(TJsonWriter& j, const std::vector<uint8_t>& bytes) {
    if (bytes.size() < TCodeTable::kHeaderSize + TCodeTable::kIndexBlockSize)
        WrongLength("codetable", bytes.size(),
                    "at least " + std::to_string(TCodeTable::kHeaderSize + TCodeTable::kIndexBlockSize));
    TCodeTable stocks("/nonexistent/");
    try {
        stocks.LoadFromBytes(bytes);
    } catch (const TCodeTableReadError& e) {
        throw TCliError(std::string("not a codetable file: ") + e.what());
    }
    TIndexCodeTable indices("/nonexistent/");
    indices.LoadFromBytes(bytes);
    j.BeginObject();
    j.IntField("TradeDate", stocks.TradeDate());
    j.Key("Indices");
    j.BeginArray();
    for (int32_t row = 0; row < indices.Count(); ++row) {
        const TIndexEntry e = indices.EntryAt(row);
        j.BeginObject();
        j.IntField("Code", e.Code);
        j.StringField("ShortCode", Gbk(e.ShortCode, sizeof e.ShortCode));
        j.StringField("Name", Gbk(e.Name, sizeof e.Name));
        j.StringField("FullName", Gbk(e.FullName, sizeof e.FullName));
        j.Field("PrevClose", e.PrevClose);
        j.IntField("Market", e.Market);
        j.EndObject();
    }
    j.EndArray();
    j.Key("Stocks");
    j.BeginArray();
    for (int32_t row = 0; row < stocks.Count(); ++row) {
        const TCodeEntry e = stocks.EntryAt(row);
        j.BeginObject();
        j.IntField("Code", e.Code);
        j.StringField("Name", Gbk(e.Name, sizeof e.Name));
        j.StringField("Pinyin", Gbk(e.Pinyin, sizeof e.Pinyin));
        j.IntField("Kind", e.Kind);
        j.Field("PrevClose", e.PrevClose);
        j.Field("AvgDailyVolume", e.AvgDailyVolume);
        j.Field("TradableShares", e.TradableShares);
        j.EndObject();
    }
    j.EndArray();
    j.EndObject();
}

void DecodeRankings(TJsonWriter& j, const std::vector<uint8_t>& bytes) {
    RequireSize("rankings", bytes, sizeof(TRankingPayload));
    static const char* const kBlocks[] = {"ShanghaiA", "ShanghaiB", "ShenzhenA", "ShenzhenB"};
    j.BeginObject();
    j.Key("Blocks");
    j.BeginArray();
    for (std::size_t b = 0; b < 4; ++b) {
        const TRankingWireBlock block = RecordAt<TRankingWireBlock>(bytes, offsetof(TRankingPayload, Blocks) +
                                                                               b * sizeof(TRankingWireBlock));
        j.BeginObject();
        j.StringField("Market", kBlocks[b]);
        j.Key("Lists");
        j.BeginArray();
        for (const TRankingWireList& list : block.Lists) {
            j.BeginObject();
            j.StringField("Title", Gbk(list.Title, sizeof list.Title));
            j.Key("Value");
            j.BeginArray();
            for (uint8_t v : list.Value) j.Int(v);
            j.EndArray();
            j.Key("Entries");
            j.BeginArray();
            for (const TRankingWireEntry& e : list.Entries) {
                j.BeginObject();
                j.IntField("Code", e.Code);
                j.IntField("Price", e.Price);
                j.Field("Value", e.Value);
                j.EndObject();
            }
            j.EndArray();
            j.EndObject();
        }
        j.EndArray();
        j.EndObject();
    }
    j.EndArray();
    j.EndObject();
}

template <typename Record> void PutHistoryRecords(TJsonWriter& j, const std::vector<uint8_t>& bytes) {
    j.BeginArray();
    for (std::size_t at = 0; at < bytes.size(); at += sizeof(Record)) {
        const Record r = RecordAt<Record>(bytes, at);
        j.BeginObject();
        j.IntField("Stamp", r.Stamp);
        j.IntField("Open", r.Open);
        j.IntField("High", r.High);
        j.IntField("Low", r.Low);
        j.IntField("Close", r.Close);
        j.IntField("Amount", r.Amount);
        j.IntField("Volume", r.Volume);
        j.EndObject();
    }
    j.EndArray();
}

void DecodeHistory(TJsonWriter& j, const std::string& kind, const std::vector<uint8_t>& bytes, bool index) {
    RequireRecords(kind, bytes, 0, index ? sizeof(THisIndexRecord) : sizeof(THisStockRecord));
    j.BeginObject();
    j.Key("Records");
    if (index)
        PutHistoryRecords<THisIndexRecord>(j, bytes);
    else
        PutHistoryRecords<THisStockRecord>(j, bytes);
    j.EndObject();
}

template <typename NowRecord>
void DecodeMinuteFile(TJsonWriter& j, const std::vector<uint8_t>& bytes, bool index) {
    constexpr std::size_t pointsAt = sizeof(NowRecord) + 4;
    constexpr std::size_t dateAt = pointsAt + kMinutesPerDay * sizeof(TMinutePoint);
    RequireSize("minfile", bytes, dateAt + 8);
    TMinutePoint points[kMinutesPerDay];
    std::memcpy(points, bytes.data() + pointsAt, sizeof points);
    j.BeginObject();
    j.Key("Now");
    if constexpr (std::is_same_v<NowRecord, TStockNowRecord>)
        PutStockNow(j, RecordAt<TStockNowRecord>(bytes, 0));
    else
        PutIndexNow(j, RecordAt<TIndexNowRecord>(bytes, 0));
    j.IntField("PointCount", RecordAt<int32_t>(bytes, sizeof(NowRecord)));
    j.Key("Minutes");
    PutMinutes(j, points, kMinutesPerDay, index);
    j.IntField("TradeDate", RecordAt<int32_t>(bytes, dateAt));
    j.IntField("LastTime", RecordAt<int32_t>(bytes, dateAt + 4));
    j.EndObject();
}

void DecodeQuan(TJsonWriter& j, const std::vector<uint8_t>& bytes) {
    const TQuan quan = THistoryDataCenter::ParseQuan(
        std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    if (quan.empty() && !bytes.empty()) throw TCliError("not a quan file: no entry found");
    j.BeginObject();
    j.Key("Entries");
    j.BeginArray();
    for (const TDiskQuanData& entry : quan) {
        j.BeginObject();
        j.StringField("Code", GbkToUtf8(entry.Code));
        j.Key("Items");
        j.BeginArray();
        for (const TQuanItem& q : entry.Items) {
            j.BeginObject();
            j.IntField("EventDate", q.EventDate);
            j.Field("BonusPer10", q.BonusPer10);
            j.Field("TransferPer10", q.TransferPer10);
            j.Field("Dividend", q.Dividend);
            j.Field("RightsPer10", q.RightsPer10);
            j.Field("RightsPrice", q.RightsPrice);
            j.EndObject();
        }
        j.EndArray();
        j.EndObject();
    }
    j.EndArray();
    j.EndObject();
}

void Decode(TJsonWriter& j, const std::string& kind, const std::vector<uint8_t>& bytes, bool index) {
    const TBytes all(bytes.data(), bytes.size());
    if (kind == "codetable") {
        DecodeCodeTable(j, bytes);
    } else if (kind == "stock-now") {
        RequireSize(kind, bytes, sizeof(TWireMarketHeader) + sizeof(TWireStockRecord));
        j.BeginObject();
        PutMarketHeader(j, bytes);
        PutStockRecord(j, all.subspan(sizeof(TWireMarketHeader)));
        j.EndObject();
    } else if (kind == "index-now") {
        RequireSize(kind, bytes, sizeof(TWireIndexRecord));
        j.BeginObject();
        PutIndexRecord(j, all);
        j.EndObject();
    } else if (kind == "stock-min" || kind == "index-min") {
        const bool isIndex = kind == "index-min";
        RequireSize(kind, bytes, isIndex ? kIndexMinutePayloadSize : kStockMinutePayloadSize);
        TMinutePoint points[kMinutesPerDay] = {};
        const int count = isIndex ? TDataConvert::DecodeIndexMinutes(all, points)
                                  : TDataConvert::DecodeStockMinutes(all, points);
        j.BeginObject();
        if (isIndex)
            PutIndexRecord(j, all);
        else
            PutStockRecord(j, all);
        j.Key("Minutes");
        PutMinutes(j, points, static_cast<std::size_t>(count), isIndex);
        j.EndObject();
    } else if (kind == "deals") {
        int32_t count = bytes.size() >= 4 ? RecordAt<int32_t>(bytes, 0) : -1;
        if (count < 0 || bytes.size() != 4 + static_cast<std::size_t>(count) * sizeof(TStockDeal))
            WrongLength(kind, bytes.size(), "4 + 12 x the count it starts with");
        j.BeginObject();
        j.Key("Deals");
        PutDeals(j, TDataConvert::DecodeDeals(all));
        j.EndObject();
    } else if (kind == "grid-index") {
        const std::size_t n = RequireRecords(kind, bytes, 0, sizeof(TGridIndexRecord));
        j.BeginObject();
        j.Key("Indices");
        j.BeginArray();
        for (std::size_t i = 0; i < n; ++i) {
            const TGridIndexRecord r = RecordAt<TGridIndexRecord>(bytes, i * sizeof r);
            j.BeginObject();
            j.Field("PrevClose", r.PrevClose);
            j.Field("Last", r.Last);
            j.Field("Open", r.Open);
            j.Field("High", r.High);
            j.Field("Low", r.Low);
            j.Field("Volume", r.Volume);
            j.Field("Amount", r.Amount);
            j.Field("BidVolume", r.BidVolume);
            j.Field("AskVolume", r.AskVolume);
            j.IntField("RisingCount", r.RisingCount);
            j.IntField("FlatCount", r.FlatCount);
            j.IntField("FallingCount", r.FallingCount);
            j.EndObject();
        }
        j.EndArray();
        j.EndObject();
    } else if (kind == "grid-page") {
        const std::size_t n = RequireRecords(kind, bytes, sizeof(TWireMarketHeader), sizeof(TGridPageRecord));
        j.BeginObject();
        PutMarketHeader(j, bytes);
        j.Key("Stocks");
        j.BeginArray();
        for (std::size_t i = 0; i < n; ++i) {
            const TGridPageRecord r =
                RecordAt<TGridPageRecord>(bytes, sizeof(TWireMarketHeader) + i * sizeof(TGridPageRecord));
            j.BeginObject();
            j.IntField("Code", r.Code);
            j.IntField("Last", r.Last);
            j.IntField("Open", r.Open);
            j.IntField("High", r.High);
            j.IntField("Low", r.Low);
            j.IntField("Bid1Price", r.Bid1Price);
            j.IntField("Ask1Price", r.Ask1Price);
            j.Field("Volume", r.Volume);
            j.Field("Amount", r.Amount);
            j.Field("LastVolume", r.LastVolume);
            j.Field("Bid1Volume", r.Bid1Volume);
            j.Field("Ask1Volume", r.Ask1Volume);
            j.EndObject();
        }
        j.EndArray();
        j.EndObject();
    } else if (kind == "rankings") {
        DecodeRankings(j, bytes);
    } else if (kind == "day" || kind == "min5") {
        DecodeHistory(j, kind, bytes, index);
    } else if (kind == "minfile") {
        if (index)
            DecodeMinuteFile<TIndexNowRecord>(j, bytes, true);
        else
            DecodeMinuteFile<TStockNowRecord>(j, bytes, false);
    } else if (kind == "allstock" || kind == "allindex") {
        const bool isIndex = kind == "allindex";
        const std::size_t size = isIndex ? sizeof(TIndexNowRecord) : sizeof(TStockNowRecord);
        const std::size_t n = RequireRecords(kind, bytes, 0, size);
        j.BeginObject();
        j.Key("Records");
        j.BeginArray();
        for (std::size_t i = 0; i < n; ++i) {
            if (isIndex)
                PutIndexNow(j, RecordAt<TIndexNowRecord>(bytes, i * size));
            else
                PutStockNow(j, RecordAt<TStockNowRecord>(bytes, i * size));
        }
        j.EndArray();
        j.EndObject();
    } else {
        DecodeQuan(j, bytes);
    }
}

} // namespace

int RunDecode(const std::vector<std::string>& args) {
    const TArgs a = ParseArgs(args, {}, {"index"});
    if (a.Help) {
        std::fputs(kHelp, stdout);
        return 0;
    }
    if (a.Positional.size() != 2) throw TCliError("usage: sorvik-cli decode KIND FILE [--index]");
    static const std::set<std::string> kKinds = {"codetable", "stock-now", "index-now",  "stock-min",
                                                 "index-min", "deals",     "grid-index", "grid-page",
                                                 "rankings",  "day",       "min5",       "minfile",
                                                 "allstock",  "allindex",  "quan"};
    if (!kKinds.count(a.Positional[0])) throw TCliError("unknown kind: " + a.Positional[0]);
    const std::vector<uint8_t> bytes = ReadWholeFile(a.Positional[1], kMaxInputBytes);
    TJsonWriter json;
    Decode(json, a.Positional[0], bytes, a.Has("index"));
    const std::string text = json.Finish();
    std::fwrite(text.data(), 1, text.size(), stdout);
    return 0;
}

} // namespace sorvik::cli
