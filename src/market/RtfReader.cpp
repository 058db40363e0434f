/*
 * Turns rich text or plain GBK bytes into formatted UTF-8 runs in one pass. Braces push and pop a
 * stack of group states, backslashes go to control words and symbols, and every other byte goes
 * through Char, which routes it by the group's destination. Shown bytes gather as GBK in a buffer
 * that is decoded into the current run whenever UTF-8 text is added or the formatting changes.
 * Sync starts a new run when the resolved format differs. The font and colour tables are parsed
 * into lists that Resolve looks up by number.
 */
#include "market/RtfReader.h"

#include "platform/GbkText.h"

#include <algorithm>
#include <array>
#include <limits>
#include <utility>

namespace sorvik {
namespace {

// Emitted for the \line control word.
constexpr std::string_view kLineSeparator = "\xE2\x80\xA8";
// Emitted for the \~ control symbol.
constexpr std::string_view kNoBreakSpace = "\xC2\xA0";

// Where plain characters go: Text is shown, FontTable and ColorTable fill the tables, and Skip
// drops them.
enum class TDest : uint8_t { Text, FontTable, ColorTable, Skip };

// Character formatting as the control words leave it: font and colour are numbers into the tables.
struct TGroupState {
    // -1 means no font is set yet, which lets \deff fill it in later; Color 0 resolves to no
    // colour at all.
    int Font = -1;
    int HalfPoints = 24;
    int Color = 0;
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    TDest Dest = TDest::Text;
    int UnicodeSkip = 1; // \uc: fallback characters after each \u
};

// Destinations whose content is never shown; sorted for binary search.
// clang-format off
constexpr std::array<std::string_view, 44> kSkippedDestinations = {
    "annotation", "atnauthor", "atnid", "author", "bkmkend", "bkmkstart", "colorschememapping", "comment",
    "datastore", "doccomm", "filetbl", "fldinst", "footer", "footerf", "footerl", "footerr", "footnote",
    "generator", "header", "headerf", "headerl", "headerr", "info", "keywords", "latentstyles",
    "listoverridetable", "listtable", "nonshppict", "objdata", "object", "operator", "pict", "pntext",
    "pntxta", "pntxtb", "private", "revtbl", "rsidtbl", "shp", "stylesheet", "subject", "template",
    "themedata", "title"};
// Binary search needs sorted order, so a word added out of order stops the build.
static_assert(std::is_sorted(kSkippedDestinations.begin(), kSkippedDestinations.end()));
// clang-format on

bool IsSkippedDestination(std::string_view word) {
    return std::binary_search(kSkippedDestinations.begin(), kSkippedDestinations.end(), word);
}

// -1 marks a non-hex character, which ends a \' escape early.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool IsLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Encodes one code point as UTF-8; for example 0xE9 gives 0xC3 0xA9. Callers pass at most
// 0x10FFFF, the largest value the surrogate arithmetic in Unicode can produce.
void AppendUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

class TParser {
public:
    explicit TParser(std::string_view in) : in_(in) {}

    // At the end of input, pending GBK bytes are decoded and the last run is kept if it has text;
    // groups still open simply stay open.
    std::vector<TRtfRun> Run() {
        while (pos_ < in_.size()) {
            const char c = in_[pos_++];
            if (c == '{') {
                OpenGroup();
            } else if (c == '}') {
                CloseGroup();
            } else if (c == '\\') {
                ControlWord();
            } else if (c == '\r' || c == '\n') {
                // Line ends in the file carry no meaning.
            } else if (c == '\t') {
                // A tab goes in as UTF-8 with byte -1, so it is not buffered as a GBK byte.
                Char(-1, "\t");
            } else {
                // The cast through unsigned char keeps bytes of 0x80 and above non-negative;
                // otherwise they would be taken as "no byte".
                Char(static_cast<unsigned char>(c));
            }
        }
        FlushBytes();
        if (!run_.Text.empty()) runs_.push_back(std::move(run_));
        return std::move(runs_);
    }

private:
    // A "character" of the text stream: a GBK byte (byte >= 0) or UTF-8 text; shown, or one of the
    // fallback characters after \u and dropped.
    void Char(int byte, std::string_view utf8 = {}) {
        if (skipFallback_ > 0) {
            --skipFallback_;
            return;
        }
        if (overflow_ > 0) return;
        switch (state_.Dest) {
        case TDest::Text:
            if (byte >= 0)
                Byte(static_cast<char>(byte));
            else if (!utf8.empty())
                Utf8(utf8);
            break;
        case TDest::FontTable:
            if (byte >= 0) FontTableByte(static_cast<char>(byte));
            break;
        case TDest::ColorTable:
            // Only ';' matters in the colour table: it closes one entry.
            if (byte == ';') ColorTableEntry();
            break;
        case TDest::Skip:
            break;
        }
    }

