/*
 * Checks the RTF reader by passing whole documents through TRtfReader::Read and comparing the
 * returned runs of text and format exactly. Two direct tests also cover reading a bounded view and
 * IsRtf. Each row of kCases pairs an input with its expected runs, and the parameterised suite
 * names each instance after its row. TFmt builds expected formats by chaining setters onto a
 * default TRtfFormat, and Plain gives a run with the default format. operator== and PrintTo let
 * gtest compare runs and print them readably.
 */
#include "market/RtfReader.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace sorvik {

void PrintTo(const TRtfRun& run, std::ostream* os) {
    *os << '"' << run.Text << "\" font=" << run.Format.FontName << " size=" << run.Format.HalfPoints
        << (run.Format.Bold ? " bold" : "") << (run.Format.Italic ? " italic" : "")
        << (run.Format.Underline ? " underline" : "");
    // The colour is optional and printed in hex. Switching back to decimal afterwards keeps later
    // numbers on the same stream in base ten.
    if (run.Format.Color) *os << " color=" << std::hex << *run.Format.Color << std::dec;
}

// Two runs match only when both the text and the whole format match, so a run that is split or
// merged differently fails the comparison.
bool operator==(const TRtfRun& a, const TRtfRun& b) {
    return a.Text == b.Text && a.Format == b.Format;
}

