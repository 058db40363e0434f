/*
 * Checks that TFatalError::Fatal frames its message as "严重错误: [message]" for the installed
 * handler, and that the default handler exits the process with code 1.
 */
#include "comm/FatalError.h"

#include <gtest/gtest.h>

namespace sorvik {
namespace {

TEST(FatalError, HandlerGetsTheFramedMessage) {
    std::string seen;
    TFatalError::Handler previous = TFatalError::SetHandler([&](const std::string& m) { seen = m; });
    TFatalError::Fatal("config.xml");
    TFatalError::SetHandler(previous);
    EXPECT_EQ(seen, "严重错误: [config.xml]");
}

TEST(FatalErrorDeathTest, DefaultHandlerEndsTheProgram) {
    // EXPECT_EXIT matches stderr against a regular expression, hence the escaped brackets.
    EXPECT_EXIT(TFatalError::Fatal("userparam.xml"), testing::ExitedWithCode(1),
                "严重错误: \\[userparam.xml\\]");
}

} // namespace
} // namespace sorvik
