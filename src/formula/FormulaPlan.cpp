/*
 * Builds and runs the node graph of a compiled formula. The parser adds nodes through Constant,
 * Parameter, Data, Apply and Stored; Add shares identical nodes, Apply folds operations on
 * constants, and every node's arguments have smaller ids than it. Finish drops what no output
 * needs, lets a double result with a single reader write singles itself, and hands out float and
 * double slots that are reused after their last read, which gives the step order. Run evaluates
 * the scalars, then each step over the bars, tracking in Begins the first bar holding a value, and
 * copies the outputs into lines; Reach tells how many bars the outputs look back.
 */
#include "formula/FormulaPlan.h"

#include "formula/FormulaKernels.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <variant>

namespace sorvik {
namespace {

using Op = TFormulaOp;

// Searched in order, by exact name in FindFormulaFunction and by op in FunctionOf.
constexpr TFormulaFunction kFunctions[] = {
    {"MA", Op::Ma, 2, 2, 1},
    {"EMA", Op::Ema, 2, 2, 1},
    {"SMA", Op::Sma, 3, 6, 1},
    {"WMA", Op::Wma, 2, 2, 1},
    {"REF", Op::Ref, 2, 2, 0},
    {"HHV", Op::Hhv, 2, 2, 0},
    {"LLV", Op::Llv, 2, 2, 0},
    {"SUM", Op::Sum, 2, 2, 0},
    {"COUNT", Op::Count, 2, 2, 0},
    {"CROSS", Op::Cross, 2, 0, 0},
    {"IF", Op::If, 3, 0, 0},
    {"ABS", Op::Abs, 1, 0, 0},
    {"MAX", Op::Max, 2, 0, 0},
    {"MIN", Op::Min, 2, 0, 0},
    {"STD", Op::Std, 2, 2, 1},
    {"AVEDEV", Op::Avedev, 2, 2, 1},
    {"BARSLAST", Op::Barslast, 1, 0, 0},
    {"EVERY", Op::Every, 2, 2, 0},
    {"EXIST", Op::Exist, 2, 2, 0},
};

const TFormulaFunction* FunctionOf(Op op) {
    for (const TFormulaFunction& f : kFunctions)
        if (f.Op == op) return &f;
    return nullptr;
}

// Both rely on the op order: elementwise ops lie between Neg and If, those up to Abs taking one
// argument, If three and the rest two.
bool Elementwise(Op op) {
    return op >= Op::Neg && op <= Op::If;
}

constexpr int ElementwiseArity(Op op) {
    return op == Op::If ? 3 : op <= Op::Abs ? 1 : 2;
}

inline float F(double x) {
    return static_cast<float>(x);
}

// One value of an elementwise operation. Division by zero gives 0, so that a flat window or an empty
// volume does not carry an infinity into everything that follows; comparisons and logic give 1 or 0.
template <Op O> inline double Elem(double a, double b, double c) {
    if constexpr (O == Op::Neg) return -a;
    if constexpr (O == Op::Not) return a == 0 ? 1.0 : 0.0;
    if constexpr (O == Op::Abs) return std::fabs(a);
    if constexpr (O == Op::Add) return a + b;
    if constexpr (O == Op::Sub) return a - b;
    if constexpr (O == Op::Mul) return a * b;
    // A zero divisor gives 0 whatever the dividend, e.g. 5 / 0 is 0.
    if constexpr (O == Op::Div) return b == 0 ? 0.0 : a / b;
    if constexpr (O == Op::Greater) return a > b ? 1.0 : 0.0;
    if constexpr (O == Op::Less) return a < b ? 1.0 : 0.0;
    if constexpr (O == Op::GreaterEqual) return a >= b ? 1.0 : 0.0;
    if constexpr (O == Op::LessEqual) return a <= b ? 1.0 : 0.0;
    if constexpr (O == Op::Equal) return a == b ? 1.0 : 0.0;
    if constexpr (O == Op::NotEqual) return a != b ? 1.0 : 0.0;
    if constexpr (O == Op::And) return a != 0 && b != 0 ? 1.0 : 0.0;
    if constexpr (O == Op::Or) return a != 0 || b != 0 ? 1.0 : 0.0;
    if constexpr (O == Op::Max) return a > b ? a : b;
    if constexpr (O == Op::Min) return a < b ? a : b;
    if constexpr (O == Op::If) return a != 0 ? b : c;
    return 0;
}

// Calls fn with std::integral_constant<Op, op> for every elementwise op.
template <class Fn> void WithElementwise(Op op, Fn fn) {
    // An op that is not elementwise calls nothing, so ElemOf then yields 0.
    switch (op) {
#define SORVIK_FORMULA_CASE(name)                                                                            \
    case Op::name:                                                                                           \
        fn(std::integral_constant<Op, Op::name>{});                                                          \
        break;
        SORVIK_FORMULA_CASE(Neg)
        SORVIK_FORMULA_CASE(Not)
        SORVIK_FORMULA_CASE(Abs)
        SORVIK_FORMULA_CASE(Add)
        SORVIK_FORMULA_CASE(Sub)
        SORVIK_FORMULA_CASE(Mul)
        SORVIK_FORMULA_CASE(Div)
        SORVIK_FORMULA_CASE(Greater)
        SORVIK_FORMULA_CASE(Less)
        SORVIK_FORMULA_CASE(GreaterEqual)
        SORVIK_FORMULA_CASE(LessEqual)
        SORVIK_FORMULA_CASE(Equal)
        SORVIK_FORMULA_CASE(NotEqual)
        SORVIK_FORMULA_CASE(And)
        SORVIK_FORMULA_CASE(Or)
        SORVIK_FORMULA_CASE(Max)
        SORVIK_FORMULA_CASE(Min)
        SORVIK_FORMULA_CASE(If)
#undef SORVIK_FORMULA_CASE
    default:
        break;
    }
}

double ElemOf(Op op, double a, double b, double c) {
    double r = 0;
    WithElementwise(op, [&](auto o) { r = Elem<decltype(o)::value>(a, b, c); });
    return r;
}

// Readers let one loop serve a float series, a double series or a scalar, which gives the same
// value at every bar.
template <class T> struct TSeriesRead {
    const T* P;
    double operator[](std::size_t i) const { return P[i]; }
};
struct TScalarRead {
    double V;
    double operator[](std::size_t) const { return V; }
};
using TRead = std::variant<TSeriesRead<float>, TSeriesRead<double>, TScalarRead>;

// out[from .. n-1] = op(a, b, c), each value computed in double and stored as T.
template <class T>
void RunElementwise(Op op, const TRead& a, const TRead& b, const TRead& c, std::size_t from, std::size_t n,
                    T* out) {
    // std::visit instantiates a loop for every mix of reader kinds, up to 27 for a three-argument
    // op, so the reader choice is made once per step, not per bar.
    WithElementwise(op, [&](auto o) {
        constexpr Op O = decltype(o)::value;
        if constexpr (ElementwiseArity(O) == 1) {
            std::visit(
                [&](auto ra) {
                    for (std::size_t i = from; i < n; ++i) out[i] = static_cast<T>(Elem<O>(ra[i], 0, 0));
                },
                a);
        } else if constexpr (ElementwiseArity(O) == 2) {
            std::visit(
                [&](auto ra, auto rb) {
                    for (std::size_t i = from; i < n; ++i) out[i] = static_cast<T>(Elem<O>(ra[i], rb[i], 0));
                },
                a, b);
        } else {
            std::visit(
                [&](auto ra, auto rb, auto rc) {
                    for (std::size_t i = from; i < n; ++i)
                        out[i] = static_cast<T>(Elem<O>(ra[i], rb[i], rc[i]));
                },
                a, b, c);
        }
    });
}

// A whole number of bars from a scalar, or -1 when the scalar is not one (below minimum, fractional, huge).
int64_t WindowOf(double v, int minimum) {
    // e.g. 5.0 gives 5, 0 gives 0 only when minimum is 0, and 2.5 gives -1; a NaN fails the first
    // test.
    if (!(v >= minimum) || v > std::numeric_limits<int32_t>::max() || v != std::floor(v)) return -1;
    return static_cast<int64_t>(v);
}

// Marks a dependence on all earlier bars; once reached it stays, as Reach's add keeps it.
constexpr std::size_t kUnbounded = std::numeric_limits<std::size_t>::max();

} // namespace

const TFormulaFunction* FindFormulaFunction(std::string_view name) {
    for (const TFormulaFunction& f : kFunctions)
        if (name == f.Name) return &f;
    return nullptr;
}

int32_t TFormulaPlan::Add(const TFormulaNode& node) {
    // Equal nodes are shared: the key holds the value's bits, so -0.0 and 0.0 stay apart; Series
    // and Wide are not in it, as they follow from op and arguments.
    const auto key = std::make_tuple(node.Op, node.Args[0], node.Args[1], node.Args[2],
                                     std::bit_cast<uint64_t>(node.Value));
    const auto found = known_.find(key);
    if (found != known_.end()) return found->second;
    // A new node always gets the next id, so its arguments, made before it, have smaller ids.
    const auto id = static_cast<int32_t>(nodes_.size());
    nodes_.push_back(node);
    known_.emplace(key, id);
    return id;
}

int32_t TFormulaPlan::Constant(double value) {
    TFormulaNode node;
    node.Value = value;
    return Add(node);
}

int32_t TFormulaPlan::Stored(int32_t id) {
    const TFormulaNode& node = Node(id);
    // A constant is rounded into another constant, a single-precision series is returned as it is,
    // and a double series or a scalar expression gets a Round node.
    if (node.Op == Op::Const) return Constant(F(node.Value));
    // Data and function results are single precision already.
    if (node.Series && !node.Wide) return id;
    TFormulaNode round;
    round.Op = Op::Round;
    round.Series = node.Series;
    round.Args[0] = id;
    return Add(round);
}

int32_t TFormulaPlan::Parameter(std::size_t index) {
    TFormulaNode node;
    node.Op = Op::Param;
    // The index is kept in Value, and Scalars reads params_ at it.
    node.Value = static_cast<double>(index);
    return Add(node);
}

int32_t TFormulaPlan::Data(TFormulaOp op) {
    TFormulaNode node;
    node.Op = op;
    node.Series = true;
    return Add(node);
}

int32_t TFormulaPlan::Apply(TFormulaOp op, int32_t a, int32_t b, int32_t c) {
    TFormulaNode node;
    node.Op = op;
    node.Args[0] = a;
    node.Args[1] = b;
    node.Args[2] = c;
    // An elementwise node is a series if any argument is; with constants alone it is folded at
    // once, e.g. 2*3+1 becomes the constant 7.
    if (Elementwise(op)) {
        bool constant = true;
        for (int32_t arg : node.Args) {
            if (arg < 0) continue;
            node.Series = node.Series || Node(arg).Series;
            constant = constant && Node(arg).Op == Op::Const;
        }
        if (constant) {
            auto value = [this](int32_t arg) { return arg < 0 ? 0.0 : Node(arg).Value; };
            return Constant(ElemOf(op, value(a), value(b), value(c)));
        }
        // Series results of operators are computed in double; scalar ones are left for Scalars.
        node.Wide = node.Series;
        return Add(node);
    }
    // The functions read series: a scalar argument is spread over the bars first.
    const TFormulaFunction* f = FunctionOf(op);
    // A scalar argument that is not a window is spread over the bars by a Fill node, e.g. the 5 of
    // MA(5, N).
    for (int k = 0; k < 3; ++k) {
        const int32_t arg = node.Args[k];
        if (arg < 0 || (f->Windows >> k) & 1U || Node(arg).Series) continue;
        node.Args[k] = Add(TFormulaNode{Op::Fill, true, false, 0, {arg, -1, -1}, -1});
    }
    node.Series = true;
    return Add(node);
}

void TFormulaPlan::Finish(std::vector<TFormulaParam> params, std::vector<TFormulaOutput> outputs,
                          std::vector<int32_t> outputNodes) {
    params_ = std::move(params);
    outputs_ = std::move(outputs);
    outputNodes_ = std::move(outputNodes);
    known_.clear();
    // Only what an output needs is computed; a series slot is free again after its last reader.
    std::vector<bool> needed(nodes_.size());
    for (int32_t id : outputNodes_) needed[static_cast<std::size_t>(id)] = true;
    for (std::size_t id = nodes_.size(); id-- > 0;) {
        if (!needed[id]) continue;
        for (int32_t arg : nodes_[id].Args)
            if (arg >= 0) needed[static_cast<std::size_t>(arg)] = true;
    }
    // An operator whose one reader stores it writes singles itself, and the rounding step goes.
    std::vector<int> readers(nodes_.size(), 0);
    // Readers are counted among needed nodes only.
    for (std::size_t id = 0; id < nodes_.size(); ++id) {
        if (!needed[id]) continue;
        for (int32_t arg : nodes_[id].Args)
            if (arg >= 0) ++readers[static_cast<std::size_t>(arg)];
    }
    std::vector<int32_t> stands(nodes_.size(), -1);
    for (std::size_t id = 0; id < nodes_.size(); ++id) {
        TFormulaNode& node = nodes_[id];
        // Redirects point to smaller ids, so walking up in id order sees each one before its
        // readers.
        for (int32_t& arg : node.Args)
            if (arg >= 0 && stands[static_cast<std::size_t>(arg)] >= 0)
                arg = stands[static_cast<std::size_t>(arg)];
        if (!needed[id] || node.Op != Op::Round || !node.Series) continue;
        TFormulaNode& value = nodes_[static_cast<std::size_t>(node.Args[0])];
        // e.g. in A: C*2; the double product's only reader is its Round, so the product writes
        // singles and the output points at it; a product read elsewhere too keeps its Round.
        if (readers[static_cast<std::size_t>(node.Args[0])] != 1) continue;
        value.Wide = false;
        stands[id] = node.Args[0];
        needed[id] = false;
    }
    for (int32_t& id : outputNodes_)
        if (stands[static_cast<std::size_t>(id)] >= 0) id = stands[static_cast<std::size_t>(id)];
    const std::size_t end = nodes_.size();
    // lastUse is the highest needed reader; outputs get end, so their slots are never given back.
    std::vector<std::size_t> lastUse(nodes_.size(), 0);
    for (std::size_t id = 0; id < nodes_.size(); ++id) {
        if (!needed[id]) continue;
        for (int32_t arg : nodes_[id].Args)
            if (arg >= 0) lastUse[static_cast<std::size_t>(arg)] = id;
    }
    for (int32_t id : outputNodes_) lastUse[static_cast<std::size_t>(id)] = end;
    // Pool 0 holds single slots and pool 1 double ones, indexed by Wide.
    std::vector<int32_t> freeSlots[2];
    for (std::size_t id = 0; id < nodes_.size(); ++id) {
        TFormulaNode& node = nodes_[id];
        // Scalar nodes, and series whose op is at most Amount (the bar columns), take no slot and
        // no step.
        if (!needed[id] || !node.Series || node.Op <= Op::Amount) continue;
        std::vector<int32_t>& pool = freeSlots[node.Wide];
        if (pool.empty()) {
            // A fresh slot only when none is free; slots_ and wideSlots_ become the workspace
            // sizes.
            node.Slot = static_cast<int32_t>(node.Wide ? wideSlots_++ : slots_++);
        } else {
            node.Slot = pool.back();
            pool.pop_back();
        }
        // steps_ lists slot-holding nodes in id order, which is the order Run computes them in.
        steps_.push_back(static_cast<int32_t>(id));
        // Slots of arguments read here for the last time are freed after the step has its own: a step
        // never writes into a series it reads.
        for (int32_t arg : node.Args) {
            if (arg < 0) continue;
            const TFormulaNode& argument = Node(arg);
            std::size_t& last = lastUse[static_cast<std::size_t>(arg)];
            if (argument.Slot >= 0 && last == id) {
                freeSlots[argument.Wide].push_back(argument.Slot);
                last = end; // an argument read twice by this step is freed once
            }
        }
    }
    FindEmaRuns();
}

void TFormulaPlan::FindEmaRuns() {
    // Averages of one series next to each other in the plan: the later ones read the same series, so no
    // slot is freed between them and all can be written at the first one's turn.
    emaRuns_.assign(steps_.size(), 1);
    // emaRuns_ holds the group size at a group's first step, 0 at its followers and 1 elsewhere;
    // e.g. EMA(C,12) then EMA(C,26) as adjacent steps give 2, 0. Groups hold at most four.
    for (std::size_t s = 0; s < steps_.size(); ++s) {
        const TFormulaNode& first = Node(steps_[s]);
        if (first.Op != Op::Ema) continue;
        std::size_t count = 1;
        while (count < 4 && s + count < steps_.size() && Node(steps_[s + count]).Op == Op::Ema &&
               Node(steps_[s + count]).Args[0] == first.Args[0])
            emaRuns_[s + count++] = 0;
        emaRuns_[s] = static_cast<uint8_t>(count);
        // Followers are skipped so none starts a group of its own.
        s += count - 1;
    }
}

void TFormulaPlan::RunEmas(std::size_t s, std::size_t count, std::size_t n, const float* x,
                           TWorkspace& work) const {
    // Every member reads the same input, so one begin serves all.
    const std::size_t from = work.Begins[static_cast<std::size_t>(Node(steps_[s]).Args[0])];
    std::size_t windows[4];
    float* outs[4];
    std::size_t valid = 0;
    for (std::size_t k = s; k < s + count; ++k) {
        const TFormulaNode& node = Node(steps_[k]);
        float* out = work.Slots[static_cast<std::size_t>(node.Slot)].data();
        // A window below 1 or not whole gives an all-zero line beginning at n and is left out of
        // the kernel call; a valid one begins where the input does.
        const int64_t w = WindowOf(work.Scalars[static_cast<std::size_t>(node.Args[1])], 1);
        const std::size_t begin = w < 0 ? n : std::min(from, n);
        std::fill(out, out + begin, 0.0f);
        work.Begins[static_cast<std::size_t>(steps_[k])] = begin;
        if (w < 0) continue;
        windows[valid] = static_cast<std::size_t>(w);
        outs[valid++] = out;
    }
    // One valid window goes to the single kernel, several to the batched one; with none nothing is
    // computed.
    if (valid == 1) FormulaEma(x, from, n, windows[0], outs[0]);
    if (valid > 1) FormulaEmas(x, from, n, windows, outs, valid);
}

void TFormulaPlan::Scalars(const int32_t* params, std::vector<double>& scalars) const {
    scalars.resize(nodes_.size());
    // Walking up in id order computes every argument before its reader; series entries are left as
    // they are.
    for (std::size_t id = 0; id < nodes_.size(); ++id) {
        const TFormulaNode& node = nodes_[id];
        if (node.Series) continue;
        if (node.Op == Op::Const) {
            scalars[id] = node.Value;
        } else if (node.Op == Op::Param) {
            const TFormulaParam& p = params_[static_cast<std::size_t>(node.Value)];
            // Without params the defaults are used; given values are clamped, e.g. 50 for a range
            // 1..30 reads 30.
            const int32_t value =
                params ? std::clamp(params[static_cast<std::size_t>(node.Value)], p.Min, p.Max) : p.Default;
            scalars[id] = value;
        } else if (node.Op == Op::Round) {
            // A scalar Round rounds to single precision as a stored series would.
            scalars[id] = F(scalars[static_cast<std::size_t>(node.Args[0])]);
        } else {
            auto value = [&](int32_t arg) { return arg < 0 ? 0.0 : scalars[static_cast<std::size_t>(arg)]; };
            scalars[id] = ElemOf(node.Op, value(node.Args[0]), value(node.Args[1]), value(node.Args[2]));
        }
    }
}

std::size_t TFormulaPlan::Reach(const int32_t* params) const {
    std::vector<double> scalars;
    Scalars(params, scalars);
    // Bars before a node's bar that its value depends on.
    std::vector<std::size_t> back(nodes_.size(), 0);
    auto add = [](std::size_t a, int64_t b) { return a == kUnbounded ? a : a + static_cast<std::size_t>(b); };
    // back counts the earlier bars a value depends on: REF adds its window, other window functions
    // window - 1, CROSS 1; EMA, SMA, BARSLAST and a zero window other than REF's depend on all
    // history. e.g. MA(C,5) has 4, REF(MA(C,5),1) 5.
    for (std::size_t id = 0; id < nodes_.size(); ++id) {
        const TFormulaNode& node = nodes_[id];
        std::size_t r = 0;
        for (int32_t arg : node.Args)
            if (arg >= 0) r = std::max(r, back[static_cast<std::size_t>(arg)]);
        const TFormulaFunction* f = FunctionOf(node.Op);
        if (f && f->Windows) {
            // A window that is not valid adds nothing.
            const int64_t w = WindowOf(scalars[static_cast<std::size_t>(node.Args[1])], f->MinWindow);
            if (node.Op == Op::Ema || node.Op == Op::Sma || (w == 0 && node.Op != Op::Ref))
                r = kUnbounded;
            else if (w > 0)
                r = add(r, node.Op == Op::Ref ? w : w - 1);
        } else if (node.Op == Op::Cross) {
            r = add(r, 1);
        } else if (node.Op == Op::Barslast) {
            r = kUnbounded;
        }
        back[id] = r;
    }
    std::size_t reach = 0;
    for (int32_t id : outputNodes_) {
        const std::size_t r = back[static_cast<std::size_t>(id)];
        // Any unbounded output makes the answer 0; otherwise it is the largest back + 1, e.g. 6
        // bars for REF(MA(C,5),1).
        if (r == kUnbounded) return 0;
        reach = std::max(reach, r + 1);
    }
    return reach;
}

void TFormulaPlan::Run(const TFormulaBars& bars, const int32_t* params, std::vector<TFormulaLine>& lines,
                       TWorkspace& work) const {
    // Lines are sized first, so even refused input yields one empty line per output.
    lines.resize(outputs_.size());
    const std::size_t n = bars.Count;
    // Too many bars, or bars with a column missing, give empty lines; zero bars run and give empty
    // values.
    if (n > TFormula::kMaxBars ||
        (n > 0 && (!bars.Open || !bars.High || !bars.Low || !bars.Close || !bars.Volume))) {
        for (TFormulaLine& line : lines) {
            line.Values.clear();
            line.Begin = 0;
        }
        return;
    }
    // Scalars come first, as the steps read windows and scalar arguments from them.
    Scalars(params, work.Scalars);
    work.Slots.resize(slots_);
    for (PFloatArray& slot : work.Slots) slot.resize(n);
    work.WideSlots.resize(wideSlots_);
    for (std::vector<double>& slot : work.WideSlots) slot.resize(n);
    // Begin is the first bar with a value; bar columns and scalars begin at 0.
    work.Begins.assign(nodes_.size(), 0);
    const float* amount = bars.Amount;
    // A missing amount column reads as zeros.
    if (!amount) {
        work.Zeros.assign(n, 0.0f);
        amount = work.Zeros.data();
    }
    auto series = [&](int32_t id) -> const float* {
        const TFormulaNode& node = Node(id);
        switch (node.Op) {
        case Op::Open:
            return bars.Open;
        case Op::High:
            return bars.High;
        case Op::Low:
            return bars.Low;
        case Op::Close:
            return bars.Close;
        case Op::Volume:
            return bars.Volume;
        case Op::Amount:
            return amount;
        default:
            return work.Slots[static_cast<std::size_t>(node.Slot)].data();
        }
    };
    auto wide = [&](int32_t id) { return work.WideSlots[static_cast<std::size_t>(Node(id).Slot)].data(); };
    auto read = [&](int32_t id) -> TRead {
        // An absent argument reads as the scalar 0.
        if (id < 0) return TScalarRead{0};
        const TFormulaNode& node = Node(id);
        if (!node.Series) return TScalarRead{work.Scalars[static_cast<std::size_t>(id)]};
        if (node.Wide) return TSeriesRead<double>{wide(id)};
        return TSeriesRead<float>{series(id)};
    };
    auto beginOf = [&](int32_t id) {
        return id < 0 ? std::size_t{0} : work.Begins[static_cast<std::size_t>(id)];
    };
    for (std::size_t s = 0; s < steps_.size(); ++s) {
        const int32_t id = steps_[s];
        const TFormulaNode& node = Node(id);
        const int32_t a = node.Args[0];
        if (emaRuns_[s] > 1) {
            // The whole group runs at its first step, and the followers are skipped.
            RunEmas(s, emaRuns_[s], n, series(a), work);
            s += emaRuns_[s] - 1;
            continue;
        }
        // A result begins where its latest-beginning argument does.
        std::size_t begin = std::max({beginOf(a), beginOf(node.Args[1]), beginOf(node.Args[2])});
        if (Elementwise(node.Op)) {
            const std::size_t from = std::min(begin, n);
            const TRead ra = read(a), rb = read(node.Args[1]), rc = read(node.Args[2]);
            if (node.Wide) {
                double* result = wide(id);
                RunElementwise(node.Op, ra, rb, rc, from, n, result);
                // Bars before the begin are set to 0 after the loop, as warm-up bars are
                // everywhere.
                std::fill(result, result + from, 0.0);
            } else {
                float* result = work.Slots[static_cast<std::size_t>(node.Slot)].data();
                RunElementwise(node.Op, ra, rb, rc, from, n, result);
                std::fill(result, result + from, 0.0f);
            }
            work.Begins[static_cast<std::size_t>(id)] = from;
            continue;
        }
        float* out = work.Slots[static_cast<std::size_t>(node.Slot)].data();
        if (node.Op == Op::Round) {
            const double* x = wide(a);
            for (std::size_t i = std::min(begin, n); i < n; ++i) out[i] = F(x[i]);
        } else if (node.Op == Op::Fill) {
            // Fill covers every bar; its scalar argument begins at 0.
            std::fill(out, out + n, F(work.Scalars[static_cast<std::size_t>(a)]));
        } else if (node.Op == Op::Cross) {
            // CROSS needs the bar before, so it begins one later.
            begin = begin + 1;
            if (begin < n) FormulaCross(series(a), series(node.Args[1]), begin, n, out);
        } else if (node.Op == Op::Barslast) {
            // BARSLAST tells its own begin.
            begin = FormulaBarslast(series(a), std::min(begin, n), n, out);
        } else {
            const TFormulaFunction* f = FunctionOf(node.Op);
            begin = beginOf(a);
            const int64_t w = WindowOf(work.Scalars[static_cast<std::size_t>(node.Args[1])], f->MinWindow);
            int64_t m = 1;
            if (node.Op == Op::Sma) m = WindowOf(work.Scalars[static_cast<std::size_t>(node.Args[2])], 1);
            // An invalid window or SMA weight gives no values: every bar 0, begin n.
            if (w < 0 || m < 0) {
                begin = n;
            } else if (node.Op == Op::Ref) {
                // e.g. REF(C,3) begins at 3 and MA(C,5) at 4 over a close beginning at 0; EMA and
                // SMA begin with their input, and a window of 0 adds nothing.
                begin += static_cast<std::size_t>(w);
            } else if (node.Op != Op::Ema && node.Op != Op::Sma && w > 0) {
                begin += static_cast<std::size_t>(w) - 1;
            }
            if (begin < n) {
                const float* x = series(a);
                const auto window = static_cast<std::size_t>(w);
                switch (node.Op) {
                case Op::Ma:
                    FormulaMa(x, begin, n, window, out);
                    break;
                case Op::Ema:
                    FormulaEma(x, begin, n, window, out);
                    break;
                case Op::Sma:
                    FormulaSma(x, begin, n, window, static_cast<std::size_t>(m), out);
                    break;
                case Op::Wma:
                    FormulaWma(x, begin, n, window, out);
                    break;
                case Op::Ref:
                    FormulaRef(x, begin, n, window, out);
                    break;
                case Op::Hhv:
                    FormulaHhv(x, begin, n, window, out);
                    break;
                case Op::Llv:
                    FormulaLlv(x, begin, n, window, out);
                    break;
                case Op::Sum:
                    FormulaSum(x, begin, n, window, out);
                    break;
                case Op::Count:
                    FormulaCount(x, begin, n, window, out);
                    break;
                case Op::Std:
                    FormulaStd(x, begin, n, window, out);
                    break;
                case Op::Avedev:
                    FormulaAvedev(x, begin, n, window, out);
                    break;
                case Op::Every:
                    FormulaEvery(x, begin, n, window, out);
                    break;
                case Op::Exist:
                    FormulaExist(x, begin, n, window, out);
                    break;
                default:
                    break;
                }
            }
        }
        // begin can pass n, e.g. CROSS whose argument begins at n, so it is capped.
        begin = std::min(begin, n);
        // Warm-up bars hold 0.
        std::fill(out, out + begin, 0.0f);
        work.Begins[static_cast<std::size_t>(id)] = begin;
    }
    for (std::size_t k = 0; k < outputs_.size(); ++k) {
        TFormulaLine& line = lines[k];
        const int32_t id = outputNodes_[k];
        // A series output is copied whole with its begin; a scalar one, e.g. A: 50;, is the same
        // value at every bar from bar 0.
        if (Node(id).Series) {
            const float* values = series(id);
            line.Values.assign(values, values + n);
            line.Begin = beginOf(id);
        } else {
            line.Values.assign(n, F(work.Scalars[static_cast<std::size_t>(id)]));
            line.Begin = 0;
        }
    }
}

} // namespace sorvik
