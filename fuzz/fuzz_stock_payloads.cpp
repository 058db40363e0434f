// Stock snapshot, minute and deal payloads from arbitrary bytes.
#include "market/DataConvert.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace sorvik;
    TBytes bytes(data, size);
    TStockNowRecord now{};
    TDataConvert::DecodeStockSnapshot(bytes, now);
    TIndexNowRecord sh{}, sz{};
    TDataConvert::DecodeMarketHeader(bytes, sh, sz);
    // With 64 bytes or more, the bytes after the first 64 are decoded again into the same record.
    if (size >= 64) TDataConvert::DecodeStockSnapshot(bytes.subspan(64), now);
    static TMinutePoint minutes[kMinutesPerDay];
    TDataConvert::DecodeStockMinutes(bytes, minutes);
    TDataConvert::PutStockTick(bytes, minutes);
    TStockDealData deals = TDataConvert::DecodeDeals(bytes);
    TDataConvert::MergeSnapshotDeals(bytes, deals);
    // A second decode of the same bytes is merged into deals, so the merge meets deals equal to
    // ones it already holds.
    TDataConvert::MergeDeals(TDataConvert::DecodeDeals(bytes), deals);
    TStockData stock{};
    // Now is filled from the decoded snapshot before the row builders run.
    stock.Now = now;
    TDataConvert::FormatStockRow(stock, now);
    TGridRow row;
    TDataConvert::StockGridRow(stock, now, row);
    return 0;
}
