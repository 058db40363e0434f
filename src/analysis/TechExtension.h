#pragma once
// Indicators beyond the thirty built-in ones (the user's formulas): a parameter store may carry one
// extension, which the indicator engine asks for every name it does not compute itself and the chart
// asks how to draw each line.
#include "analysis/Tech.h"
#include "market/BaseDataStruct.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace sorvik {

struct TTechParamData;

enum class TTechLineKind : uint8_t { Line, ColorStick, VolStick };

struct TTechLineStyle {
    TTechLineKind Kind = TTechLineKind::Line;
    int32_t Color = -1; // 0xRRGGBB, -1 for the pane's colour of the line's position
};

class ITechExtension {
public:
    virtual ~ITechExtension() = default;
    virtual bool Knows(const std::string& name) const = 0;
    // Overwrites result with name's lines over data (series length, warm-up bars 0) and starts with the
    // first bar that holds a value, one per line; the parameter values are record's.
    virtual void Calc(const std::string& name, const THistoryData& data, const TTechParamData& record,
                      TTechValue& result, std::vector<std::size_t>& starts) = 0;
    // One style per line of name, empty for an unknown name.
    virtual std::vector<TTechLineStyle> Styles(const std::string& name) const = 0;
};

} // namespace sorvik
