#pragma once
// A user formula: text in the formula language compiled once into a plan over whole series. A run
// evaluates each step of the plan as one loop over float arrays; sub-expressions that occur more than once
// are computed once. Values follow the indicator engine's conventions: single-precision series, index 0 the
// oldest bar, and bars before a line's Begin (where a window is not yet full) hold 0 and count as empty.
//
// The language:
//   NAME:EXPR[,HINT...];     an output line (drawn, written to CSV), HINT one of COLORSTICK, VOLSTICK or a
//                            colour name (COLORRED, COLORGREEN, ...)
//   NAME:=EXPR;              a working value
//   INPUT:N(5,1,100),M(...); parameters: name(default,minimum,maximum), whole numbers
//   {comment}
// Data OPEN/O HIGH/H LOW/L CLOSE/C VOL/V AMOUNT, numbers, parameters; + - * /, > < >= <= = <>, AND OR NOT,
// unary minus; functions MA EMA SMA(X,N,M) WMA REF HHV LLV SUM COUNT CROSS IF ABS MAX MIN STD AVEDEV
// BARSLAST EVERY EXIST.
// Operators compute in double and a value is rounded to single where it is stored (a statement's value, a
// function's argument). Division by zero gives 0; comparisons, AND, OR, NOT and CROSS give 1 or 0.
// CROSS(A,B) is 1 where A <= B on the bar before and A > B on this one. SUM, COUNT, HHV, LLV, EVERY and
// EXIST with a window of 0 run from the first bar; EMA and SMA start from their input's first value.
#include "market/TypeDefs.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace sorvik {

// The first fault of a text: 1-based line and column (columns count characters, not bytes) and a Chinese
// message that names what was expected there.
struct TFormulaError {
    int Line = 0;
    int Column = 0;
    std::string Message;

    // "第2行第14列：缺少“)”": the place and the message, as a user reads it.
    std::string Text() const;
};

struct TFormulaParam {
    std::string Name;
    int32_t Default = 0;
    int32_t Min = 0;
    int32_t Max = 0;
};

enum class TFormulaStyle : uint8_t { Line, ColorStick, VolStick };

struct TFormulaOutput {
    std::string Name;    // as the formula spells it
    TFormulaStyle Style = TFormulaStyle::Line;
    int32_t Color = -1;  // 0xRRGGBB from a colour hint, -1 for the pane's colour of the line's position
};

// The bars a run reads; every pointer holds Count values (Amount may be null: AMOUNT then reads 0).
struct TFormulaBars {
    std::size_t Count = 0;
    const float* Open = nullptr;
    const float* High = nullptr;
    const float* Low = nullptr;
    const float* Close = nullptr;
    const float* Volume = nullptr;
    const float* Amount = nullptr;
};

// One output line of a run: Values has one entry per bar; entries before Begin are 0 and empty.
struct TFormulaLine {
    PFloatArray Values;
    std::size_t Begin = 0;
};

class TFormulaPlan;

// Working series a run keeps between calls, so that running the same formula over many securities
// allocates nothing after the first.
class TFormulaWork {
public:
    TFormulaWork();
    ~TFormulaWork();
    TFormulaWork(TFormulaWork&&) noexcept;
    TFormulaWork& operator=(TFormulaWork&&) noexcept;

private:
    friend class TFormula;
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

class TFormula {
public:
    // Longest text, most statements, deepest nesting and longest series a formula is allowed.
    static constexpr std::size_t kMaxText = 64 * 1024;
    static constexpr std::size_t kMaxStatements = 256;
    static constexpr std::size_t kMaxDepth = 64;
    static constexpr std::size_t kMaxBars = 1 << 22;

    TFormula();
    ~TFormula();
    TFormula(const TFormula&);
    TFormula& operator=(const TFormula&);
    TFormula(TFormula&&) noexcept;
    TFormula& operator=(TFormula&&) noexcept;

    // Parses and compiles text; false with err describing the first fault (out is then left unchanged).
    static bool Compile(std::string_view text, TFormula& out, TFormulaError& err);

    const std::vector<TFormulaParam>& Params() const;
    const std::vector<TFormulaOutput>& Outputs() const;
    // How many of the newest bars a run needs to give the last bar's values exactly: 0 when any step
    // reaches back without bound (EMA, SMA, SUM(X,0), BARSLAST, ...), so the whole series is needed.
    std::size_t Reach() const;
    // The same for the given parameter values (nullptr: the defaults), which set the windows.
    std::size_t Reach(const int32_t* params) const;
    // Series loops a run performs: each distinct sub-expression that reads the bars counts once.
    std::size_t Steps() const;

    // Evaluates over bars into lines, one per output in Outputs() order. params holds Params().size()
    // values (nullptr: the defaults); values outside a parameter's range are clamped to it. More than
    // kMaxBars bars give lines of no values.
    void Run(const TFormulaBars& bars, const int32_t* params, std::vector<TFormulaLine>& lines,
             TFormulaWork& work) const;

private:
    std::shared_ptr<const TFormulaPlan> plan_;
};

} // namespace sorvik
