/*
 * Checks TSecretBox, which turns a string into base64 text under a key kept in a file, and turns
 * such text back. The key file and its folders are made on the first Protect with modes 0600 and
 * 0700, never on Unprotect, and later instances read the same file. Text that was altered, cut,
 * padded or made under another key does not unprotect. A key file that is malformed, a link, a
 * folder, open to others or owned by someone else is neither used nor overwritten.
 */
#include "platform/SecretBox.h"

#include "support/TempDir.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace sorvik {
namespace {

TEST(SecretBox, RoundTripsUnderAPrivateKeyFileMadeOnFirstUse) {
    test::TempDir dir;
    std::string keyPath = dir.File("config/sorvik/secret.key");
    TSecretBox box(keyPath);
    // No key exists yet, so unprotecting fails.
    EXPECT_FALSE(box.Unprotect("c2VjcmV0").has_value());
    EXPECT_FALSE(std::filesystem::exists(keyPath)) << "reading must not create the key";

    const std::string plain = "p@ss&word#密码";
    std::optional<std::string> text = box.Protect(plain);
    ASSERT_TRUE(text.has_value());
    // The output must not contain the plain text and may hold only base64 characters.
    EXPECT_EQ(text->find("ss&word"), std::string::npos);
    EXPECT_EQ(text->find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/="),
              std::string::npos);
    EXPECT_EQ(box.Unprotect(*text), plain);
    EXPECT_NE(box.Protect(plain), text) << "each protection draws a fresh nonce";

    struct stat st {};
    ASSERT_EQ(stat(keyPath.c_str(), &st), 0);
    // Only the permission bits are compared: the key is owner read-write and its folder is
    // owner-only.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(stat(dir.File("config/sorvik").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // A second instance (the next run) reads the same key instead of making a new one.
    EXPECT_EQ(TSecretBox(keyPath).Unprotect(*text), plain);
    // Whitespace around the text is tolerated.
    EXPECT_EQ(TSecretBox(keyPath).Unprotect(" " + *text + "\n"), plain);
}

TEST(SecretBox, TextThatIsNotOursDoesNotUnprotect) {
    test::TempDir dir;
    TSecretBox box(dir.File("a.key"));
    std::string text = *box.Protect("hunter2");
    std::string tampered = text;
    // Swaps the middle character for B if it was A and for A otherwise, so the text always
    // changes.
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
    // A fresh key file made at another path cannot open text protected under this one.
    EXPECT_FALSE(TSecretBox(dir.File("b.key")).Unprotect(text).has_value()) << "another user's key";
}

TEST(SecretBox, AMalformedKeyFileIsNeitherUsedNorReplaced) {
    test::TempDir dir;
    dir.Write("secret.key", "not a key\n");
    TSecretBox box(dir.File("secret.key"));
    EXPECT_FALSE(box.Protect("x").has_value());
    dir.Write("short.key", "AAAA\n");
    // Neither a line that is not a key nor a too-short base64 line is accepted. The lines below
    // confirm that the bad file was kept as it was.
    EXPECT_FALSE(TSecretBox(dir.File("short.key")).Protect("x").has_value());
    std::ifstream in(dir.File("secret.key"));
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "not a key");
}


// A key that other users could read or replace is not a secret: it is neither used nor written over.
TEST(SecretBox, KeyIsUsedOnlyFromAPrivateFileInAPrivateFolder) {
    namespace fs = std::filesystem;
    test::TempDir dir;
    fs::create_directories(dir.Path() / "good");
    fs::permissions(dir.Path() / "good", fs::perms::owner_all);
    const std::string goodKey = dir.File("good/secret.key");
    const std::string text = *TSecretBox(goodKey).Protect("hunter2");

    struct Case {
        const char* what;
        void (*spoil)(const fs::path& folder, const fs::path& key);
    };
    // Each case copies the good key into a fresh private folder, spoils one property, and expects
    // both Protect and Unprotect to fail.
    const Case cases[] = {
        {"file readable by others", [](const fs::path&, const fs::path& key) { fs::permissions(key, fs::perms(0644)); }},
        {"folder open to others", [](const fs::path& folder, const fs::path&) { fs::permissions(folder, fs::perms(0755)); }},
        {"key is a symbolic link", [](const fs::path& folder, const fs::path& key) {
             fs::rename(key, folder / "real.key");
             fs::create_symlink(folder / "real.key", key);
         }},
        {"key is a folder", [](const fs::path&, const fs::path& key) {
             fs::remove(key);
             fs::create_directory(key);
         }},
        {"file of another user", [](const fs::path&, const fs::path& key) {
             if (::geteuid() == 0) ASSERT_EQ(::chown(key.c_str(), 4242, 4242), 0);
             else fs::remove(key); // unprivileged runs cannot hand a file to another user
         }},
    };
    int n = 0;
    for (const Case& c : cases) {
        const fs::path folder = dir.Path() / ("case" + std::to_string(n++));
        fs::create_directories(folder);
        fs::permissions(folder, fs::perms::owner_all);
        const fs::path key = folder / "secret.key";
        fs::copy_file(goodKey, key);
        c.spoil(folder, key);
        TSecretBox box(key.string());
        EXPECT_FALSE(box.Unprotect(text).has_value()) << c.what;
        EXPECT_FALSE(box.Protect("x").has_value()) << c.what;
    }
    // The original key still works, so each failure came from the spoiled copy.
    EXPECT_EQ(TSecretBox(goodKey).Unprotect(text), "hunter2");
}

TEST(SecretBox, WithoutAHomeNothingIsProtected) {
    struct Saved {
        const char* name;
        std::optional<std::string> value;
    };
    // HOME and XDG_CONFIG_HOME are saved and cleared so the path is computed with neither set.
    // They are restored before any expectation runs.
    Saved saved[] = {{"HOME", {}}, {"XDG_CONFIG_HOME", {}}};
    for (Saved& s : saved) {
        if (const char* v = std::getenv(s.name)) s.value = v;
        ::unsetenv(s.name);
    }
    const std::string path = TSecretBox::DefaultKeyPath();
    ::setenv("XDG_CONFIG_HOME", "relative/dir", 1);
    // A relative XDG_CONFIG_HOME also yields no path.
    const std::string relative = TSecretBox::DefaultKeyPath();
    for (const Saved& s : saved) {
        if (s.value) ::setenv(s.name, s.value->c_str(), 1);
        else ::unsetenv(s.name);
    }
    EXPECT_EQ(path, "");
    EXPECT_EQ(relative, "");
    // With the empty key path, Protect gives nothing.
    EXPECT_FALSE(TSecretBox(path).Protect("hunter2").has_value());
}

} // namespace
} // namespace sorvik
