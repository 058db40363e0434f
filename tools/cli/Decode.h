#pragma once
// sorvik-cli decode KIND FILE [--index]: one JSON document of a payload or cache file. Also the JSON
// form of the records, shared with fetch.
#include "CliCommon.h"
#include "market/BaseDataStruct.h"

#include <cstddef>
#include <string>
#include <vector>

namespace sorvik::cli {

// Writes the document to stdout; TCliError for bad input. Returns the exit status.
int RunDecode(const std::vector<std::string>& args);

TJson StockNowJson(const TStockNowRecord& r);
TJson IndexNowJson(const TIndexNowRecord& r);
TJson DealsJson(const TStockDealData& deals);
// The first count points; index picks Amount over AvgPrice as the third value.
TJson MinutesJson(const TMinutePoint* points, std::size_t count, bool index);

} // namespace sorvik::cli
