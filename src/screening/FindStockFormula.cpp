/*
 * Writes and reads the fundamental screen's condition rows as a formula file. ToBytes builds the
 * XML tree with pugixml and saves it as UTF-16 LE, and Save hands those bytes to an atomic file
 * write. Load reads at most kMaxFileBytes and passes them to Parse, which rebuilds the rows.
 * Writer and reader share kSubItems and Columns, so SubItem c holds the same TFindCondition field
 * in both directions and a saved list loads back row for row.
 */
#include "screening/FindStockFormula.h"

#include "platform/FileUtil.h"

#include <pugixml.hpp>

#include <array>
#include <charconv>
#include <sstream>

namespace sorvik {
namespace {

constexpr std::array<const char*, 5> kSubItems = {"SubItem0", "SubItem1", "SubItem2", "SubItem3", "SubItem4"};

// Pointers to the five text fields in SubItem order: group, title, operator, value, unit. Index c
// pairs with kSubItems[c], so both arrays must keep the same order and length.
std::array<std::string TFindCondition::*, 5> Columns() {
    return {&TFindCondition::Group, &TFindCondition::Title, &TFindCondition::Operator, &TFindCondition::Value,
            &TFindCondition::Unit};
}

} // namespace

std::string TFindStockFormula::ToBytes(const std::vector<TFindCondition>& rows, int32_t date) {
    pugi::xml_document doc;
    pugi::xml_node decl = doc.append_child(pugi::node_declaration);
    decl.append_attribute("version") = "1.0";
    decl.append_attribute("encoding") = "UTF-16";
    pugi::xml_node config = doc.append_child("Config");
    pugi::xml_node notice = config.append_child("Notice");
    notice.append_attribute("Date") = std::to_string(date).c_str();
    notice.append_child(pugi::node_pcdata).set_value("Sorvik 基本面选股公式");
    pugi::xml_node formula = config.append_child("Formula");
    formula.append_attribute("Ver") = "1.0";
    // ItemCount is rows.size() and the items are numbered from Item0, which is exactly the range
    // Parse walks.
    formula.append_attribute("ItemCount") = static_cast<long long>(rows.size());
    formula.append_child(pugi::node_pcdata).set_value("基本面选股公式");
    const auto columns = Columns();
    for (std::size_t k = 0; k < rows.size(); ++k) {
        pugi::xml_node item = formula.append_child(("Item" + std::to_string(k)).c_str());
        for (std::size_t c = 0; c < columns.size(); ++c)
            item.append_child(kSubItems[c])
                .append_child(pugi::node_pcdata)
                .set_value((rows[k].*columns[c]).c_str());
    }
    std::ostringstream out;
    // pugixml holds text as UTF-8 and converts it on save. The byte order mark lets Parse's
    // encoding_auto detect UTF-16 LE again.
    doc.save(out, "  ", pugi::format_indent | pugi::format_write_bom, pugi::encoding_utf16_le);
    return out.str();
}

bool TFindStockFormula::Save(const std::string& path, const std::vector<TFindCondition>& rows, int32_t date) {
    return WriteFileAtomic(path, ToBytes(rows, date));
}

bool TFindStockFormula::Parse(const std::vector<uint8_t>& bytes, std::vector<TFindCondition>& rows) {
    rows.clear();
    pugi::xml_document doc;
    if (!doc.load_buffer(bytes.data(), bytes.size(), pugi::parse_default, pugi::encoding_auto)) return false;
    const pugi::xml_node formula = doc.child("Config").child("Formula");
    // A document without Config/Formula has no ItemCount either: no formula.
    const std::string countText = formula.attribute("ItemCount").value();
    int count = 0;
    const auto [ptr, ec] = std::from_chars(countText.data(), countText.data() + countText.size(), count);
    // The whole attribute must be an integer, so an empty ItemCount or one with trailing text such
    // as "3x" fails. A negative count passes and yields no rows.
    if (ec != std::errc() || ptr != countText.data() + countText.size()) return false;
    const auto columns = Columns();
    for (int k = 0; k < count; ++k) {
        // Every row read needs its element: a count larger than the items would make up empty rows.
        const pugi::xml_node item = formula.child(("Item" + std::to_string(k)).c_str());
        if (item.empty()) return false;
        TFindCondition row;
        for (std::size_t c = 0; c < columns.size(); ++c)
            row.*columns[c] = item.child(kSubItems[c]).text().get();
        rows.push_back(std::move(row));
    }
    return true;
}

bool TFindStockFormula::Load(const std::string& path, std::vector<TFindCondition>& rows) {
    // Cleared first, so a failed read leaves no rows from an earlier call.
    rows.clear();
    std::vector<uint8_t> bytes;
    if (ReadFileBytes(path, kMaxFileBytes, bytes) != TReadResult::Ok) return false;
    return Parse(bytes, rows);
}

} // namespace sorvik