namespace {

// Each setter changes one field of a default TRtfFormat and returns the builder. The conversion
// operator lets a chain such as TFmt().Font("Arial").Bold() stand where a TRtfFormat is expected.
struct TFmt {
    TRtfFormat f;
    TFmt& Font(const char* name) {
        f.FontName = name;
        return *this;
    }
    TFmt& Size(int halfPoints) {
        f.HalfPoints = halfPoints;
        return *this;
    }
    TFmt& Bold() {
        f.Bold = true;
        return *this;
    }
    TFmt& Italic() {
        f.Italic = true;
        return *this;
    }
    TFmt& Color(uint32_t rgb) {
        f.Color = rgb;
        return *this;
    }
    operator TRtfFormat() const { return f; }
};

// Text that no formatting control word has touched is expected to carry this default format.
TRtfRun Plain(std::string text) {
    return TRtfRun{std::move(text), {}};
}

struct TCase {
    const char* name;
    std::string input;
    std::vector<TRtfRun> expected;
};

// The case's name in test output instead of its bytes.
void PrintTo(const TCase& c, std::ostream* os) {
    *os << c.name;
}

// Places x depth groups deep between a and b. For depth 2 it gives {\rtf1 a{{x}}b}. At depth 200 x
// is expected to vanish, while at depth 50 it still shows.
std::string Nested(int depth) {
    return "{\\rtf1 a" + std::string(depth, '{') + "x" + std::string(depth, '}') + "b}";
}

const TCase kCases[] = {
    {"PlainAscii", "{\\rtf1\\ansi hello world}", {Plain("hello world")}},
    {"GbkEscapes", "{\\rtf1\\ansi\\ansicpg936 \\'d6\\'d0\\'ce\\'c4}", {Plain("中文")}},
    {"RawGbkBytes", "{\\rtf1 \xd6\xd0 x}", {Plain("中 x")}},
    {"UnicodeWithFallback", "{\\rtf1\\uc1\\u20013?\\u25991?}", {Plain("中文")}},
    {"UnicodeNegative", "{\\rtf1\\u-28711?}", {Plain("这")}},
    {"UnicodeTwoByteFallback", "{\\rtf1\\uc2\\u20013\\'d6\\'d0x}", {Plain("中x")}},
    {"UnicodeNoFallback", "{\\rtf1\\uc0\\u20013 x}", {Plain("中x")}},
    {"UnicodeFallbackEndsAtGroup", "{\\rtf1\\uc3{\\u20013?}x}", {Plain("中x")}},
    {"SurrogatePair", "{\\rtf1\\u-10179?\\u-8704?}", {Plain("\xF0\x9F\x98\x80")}},
    {"ParLineTab",
     "{\\rtf1 a\\par b\\line c\\tab d\r\ne}",
     {Plain("a\nb\xE2\x80\xA8"
            "c\tde")}},
    {"EscapedSymbols", "{\\rtf1 \\{x\\}\\\\\\~y}", {Plain("{x}\\\xC2\xA0y")}},
    {"FontsColoursBoldSize",
     "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fnil\\fcharset134 \\'cb\\'ce\\'cc\\'e5;}{\\f1\\fswiss Arial;}}"
     "{\\colortbl ;\\red255\\green0\\blue0;\\red0\\green128\\blue255;}"
     "\\f0\\fs24 A\\b\\cf1 B\\b0\\cf2\\f1\\fs18 C\\plain D\\cf0 E}",
     {TRtfRun{"A", TFmt().Font("宋体")}, TRtfRun{"B", TFmt().Font("宋体").Bold().Color(0xFF0000)},
      TRtfRun{"C", TFmt().Font("Arial").Size(18).Color(0x0080FF)}, TRtfRun{"DE", TFmt().Font("宋体")}}},
    {"FontTableInARow",
     "{\\rtf1{\\fonttbl\\f0 Courier;\\f3 Times;}\\f3 t}",
     {TRtfRun{"t", TFmt().Font("Times")}}},
    {"NestedGroups",
     "{\\rtf1 a{\\b b{\\i c}d}e}",
     {Plain("a"), TRtfRun{"b", TFmt().Bold()}, TRtfRun{"c", TFmt().Bold().Italic()},
      TRtfRun{"d", TFmt().Bold()}, Plain("e")}},
    {"SkippedDestinations",
     "{\\rtf1{\\*\\generator Riched20;}{\\info{\\title T}{\\author A}}{\\*\\unknown x{y}}"
     "{\\stylesheet{\\s0 Normal;}}a{\\field{\\*\\fldinst HYPERLINK x}{\\fldrslt link}}{\\header h}}",
     {Plain("alink")}},
    {"KnownDestinationsSkippedWithoutStar",
     "{\\rtf1{\\fldinst HYPERLINK x}{\\filetbl f}{\\themedata t}{\\annotation n}{\\title t}a}",
     {Plain("a")}},
    {"BinaryDataSkipped", "{\\rtf1 a{\\*\\pict\\bin3 }}}}b}", {Plain("ab")}},
    {"BinaryLengthBeyondEnd", "{\\rtf1 a\\bin999 xyz", {Plain("a")}},
    {"ExtraClosingBraces", "{\\rtf1 a}}b}", {Plain("ab")}},
    {"MissingClosingBraces", "{\\rtf1 a{\\b b", {Plain("a"), TRtfRun{"b", TFmt().Bold()}}},
    {"TruncatedInEscape", "{\\rtf1 \\'d6\\'d0\\'c", {Plain("中")}},
    {"TruncatedInGbkPair", "{\\rtf1 a\\'d6", {Plain("a\xEF\xBF\xBD")}},
    {"TruncatedAfterBackslash", "{\\rtf1 a\\", {Plain("a")}},
    {"TruncatedInControlWord", "{\\rtf1 a\\pa", {Plain("a")}},
    {"HugeParameterClamped",
     "{\\rtf1\\fs99999999999999 a\\fs-5 b}",
     {TRtfRun{"a", TFmt().Size(2147483647)}, Plain("b")}},
    {"ColourIndexOutsideTable",
     "{\\rtf1{\\colortbl;\\red1\\green2\\blue3;}\\cf7 a\\cf1 b}",
     {Plain("a"), TRtfRun{"b", TFmt().Color(0x010203)}}},
    {"DepthCapSkipsDeepGroups", Nested(200), {Plain("ab")}},
    {"DepthBelowCapShown", Nested(50), {Plain("axb")}},
    {"PlainTextFile", "\xd6\xd0\r\nb\rc\nd", {Plain("中\nb\nc\nd")}},
    {"EmptyInput", "", {}},
};

class RtfReaderCases : public testing::TestWithParam<TCase> {};

// The whole run vector is compared, so the boundaries, order and count of runs all matter.
TEST_P(RtfReaderCases, GivesExactRuns) {
    EXPECT_EQ(TRtfReader::Read(GetParam().input), GetParam().expected);
}

// The lambda names each instance after its case, so a failure reads as, for example,
// Documents/RtfReaderCases.GivesExactRuns/PlainAscii.
INSTANTIATE_TEST_SUITE_P(Documents, RtfReaderCases, testing::ValuesIn(kCases),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(RtfReader, ReadsNoByteBeyondTheGivenLength) {
    // The bytes after the view's end would close the group and add text if they were read.
    const std::string buffer = "{\\rtf1 a\\'d6}zz";
    // The first 12 characters end right after the lone escaped byte. The reader must therefore
    // stop there and give the same trailing bytes as TruncatedInGbkPair.
    EXPECT_EQ(TRtfReader::Read(std::string_view(buffer).substr(0, 12)),
              std::vector<TRtfRun>{Plain("a\xEF\xBF\xBD")});
}

TEST(RtfReader, RecognisesRtfByItsHeader) {
    // A header is still found after leading newlines and a space. A brace without its backslash,
    // or ordinary text, is rejected.
    EXPECT_TRUE(TRtfReader::IsRtf("\r\n {\\rtf1 x}"));
    EXPECT_FALSE(TRtfReader::IsRtf("{rtf1"));
    EXPECT_FALSE(TRtfReader::IsRtf("公司资料"));
}

} // namespace
} // namespace sorvik
