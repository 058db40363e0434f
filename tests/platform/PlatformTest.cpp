#include "platform/FileUtil.h"
#include "platform/GbkText.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace sorvik {
namespace {

TEST(GbkText, RoundTripAndBadBytes) {
    std::string gbk = Utf8ToGbk("浦发银行 ST");
    EXPECT_EQ(gbk, "\xC6\xD6\xB7\xA2\xD2\xF8\xD0\xD0 ST");
    EXPECT_EQ(GbkToUtf8(gbk), "浦发银行 ST");
    // A lone lead byte at the end and an invalid pair become U+FFFD, the rest survives.
    EXPECT_EQ(GbkToUtf8("A\xC6"), "A\xEF\xBF\xBD");
    EXPECT_EQ(GbkToUtf8("\xFF\xFF"
                        "B"),
              "\xEF\xBF\xBD\xEF\xBF\xBD"
              "B");
    // Characters outside GBK and broken UTF-8 become '?'.
    EXPECT_EQ(Utf8ToGbk("A\xF0\x9F\x98\x80"
                        "B"),
              "A?B");
    EXPECT_EQ(Utf8ToGbk("A\xC3"), "A?");
    EXPECT_EQ(GbkToUtf8(""), "");
}

TEST(GbkText, FixedWidthFields) {
    char field[5];
    SetField(field, sizeof field, "\xC6\xD6\xB7\xA2\xD2\xF8");     // three characters, six bytes
    EXPECT_EQ(FieldText(field, sizeof field), "\xC6\xD6\xB7\xA2"); // never half a character
    EXPECT_EQ(field[4], 0);
    SetField(field, sizeof field, "ABCDE");
    EXPECT_EQ(FieldText(field, sizeof field), "ABCDE"); // full width, no terminator
    SetField(field, sizeof field, "AB");
    EXPECT_EQ(FieldText(field, sizeof field), "AB");
}

TEST(FileUtil, BoundedReadAndAtomicWrite) {
    test::TempDir dir;
    std::vector<uint8_t> bytes{1};
    EXPECT_EQ(ReadFileBytes(dir.File("none"), 10, bytes), TReadResult::Missing);
    EXPECT_TRUE(bytes.empty());
    ASSERT_TRUE(WriteFileAtomic(dir.File("a.bin"), std::string("hello")));
    EXPECT_EQ(ReadFileBytes(dir.File("a.bin"), 10, bytes), TReadResult::Ok);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "hello");
    EXPECT_EQ(ReadFileBytes(dir.File("a.bin"), 4, bytes), TReadResult::TooLarge);
    EXPECT_EQ(ReadFileBytes(dir.Path().string(), 100, bytes), TReadResult::Failed); // a folder

    ASSERT_TRUE(WriteFileAtomic(dir.File("a.bin"), std::string("hi")));
    EXPECT_EQ(ReadFileBytes(dir.File("a.bin"), 10, bytes), TReadResult::Ok);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "hi");
    // Nothing but the file itself is left in the folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), std::filesystem::directory_iterator()), 1);
    EXPECT_FALSE(WriteFileAtomic(dir.File("no/such/folder/x"), std::string("x")));
}

} // namespace
} // namespace sorvik
