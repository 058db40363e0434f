#pragma once
// The formula file of the fundamental screen: an XML document in UTF-16 with "Config", a notice the reader
// ignores, and "Formula" (Ver, ItemCount) holding one "Item"n per condition row with "SubItem0" (group)
// to "SubItem4" (unit) as element text. Reading looks only at Config, Formula, ItemCount and Item n.
#include "screening/FindStockQuery.h"

#include <cstdint>
#include <string>
#include <vector>

namespace sorvik {

class TFindStockFormula {
public:
    static constexpr std::size_t kMaxFileBytes = 4u << 20;
    static constexpr const char* kLoadError = "读入公式文件错误！";

    // The document's bytes (UTF-16 LE with byte order mark); date (YYYYMMDD) goes into the notice.
    static std::string ToBytes(const std::vector<TFindCondition>& rows, int32_t date);
    // Writes the file whole or leaves the old one; false when it cannot be written.
    static bool Save(const std::string& path, const std::vector<TFindCondition>& rows, int32_t date);

    // Reads the rows of a document; false when it is no readable formula (no Config/Formula with a number in
    // ItemCount, an Item missing), rows then holding those read so far.
    static bool Parse(const std::vector<uint8_t>& bytes, std::vector<TFindCondition>& rows);
    static bool Load(const std::string& path, std::vector<TFindCondition>& rows);
};

} // namespace sorvik
