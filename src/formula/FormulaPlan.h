#pragma once
// A compiled formula: nodes in the order they were built (arguments before their users). Constants and
// expressions of constants fold into one constant; expressions of parameters and constants are scalars
// worked out once per run; everything that reads the bars is a series step, one loop over arrays into a
// slot. Building the same operation on the same arguments twice gives the same node, so a sub-expression
// written twice is computed once.
// Operators and the elementwise functions (IF ABS MAX MIN) compute in double and keep double results
// ("wide" series); a Round step stores a value in single precision where the formula stores one: a
// statement's value and each series argument of a function.
#include "formula/Formula.h"

#include <cstdint>
#include <map>
#include <string_view>
#include <tuple>
#include <vector>

namespace sorvik {

enum class TFormulaOp : uint8_t {
    Const,
    Param,
    Open,
    High,
    Low,
    Close,
    Volume,
    Amount,
    Neg,
    Not,
    Abs,
    Add,
    Sub,
    Mul,
    Div,
    Greater,
    Less,
    GreaterEqual,
    LessEqual,
    Equal,
    NotEqual,
    And,
    Or,
    Max,
    Min,
    If,
    Fill,  // a scalar spread over the bars, for a function that needs a series
    Round, // a value stored in single precision
    Ma,
    Ema,
    Sma,
    Wma,
    Ref,
    Hhv,
    Llv,
    Sum,
    Count,
    Cross,
    Std,
    Avedev,
    Barslast,
    Every,
    Exist,
};

// A function of the language: its name, operation, number of arguments, which arguments are windows
// (bit k for argument k: constants or parameters giving a whole number of bars) and the smallest window
// it takes (0 where 0 means "from the first bar", or for REF "this bar").
struct TFormulaFunction {
    const char* Name;
    TFormulaOp Op;
    int Arity;
    unsigned Windows;
    int MinWindow;
};

// The function called name (upper case), nullptr when there is none.
const TFormulaFunction* FindFormulaFunction(std::string_view name);

struct TFormulaNode {
    TFormulaOp Op = TFormulaOp::Const;
    bool Series = false;
    bool Wide = false; // a series of doubles
    double Value = 0;  // Const: the value; Param: the parameter's index
    int32_t Args[3] = {-1, -1, -1};
    int32_t Slot = -1; // series steps: the working series it writes (of doubles when Wide)
};

class TFormulaPlan {
public:
    // Adds (or finds) a node; all-constant elementwise operations fold into a constant.
    int32_t Constant(double value);
    // The value as stored: in single precision.
    int32_t Stored(int32_t id);
    int32_t Parameter(std::size_t index);
    int32_t Data(TFormulaOp op);
    int32_t Apply(TFormulaOp op, int32_t a, int32_t b = -1, int32_t c = -1);
    const TFormulaNode& Node(int32_t id) const { return nodes_[static_cast<std::size_t>(id)]; }

    // Fixes the outputs (one node each), drops steps no output needs and gives the others their slots.
    void Finish(std::vector<TFormulaParam> params, std::vector<TFormulaOutput> outputs,
                std::vector<int32_t> outputNodes);

    const std::vector<TFormulaParam>& Params() const { return params_; }
    const std::vector<TFormulaOutput>& Outputs() const { return outputs_; }
    std::size_t Steps() const { return steps_.size(); }
    std::size_t Reach(const int32_t* params) const;

    struct TWorkspace {
        std::vector<PFloatArray> Slots;
        std::vector<std::vector<double>> WideSlots;
        std::vector<std::size_t> Begins;
        std::vector<double> Scalars;
        PFloatArray Zeros;
    };
    void Run(const TFormulaBars& bars, const int32_t* params, std::vector<TFormulaLine>& lines,
             TWorkspace& work) const;

private:
    int32_t Add(const TFormulaNode& node);
    void Scalars(const int32_t* params, std::vector<double>& scalars) const;
    void FindEmaRuns();
    // Runs the averages of steps_[s .. s+count-1]: a run found by FindEmaRuns.
    void RunEmas(std::size_t s, std::size_t count, std::size_t n, const float* x, TWorkspace& work) const;

    std::vector<TFormulaNode> nodes_;
    std::map<std::tuple<TFormulaOp, int32_t, int32_t, int32_t, uint64_t>, int32_t> known_;
    std::vector<TFormulaParam> params_;
    std::vector<TFormulaOutput> outputs_;
    std::vector<int32_t> outputNodes_;
    std::vector<int32_t> steps_; // series nodes in evaluation order
    // For each step: how many steps from it on are exponential averages of the same series (up to 4),
    // computed in one pass; 0 for the later members of such a run.
    std::vector<uint8_t> emaRuns_;
    std::size_t slots_ = 0;
    std::size_t wideSlots_ = 0;
};

} // namespace sorvik
