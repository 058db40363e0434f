#pragma once
// The data manager's code list and its group chooser: the stocks of the code table without bonds and the
// 7xxxxx range, the 39 indices, and which list lines the chosen groups select.
#include "datamanage/DataManTasks.h"

#include <array>
#include <string>
#include <vector>

namespace sorvik {

class TCodeTable;
class TIndexCodeTable;

class TCodeChoice {
public:
    // The chooser's fixed entries, in their order; the group files follow them.
    static constexpr std::array<const char*, 7> kFixedGroups = {"自选股", "沪Ａ", "沪Ｂ",  "沪基金",
                                                                "深Ａ",   "深Ｂ", "深基金"};

    // The code table's stocks in table order, leaving out kinds 3, 13 and 14; names in UTF-8.
    static std::vector<TDataManItem> StockList(const TCodeTable& table);
    static std::vector<TDataManItem> IndexList(const TIndexCodeTable& table);
    // The names (without .lst) of the group files in groupFolder other than 自选股, sorted.
    static std::vector<std::string> GroupFiles(const std::string& groupFolder);
    // The list lines the chosen entries select: the fixed market entries by kind, 自选股 and the other
    // groups by the lines of their files (a trimmed line equal to a line's six-digit code). Names that are
    // not plain file names select nothing.
    static std::vector<bool> Select(const std::vector<TDataManItem>& list,
                                    const std::vector<std::string>& chosen, const std::string& groupFolder);
};

} // namespace sorvik