    // A brace ends any pending fallback skip. Beyond kMaxDepth only a counter moves: the 129th
    // nested '{' sets overflow_ to 1, and its matching '}' brings it back to 0, so the whole deep
    // group is consumed without effect.
    void OpenGroup() {
        skipFallback_ = 0;
        if (overflow_ > 0 || stack_.size() >= static_cast<std::size_t>(TRtfReader::kMaxDepth)) {
            ++overflow_;
            return;
        }
        // The group starts with a copy of the current state, and CloseGroup restores it, undoing
        // the group's formatting.
        stack_.push_back(state_);
        // A \* seen before this brace no longer applies once a new group opens.
        destinationPending_ = false;
    }

    void CloseGroup() {
        skipFallback_ = 0;
        if (overflow_ > 0) {
            --overflow_;
            return;
        }
        // A closing brace without its opening one is left out.
        if (stack_.empty()) return;
        // A font entry whose name was not ended with ';' is still recorded when its group closes.
        if (state_.Dest == TDest::FontTable && fontGroupOpen_) EndFont();
        state_ = stack_.back();
        stack_.pop_back();
        // The restored state may format differently, so Sync must compare formats again.
        dirty_ = true;
    }

    void ControlWord() {
        // pos_ is just past the backslash; a backslash at the very end of input is ignored.
        if (pos_ >= in_.size()) return;
        const char c = in_[pos_];
        if (!IsLetter(c)) {
            ++pos_;
            ControlSymbol(c);
            return;
        }
        const std::size_t start = pos_;
        while (pos_ < in_.size() && IsLetter(in_[pos_]) && pos_ - start < 32) ++pos_;
        const std::string_view word = in_.substr(start, pos_ - start);
        bool negative = false;
        int64_t param = 0;
        // A '-' counts as a sign only when a digit follows it.
        if (pos_ < in_.size() && in_[pos_] == '-' && pos_ + 1 < in_.size() && IsDigit(in_[pos_ + 1])) {
            negative = true;
            ++pos_;
        }
        const std::size_t digits = pos_;
        while (pos_ < in_.size() && IsDigit(in_[pos_])) {
            // Only the first ten digits are added, which always fits in int64; the clamp below
            // then limits the value to int32. For example "\fs99999999999" gives 9999999999,
            // clamped to 2147483647.
            if (pos_ - digits < 10) param = param * 10 + (in_[pos_] - '0');
            ++pos_;
        }
        const bool hasParam = pos_ > digits;
        // One space after a control word is its delimiter and is not text.
        if (pos_ < in_.size() && in_[pos_] == ' ') ++pos_;
        param = std::clamp<int64_t>(negative ? -param : param, std::numeric_limits<int32_t>::min(),
                                    std::numeric_limits<int32_t>::max());
        Word(word, hasParam, static_cast<int>(param));
    }

