#pragma once
// The payloads of the quote service, built from the market with the wire encoders.
// Every function returns the raw bytes of one file (before any zip packing).
#include "Market.h"

#include <string>

namespace sorvik::quoted {

std::string CodeTableFile(const Market& market);
std::string StockSnapshot(const Market& market, const Frame& frame, int row);
std::string IndexSnapshot(const Market& market, const Frame& frame, int indexRow);
std::string StockMinutes(const Market& market, const Frame& frame, int row);
std::string IndexMinutes(const Market& market, const Frame& frame, int indexRow);
std::string DealList(const Market& market, const Frame& frame, int row);
std::string GridIndexFile(const Market& market, const Frame& frame);
inline constexpr int kGridPageSize = 150;
// Stocks [150 page, 150 page + 150) of the code table; empty past the last page.
std::string GridPageFile(const Market& market, const Frame& frame, int page);
std::string RankingFile(const Market& market, const Frame& frame);

// Which part of a security's day history a file holds.
enum class DayChunk {
    Recent, // the last three calendar years (the whole history when it is shorter)
    Last20, // the last 20 trading days
    Year,   // one calendar year
};
inline constexpr int kRecentYears = 3;
// Day records (20 bytes for stocks, 28 for indices) with the first record's marker; empty
// when the chunk holds no day.
std::string DayFile(const std::vector<DayBar>& bars, bool index, DayChunk chunk, int year, int32_t tradeDate);
// Five-minute records of the last 60 trading days.
std::string FiveMinuteFile(const std::vector<DayBar>& bars, bool index);

std::string QuanFile(const Market& market);
// GBK texts.
std::string CompanyInfoText(const Market& market, int row);
std::string NewsRtf(const Market& market);
// Rich text (code page 936, the GBK bytes escaped) with one paragraph per UTF-8 line.
std::string GbkRichText(const std::vector<std::string>& lines);
std::string FundListText(const Market& market);
std::string ServerListText(int port);

} // namespace sorvik::quoted
