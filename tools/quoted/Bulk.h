#pragma once
// The bulk files of the data manager: the day's closing records of every security, a history range for
// the history service, and a stock's finance tables as SQLite database files.
#include "Market.h"

#include <string>
#include <vector>

namespace sorvik::quoted {

inline constexpr std::size_t kCloseRecordSize = 31;

// todayclose.dat: int32 date, then per traded stock and per index a 31-byte record (short string of the
// six-digit code, then open, high, low, close in yuan or points, volume in shares, amount in yuan).
std::string TodayCloseFile(const Market& market, const Frame& close);
// Day records (20 bytes for stocks, 28 for indices) dated start..end, without a first-record marker;
// empty when the range holds no day.
std::string HistoryRange(const std::vector<DayBar>& bars, bool index, int32_t start, int32_t end);

// The names of a stock's finance tables in its archive: c + "StockFinance.Dat", c + "StockStructureTable.Dat"
// and c + "jj.Dat", each an SQLite database holding one table named StockFinance, StockStructureTable or
// Stockjj. The finance columns: 股票代码, 变动时间, 变动原因 and the sixteen figures; the structure columns:
// 股票代码, 变动时间, 变动原因 and the ten share counts; Stockjj: 股票代码, 变动时间, 公司简介.
struct FinanceFile {
    std::string name;
    std::string bytes;
};
// Empty when the stock publishes no accounts.
std::vector<FinanceFile> FinanceFiles(const Market& market, int row);

} // namespace sorvik::quoted
