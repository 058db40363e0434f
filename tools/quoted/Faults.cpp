/*
 * Parses the fault syntax into FaultSpec values, damages response bodies and chooses which faults
 * fire per request. FaultPlan::Pick walks every spec in order under its mutex and matches the path
 * with fnmatch. It draws from the shared random stream only for probabilities below 1, so which
 * faults fire depends on the order in which requests arrive.
 */
#include "Faults.h"

#include <charconv>
#include <fnmatch.h>

namespace sorvik::quoted {
namespace {

// Rejects empty text, trailing characters and negatives, so "", "5ms" and "-1" all fail.
bool ParseInt(std::string_view s, int& out) {
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && end == s.data() + s.size() && out >= 0;
}

} // namespace

std::optional<FaultSpec> ParseFault(std::string_view text, std::string& error) {
    FaultSpec spec;
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos) {
        error = "a fault needs KIND:PATTERN";
        return std::nullopt;
    }
    // KIND is everything before the first ':', and an '=' inside it splits off the value; the rest
    // holds the pattern and an optional probability.
    std::string_view kind = text.substr(0, colon);
    std::string_view rest = text.substr(colon + 1);
    std::string_view arg;
    if (const std::size_t eq = kind.find('='); eq != std::string_view::npos) {
        arg = kind.substr(eq + 1);
        kind = kind.substr(0, eq);
    }
    if (kind == "delay")
        spec.kind = FaultKind::Delay;
    else if (kind == "stall")
        spec.kind = FaultKind::Stall, spec.milliseconds = 60000;
    else if (kind == "drop")
        spec.kind = FaultKind::Drop;
    else if (kind == "truncate")
        spec.kind = FaultKind::Truncate;
    else if (kind == "corrupt")
        spec.kind = FaultKind::Corrupt;
    else if (kind == "404")
        spec.kind = FaultKind::NotFound;
    else if (kind == "500")
        spec.kind = FaultKind::ServerError;
    else {
        error = "unknown fault kind '" + std::string(kind) + "'";
        return std::nullopt;
    }
    const bool takesMs = spec.kind == FaultKind::Delay || spec.kind == FaultKind::Stall;
    // Delay always needs a value, since an empty argument fails ParseInt. Stall keeps 60000 unless
    // given one, and the other kinds refuse any value.
    if (!arg.empty() || spec.kind == FaultKind::Delay) {
        if (!takesMs || !ParseInt(arg, spec.milliseconds)) {
            error = takesMs ? "delay and stall take =MILLISECONDS" : "only delay and stall take a value";
            return std::nullopt;
        }
    }
    // The probability is the part after the last ':' when it reads as a number.
    if (const std::size_t last = rest.rfind(':'); last != std::string_view::npos) {
        const std::string p(rest.substr(last + 1));
        char* end = nullptr;
        const double value = std::strtod(p.c_str(), &end);
        if (!p.empty() && end == p.c_str() + p.size()) {
            if (value < 0 || value > 1) {
                error = "a probability lies between 0 and 1";
                return std::nullopt;
            }
            spec.probability = value;
            rest = rest.substr(0, last);
        }
    }
    if (rest.empty()) {
        error = "a fault needs a path pattern";
        return std::nullopt;
    }
    spec.pattern = std::string(rest);
    return spec;
}

void CorruptBody(std::string& body) {
    // A zip is found through the end-of-directory signature near its end: remove it, and
    // damage the middle as well so that no reader recovers the entries.
    const std::size_t eocd = body.rfind("PK\x05\x06");
    // The match spans four bytes, so eocd + 1 is in range.
    if (eocd != std::string::npos) body[eocd] = body[eocd + 1] = '\0';
    // XORs up to 16 bytes from the middle with a fixed mask. An empty body is left alone, and a
    // short one is changed only up to its end.
    for (std::size_t i = body.size() / 2; i < body.size() && i < body.size() / 2 + 16; ++i)
        body[i] = static_cast<char>(body[i] ^ 0x5A);
}

FiredFaults FaultPlan::Pick(const std::string& path) {
    FiredFaults fired;
    std::lock_guard lock(mutex_);
    for (const FaultSpec& spec : specs_) {
        if (fnmatch(spec.pattern.c_str(), path.c_str(), 0) != 0) continue;
        if (spec.probability < 1 && !rng_.Chance(spec.probability)) continue;
        switch (spec.kind) {
        case FaultKind::Delay:
            // Delays from several matching specs add up, while a later stall or status overrides
            // an earlier one.
            fired.delayMs += spec.milliseconds;
            break;
        case FaultKind::Stall:
            fired.stallMs = spec.milliseconds;
            break;
        case FaultKind::Drop:
            fired.drop = true;
            break;
        case FaultKind::Truncate:
            fired.truncate = true;
            break;
        case FaultKind::Corrupt:
            fired.corrupt = true;
            break;
        case FaultKind::NotFound:
            fired.status = 404;
            break;
        case FaultKind::ServerError:
            fired.status = 500;
            break;
        }
    }
    return fired;
}

} // namespace sorvik::quoted
