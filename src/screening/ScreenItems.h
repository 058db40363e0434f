#pragma once
// The result items of the screening lists: plain texts that a click or a save parses back, so their form
// is fixed. Texts are UTF-8; the names come from the code table's GBK.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace sorvik {

class TScreenItems {
public:
    // The first item of a list that explains why there are no results.
    static constexpr const char* kExplanation = "说明：";
    // Codes below these are Shenzhen codes of the window's items.
    static constexpr int32_t kDeclineShenzhenBelow = 399000;
    static constexpr int32_t kLongShenzhenBelow = 399900;

    // " " + name + "  [" + six digits + "]".
    static std::string DeclineItem(const std::string& name, int32_t code);
    // name + "[" + six digits + "]" + "," (Shanghai) or ",  " (Shenzhen) + YYYY-MM-DD.
    static std::string LongItem(const std::string& name, int32_t code, int32_t kind, int32_t date);
    // The GBK name of a code-table entry as UTF-8.
    static std::string NameText(const char* gbkName, std::size_t width);

    // The number between the first "[" and the first "]"; 0 without brackets, fallback when the text
    // there is no number.
    static int32_t CodeTextValue(std::string_view item, int32_t fallback);
    // The bracket rule: CodeTextValue with 1000001 for no number; below shenzhenBelow a Shenzhen code.
    static int32_t CodeOfItem(std::string_view item, int32_t shenzhenBelow);
    // YYYYMMDD of the item's last ten characters (YYYY-MM-DD); 0 when they are no date.
    static int32_t DateOfLongItem(std::string_view item);
    // Whether a list holds an explanation rather than results (an empty list holds neither).
    static bool IsExplanation(const std::vector<std::string>& items);
    // The codes of a result list in list order; nothing for an empty list or an explanation.
    static std::vector<int32_t> CodesOfList(const std::vector<std::string>& items, int32_t shenzhenBelow);
};

} // namespace sorvik
