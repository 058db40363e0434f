/*
 * Keeps the typed keys as a text and rebuilds the result list after every key change. The search
 * scans commands, then indices, then stocks, in table order, and stops as soon as the list is
 * full. A line matches when the typed text is a prefix of one of its fields. Result strings are
 * reused between searches, and count_ marks how many are current; Clear empties everything without
 * searching.
 */
#include "keys/KeyList.h"

#include "market/CodeTable.h"
#include "platform/GbkText.h"

#include <charconv>

namespace sorvik {

namespace {

bool IsPrefix(std::string_view text, std::string_view of) {
    // An empty text is a prefix of anything, and a text longer than the field never matches.
    return text.size() <= of.size() && of.compare(0, text.size(), text) == 0;
}

// code mod 1000000 as six digits, into a caller's buffer (no allocation per entry).
std::string_view SixDigits(int32_t code, char (&buffer)[6]) {
    // 600036 gives "600036" and 1 gives "000001". A negative code such as -1234 has its sign
    // dropped, giving "001234".
    int32_t value = code % 1000000;
    if (value < 0) value = -value;
    for (int i = 5; i >= 0; --i) {
        buffer[i] = static_cast<char>('0' + value % 10);
        value /= 10;
    }
    // The view points into the caller's buffer and is only valid until that buffer is filled
    // again. AddLine copies it into the line before that happens.
    return {buffer, 6};
}

} // namespace

void TKeyList::AddKey(uint16_t key) {
    if (keys_.size() >= kMaxKeys) return;
    // Keypad codes 96..105 minus 48 become 48..57, the characters '0'..'9'; for example, 97
    // becomes '1'.
    if (key >= kNumpad0 && key <= kNumpad9) key = static_cast<uint16_t>(key - 48);
    keys_.push_back(key);
    RebuildText();
    Search();
}

void TKeyList::RemoveLastKey() {
    if (!keys_.empty()) keys_.pop_back();
    RebuildText();
    Search();
}

void TKeyList::Clear() {
    keys_.clear();
    text_.clear();
    count_ = 0;
}

void TKeyList::RebuildText() {
    text_.clear();
    for (uint16_t key : keys_) text_.push_back(static_cast<char>(key & 0xFF));
}

bool TKeyList::AddLine(char open, std::string_view code, char close, std::string_view name, int32_t number) {
    // lines_ grows only when every string already held is in use.
    if (count_ == lines_.size()) lines_.emplace_back();
    std::string& line = lines_[count_++];
    line.clear();
    line.push_back(open);
    line.append(code);
    line.push_back(close);
    line.push_back(' ');
    line.append(name);
    line.push_back(',');
    // Numbers are formatted "00": two digits at least, a sign when negative.
    if (number < 0) {
        line.push_back('-');
        number = -number;
    }
    // The zero padding makes 5 print as "05" and -3 as "-03", while 14 stays "14".
    if (number < 10) line.push_back('0');
    char digits[12];
    line.append(digits, std::to_chars(digits, digits + sizeof digits, number).ptr);
    // Returns false when the twelfth line is written, and each caller returns at once.
    return count_ < kMaxResults;
}

void TKeyList::Search() {
    count_ = 0;
    const std::string_view t = text_;
    // An empty text leaves no results.
    if (t.empty()) return;

    if (CmdTable)
        for (const TCmdEntry& e : CmdTable->Entries())
            if (IsPrefix(t, FieldText(e.Key, sizeof e.Key)))
                if (!AddLine('(', FieldText(e.Key, sizeof e.Key), ')', FieldText(e.Caption, sizeof e.Caption),
                             0))
                    return;

    char six[6];
    if (IndexTable)
        for (int32_t row = 0; row < IndexTable->Count(); ++row) {
            const TIndexEntry e = IndexTable->EntryAt(row);
            const std::string_view code = SixDigits(e.Code, six);
            if (IsPrefix(t, code))
                if (!AddLine('<', code, '>', FieldText(e.Name, sizeof e.Name), e.Market)) return;
        }

    if (!CodeTable) return;
    const bool shenzhenShort = t[0] == '0' || t[0] == '2' || t[0] == '4';
    for (const TCodeEntry& e : CodeTable->Entries()) {
        // Entries of kinds -1, 4 and 14 are never listed.
        if (e.Kind == -1 || e.Kind == 4 || e.Kind == 14) continue;
        const std::string_view code = SixDigits(e.Code, six);
        // Shenzhen codes had four digits once; users still type them.
        const bool match = (e.Kind < 10 && shenzhenShort && IsPrefix(t, code.substr(2))) ||
                           IsPrefix(t, code) || IsPrefix(t, FieldText(e.Pinyin, sizeof e.Pinyin));
        // A stock matching on several fields is still added only once.
        if (match && !AddLine('[', code, ']', FieldText(e.Name, sizeof e.Name), e.Kind)) return;
    }
}

} // namespace sorvik
