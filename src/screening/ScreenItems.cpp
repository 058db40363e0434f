/*
 * Builds the texts of the screening result lists and parses codes and dates back out of them.
 * Builders and parsers share one form: the code sits between the first "[" and the first "]", and
 * a long item ends in a ten-character YYYY-MM-DD date.
 */
#include "screening/ScreenItems.h"

#include "market/TimeUtils.h"
#include "market/TypeDefs.h"
#include "platform/GbkText.h"

#include <cstring>

namespace sorvik {

std::string TScreenItems::DeclineItem(const std::string& name, int32_t code) {
    return " " + name + "  [" + DisplayCode(code) + "]";
}

std::string TScreenItems::LongItem(const std::string& name, int32_t code, int32_t kind, int32_t date) {
    // Kind 10 gets a bare comma before the date; any other kind gets a comma and two spaces.
    return name + "[" + DisplayCode(code) + "]" + (kind == 10 ? "," : ",  ") +
           TTimeUtil::DateToText(TTimeUtil::IntToDate(date), '-');
}

std::string TScreenItems::NameText(const char* gbkName, std::size_t width) {
    // strnlen stops at width, so a name that fills its fixed field without a terminating zero is
    // still cut at the field's end.
    return GbkToUtf8(std::string_view(gbkName, strnlen(gbkName, width)));
}

int32_t TScreenItems::CodeTextValue(std::string_view item, int32_t fallback) {
    const std::size_t open = item.find('['), close = item.find(']');
    if (open == std::string_view::npos || close == std::string_view::npos) return 0;
    // A "]" before the "[" leaves no text, which reads as no number.
    const std::string text = close > open ? std::string(item.substr(open + 1, close - open - 1)) : std::string();
    return IntOfText(text, fallback);
}

int32_t TScreenItems::CodeOfItem(std::string_view item, int32_t shenzhenBelow) {
    const int32_t code = CodeTextValue(item, 1000001);
    // For example, "[000001]" gives 1, which is below the bound, so the result is 1 +
    // kShenzhenOffset. "[600000]" stays 600000, and the 1000001 fallback is above either bound.
    return code < shenzhenBelow ? code + kShenzhenOffset : code;
}

int32_t TScreenItems::DateOfLongItem(std::string_view item) {
    if (item.size() < 10) return 0;
    const std::string_view text = item.substr(item.size() - 10);
    if (text[4] != '-' || text[7] != '-') return 0;
    // The fallback -1 makes a part that is no number fail the range check below, giving 0. A day
    // up to 31 is accepted in any month.
    const int32_t year = IntOfText(std::string(text.substr(0, 4)), -1);
    const int32_t month = IntOfText(std::string(text.substr(5, 2)), -1);
    const int32_t day = IntOfText(std::string(text.substr(8, 2)), -1);
    if (year < 0 || month < 1 || month > 12 || day < 1 || day > 31) return 0;
    return year * 10000 + month * 100 + day;
}

bool TScreenItems::IsExplanation(const std::vector<std::string>& items) {
    return !items.empty() && items.front() == kExplanation;
}

std::vector<int32_t> TScreenItems::CodesOfList(const std::vector<std::string>& items, int32_t shenzhenBelow) {
    std::vector<int32_t> codes;
    if (IsExplanation(items)) return codes;
    codes.reserve(items.size());
    // One code per item, in item order, so code k belongs to item k.
    for (const std::string& item : items) codes.push_back(CodeOfItem(item, shenzhenBelow));
    return codes;
}

} // namespace sorvik