    void ControlSymbol(char c) {
        switch (c) {
        case '\'': {
            // Two hex digits; a cut-off escape is dropped with the digits it has.
            int value = 0, digits = 0;
            while (digits < 2 && pos_ < in_.size() && HexValue(in_[pos_]) >= 0) {
                value = value * 16 + HexValue(in_[pos_++]);
                ++digits;
            }
            // For example \'b0 passes byte 176 on as GBK; with fewer than two hex digits, nothing
            // is passed.
            if (digits == 2) Char(value);
            return;
        }
        // The word right after \* names the destination; Word keeps only fonttbl and colortbl and
        // skips the rest.
        case '*':
            // The group's destination may be unknown to a reader: leave it out unless known.
            if (overflow_ == 0) destinationPending_ = true;
            return;
        case '\\':
        case '{':
        case '}':
            Char(static_cast<unsigned char>(c));
            return;
        case '~':
            Char(-1, kNoBreakSpace);
            return;
        case '_':
            Char('-');
            return;
        // A backslash followed by a line end is a paragraph end.
        case '\r':
        case '\n':
            Char(-1, "\n");
            return;
        default:
            Char(-1);
            return;
        }
    }

    void Word(std::string_view word, bool hasParam, int param) {
        // \bin is handled before the overflow check so that braces inside binary data never change
        // the depth. The length is clamped to the input left, and a missing or non-positive length
        // skips nothing.
        if (word == "bin") {
            // Binary data of the given length follows: never interpreted, never shown.
            const std::size_t n = hasParam && param > 0 ? static_cast<std::size_t>(param) : 0;
            pos_ += std::min(n, in_.size() - pos_);
            return;
        }
        if (overflow_ > 0) return;
        if (destinationPending_) {
            destinationPending_ = false;
            if (word != "fonttbl" && word != "colortbl") {
                state_.Dest = TDest::Skip;
                return;
            }
        }
        if (word == "u") {
            Unicode(param);
            return;
        }
        // A control word met while fallback characters are expected counts as one of them.
        if (skipFallback_ > 0) {
            --skipFallback_;
            return;
        }
        if (state_.Dest == TDest::Skip) return;
        if (word == "fonttbl") {
            state_.Dest = TDest::FontTable;
            return;
        }
        if (word == "colortbl") {
            state_.Dest = TDest::ColorTable;
            return;
        }
        if (IsSkippedDestination(word)) {
            state_.Dest = TDest::Skip;
            return;
        }
        // In the font table only \f matters; it starts a new entry.
        if (state_.Dest == TDest::FontTable) {
            if (word == "f") BeginFont(param);
            return;
        }
        if (state_.Dest == TDest::ColorTable) {
            // Components are clamped to 0..255 and placed as 0xRRGGBB; for example
            // \red255\green0\blue128 gives 0xFF0080.
            const uint32_t v = static_cast<uint32_t>(std::clamp(param, 0, 255));
            int shift = -1;
            if (word == "red")
                shift = 16;
            else if (word == "green")
                shift = 8;
            else if (word == "blue")
                shift = 0;
            if (shift >= 0) {
                color_ = (color_ & ~(0xFFu << shift)) | (v << shift);
                colorSet_ = true;
            }
            return;
        }
        FormatWord(word, hasParam, param);
    }

