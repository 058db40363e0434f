/*
 * Converts between GBK and UTF-8 through one iconv descriptor per direction, each held in a
 * function-local static Converter shared by all threads under its mutex. The two directions differ
 * only in what they write for a bad sequence and how many bytes they skip past it. FieldText and
 * SetField read and fill fixed-width GBK record fields.
 */
#include "platform/GbkText.h"

#include <cerrno>
#include <cstring>
#include <iconv.h>
#include <mutex>

namespace sorvik {
namespace {

// iconv descriptors are not thread-safe; open one per call direction and reuse it under a lock.
class Converter {
public:
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~Converter() {
        if (cd_ != reinterpret_cast<iconv_t>(-1)) iconv_close(cd_);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // Converts in, calling onBad(out) and skipping badSkip(in) bytes at every invalid sequence.
    template <typename OnBad, typename BadSkip>
    std::string Run(std::string_view in, OnBad onBad, BadSkip badSkip) {
        std::lock_guard lock(mutex_);
        std::string out;
        if (cd_ == reinterpret_cast<iconv_t>(-1)) return out;
        // Resets the shift state so a sequence cut short by an earlier call cannot affect this
        // one.
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        out.reserve(in.size() * 2);
        char buffer[256];
        char* src = const_cast<char*>(in.data());
        std::size_t srcLeft = in.size();
        while (srcLeft > 0) {
            char* dst = buffer;
            std::size_t dstLeft = sizeof buffer;
            std::size_t rc = iconv(cd_, &src, &srcLeft, &dst, &dstLeft);
            // Appends whatever iconv produced before stopping; E2BIG only means the 256-byte
            // buffer is full, so the loop resumes from where it stopped.
            out.append(buffer, dst - buffer);
            if (rc != static_cast<std::size_t>(-1)) continue;
            if (errno == E2BIG) continue;
            // EILSEQ or EINVAL: an invalid or truncated sequence.
            onBad(out);
            std::size_t skip = badSkip(std::string_view(src, srcLeft));
            src += skip;
            srcLeft -= skip;
            iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        }
        return out;
    }

private:
    iconv_t cd_;
    std::mutex mutex_;
};

std::size_t Utf8SequenceLength(std::string_view s) {
    auto lead = static_cast<unsigned char>(s[0]);
    // Length from the lead byte: 0xE4 gives 0xE4 >> 4 == 0xE, so 3; a stray continuation byte, any
    // other lead, or a sequence cut short or broken counts as 1, so one bad byte is skipped at a
    // time.
    std::size_t n = lead < 0x80           ? 1
                    : (lead >> 5) == 0x6  ? 2
                    : (lead >> 4) == 0xE  ? 3
                    : (lead >> 3) == 0x1E ? 4
                                          : 1;
    if (n > s.size()) return 1;
    for (std::size_t i = 1; i < n; ++i)
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) return 1;
    return n;
}

} // namespace

std::string GbkToUtf8(std::string_view gbk) {
    static Converter converter("UTF-8", "GBK");
    return converter.Run(
        gbk, [](std::string& out) { out += "\xEF\xBF\xBD"; },
        [](std::string_view) { return std::size_t{1}; });
}

std::string Utf8ToGbk(std::string_view utf8) {
    static Converter converter("GBK", "UTF-8");
    return converter.Run(
        utf8, [](std::string& out) { out += '?'; }, Utf8SequenceLength);
}

std::string_view FieldText(const char* field, std::size_t width) {
    const void* nul = std::memchr(field, 0, width);
    return std::string_view(field, nul ? static_cast<const char*>(nul) - field : width);
}

void SetField(char* field, std::size_t width, std::string_view gbk) {
    std::size_t n = 0;
    // Walk whole characters so a cut never leaves half of a double-byte character.
    while (n < gbk.size()) {
        // A byte of 0x81 or above starts a double-byte character unless it is the last byte; with
        // width 3 and two such characters only the first fits, and n stays 2.
        std::size_t step = static_cast<unsigned char>(gbk[n]) >= 0x81 && n + 1 < gbk.size() ? 2 : 1;
        if (n + step > width) break;
        n += step;
    }
    std::memcpy(field, gbk.data(), n);
    std::memset(field + n, 0, width - n);
}

} // namespace sorvik
