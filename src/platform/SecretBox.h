#pragma once
// Protects short secrets (remembered passwords) at rest: libsodium secretbox under a random per-user key.
// The key lives in its own file (mode 0600, base64 text, in a folder of mode 0700, both owned by the user),
// created on the first Protect; a key file or folder that is not private in this way is never used. The
// protected text is base64 of nonce + sealed bytes, so it fits in an XML element.
#include <optional>
#include <string>
#include <string_view>

namespace sorvik {

class TSecretBox {
public:
    explicit TSecretBox(std::string keyPath);

    // $XDG_CONFIG_HOME/sorvik/secret.key, or ~/.config/sorvik/secret.key; empty when neither is set (then
    // nothing can be protected and no password is remembered).
    static std::string DefaultKeyPath();

    // Base64 text; nothing when no key can be read or created (the caller must not fall back to plain text).
    std::optional<std::string> Protect(std::string_view plain) const;
    // The plain text; nothing when the text is not one of ours (not base64, wrong key, tampered) or there is
    // no key. Never creates the key file.
    std::optional<std::string> Unprotect(std::string_view text) const;

    const std::string& KeyPath() const { return keyPath_; }

private:
    std::string keyPath_;
};

} // namespace sorvik