    void FormatWord(std::string_view word, bool hasParam, int param) {
        // A word with no parameter, or a nonzero one, turns the attribute on; \b0 turns it off.
        const bool on = !hasParam || param != 0;
        if (word == "par") {
            Utf8("\n");
        } else if (word == "line") {
            Utf8(kLineSeparator);
        } else if (word == "tab") {
            Utf8("\t");
        } else if (word == "emdash") {
            Utf8("\xE2\x80\x94");
        } else if (word == "endash") {
            Utf8("\xE2\x80\x93");
        } else if (word == "bullet") {
            Utf8("\xE2\x80\xA2");
        } else if (word == "lquote" || word == "rquote") {
            Utf8(word == "lquote" ? "\xE2\x80\x98" : "\xE2\x80\x99");
        } else if (word == "ldblquote" || word == "rdblquote") {
            Utf8(word == "ldblquote" ? "\xE2\x80\x9C" : "\xE2\x80\x9D");
        } else if (word == "b") {
            SetFormat(state_.Bold, on);
        } else if (word == "i") {
            SetFormat(state_.Italic, on);
        } else if (word == "ul") {
            SetFormat(state_.Underline, on);
        } else if (word == "ulnone") {
            SetFormat(state_.Underline, false);
        } else if (word == "f") {
            SetFormat(state_.Font, param);
        } else if (word == "fs") {
            // A missing or non-positive size falls back to 24 half points.
            SetFormat(state_.HalfPoints, hasParam && param > 0 ? param : 24);
        } else if (word == "cf") {
            SetFormat(state_.Color, param);
        } else if (word == "plain") {
            SetFormat(state_.Bold, false);
            SetFormat(state_.Italic, false);
            SetFormat(state_.Underline, false);
            SetFormat(state_.HalfPoints, 24);
            // \plain goes back to the \deff font rather than to no font.
            SetFormat(state_.Font, defaultFont_);
            SetFormat(state_.Color, 0);
        } else if (word == "deff") {
            defaultFont_ = param;
            // \deff sets the current font only when no font has been chosen yet.
            if (state_.Font < 0) SetFormat(state_.Font, param);
        } else if (word == "uc") {
            state_.UnicodeSkip = std::clamp(param, 0, 8);
        }
    }

    // Marks dirty_ only on a real change, so repeated words do not split runs.
    template <typename T> void SetFormat(T& field, T value) {
        if (field == value) return;
        field = value;
        dirty_ = true;
    }

    void Unicode(int param) {
        skipFallback_ = 0;
        if (state_.Dest != TDest::Text) {
            skipFallback_ = state_.UnicodeSkip;
            return;
        }
        uint32_t cp = static_cast<uint16_t>(param); // negative values are code units above 32767
        // A high surrogate waits for its low one: 0xD83D followed by 0xDE00 gives 0x10000 + (0x3D
        // << 10) + 0x200 = 0x1F600.
        if (cp >= 0xD800 && cp <= 0xDBFF) {
            highSurrogate_ = cp;
        } else {
            if (cp >= 0xDC00 && cp <= 0xDFFF) {
                // A low surrogate with no high one before it becomes 0xFFFD.
                cp = highSurrogate_ ? 0x10000 + ((highSurrogate_ - 0xD800) << 10) + (cp - 0xDC00) : 0xFFFD;
            }
            highSurrogate_ = 0;
            if (cp != 0) {
                std::string utf8;
                AppendUtf8(utf8, cp);
                Utf8(utf8);
            }
        }
        skipFallback_ = state_.UnicodeSkip;
    }

    // The font table: "\fN ... name;" either as groups or in a row.
    void BeginFont(int number) {
        // A second \f while a font entry is still open ends the earlier entry, which supports "\f0
        // A;\f1 B;" written in a row.
        if (fontGroupOpen_) EndFont();
        fontNumber_ = number;
        fontName_.clear();
        fontGroupOpen_ = true;
    }

    void FontTableByte(char c) {
        if (!fontGroupOpen_) return;
        if (c == ';')
            EndFont();
        else if (fontName_.size() < 64)
            fontName_ += c;
    }

    void EndFont() {
        fontGroupOpen_ = false;
        // The name is decoded from GBK and stripped of leading spaces. A later entry with the same
        // number replaces the earlier name, and at most 256 fonts are kept.
        std::string name = GbkToUtf8(fontName_);
        name.erase(0, name.find_first_not_of(' '));
        for (auto& [number, existing] : fonts_) {
            if (number == fontNumber_) {
                existing = std::move(name);
                return;
            }
        }
        if (fonts_.size() < 256) fonts_.emplace_back(fontNumber_, std::move(name));
    }

    void ColorTableEntry() {
        // An entry with no component words, such as the usual leading ';', is stored as none;
        // index 0 then means the default colour. At most 256 entries are kept.
        if (colors_.size() < 256)
            colors_.push_back(colorSet_ ? std::optional<uint32_t>(color_) : std::nullopt);
        color_ = 0;
        colorSet_ = false;
    }

