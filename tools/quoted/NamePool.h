#pragma once
// Short GBK names for the synthetic securities, built from real Chinese words so that
// pinyin initials, the polyphonic corrections and the specially handled characters all
// occur. Every name handed out is unique.
#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

namespace sorvik::quoted {

class Rng;

inline constexpr int kIndustryCount = 22;

// Industry words (UTF-8) used by company texts.
const char* IndustryName(int industry);

class NamePool {
public:
    NamePool();

    // A name that is not taken yet; falls back to further combinations when the likely
    // ones are used up.
    std::string AShare(int industry, Rng& rng);
    std::string SpecialTreatment(Rng& rng);
    std::string BShare(Rng& rng);
    std::string Fund(Rng& rng);
    std::string ShanghaiBond(const std::string& display);
    std::string ShenzhenBond(Rng& rng);

    // Fixed names that must occur in a large enough market, each with its industry.
    struct Anchor {
        std::string gbk;
        int industry;
        bool shanghai;
    };
    static const std::vector<Anchor>& Anchors();
    // Marks a name as used; false when it was taken already.
    bool Take(const std::string& gbk) { return used_.insert(gbk).second; }

private:
    std::string FromPrefixes(const std::string& suffix, bool suffixFirst, Rng& rng);

    std::vector<std::string> prefixes_;
    std::vector<std::vector<std::string>> suffixes_;
    std::unordered_set<std::string> used_;
};

} // namespace sorvik::quoted
