#pragma once
// The finance tables in data/info, each an SQLite database file named after its table:
// StockFinance.Dat (table StockFinance), StockStructureTable.Dat (table StockStructureTable) and
// Stockjj.Dat (table Stockjj). A stock's download brings the same three tables for that stock alone, as
// c + "StockFinance.Dat", c + "StockStructureTable.Dat" and c + "jj.Dat", each holding its table under the
// main table's name; the import adds their rows to the main tables, or takes a file over as the main
// table while that does not exist yet.
#include <string>

namespace sorvik {

class TFinanceTables {
public:
    static constexpr const char* kFinance = "StockFinance";
    static constexpr const char* kStructure = "StockStructureTable";
    static constexpr const char* kJj = "Stockjj";
    static constexpr const char* kFileExtension = ".Dat";

    // folder is data/info with or without a trailing '/'.
    explicit TFinanceTables(std::string folder);

    // The main table's file ("…/StockFinance.Dat") and the stock's file of it ("…/600000StockFinance.Dat",
    // "…/600000jj.Dat").
    std::string MainFile(const char* table) const;
    std::string StockFile(const std::string& code, const char* table) const;

    // Imports the stock's three tables in one transaction: rows of StockFinance and StockStructureTable
    // whose 变动时间 the main table does not yet hold for 股票代码 = code, every row of Stockjj. The stock's
    // files are deleted afterwards; a main table that does not exist yet takes the stock's file over.
    // False when a stock file is missing, is no table of that name with 股票代码 and 变动时间, or the
    // import fails; the main tables are unchanged then and the stock's files stay for a look.
    bool Import(const std::string& code);
    const std::string& LastError() const { return error_; }

private:
    std::string folder_;
    std::string error_;
};

} // namespace sorvik
