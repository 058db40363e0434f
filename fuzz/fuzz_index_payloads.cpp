// Index snapshot and minute payloads from arbitrary bytes.
#include "market/DataConvert.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace sorvik;
    TBytes bytes(data, size);
    TIndexNowRecord now{};
    TDataConvert::DecodeIndexSnapshot(bytes, now);
    // Static and sized kMinutesPerDay; PutIndexTick works on what DecodeIndexMinutes and earlier
    // inputs left in it.
    static TMinutePoint minutes[kMinutesPerDay];
    TDataConvert::DecodeIndexMinutes(bytes, minutes);
    TDataConvert::PutIndexTick(bytes, minutes);
    TIndexData index{};
    // The row builders get an all-zero index record beside the decoded snapshot.
    TDataConvert::FormatIndexRow(index, now);
    TGridRow row;
    TDataConvert::IndexGridRow(index, now, row);
    return 0;
}
