#pragma once
// The keys typed into the keyboard wizard and the search behind its list: commands whose code, indices
// whose six-digit code, and stocks whose code, pinyin initials or (Shenzhen) last four digits begin with
// the typed text, at most twelve lines. No Qt here, so the search runs in tests and benchmarks without a
// window. Result lines hold GBK text like the tables they come from.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace sorvik {

class TCmdTable;
class TCodeTable;
class TIndexCodeTable;

class TKeyList {
public:
    static constexpr std::size_t kMaxKeys = 8;
    static constexpr std::size_t kMaxResults = 12;
    // Numeric-keypad digits as virtual keys; they are stored as the digit characters.
    static constexpr uint16_t kNumpad0 = 96;
    static constexpr uint16_t kNumpad9 = 105;

    // A ninth key is ignored. Rebuilds the text and searches.
    void AddKey(uint16_t key);
    // Drops the last key (if any), rebuilds the text and searches.
    void RemoveLastKey();
    // Keys, text and results emptied.
    void Clear();
    void Search();

    const std::vector<uint16_t>& Keys() const { return keys_; }
    // One character per key: the low byte of its code.
    const std::string& Text() const { return text_; }
    // Lines of the last search, in the order found: "(code) caption,00", "<six> name,market",
    // "[six] name,kind".
    std::span<const std::string> Results() const { return {lines_.data(), count_}; }

    // The data center's tables; not owned. A table left null is not searched.
    TCmdTable* CmdTable = nullptr;
    const TCodeTable* CodeTable = nullptr;
    const TIndexCodeTable* IndexTable = nullptr;

private:
    void RebuildText();
    // Appends one line from its parts; false once the list is full.
    bool AddLine(char open, std::string_view code, char close, std::string_view name, int32_t number);

    std::vector<uint16_t> keys_;
    std::string text_;
    // Lines are reused from search to search; only the first count_ are current.
    std::vector<std::string> lines_;
    std::size_t count_ = 0;
};

} // namespace sorvik
