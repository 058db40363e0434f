#pragma once
// What windows and graphs read from the data center: copies of one security's records, taken at paint time.
// The data center implements it; tests feed graphs through it without a server. A reader that keeps its copy
// asks for the security's generation first and copies again only when it moved, so a repaint that changes
// nothing neither copies nor compares.
#include "market/BaseDataStruct.h"

#include <cstdint>

namespace sorvik {

class TMarketSource {
public:
    virtual ~TMarketSource() = default;
    // Copies the stock (with its history for the period, 0 = none) into `into`, reusing its buffers.
    // An unknown code gives Code 0 and Now.Last 0.
    virtual void GetStock(int32_t code, int32_t period, TStockData& into) = 0;
    // The same for an index; an unknown code also leaves History empty.
    virtual void GetIndex(int32_t code, int32_t period, TIndexData& into) = 0;
    // A number that changes whenever anything GetStock or GetIndex would copy for code changes, for any
    // period; the same number means the same copy. A source that cannot tell gives a new number each time.
    virtual uint64_t Generation(int32_t code) const = 0;
    // The trade date of the code table (YYYYMMDD); 0 when unknown.
    virtual int32_t TradeDate() const { return 0; }
    // The date a screening window marked for the charts (YYYYMMDD); 0 marks nothing.
    virtual int32_t MarkedDate() const { return 0; }
};

} // namespace sorvik
