#pragma once
// Fault injection for reliability tests. A fault is written KIND[=MS]:PATTERN[:PROBABILITY]:
//   delay=MS   answer MS milliseconds late
//   stall[=MS] accept the request and send nothing for MS milliseconds (default 60000),
//              then close the connection
//   drop       announce the full length, send half of the body, close the connection
//   truncate   send only the first half of the body, as a complete answer
//   corrupt    damage the body (a zip loses its directory signature)
//   404, 500   answer with that status
// PATTERN is a shell glob matched against the request path ("*" also crosses "/");
// PROBABILITY is between 0 and 1 (default 1).
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Rng.h"

namespace sorvik::quoted {

enum class FaultKind { Delay, Stall, Drop, Truncate, Corrupt, NotFound, ServerError };

struct FaultSpec {
    FaultKind kind = FaultKind::Delay;
    int milliseconds = 0;
    std::string pattern;
    double probability = 1;
};

// Parses one fault; on failure returns nothing and sets error.
std::optional<FaultSpec> ParseFault(std::string_view text, std::string& error);

// Damages a body in place so that a zip reader rejects it.
void CorruptBody(std::string& body);

// The faults that fire for one request, chosen with a random stream from the seed.
struct FiredFaults {
    int delayMs = 0;
    int stallMs = -1; // -1: no stall
    bool drop = false, truncate = false, corrupt = false;
    int status = 0; // 404 or 500 when set
};

class FaultPlan {
public:
    FaultPlan(std::vector<FaultSpec> specs, uint64_t seed)
        : specs_(std::move(specs)), rng_(seed ^ 0xFA017ULL) {}
    bool Empty() const { return specs_.empty(); }
    FiredFaults Pick(const std::string& path);

private:
    std::vector<FaultSpec> specs_;
    Rng rng_;
    std::mutex mutex_;
};

} // namespace sorvik::quoted
