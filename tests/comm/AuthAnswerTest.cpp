#include "comm/AuthAnswer.h"

#include <gtest/gtest.h>

#include <string>

namespace sorvik {
namespace {

int ParseText(const std::string& text) {
    return TAuthAnswer::Parse({reinterpret_cast<const uint8_t*>(text.data()), text.size()});
}

TEST(AuthAnswer, ReadsOneDecimalNumberAndRejectsEverythingElse) {
    struct Case {
        std::string body;
        int result;
    };
    const Case cases[] = {
        {"1", 1},
        {" 2\r\n", 2},
        {"-1", -1},
        {"+3", 3},
        {"", -3},
        {" \r\n", -3},
        {"OK", -3},
        {"1 2", -3},
        {"12abc", -3},
        {"+-1", -3},
        {"99999999999999999999", -3},
        {std::string("1\0", 2), -3},
        {"<html>1</html>", -3},
        // Only the first 64 bytes are read: a number followed by a long tail of blanks still counts.
        {"5" + std::string(200, ' '), 5},
        {std::string(70, ' ') + "5", -3},
    };
    for (const Case& c : cases) EXPECT_EQ(ParseText(c.body), c.result) << '"' << c.body << '"';
}

} // namespace
} // namespace sorvik