    TRtfFormat Resolve() const {
        TRtfFormat f;
        // An unknown font number leaves the name empty. A colour index of 0, or one outside the
        // table, leaves Color empty.
        for (const auto& [number, name] : fonts_) {
            if (number == state_.Font) {
                f.FontName = name;
                break;
            }
        }
        f.HalfPoints = state_.HalfPoints;
        f.Bold = state_.Bold;
        f.Italic = state_.Italic;
        f.Underline = state_.Underline;
        if (state_.Color > 0 && static_cast<std::size_t>(state_.Color) < colors_.size())
            f.Color = colors_[state_.Color];
        return f;
    }

    // Before text is added: when the formatting changed, the text so far ends its run.
    void Sync() {
        // Runs back to back with equal resolved formats stay one run even when control words
        // changed in between.
        if (!dirty_) return;
        dirty_ = false;
        TRtfFormat f = Resolve();
        if (f == run_.Format) return;
        // Pending bytes are decoded into the old run first, so they keep the format they were read
        // under.
        FlushBytes();
        if (!run_.Text.empty()) runs_.push_back(std::move(run_));
        run_ = TRtfRun{{}, std::move(f)};
    }

    void Byte(char c) {
        // NUL bytes are dropped.
        if (c == '\0') return;
        Sync();
        // Bytes are gathered so that a two-byte GBK character written as two \'hh escapes is
        // decoded as one.
        bytes_ += c;
    }

    void Utf8(std::string_view text) {
        Sync();
        // Pending GBK bytes are decoded first, keeping the text in input order.
        FlushBytes();
        run_.Text += text;
    }

    void FlushBytes() {
        if (bytes_.empty()) return;
        run_.Text += GbkToUtf8(bytes_);
        bytes_.clear();
    }

    std::string_view in_;
    std::size_t pos_ = 0;
    TGroupState state_;
    std::vector<TGroupState> stack_;
    int overflow_ = 0; // groups opened beyond the depth cap, skipped whole
    // Set by \*: the next control word decides whether the group is skipped.
    bool destinationPending_ = false;
    int skipFallback_ = 0;
    // The pending high surrogate, 0 when there is none.
    uint32_t highSurrogate_ = 0;
    // Starts true so that the first text resolves its format.
    bool dirty_ = true;
    int defaultFont_ = -1;

    // Pairs of font number and UTF-8 name, in order of definition.
    std::vector<std::pair<int, std::string>> fonts_;
    int fontNumber_ = 0;
    std::string fontName_;
    bool fontGroupOpen_ = false;

    // Colour entries by index; none for an entry that has no components.
    std::vector<std::optional<uint32_t>> colors_;
    uint32_t color_ = 0;
    bool colorSet_ = false;

    std::vector<TRtfRun> runs_;
    TRtfRun run_;
    std::string bytes_; // GBK bytes of the current run not yet decoded
};

} // namespace

bool TRtfReader::IsRtf(std::string_view bytes) {
    // Leading whitespace is allowed; empty or all-whitespace input is not rich text.
    const std::size_t start = bytes.find_first_not_of(" \t\r\n");
    return start != std::string_view::npos && bytes.substr(start, 5) == "{\\rtf";
}

std::vector<TRtfRun> TRtfReader::Read(std::string_view bytes) {
    // The size cap is applied before detection, so both paths read at most kMaxInput bytes.
    bytes = bytes.substr(0, std::min(bytes.size(), kMaxInput));
    if (IsRtf(bytes)) return TParser(bytes).Run();
    std::string text;
    text.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // CR LF and lone CR end a line like LF; NULs are dropped.
        if (bytes[i] == '\r') {
            text += '\n';
            if (i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
        } else if (bytes[i] != '\0') {
            text += bytes[i];
        }
    }
    std::vector<TRtfRun> runs;
    // The whole text is decoded from GBK at once, and empty text gives no runs.
    if (!text.empty()) runs.push_back(TRtfRun{GbkToUtf8(text), {}});
    return runs;
}

} // namespace sorvik
