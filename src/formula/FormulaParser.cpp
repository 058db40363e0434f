/*
 * Parses formula text by recursive descent over the lexer's tokens, adding plan nodes as it goes:
 * each parse function returns a node id, and the plan shares equal nodes and folds constant
 * operations. A statement is NAME: expr (an output line, optionally followed by drawing hints),
 * NAME := expr (a hidden value) or INPUT: followed by parameters. Names are compared upper-cased
 * and bound in names_ once their statement is read; a prescan lists names defined anywhere, so a
 * use too early gets its own message. The first fault throws TFault, which Parse turns into an
 * error with its place.
 */
#include "formula/FormulaParser.h"

#include "formula/FormulaLexer.h"

#include <charconv>
#include <cmath>
#include <map>
#include <set>

namespace sorvik {
namespace {

using K = TFormulaTokenKind;

// Thrown from any depth of the descent and caught only in Parse.
struct TFault {
    int Line;
    int Column;
    std::string Message;
};

// Only ASCII letters change, so the bytes of multi-byte UTF-8 sequences pass through untouched.
std::string Upper(std::string_view text) {
    std::string s(text);
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

struct TDataName {
    const char* Name;
    TFormulaOp Op;
};
// Market data names, each with a one-letter form except AMOUNT.
constexpr TDataName kData[] = {
    {"OPEN", TFormulaOp::Open},   {"O", TFormulaOp::Open},        {"HIGH", TFormulaOp::High},
    {"H", TFormulaOp::High},      {"LOW", TFormulaOp::Low},       {"L", TFormulaOp::Low},
    {"CLOSE", TFormulaOp::Close}, {"C", TFormulaOp::Close},       {"VOL", TFormulaOp::Volume},
    {"V", TFormulaOp::Volume},    {"AMOUNT", TFormulaOp::Amount},
};

const TDataName* FindData(std::string_view upper) {
    for (const TDataName& d : kData)
        if (upper == d.Name) return &d;
    return nullptr;
}

struct TColorName {
    const char* Name;
    int32_t Rgb;
};
constexpr TColorName kColors[] = {
    {"COLORRED", 0xFF0000},       {"COLORGREEN", 0x00FF00},    {"COLORBLUE", 0x0000FF},
    {"COLORYELLOW", 0xFFFF00},    {"COLORWHITE", 0xFFFFFF},    {"COLORBLACK", 0x000000},
    {"COLORMAGENTA", 0xFF00FF},   {"COLORCYAN", 0x00FFFF},     {"COLORGRAY", 0x808080},
    {"COLORLIGHTGRAY", 0xC0C0C0}, {"COLORLIGHTRED", 0xFF8080}, {"COLORLIGHTGREEN", 0x80FF80},
    {"COLORLIGHTBLUE", 0x8080FF},
};

// Words that can neither be defined nor used as a value.
bool Reserved(std::string_view upper) {
    return upper == "AND" || upper == "OR" || upper == "NOT" || upper == "INPUT";
}

class TParse {
public:
    // The tokens' Text views point into text, which must outlive the parse; Parse keeps it alive
    // for the whole call.
    TParse(std::string_view text, TFormulaPlan& plan) : tokens_(TFormulaLexer::Split(text)), plan_(plan) {}

    void Program() {
        Prescan();
        std::vector<TFormulaOutput> outputs;
        std::vector<int32_t> outputNodes;
        std::size_t statements = 0;
        while (Peek().Kind != K::End) {
            // Stray semicolons make empty statements, skipped and not counted.
            if (Peek().Kind == K::Semicolon) {
                Next();
                continue;
            }
            if (++statements > TFormula::kMaxStatements)
                Fail(Peek(), "语句超过" + std::to_string(TFormula::kMaxStatements) + "条");
            const TFormulaToken& name = Peek();
            // An Error token stops here: it is not a Name, so the fault reported is the lexer's.
            if (name.Kind != K::Name) Fail(name, "缺少名称");
            const std::string upper = Upper(name.Text);
            Next();
            // INPUT := falls to the other branch, where Define refuses it as reserved.
            if (upper == "INPUT" && Peek().Kind == K::Colon) {
                Next();
                Params();
            } else {
                const bool output = Peek().Kind == K::Colon;
                if (!output && Peek().Kind != K::Assign) Fail(Peek(), "缺少“:”或“:=”");
                // The name is bound only after its expression, so an expression using its own name
                // fails as a use before definition.
                Define(name, upper);
                Next();
                // Every named value is rounded to single precision, so a later reader sees the
                // same value as the drawn line.
                const int32_t node = plan_.Stored(Expr());
                if (output) {
                    TFormulaOutput line;
                    line.Name = std::string(name.Text);
                    // Hints follow the expression, as in A: C, COLORRED;
                    Hints(line);
                    outputs.push_back(std::move(line));
                    outputNodes.push_back(node);
                }
                names_[upper] = node;
            }
            EndOfStatement();
        }
        // Text of parameters and hidden values only is refused, at the End token.
        if (outputs.empty()) Fail(Peek(), "公式没有输出线");
        plan_.Finish(std::move(params_), std::move(outputs), std::move(outputNodes));
    }

private:
    [[noreturn]] static void Fail(const TFormulaToken& at, std::string message) {
        // An Error token's own message replaces the expected one, so a lexical fault is reported
        // as such.
        throw TFault{at.Line, at.Column, at.Kind == K::Error ? at.Message : std::move(message)};
    }

    const TFormulaToken& Peek() const { return tokens_[pos_]; }
    // Stays on End or Error, which the lexer puts last, so Peek is never out of range.
    const TFormulaToken& Next() {
        const TFormulaToken& t = tokens_[pos_];
        if (t.Kind != K::End && t.Kind != K::Error) ++pos_;
        return t;
    }
    void Expect(K kind, const char* shown) {
        if (Peek().Kind != kind) Fail(Peek(), std::string("缺少“") + shown + "”");
        Next();
    }

    // The names each statement defines, so that a use before the definition is told apart from a typo.
    void Prescan() {
        // start holds only at the first token and just after a semicolon, so only a statement's
        // leading name counts.
        bool start = true;
        // The last token is End or Error and can never start a statement.
        for (std::size_t i = 0; i + 1 < tokens_.size(); ++i) {
            const TFormulaToken& t = tokens_[i];
            const K next = tokens_[i + 1].Kind;
            if (start && t.Kind == K::Name && (next == K::Colon || next == K::Assign)) {
                // In INPUT: each name at parenthesis depth 0 followed by ( up to the next
                // semicolon is a parameter, e.g. N and M in INPUT: N(5,1,10), M(2,1,9);
                if (Upper(t.Text) == "INPUT") {
                    int depth = 0;
                    for (std::size_t j = i + 2; j + 1 < tokens_.size() && tokens_[j].Kind != K::Semicolon;
                         ++j) {
                        const K kind = tokens_[j].Kind;
                        if (kind == K::Name && depth == 0 && tokens_[j + 1].Kind == K::LParen)
                            later_.insert(Upper(tokens_[j].Text));
                        depth += kind == K::LParen ? 1 : kind == K::RParen ? -1 : 0;
                    }
                } else {
                    later_.insert(Upper(t.Text));
                }
            }
            start = t.Kind == K::Semicolon;
        }
    }

    void Define(const TFormulaToken& name, const std::string& upper) {
        // Checked in this order, so the first matching clash is the one reported; the duplicate
        // check also covers a parameter and a statement of one name, both held in names_.
        if (FindFormulaFunction(upper)) Fail(name, "名称“" + std::string(name.Text) + "”与函数同名");
        if (FindData(upper)) Fail(name, "名称“" + std::string(name.Text) + "”与行情数据同名");
        if (Reserved(upper)) Fail(name, "名称“" + std::string(name.Text) + "”是保留字");
        if (names_.count(upper)) Fail(name, "名称“" + std::string(name.Text) + "”重复定义");
    }

    void EndOfStatement() {
        // The last statement may end without a semicolon.
        if (Peek().Kind == K::End) return;
        Expect(K::Semicolon, ";");
    }

    int32_t WholeNumber() {
        // A leading minus is allowed, so the range is -2147483647..2147483647; fractions such as
        // 2.5 are refused.
        bool negative = false;
        if (Peek().Kind == K::Minus) {
            negative = true;
            Next();
        }
        const TFormulaToken& t = Peek();
        if (t.Kind != K::Number) Fail(t, "缺少整数");
        const double v = NumberValue(t);
        if (v != std::floor(v) || v > 2147483647.0) Fail(t, "参数须为整数");
        Next();
        return static_cast<int32_t>(negative ? -v : v);
    }

    void Params() {
        // Reads NAME(default, min, max) items separated by commas, until no comma follows.
        while (true) {
            const TFormulaToken& name = Peek();
            if (name.Kind != K::Name) Fail(name, "缺少参数名");
            const std::string upper = Upper(name.Text);
            Define(name, upper);
            Next();
            Expect(K::LParen, "(");
            TFormulaParam p;
            p.Name = std::string(name.Text);
            const TFormulaToken& deflt = Peek();
            p.Default = WholeNumber();
            Expect(K::Comma, ",");
            p.Min = WholeNumber();
            Expect(K::Comma, ",");
            p.Max = WholeNumber();
            Expect(K::RParen, ")");
            // Bounds are checked before the default, and a default outside them is reported at its
            // own token.
            if (p.Min > p.Max) Fail(name, "参数" + p.Name + "的最小值大于最大值");
            if (p.Default < p.Min || p.Default > p.Max) Fail(deflt, "参数" + p.Name + "的缺省值超出范围");
            // The parameter node holds the index the parameter gets in params_.
            names_[upper] = plan_.Parameter(params_.size());
            params_.push_back(std::move(p));
            if (Peek().Kind != K::Comma) return;
            Next();
        }
    }

    void Hints(TFormulaOutput& line) {
        // A style word and a color may both be given; a later one of the same sort overrides an
        // earlier one.
        while (Peek().Kind == K::Comma) {
            Next();
            const TFormulaToken& hint = Peek();
            if (hint.Kind != K::Name) Fail(hint, "缺少画线方式");
            const std::string upper = Upper(hint.Text);
            bool known = false;
            if (upper == "COLORSTICK") {
                line.Style = TFormulaStyle::ColorStick;
                known = true;
            } else if (upper == "VOLSTICK") {
                line.Style = TFormulaStyle::VolStick;
                known = true;
            }
            for (const TColorName& c : kColors) {
                if (upper == c.Name) {
                    line.Color = c.Rgb;
                    known = true;
                }
            }
            if (!known) Fail(hint, "未知的画线方式“" + std::string(hint.Text) + "”");
            Next();
        }
    }

    // Counts one level of nesting for as long as it lives.
    class TLevel {
    public:
        TLevel(TParse& p, const TFormulaToken& at) : p_(p) {
            if (++p_.depth_ > TFormula::kMaxDepth)
                Fail(at, "表达式嵌套超过" + std::to_string(TFormula::kMaxDepth) + "层");
        }
        ~TLevel() { --p_.depth_; }
        TLevel(const TLevel&) = delete;
        TLevel& operator=(const TLevel&) = delete;

    private:
        TParse& p_;
    };

    bool IsWord(const char* word) const { return Peek().Kind == K::Name && Upper(Peek().Text) == word; }

    // Precedence from loosest: OR, AND, NOT, comparisons, + and -, * and /, signs; binary
    // operators group left, so A-B-C is (A-B)-C.
    int32_t Expr() {
        TLevel level(*this, Peek());
        int32_t left = AndExpr();
        while (IsWord("OR")) {
            Next();
            left = plan_.Apply(TFormulaOp::Or, left, AndExpr());
        }
        return left;
    }

    int32_t AndExpr() {
        int32_t left = NotExpr();
        while (IsWord("AND")) {
            Next();
            left = plan_.Apply(TFormulaOp::And, left, NotExpr());
        }
        return left;
    }

    int32_t NotExpr() {
        // NOT binds looser than a comparison: NOT A > B is NOT (A > B).
        if (IsWord("NOT")) {
            TLevel level(*this, Peek());
            Next();
            return plan_.Apply(TFormulaOp::Not, NotExpr());
        }
        return Comparison();
    }

    int32_t Comparison() {
        // Comparisons chain left: A > B > C compares the 0 or 1 of A > B with C.
        int32_t left = Sum();
        while (true) {
            TFormulaOp op;
            switch (Peek().Kind) {
            case K::Greater:
                op = TFormulaOp::Greater;
                break;
            case K::Less:
                op = TFormulaOp::Less;
                break;
            case K::GreaterEqual:
                op = TFormulaOp::GreaterEqual;
                break;
            case K::LessEqual:
                op = TFormulaOp::LessEqual;
                break;
            case K::Equal:
                op = TFormulaOp::Equal;
                break;
            case K::NotEqual:
                op = TFormulaOp::NotEqual;
                break;
            default:
                return left;
            }
            Next();
            left = plan_.Apply(op, left, Sum());
        }
    }

    int32_t Sum() {
        int32_t left = Product();
        while (Peek().Kind == K::Plus || Peek().Kind == K::Minus) {
            // Next returns the operator token before stepping past it.
            const TFormulaOp op = Next().Kind == K::Plus ? TFormulaOp::Add : TFormulaOp::Sub;
            left = plan_.Apply(op, left, Product());
        }
        return left;
    }

    int32_t Product() {
        int32_t left = Unary();
        while (Peek().Kind == K::Star || Peek().Kind == K::Slash) {
            const TFormulaOp op = Next().Kind == K::Star ? TFormulaOp::Mul : TFormulaOp::Div;
            left = plan_.Apply(op, left, Unary());
        }
        return left;
    }

    int32_t Unary() {
        if (Peek().Kind == K::Minus || Peek().Kind == K::Plus) {
            TLevel level(*this, Peek());
            // A plus sign adds no node; -5 becomes the constant -5 because the plan folds
            // operations on constants.
            const bool minus = Next().Kind == K::Minus;
            const int32_t operand = Unary();
            return minus ? plan_.Apply(TFormulaOp::Neg, operand) : operand;
        }
        return Primary();
    }

    static double NumberValue(const TFormulaToken& t) {
        double v = 0;
        // The whole token must convert and stay within single range, so 1e39 is refused.
        const auto [end, ec] = std::from_chars(t.Text.data(), t.Text.data() + t.Text.size(), v);
        if (ec != std::errc() || end != t.Text.data() + t.Text.size() || !std::isfinite(v) ||
            std::fabs(v) > 3.4e38)
            Fail(t, "数值超出范围");
        return v;
    }

    int32_t Primary() {
        const TFormulaToken& t = Peek();
        if (t.Kind == K::Number) {
            const double v = NumberValue(t);
            Next();
            // Every value the language holds is a single, the numbers written in it too.
            return plan_.Constant(static_cast<float>(v));
        }
        if (t.Kind == K::LParen) {
            Next();
            const int32_t inner = Expr();
            Expect(K::RParen, ")");
            return inner;
        }
        // A reserved word where a value should be, as in A: AND;, is a missing expression.
        if (t.Kind != K::Name || Reserved(Upper(t.Text))) Fail(t, "缺少表达式");
        const std::string upper = Upper(t.Text);
        const std::string shown(t.Text);
        Next();
        // A name followed by ( can only be a call, since Define keeps defined names off function
        // names.
        if (Peek().Kind == K::LParen) {
            const TFormulaFunction* f = FindFormulaFunction(upper);
            if (!f) Fail(t, "未知的函数或变量“" + shown + "”");
            return Call(t, *f);
        }
        // Data names come first; they cannot be defined, so no variable is hidden by them.
        if (const TDataName* d = FindData(upper)) return plan_.Data(d->Op);
        const auto found = names_.find(upper);
        if (found != names_.end()) return found->second;
        if (later_.count(upper)) Fail(t, "“" + shown + "”在定义之前使用");
        // A function name used without arguments is reported at the token after it.
        if (FindFormulaFunction(upper)) Fail(Peek(), "缺少“(”");
        Fail(t, "未知的函数或变量“" + shown + "”");
    }

    int32_t Call(const TFormulaToken& name, const TFormulaFunction& f) {
        Next(); // (
        std::vector<int32_t> args;
        // The first token of each argument, to place a fault on that argument.
        std::vector<const TFormulaToken*> starts;
        if (Peek().Kind != K::RParen) {
            while (true) {
                starts.push_back(&Peek());
                args.push_back(Expr());
                if (Peek().Kind != K::Comma) break;
                Next();
            }
        }
        Expect(K::RParen, ")");
        // Arity is checked once the whole list is read, and reported at the function's name.
        if (static_cast<int>(args.size()) != f.Arity)
            Fail(name, std::string("函数") + f.Name + "需要" + std::to_string(f.Arity) + "个参数");
        for (int k = 0; k < f.Arity; ++k) {
            // Bit k of Windows marks argument k as a window, which must be scalar; a constant one
            // must also be whole and at least MinWindow, while a parameter's value is checked only
            // when run.
            if (!((f.Windows >> k) & 1U)) continue;
            const TFormulaNode& arg = plan_.Node(args[static_cast<std::size_t>(k)]);
            const TFormulaToken& at = *starts[static_cast<std::size_t>(k)];
            // The third argument is named as the weight, the others as the period.
            const std::string what = std::string("函数") + f.Name + (k == 2 ? "的权重" : "的周期");
            if (arg.Series) Fail(at, what + "须为常数或参数");
            if (arg.Op == TFormulaOp::Const &&
                (arg.Value < f.MinWindow || arg.Value != std::floor(arg.Value) || arg.Value > 2147483647.0))
                Fail(at, what + (f.MinWindow == 0 ? "须为非负整数" : "须为正整数"));
        }
        // Operators and IF ABS MAX MIN work in double; the other functions read stored series.
        const bool stored = f.Op != TFormulaOp::If && f.Op != TFormulaOp::Abs && f.Op != TFormulaOp::Max &&
                            f.Op != TFormulaOp::Min;
        // Other arguments of series functions are rounded to single-precision series for the
        // kernels.
        for (int k = 0; k < f.Arity; ++k)
            if (stored && !((f.Windows >> k) & 1U))
                args[static_cast<std::size_t>(k)] = plan_.Stored(args[static_cast<std::size_t>(k)]);
        // Padded to three, -1 marking an absent argument.
        args.resize(3, -1);
        return plan_.Apply(f.Op, args[0], args[1], args[2]);
    }

    std::vector<TFormulaToken> tokens_;
    std::size_t pos_ = 0;
    TFormulaPlan& plan_;
    std::map<std::string, int32_t> names_;
    std::set<std::string> later_;
    std::vector<TFormulaParam> params_;
    std::size_t depth_ = 0;
};

} // namespace

bool TFormulaParser::Parse(std::string_view text, TFormulaPlan& plan, TFormulaError& err) {
    if (text.size() > TFormula::kMaxText) {
        err = TFormulaError{1, 1, "公式太长，超过" + std::to_string(TFormula::kMaxText) + "字节"};
        return false;
    }
    try {
        // The plan is finished only when the whole program parses.
        TParse(text, plan).Program();
    } catch (const TFault& fault) {
        err = TFormulaError{fault.Line, fault.Column, fault.Message};
        return false;
    }
    return true;
}

} // namespace sorvik
