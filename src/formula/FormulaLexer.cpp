/*
 * Splits UTF-8 formula text into tokens, each stamped with a 1-based line and a column that counts
 * characters. TCursor keeps the position and the line and column as bytes are consumed. Split
 * skips blanks and {…} comments, then reads one token per pass. The first fault appends an Error
 * token and ends the list. Otherwise, reaching the end of the text appends a final token that
 * keeps its default kind and carries the end position.
 */
#include "formula/FormulaLexer.h"

namespace sorvik {
namespace {

// UTF-8 continuation bytes have the form 10xxxxxx.
bool IsContinuation(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

// Names take letters, digits, the underscore and any non-ASCII character (Chinese names).
bool StartsName(unsigned char c) {
    // Because of c >= 0x80, every byte of a multi-byte UTF-8 character passes, lead byte and
    // continuation bytes alike, so a Chinese name is read whole.
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c >= 0x80;
}

bool InName(unsigned char c) {
    return StartsName(c) || (c >= '0' && c <= '9');
}

// Full-width punctuation (；，（）：“”) typed in place of the ASCII signs: reported, not read as a name.
bool IsWidePunctuation(std::string_view text, std::size_t at) {
    // Past the end, byte gives 0, which fails the continuation test, so a cut-off sequence is
    // never read out of range.
    const auto byte = [&](std::size_t k) {
        return at + k < text.size() ? static_cast<unsigned char>(text[at + k]) : 0U;
    };
    // Only three-byte sequences (lead byte 1110xxxx) are checked. The code point joins 4 + 6 + 6
    // bits; for example, the bytes E3 80 82 give (3<<12)|(0<<6)|2 = 0x3002, inside the CJK
    // punctuation range.
    if ((byte(0) & 0xF0) != 0xE0 || !IsContinuation(static_cast<unsigned char>(byte(1))) ||
        !IsContinuation(static_cast<unsigned char>(byte(2))))
        return false;
    const unsigned code = ((byte(0) & 0x0FU) << 12) | ((byte(1) & 0x3FU) << 6) | (byte(2) & 0x3FU);
    return (code >= 0x2010 && code <= 0x205F) || (code >= 0x3000 && code <= 0x303F) ||
           (code >= 0xFF00 && code <= 0xFF65);
}

bool IsDigit(unsigned char c) {
    return c >= '0' && c <= '9';
}

class TCursor {
public:
    explicit TCursor(std::string_view text) : text_(text) {}
    bool AtEnd() const { return pos_ >= text_.size(); }
    // Returns 0 past the end, which fails both the digit test and the name test, so scanning loops
    // stop at the end with no separate check.
    unsigned char Peek(std::size_t ahead = 0) const {
        return pos_ + ahead < text_.size() ? static_cast<unsigned char>(text_[pos_ + ahead]) : 0;
    }
    void Advance() {
        const unsigned char c = Peek();
        ++pos_;
        // A newline resets the column to 1. For example, in "中+" the three-byte 中 is column 1 and
        // + is column 2, though + sits at byte 3.
        if (c == '\n') {
            ++line_;
            column_ = 1;
        } else if (!IsContinuation(c)) {
            // A continuation byte belongs to the character its lead byte has counted.
            ++column_;
        }
    }
    std::size_t Pos() const { return pos_; }
    std::string_view Text() const { return text_; }
    int Line() const { return line_; }
    int Column() const { return column_; }
    std::string_view From(std::size_t start) const { return text_.substr(start, pos_ - start); }

private:
    std::string_view text_;
    std::size_t pos_ = 0;
    int line_ = 1;
    int column_ = 1;
};

} // namespace

std::vector<TFormulaToken> TFormulaLexer::Split(std::string_view text) {
    std::vector<TFormulaToken> tokens;
    TCursor at(text);
    // Every caller returns right after error, so the list ends at the first fault and has no end
    // token.
    auto error = [&](int line, int column, std::string message) {
        TFormulaToken t;
        t.Kind = TFormulaTokenKind::Error;
        t.Message = std::move(message);
        t.Line = line;
        t.Column = column;
        tokens.push_back(std::move(t));
    };
    while (true) {
        while (!at.AtEnd()) {
            const unsigned char c = at.Peek();
            if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
                at.Advance();
            } else if (c == '{') {
                // The position is taken at '{' so that an unclosed comment is reported where it
                // opens. Comments do not nest: the first '}' closes one.
                const int line = at.Line(), column = at.Column();
                while (!at.AtEnd() && at.Peek() != '}') at.Advance();
                if (at.AtEnd()) {
                    error(line, column, "注释缺少“}”");
                    return tokens;
                }
                at.Advance();
            } else {
                break;
            }
        }
        TFormulaToken t;
        t.Line = at.Line();
        t.Column = at.Column();
        const std::size_t start = at.Pos();
        if (at.AtEnd()) {
            tokens.push_back(std::move(t));
            return tokens;
        }
        const unsigned char c = at.Peek();
        using K = TFormulaTokenKind;
        auto one = [&](K kind) {
            at.Advance();
            t.Kind = kind;
        };
        auto two = [&](unsigned char next, K pair, K single) {
            at.Advance();
            if (at.Peek() == next) {
                at.Advance();
                t.Kind = pair;
            } else {
                t.Kind = single;
            }
        };
        // This check comes before StartsName, because the lead byte is at least 0x80 and would
        // otherwise start a name. The message quotes the three bytes, that is, the whole
        // character.
        if (IsWidePunctuation(at.Text(), start)) {
            error(t.Line, t.Column, "无法识别的字符“" + std::string(at.Text().substr(start, 3)) + "”");
            return tokens;
        }
        if (StartsName(c)) {
            while (!at.AtEnd() && InName(at.Peek()) && !IsWidePunctuation(at.Text(), at.Pos())) at.Advance();
            t.Kind = K::Name;
        } else if (IsDigit(c) || (c == '.' && IsDigit(at.Peek(1)))) {
            while (IsDigit(at.Peek())) at.Advance();
            if (at.Peek() == '.') {
                at.Advance();
                while (IsDigit(at.Peek())) at.Advance();
            }
            t.Kind = K::Number;
        } else if (c == ':') {
            two('=', K::Assign, K::Colon);
        } else if (c == '>') {
            two('=', K::GreaterEqual, K::Greater);
        } else if (c == '<') {
            // '<' is handled by hand because it has two possible followers: "<=" and "<>".
            at.Advance();
            if (at.Peek() == '=') {
                one(K::LessEqual);
            } else if (at.Peek() == '>') {
                one(K::NotEqual);
            } else {
                t.Kind = K::Less;
            }
        } else if (c == ';') {
            one(K::Semicolon);
        } else if (c == ',') {
            one(K::Comma);
        } else if (c == '(') {
            one(K::LParen);
        } else if (c == ')') {
            one(K::RParen);
        } else if (c == '+') {
            one(K::Plus);
        } else if (c == '-') {
            one(K::Minus);
        } else if (c == '*') {
            one(K::Star);
        } else if (c == '/') {
            one(K::Slash);
        } else if (c == '=') {
            one(K::Equal);
        } else {
            std::string shown(1, static_cast<char>(c));
            // Control bytes are shown as \x and two hex digits; for example, 0x1B becomes "\x1B".
            // Other bytes that reach here are printable ASCII such as '#' and are shown as they
            // are.
            if (c < 0x20 || c == 0x7F)
                shown = "\\x" + std::string(1, "0123456789ABCDEF"[c >> 4]) +
                        std::string(1, "0123456789ABCDEF"[c & 15]);
            error(t.Line, t.Column, "无法识别的字符“" + shown + "”");
            return tokens;
        }
        // Only tokens that were read get their text; error tokens and the end token are pushed
        // without it.
        t.Text = at.From(start);
        tokens.push_back(std::move(t));
    }
}

} // namespace sorvik
