#pragma once
// Splits formula text into tokens with their 1-based line and column (columns count characters: every
// UTF-8 sequence is one). Comments {...} and white space are skipped. A character the language does not
// know, or a comment that never closes, ends the tokens with an Error token at its place, so that a
// parser reading in order reports whichever fault comes first.
#include <string>
#include <string_view>
#include <vector>

namespace sorvik {

enum class TFormulaTokenKind {
    Name,
    Number,
    Colon,
    Assign, // :=
    Semicolon,
    Comma,
    LParen,
    RParen,
    Plus,
    Minus,
    Star,
    Slash,
    Greater,
    Less,
    GreaterEqual,
    LessEqual,
    Equal,
    NotEqual,
    Error,
    End,
};

struct TFormulaToken {
    TFormulaTokenKind Kind = TFormulaTokenKind::End;
    std::string_view Text; // as written
    std::string Message;   // Error tokens: what is wrong
    int Line = 1;
    int Column = 1;
};

class TFormulaLexer {
public:
    // Every token of text up to and including the End (or Error) token.
    static std::vector<TFormulaToken> Split(std::string_view text);
};

} // namespace sorvik
