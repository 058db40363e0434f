/*
 * Seals and opens short secrets with libsodium's secretbox under a key read from keyPath_ on every
 * call. Protect creates the key when it cannot be read, while Unprotect only reads it; both refuse
 * a key whose file or folder is not owned by the user and private. Key bytes, and the base64 key
 * text while it is written, are wiped with sodium_memzero once used.
 */
#include "platform/SecretBox.h"


#include <array>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace sorvik {
namespace {

using Key = std::array<unsigned char, crypto_secretbox_KEYBYTES>;
constexpr int kVariant = sodium_base64_VARIANT_ORIGINAL;

bool SodiumReady() {
    // sodium_init runs once per process; a failure is remembered and makes every Protect and
    // Unprotect return nothing.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

std::string ToBase64(const unsigned char* bytes, std::size_t size) {
    std::string out(sodium_base64_ENCODED_LEN(size, kVariant), '\0');
    sodium_bin2base64(out.data(), out.size(), bytes, size, kVariant);
    out.resize(out.size() - 1); // the terminating NUL
    return out;
}

// Decodes base64 that may carry surrounding white space; false on anything else.
bool FromBase64(std::string_view text, std::vector<unsigned char>& out) {
    // Room for the decoded bytes: every 4 characters give at most 3 bytes, plus 3 to spare; 44
    // characters, a 32-byte key, get a 36-byte buffer.
    out.resize(text.size() / 4 * 3 + 3);
    std::size_t length = 0;
    const char* end = nullptr;
    // end must reach the end of text, so trailing bytes that are neither base64 nor ignored white
    // space make the whole text invalid.
    if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), " \t\r\n", &length, &end,
                          kVariant) != 0 ||
        end != text.data() + text.size())
        return false;
    out.resize(length);
    return true;
}

// Another user could read a key in a folder or file that is not private, or swap it for one they know.
bool IsPrivateFolder(const std::filesystem::path& dir) {
    struct stat st {};
    return ::lstat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
           (st.st_mode & 0777) == 0700;
}

bool ReadKey(const std::string& path, Key& key) {
    if (path.empty() || !IsPrivateFolder(std::filesystem::path(path).parent_path())) return false;
    // O_NOFOLLOW makes the open fail on a symlink at the key's own path, and the checks after
    // fstat apply to the very file that is read.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return false;
    struct stat st {};
    bool private_file = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
                        (st.st_mode & 0777) == 0600 && st.st_size <= 1024;
    std::vector<uint8_t> bytes(1024);
    // When the file is not private no read is made and n is -1, so the key is refused.
    ssize_t n = private_file ? ::read(fd, bytes.data(), bytes.size()) : -1;
    ::close(fd);
    if (n < 0) return false;
    bytes.resize(static_cast<std::size_t>(n));
    std::vector<unsigned char> raw;
    if (!FromBase64(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), raw) ||
        raw.size() != key.size())
        return false;
    std::copy(raw.begin(), raw.end(), key.begin());
    sodium_memzero(raw.data(), raw.size());
    return true;
}

bool WriteAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Writes a fresh key to a private temp file and links it into place, so a reader never sees half a key and
// two processes creating it at once agree on the one that won.
bool CreateKey(const std::string& path) {
    if (path.empty()) return false;
    std::filesystem::path dir = std::filesystem::path(path).parent_path();
    std::error_code ec;
    // Only a folder this call created gets mode 0700; an existing folder with other modes fails
    // IsPrivateFolder below instead of being changed.
    if (std::filesystem::create_directories(dir, ec))
        std::filesystem::permissions(dir, std::filesystem::perms::owner_all, ec);
    if (ec || !IsPrivateFolder(dir)) return false;
    Key key;
    randombytes_buf(key.data(), key.size());
    std::string text = ToBase64(key.data(), key.size()) + "\n";
    sodium_memzero(key.data(), key.size());
    std::string temp = path + ".XXXXXX";
    int fd = ::mkstemp(temp.data()); // mode 0600
    if (fd < 0) return false;
    bool ok = WriteAll(fd, text) && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    sodium_memzero(text.data(), text.size());
    // link fails with EEXIST when another process placed its key first, which counts as success;
    // the temporary name is unlinked either way.
    if (ok && ::link(temp.c_str(), path.c_str()) != 0 && errno != EEXIST) ok = false;
    ::unlink(temp.c_str());
    return ok;
}

} // namespace

TSecretBox::TSecretBox(std::string keyPath) : keyPath_(std::move(keyPath)) {}

std::string TSecretBox::DefaultKeyPath() {
    std::filesystem::path base;
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg && *xdg == '/') {
        base = xdg;
    } else if (const char* home = std::getenv("HOME"); home && *home == '/') {
        base = std::filesystem::path(home) / ".config";
    } else {
        // A shared folder such as /tmp is no place for a key: then no password is remembered.
        return {};
    }
    return (base / "sorvik" / "secret.key").string();
}

std::optional<std::string> TSecretBox::Protect(std::string_view plain) const {
    if (!SodiumReady()) return std::nullopt;
    Key key;
    // Reads the key, or creates and then rereads it, so the key used is the one on disk even when
    // another process created it first.
    if (!ReadKey(keyPath_, key) && !(CreateKey(keyPath_) && ReadKey(keyPath_, key))) return std::nullopt;
    // Layout: 24-byte nonce first, then MAC and ciphertext; a 5-byte secret seals to 24 + 16 + 5 =
    // 45 bytes.
    std::vector<unsigned char> sealed(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + plain.size());
    unsigned char* nonce = sealed.data();
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(sealed.data() + crypto_secretbox_NONCEBYTES,
                          reinterpret_cast<const unsigned char*>(plain.data()), plain.size(), nonce,
                          key.data());
    sodium_memzero(key.data(), key.size());
    return ToBase64(sealed.data(), sealed.size());
}

std::optional<std::string> TSecretBox::Unprotect(std::string_view text) const {
    if (!SodiumReady()) return std::nullopt;
    std::vector<unsigned char> sealed;
    // Text shorter than nonce plus MAC cannot be sealed text, and checking first keeps the size
    // arithmetic below from wrapping.
    if (!FromBase64(text, sealed) || sealed.size() < crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES)
        return std::nullopt;
    Key key;
    if (!ReadKey(keyPath_, key)) return std::nullopt;
    std::string plain(sealed.size() - crypto_secretbox_NONCEBYTES - crypto_secretbox_MACBYTES, '\0');
    int rc = crypto_secretbox_open_easy(
        reinterpret_cast<unsigned char*>(plain.data()), sealed.data() + crypto_secretbox_NONCEBYTES,
        sealed.size() - crypto_secretbox_NONCEBYTES, sealed.data(), key.data());
    sodium_memzero(key.data(), key.size());
    if (rc != 0) return std::nullopt;
    return plain;
}

} // namespace sorvik
