// The formula language's syntax: texts that compile with their parameters and outputs, and texts with a
// fault reported at its exact place.
#include "formula/Formula.h"

#include <gtest/gtest.h>

#include <string>

namespace sorvik {
namespace {

// A text that must be refused, with the line, the 1-based column and the message of its first
// fault.
struct TBadText {
    std::string Text;
    int Line;
    int Column;
    std::string Message;
};

class FormulaFaults : public ::testing::TestWithParam<TBadText> {};

// Compile must return false, and all three parts of the error must match exactly.
TEST_P(FormulaFaults, NamesTheFirstFaultAtItsPlace) {
    const TBadText& c = GetParam();
    TFormula f;
    TFormulaError err;
    ASSERT_FALSE(TFormula::Compile(c.Text, f, err)) << c.Text;
    EXPECT_EQ(err.Line, c.Line) << c.Text;
    EXPECT_EQ(err.Column, c.Column) << c.Text;
    EXPECT_EQ(err.Message, c.Message) << c.Text;
}

// Concatenates s times; zero times gives an empty string.
std::string Repeat(const std::string& s, std::size_t times) {
    std::string out;
    for (std::size_t i = 0; i < times; ++i) out += s;
    return out;
}

// Builds count statements A0:C; A1:C; and so on, one per line. Statement k sits on line k+1, and
// no name repeats.
std::string Statements(std::size_t count) {
    std::string out;
    for (std::size_t i = 0; i < count; ++i) out += "A" + std::to_string(i) + ":C;\n";
    return out;
}

// Columns count characters, not UTF-8 bytes. In 均线:MA(C,5)； the full-width semicolon is the 11th
// character, and the comment {收盘价的均线} takes 8 columns, which puts MA at column 13. Names clash
// without regard to case (a with A, n with N, c and Vol with data names). At the nesting cap, the
// parenthesis case points at C, the first character after kMaxDepth opening parentheses, and the
// minus case points at the kMaxDepth-th minus sign. The statement cap is reported at column 1 of
// the first statement past it.
INSTANTIATE_TEST_SUITE_P(
    Texts, FormulaFaults,
    ::testing::Values(
        TBadText{"A:MA(C,5;", 1, 9, "缺少“)”"}, TBadText{"A:C;\nB:MA(CLOSE ,5;", 2, 14, "缺少“)”"},
        TBadText{"{均线}\nA:XYZ+1;", 2, 3, "未知的函数或变量“XYZ”"},
        TBadText{"A:XYZ(C);", 1, 3, "未知的函数或变量“XYZ”"},
        TBadText{"{收盘价的均线}A:C+MA(C);", 1, 13, "函数MA需要2个参数"},
        TBadText{"A:IF(C>O,1);", 1, 3, "函数IF需要3个参数"},
        TBadText{"INPUT:N(0,1,10);A:MA(C,N);", 1, 9, "参数N的缺省值超出范围"},
        TBadText{"INPUT:N(11,1,10);A:C;", 1, 9, "参数N的缺省值超出范围"},
        TBadText{"INPUT:N(5,10,1);A:C;", 1, 7, "参数N的最小值大于最大值"},
        TBadText{"INPUT:N(5.5,1,10);A:C;", 1, 9, "参数须为整数"},
        TBadText{"INPUT:N(5,1 10);A:C;", 1, 13, "缺少“,”"}, TBadText{"A:C;a:O;", 1, 5, "名称“a”重复定义"},
        TBadText{"INPUT:N(5,1,10);n:=C;A:n;", 1, 17, "名称“n”重复定义"},
        TBadText{"A:B+1;B:=C;", 1, 3, "“B”在定义之前使用"}, TBadText{"A:A+1;", 1, 3, "“A”在定义之前使用"},
        TBadText{"A:MA(C,N);INPUT:N(5,1,10);", 1, 8, "“N”在定义之前使用"},
        TBadText{"A:=C;", 1, 6, "公式没有输出线"}, TBadText{"", 1, 1, "公式没有输出线"},
        TBadText{"MA:C;", 1, 1, "名称“MA”与函数同名"},
        TBadText{"INPUT:c(1,1,2);A:C;", 1, 7, "名称“c”与行情数据同名"},
        TBadText{"Vol:=C;A:C;", 1, 1, "名称“Vol”与行情数据同名"},
        TBadText{"AND:C;", 1, 1, "名称“AND”是保留字"}, TBadText{"A:MA(C,0);", 1, 8, "函数MA的周期须为正整数"},
        TBadText{"A:MA(C,2.5);", 1, 8, "函数MA的周期须为正整数"},
        TBadText{"A:EMA(C,-3);", 1, 9, "函数EMA的周期须为正整数"},
        TBadText{"A:MA(C,V);", 1, 8, "函数MA的周期须为常数或参数"},
        TBadText{"A:REF(C,-1);", 1, 9, "函数REF的周期须为非负整数"},
        TBadText{"A:SMA(C,5,0);", 1, 11, "函数SMA的权重须为正整数"},
        TBadText{"{未完 A:C;", 1, 1, "注释缺少“}”"}, TBadText{"{注释}A:C#;", 1, 8, "无法识别的字符“#”"},
        TBadText{"A:C+;B:C#;", 1, 5, "缺少表达式"}, TBadText{"均线:MA(C,5)；", 1, 11, "无法识别的字符“；”"},
        TBadText{"A:MA（C,5);", 1, 5, "无法识别的字符“（”"},
        TBadText{"A:C,COLORPINK;", 1, 5, "未知的画线方式“COLORPINK”"}, TBadText{"A:C B:O;", 1, 5, "缺少“;”"},
        TBadText{"A C;", 1, 3, "缺少“:”或“:=”"}, TBadText{"5:C;", 1, 1, "缺少名称"},
        TBadText{"A:(C+;", 1, 6, "缺少表达式"}, TBadText{"A:MA;", 1, 5, "缺少“(”"},
        TBadText{"A:C;\n  B:C*;", 2, 7, "缺少表达式"}, TBadText{"A:close>o AND;", 1, 14, "缺少表达式"},
        TBadText{"A:=C,COLORRED;B:C;", 1, 5, "缺少“;”"},
        TBadText{"均线:MA(C,5);\n 差:均线-XX;", 2, 7, "未知的函数或变量“XX”"},
        TBadText{"A:99999999999999999999999999999999999999999;", 1, 3, "数值超出范围"},
        // The caps: nesting, statements and length.
        TBadText{"A:" + Repeat("(", TFormula::kMaxDepth) + "C" + Repeat(")", TFormula::kMaxDepth) + ";", 1,
                 static_cast<int>(3 + TFormula::kMaxDepth), "表达式嵌套超过64层"},
        TBadText{"A:" + Repeat("-", 2 * TFormula::kMaxDepth) + "C;", 1,
                 static_cast<int>(2 + TFormula::kMaxDepth), "表达式嵌套超过64层"},
        TBadText{Statements(TFormula::kMaxStatements + 1), static_cast<int>(TFormula::kMaxStatements + 1), 1,
                 "语句超过256条"},
        TBadText{"A:C;{" + std::string(TFormula::kMaxText, ' ') + "}", 1, 1, "公式太长，超过65536字节"}));

// Text() puts the line and column, from the same fields, in front of the message.
TEST(FormulaParse, ErrorTextPutsThePlaceBeforeTheMessage) {
    TFormula f;
    TFormulaError err;
    ASSERT_FALSE(TFormula::Compile("A:C;\nB:MA(CLOSE ,5;", f, err));
    EXPECT_EQ(err.Text(), "第2行第14列：缺少“)”");
}

// Outputs keep the case they were written in (dea, Mid), while references match without regard to
// case: close, DEA and mid all resolve. A parameter's minimum may be negative, an output with no
// color hint reports -1, and the last statement may leave out its semicolon.
TEST(FormulaParse, ReadsParametersOutputsAndHints) {
    TFormula f;
    TFormulaError err;
    ASSERT_TRUE(TFormula::Compile("INPUT:SHORT(12,2,200),LONG(26,2,200),Mid(9,-5,200);\n"
                                  "{差离值} DIF:EMA(CLOSE,SHORT)-EMA(close,LONG);\n"
                                  "dea:EMA(DIF,mid),COLORYELLOW;\n"
                                  "MACD:(DIF-DEA)*2,COLORSTICK;\n"
                                  "量:V,VOLSTICK,COLORGRAY",
                                  f, err))
        << err.Text();
    ASSERT_EQ(f.Params().size(), 3U);
    EXPECT_EQ(f.Params()[2].Name, "Mid");
    EXPECT_EQ(f.Params()[2].Default, 9);
    EXPECT_EQ(f.Params()[2].Min, -5);
    EXPECT_EQ(f.Params()[2].Max, 200);
    ASSERT_EQ(f.Outputs().size(), 4U);
    EXPECT_EQ(f.Outputs()[0].Name, "DIF");
    EXPECT_EQ(f.Outputs()[0].Style, TFormulaStyle::Line);
    EXPECT_EQ(f.Outputs()[0].Color, -1);
    EXPECT_EQ(f.Outputs()[1].Name, "dea");
    EXPECT_EQ(f.Outputs()[1].Color, 0xFFFF00);
    EXPECT_EQ(f.Outputs()[2].Style, TFormulaStyle::ColorStick);
    EXPECT_EQ(f.Outputs()[3].Name, "量");
    EXPECT_EQ(f.Outputs()[3].Style, TFormulaStyle::VolStick);
    EXPECT_EQ(f.Outputs()[3].Color, 0x808080);
}

// SUM and COUNT accept a period of 0, empty statements between semicolons are skipped, and numbers
// may begin or end with a dot.
TEST(FormulaParse, AcceptsEveryFunctionDataNameAndOperator) {
    const char* texts[] = {
        "A:MA(C,5)+EMA(C,5)+SMA(C,5,1)+WMA(C,5)+REF(C,1)+HHV(H,5)+LLV(L,5)+SUM(V,0)+COUNT(C>O,5);",
        "A:CROSS(C,O)+IF(C>O,1,0)+ABS(C-O)+MAX(C,O)+MIN(C,O)+STD(C,5)+AVEDEV(C,5);",
        "A:BARSLAST(C>O)+EVERY(C>O,3)+EXIST(C<O,3);",
        "A:OPEN+O+HIGH+H+LOW+L+CLOSE+C+VOL+V+AMOUNT;",
        "A:(C>O AND C>=1 OR NOT C<=2) AND C=O OR C<>O AND -C<+1.5 AND .5<1.;",
        "A:1",
        ";;A:C;;",
    };
    for (const char* text : texts) {
        TFormula f;
        TFormulaError err;
        EXPECT_TRUE(TFormula::Compile(text, f, err)) << text << " " << err.Text();
    }
}

// One level below the depth cap compiles, and so does exactly kMaxStatements statements, so both
// caps refuse only what goes past them.
TEST(FormulaParse, NestingJustBelowTheCapCompiles) {
    const std::size_t depth = TFormula::kMaxDepth - 1;
    TFormula f;
    TFormulaError err;
    EXPECT_TRUE(TFormula::Compile("A:" + Repeat("(", depth) + "C" + Repeat(")", depth) + ";", f, err))
        << err.Text();
    EXPECT_TRUE(TFormula::Compile(Statements(TFormula::kMaxStatements), f, err)) << err.Text();
}

// A failed Compile into a formula that already holds a text leaves its outputs as they were, so
// the caller keeps the last good formula.
TEST(FormulaParse, AFailedCompileLeavesTheFormulaAsItWas) {
    TFormula f;
    TFormulaError err;
    ASSERT_TRUE(TFormula::Compile("A:C;B:O;", f, err));
    EXPECT_FALSE(TFormula::Compile("A:C+;", f, err));
    ASSERT_EQ(f.Outputs().size(), 2U);
    EXPECT_EQ(f.Outputs()[1].Name, "B");
}

} // namespace
} // namespace sorvik
