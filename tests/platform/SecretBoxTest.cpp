#include "platform/SecretBox.h"

#include "support/TempDir.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace sorvik {
namespace {

TEST(SecretBox, RoundTripsUnderAPrivateKeyFileMadeOnFirstUse) {
    test::TempDir dir;
    std::string keyPath = dir.File("config/sorvik/secret.key");
    TSecretBox box(keyPath);
    EXPECT_FALSE(box.Unprotect("c2VjcmV0").has_value());
    EXPECT_FALSE(std::filesystem::exists(keyPath)) << "reading must not create the key";

    const std::string plain = "p@ss&word#密码";
    std::optional<std::string> text = box.Protect(plain);
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(text->find("ss&word"), std::string::npos);
    EXPECT_EQ(text->find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/="),
              std::string::npos);
    EXPECT_EQ(box.Unprotect(*text), plain);
    EXPECT_NE(box.Protect(plain), text) << "each protection draws a fresh nonce";

    struct stat st {};
    ASSERT_EQ(stat(keyPath.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(stat(dir.File("config/sorvik").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // A second instance (the next run) reads the same key instead of making a new one.
    EXPECT_EQ(TSecretBox(keyPath).Unprotect(*text), plain);
    EXPECT_EQ(TSecretBox(keyPath).Unprotect(" " + *text + "\n"), plain);
}

TEST(SecretBox, TextThatIsNotOursDoesNotUnprotect) {
    test::TempDir dir;
    TSecretBox box(dir.File("a.key"));
    std::string text = *box.Protect("hunter2");
    std::string tampered = text;
    tampered[text.size() / 2] = tampered[text.size() / 2] == 'A' ? 'B' : 'A';
    const std::pair<const char*, std::string> cases[] = {
        {"plain password", "hunter2"},
        {"empty", ""},
        {"base64 but too short", "aGVsbG8="},
        {"one byte changed", tampered},
        {"cut short", text.substr(0, text.size() - 4)},
        {"trailing garbage", text + "!"},
    };
    for (const auto& [name, value] : cases) EXPECT_FALSE(box.Unprotect(value).has_value()) << name;
    EXPECT_FALSE(TSecretBox(dir.File("b.key")).Unprotect(text).has_value()) << "another user's key";
}

TEST(SecretBox, AMalformedKeyFileIsNeitherUsedNorReplaced) {
    test::TempDir dir;
    dir.Write("secret.key", "not a key\n");
    TSecretBox box(dir.File("secret.key"));
    EXPECT_FALSE(box.Protect("x").has_value());
    dir.Write("short.key", "AAAA\n");
    EXPECT_FALSE(TSecretBox(dir.File("short.key")).Protect("x").has_value());
    std::ifstream in(dir.File("secret.key"));
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "not a key");
}

} // namespace
} // namespace sorvik
