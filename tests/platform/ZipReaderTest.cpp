/*
 * Tests the archive reader on archives built in memory by MakeZip. Open takes the archive bytes
 * and an optional password. EntryNames lists each entry by its last path segment only. Extract
 * looks an entry up by that base name, ignoring letter case, and copies it into a buffer capped at
 * a byte limit. The tests cover path stripping, the password check, refusal of truncated,
 * corrupted or oddly flagged archives, and the helpers that decide which names may become files.
 */
#include "platform/ZipReader.h"

#include "support/ZipBuilder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace sorvik {
namespace {

using test::MakeZip;

TEST(ZipReader, ExtractsByBaseNameOnly) {
    std::vector<uint8_t> bytes =
        MakeZip({{"../../etc/sortdata.dat", "ranking"}, {"deep/dir/grd_idx.dat", "grid"}});
    TZipReader zip;
    // Both stored names climb or descend through folders, yet the listing keeps only what follows
    // the last slash.
    ASSERT_TRUE(zip.Open(bytes));
    EXPECT_EQ(zip.EntryNames(), (std::vector<std::string>{"sortdata.dat", "grd_idx.dat"}));
    std::vector<uint8_t> out;
    // The upper-case request still finds the lower-case entry.
    ASSERT_TRUE(zip.Extract("SORTDATA.DAT", out, 100));
    EXPECT_EQ(std::string(out.begin(), out.end()), "ranking");
    EXPECT_FALSE(zip.Extract("missing.dat", out, 100));
    // The "grid" entry is four bytes against a limit of three, and the failed call leaves out
    // empty rather than holding the earlier "ranking" bytes.
    EXPECT_FALSE(zip.Extract("grd_idx.dat", out, 3)); // larger than allowed
    EXPECT_TRUE(out.empty());
}

TEST(ZipReader, PasswordProtectedEntries) {
    std::vector<uint8_t> bytes = MakeZip({{"report.dat", std::string(5000, 'r'), "60817"}});
    std::vector<uint8_t> out;
    TZipReader right;
    ASSERT_TRUE(right.Open(bytes, "60817"));
    EXPECT_TRUE(right.Extract("report.dat", out, 10000));
    EXPECT_EQ(out.size(), 5000u);
    // The empty password and one differing in a single digit both open the archive, because the
    // directory itself is not sealed; only extraction must fail.
    for (const char* password : {"", "60818"}) {
        TZipReader wrong;
        ASSERT_TRUE(wrong.Open(bytes, password));
        EXPECT_FALSE(wrong.Extract("report.dat", out, 10000)) << password;
    }
}

TEST(ZipReader, DamagedArchives) {
    std::vector<uint8_t> good = MakeZip({{"a.dat", std::string(3000, 'a')}});
    TZipReader zip;
    EXPECT_FALSE(zip.Open(std::vector<uint8_t>{'n', 'o', 't', 'z', 'i', 'p'}));
    // Half the bytes lose the end of the archive, where the ZIP format keeps its end record and
    // directory, so Open already fails.
    EXPECT_FALSE(zip.Open(std::span(good).first(good.size() / 2))); // cut short
    std::vector<uint8_t> corrupt = good;
    corrupt[40] ^= 0xFF; // inside the stored data
    std::vector<uint8_t> out;
    // The flipped byte is only found when the entry's data is checked, so Open succeeds and
    // Extract fails.
    ASSERT_TRUE(zip.Open(corrupt)); // the directory is intact
    EXPECT_FALSE(zip.Extract("a.dat", out, 10000));
    // A reader that never opened an archive refuses extraction.
    EXPECT_FALSE(TZipReader().Extract("a.dat", out, 10));
}

// Flags claiming a sealing we cannot read (as a fuzzed archive had them): refused, with or without a
// password, and without the memory libzip's failing decryption set-up would leak (seen under ASan).
TEST(ZipReader, EntriesSealedInAnUnknownWayAreRefused) {
    std::vector<uint8_t> bytes = MakeZip({{"jjjb.txt", std::string(200, 'j')}});
    // In the ZIP layout the general-purpose flags of a local header sit at offset 6; setting every
    // bit claims features the reader does not handle.
    bytes[6] = 0xFF; // local header flags
    for (std::size_t i = 0; i + 4 <= bytes.size(); ++i)
        if (std::memcmp(&bytes[i], "PK\x01\x02", 4) == 0) bytes[i + 8] = 0xFF; // central directory flags
    for (const char* password : {"", "60817"}) {
        TZipReader zip;
        std::vector<uint8_t> out;
        // Open may refuse such an archive outright, which also passes; only when it accepts must
        // Extract fail and leave out empty.
        if (!zip.Open(bytes, password)) continue;
        EXPECT_FALSE(zip.Extract("jjjb.txt", out, 10000)) << password;
        EXPECT_TRUE(out.empty());
    }
}

TEST(SafeFileName, RefusesNamesThatLeaveTheFolder) {
    struct Case {
        const char* name;
        bool safe;
    } cases[] = {{"600000.txt", true}, {"自选股.lst", true}, {"", false},     {".", false},    {"..", false},
                 {"../x", false},      {"a/b", false},       {"a\\b", false}, {"a\nb", false}, {"..x", true}};
    // "..x" stays allowed: only the exact names "." and ".." are refused, along with empty names,
    // either slash and a newline.
    for (const Case& c : cases) EXPECT_EQ(IsSafeFileName(c.name), c.safe) << c.name;
    // The cut falls after the last separator of either kind.
    EXPECT_EQ(ZipBaseName("a/b\\c.dat"), "c.dat");
    EXPECT_EQ(ZipBaseName("c.dat"), "c.dat");
}

} // namespace
} // namespace sorvik
