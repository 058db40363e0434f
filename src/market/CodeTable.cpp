/*
 * Holds three lookup tables read from data files. TCodeTable decodes the stock records of a binary
 * code table into entries with derived pinyin initials, kinds and display codes. TIndexCodeTable
 * starts from a fixed list of 39 indices and overlays values from the same file's index block.
 * TCmdTable parses comma-separated key and caption lines and lets callers attach handlers. The
 * binary file is a 16-byte header, then 39 index records of 34 bytes, then stock records of 25
 * bytes, all read at fixed byte offsets. Each table is searched by linear scans and hands out
 * copies, with a default-constructed entry standing for a miss.
 */
#include "market/CodeTable.h"

#include "platform/AppDir.h"
#include "platform/FileUtil.h"
#include "platform/GbkText.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace sorvik {
namespace {

// Larger than any real code table (a few thousand stocks of 25 bytes).
constexpr std::size_t kMaxCmdTableBytes = 1u << 20;

// Copies sizeof(T) bytes into a value in the host's byte order. memcpy avoids an unaligned read,
// and the caller must ensure p has that many bytes.
template <typename T> T ReadLE(const uint8_t* p) {
    T value;
    std::memcpy(&value, p, sizeof value);
    return value;
}

// Strips bytes at or below a space from both ends, so "  x.dat\r" becomes "x.dat". A blank or
// empty name falls back to defaultFile before AppPath places it.
std::string ResolvePath(const std::string& fileName, const char* defaultFile) {
    std::string name = fileName;
    auto notBlank = [](unsigned char c) { return c > ' '; };
    name.erase(name.begin(), std::find_if(name.begin(), name.end(), notBlank));
    name.erase(std::find_if(name.rbegin(), name.rend(), notBlank).base(), name.end());
    return AppPath(name.empty() ? defaultFile : name);
}

// Uses the same blank rule as ResolvePath. An all-blank view gives an empty string, which callers
// use as their skip test.
std::string Trim(std::string_view s) {
    std::size_t b = 0, e = s.size();
    while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
    while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
    return std::string(s.substr(b, e - b));
}

// An empty prefix matches any text.
bool StartsWith(std::string_view text, std::string_view prefix) {
    return prefix.size() <= text.size() && text.compare(0, prefix.size(), prefix) == 0;
}

// Upper bounds of the GB2312 level-1 ranges of the letters A..Z; I, U and V repeat the one before.
constexpr std::array<uint16_t, 26> kLetterBounds = {
    0xB0C4, 0xB2C0, 0xB4ED, 0xB6E9, 0xB7A1, 0xB8C0, 0xB9FD, 0xBBF6, 0xBBF6, 0xBFA5, 0xC0AB, 0xC2E7, 0xC4C2,
    0xC5B5, 0xC5BD, 0xC6D9, 0xC8BA, 0xC8F5, 0xCBF9, 0xCDD9, 0xCDD9, 0xCDD9, 0xCEF3, 0xD1B8, 0xD4D0, 0xD7F9};

struct SpecialCharacter {
    uint16_t Code;
    char Letter;
};
// Characters beyond the level-1 range that appear in stock names.
constexpr std::array<SpecialCharacter, 6> kSpecialCharacters = {{
    {0xDBDA, 'Z'}, // 圳
    {0xE3F2, 'L'}, // 泸
    {0xF6CE, 'X'}, // 鑫
    {0xF0AE, 'Y'}, // 甬
    {0xDCD4, 'M'}, // 茉
    {0xE4AF, 'L'}, // 浏
}};

// Maps a two-byte code, lead byte high, to an initial letter. A run of 26 codes maps in order to
// A..Z, so 0xA3C3 gives 'C'. Otherwise bounds are tried in ascending order and the first bound not
// below w decides: 0xB0C5 passes 0xB0C4 and stops at 0xB2C0, giving 'B'. Only codes above the last
// bound reach the special list, and unmatched ones give '?'.
char LetterOf(uint16_t w) {
    if (w >= 0xA3C1 && w <= 0xA3DA) return static_cast<char>('A' + (w - 0xA3C1));
    for (std::size_t i = 0; i < kLetterBounds.size(); ++i)
        if (kLetterBounds[i] >= w) return static_cast<char>('A' + i);
    for (const SpecialCharacter& s : kSpecialCharacters)
        if (s.Code == w) return s.Letter;
    return '?';
}

// A GBK word whose presence anywhere in a name makes PinyinOf replace the initials Wrong with
// Right.
struct PolyphoneRule {
    const char* Word; // GBK
    const char* Wrong;
    const char* Right;
};
constexpr std::array<PolyphoneRule, 3> kPolyphoneRules = {{
    {"\xCE\xF7\xB2\xD8", "XC", "XZ"}, // 西藏
    {"\xD6\xD8\xC7\xEC", "ZQ", "CQ"}, // 重庆
    {"\xD2\xF8\xD0\xD0", "YX", "YH"}, // 银行
}};

// PinyinOf takes bytes in these ranges as single-byte characters; every other byte starts a
// two-byte character.
bool IsAsciiAlnum(unsigned char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Fills exactly width bytes. The text is cut at width bytes with no care for character boundaries,
// and the rest is zeroed, so a text of width bytes or more leaves no terminator. Example: width 7
// and "ABC" give ABC followed by four zero bytes.
void CopyText(char* field, std::size_t width, std::string_view text) {
    std::size_t n = std::min(width, text.size());
    std::memcpy(field, text.data(), n);
    std::memset(field + n, 0, width - n);
}

} // namespace

// ---- TCodeTable ----

TCodeTable::TCodeTable(const std::string& fileName) {
    // Load may throw TCodeTableReadError out of the constructor.
    Load(fileName);
}

void TCodeTable::Load(const std::string& fileName) {
    // Clearing first means a missing file leaves an empty table rather than the previous one.
    // Other read failures throw, and so does a file that LoadFromBytes rejects through IsReadable.
    entries_.clear();
    displayCodes_.clear();
    std::vector<uint8_t> bytes;
    TReadResult rc = ReadFileBytes(ResolvePath(fileName, kDefaultFile), kMaxFileBytes, bytes);
    if (rc == TReadResult::Missing) return;
    if (rc != TReadResult::Ok) throw TCodeTableReadError("code table cannot be read");
    LoadFromBytes(bytes);
}

void TCodeTable::LoadFromBytes(std::span<const uint8_t> bytes) {
    entries_.clear();
    displayCodes_.clear();
    // A table shorter than its header says still carries the day it was made for.
    if (bytes.size() >= kHeaderSize) tradeDate_ = ReadLE<int32_t>(bytes.data() + 4);
    std::string why;
    // The entries were already cleared, so a throw here leaves an empty table, with tradeDate_
    // updated if the header was whole.
    if (!IsReadable(bytes, &why)) throw TCodeTableReadError(why);
    int32_t count = ReadLE<int32_t>(bytes.data());

    // Records start after the header and the index block. IsReadable has ensured count whole
    // 25-byte records fit: count 100 needs 16 + 1326 + 2500 = 3842 bytes.
    entries_.resize(static_cast<std::size_t>(count));
    displayCodes_.resize(entries_.size());
    const uint8_t* p = bytes.data() + kHeaderSize + kIndexBlockSize;
    for (std::size_t i = 0; i < entries_.size(); ++i, p += kStockRecordSize) {
        TCodeEntry& e = entries_[i];
        // Record layout: code at 0, name bytes 4..11, byte 12 not read, then three floats at 13,
        // 17 and 21.
        e.Code = ReadLE<int32_t>(p);
        CopyText(e.Name, 8, FieldText(reinterpret_cast<const char*>(p + 4), 8));
        // PinyinOf below takes Name as a C string, which needs this terminator after the 8 name
        // bytes.
        e.Name[8] = 0;
        // Pinyin gets at most 7 bytes, so its last byte stays zero; PinyinOf returns at most 5
        // anyway.
        CopyText(e.Pinyin, sizeof e.Pinyin - 1, PinyinOf(e.Name));
        e.Kind = KindOfCode(e.Code);
        e.PrevClose = ReadLE<float>(p + 13);
        e.AvgDailyVolume = ReadLE<float>(p + 17);
        e.TradableShares = ReadLE<float>(p + 21);
        // Cached once per load so that Search compares prefixes without formatting codes.
        displayCodes_[i] = DisplayCode(e.Code);
    }
}

bool TCodeTable::IsReadable(std::span<const uint8_t> bytes, std::string* why) {
    auto fail = [why](const char* text) {
        if (why) *why = text;
        return false;
    };
    if (bytes.size() < kHeaderSize) return fail("code table header is truncated");
    int32_t count = ReadLE<int32_t>(bytes.data());
    // available is how many whole 25-byte records follow the index block, or 0 when the block
    // itself is cut short. A negative count or one above available fails, while extra trailing
    // bytes are accepted.
    std::size_t available = bytes.size() < kHeaderSize + kIndexBlockSize
                                ? 0
                                : (bytes.size() - kHeaderSize - kIndexBlockSize) / kStockRecordSize;
    if (count < 0 || bytes.size() < kHeaderSize + kIndexBlockSize ||
        static_cast<std::size_t>(count) > available)
        return fail("code table is shorter than its header says");
    return true;
}

TCodeEntry TCodeTable::EntryAt(int32_t row) const {
    // Out-of-range rows give a default entry (Code 0, Kind -1), which EntryOf relies on when
    // FindRow returns -1.
    if (row < 0 || row >= Count()) return TCodeEntry{};
    return entries_[static_cast<std::size_t>(row)];
}

int32_t TCodeTable::FindRow(int32_t code) const {
    // Linear scan: the first of duplicate codes wins, and -1 means absent.
    for (std::size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].Code == code) return static_cast<int32_t>(i);
    return -1;
}

TCodeEntry TCodeTable::EntryOf(int32_t code) const {
    return EntryAt(FindRow(code));
}

int32_t TCodeTable::CodeOfName(const std::string& gbkName) const {
    // Exact byte comparison with the GBK name field. A return of 0 means an empty name or no
    // match.
    if (gbkName.empty()) return 0;
    for (const TCodeEntry& e : entries_)
        if (FieldText(e.Name, sizeof e.Name) == gbkName) return e.Code;
    return 0;
}

void TCodeTable::Search(const std::string& text, std::vector<int32_t>& result) const {
    // Blank text returns before result is cleared, leaving the caller's previous results in place.
    if (Trim(text).empty()) return;
    // Only ASCII letters are uppercased. Blanks around the text are kept and take part in
    // matching.
    std::string t = text;
    for (char& c : t)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    result.clear();
    // The scan stops once kMaxSearchResults (20) codes are found, so later rows are never
    // reported.
    for (std::size_t i = 0; i < entries_.size() && result.size() < kMaxSearchResults; ++i) {
        const TCodeEntry& e = entries_[i];
        std::string_view c = displayCodes_[i];
        // Matches a prefix of the six-digit code or a prefix of the pinyin. For kinds up to 9
        // whose code starts with 0, 2 or 4, it also matches a prefix of the code from its third
        // digit, so "0001" finds "000001".
        bool match =
            StartsWith(c, t) || StartsWith(FieldText(e.Pinyin, sizeof e.Pinyin), t) ||
            (e.Kind <= 9 && (c[0] == '0' || c[0] == '2' || c[0] == '4') && StartsWith(c.substr(2), t));
        if (match) result.push_back(e.Code);
    }
}

std::vector<int32_t> TCodeTable::CodesOfKind(int32_t kind) const {
    // Kinds 4 to 9 and kinds above 13 fall back to kind 1, so asking for 7 lists the kind-1 codes.
    // Smaller kinds pass through unchanged.
    if ((kind >= 4 && kind <= 9) || kind > 13) kind = 1;
    std::vector<int32_t> codes;
    for (const TCodeEntry& e : entries_)
        if (e.Kind == kind) codes.push_back(e.Code);
    return codes;
}

std::string TCodeTable::PinyinOf(const std::string& gbkName) {
    std::string name;
    name.reserve(gbkName.size());
    // Spaces are dropped before bytes are paired, so a space never counts as a character.
    for (char c : gbkName)
        if (c != ' ') name += c;

    std::string initials;
    for (std::size_t i = 0; i < name.size();) {
        auto b = static_cast<unsigned char>(name[i]);
        // ASCII letters and digits are kept as typed, case included. Any other byte is taken as
        // the lead of a two-byte character, and a lone last byte ends the scan.
        if (IsAsciiAlnum(b)) {
            initials += static_cast<char>(b);
            ++i;
        } else if (i + 1 < name.size()) {
            initials += LetterOf(static_cast<uint16_t>(b << 8 | static_cast<unsigned char>(name[i + 1])));
            i += 2;
        } else {
            break;
        }
    }
    // The initials are cut to five letters before the rules run, so a rule only sees the first
    // five.
    if (initials.size() > 5) initials.resize(5);

    // Each rule whose word occurs in the name replaces the first occurrence of its two wrong
    // letters, so initials "XC" become "XZ" when the first rule's word is present.
    for (const PolyphoneRule& rule : kPolyphoneRules) {
        if (name.find(rule.Word) == std::string::npos) continue;
        if (std::size_t at = initials.find(rule.Wrong); at != std::string::npos)
            initials.replace(at, 2, rule.Right);
    }
    return initials;
}

// ---- TIndexCodeTable ----

namespace {

// Code is the internal number and ShortCode the six-character text that EntryOfShortCode matches;
// Market uses TIndexEntry's values.
struct BuiltInIndex {
    int32_t Code;
    const char* ShortCode;
    const char* Name; // UTF-8 here, GBK in the entries
    const char* FullName;
    int32_t Market;
};

// Array order is row order, and TIndexCodeTable::LoadFromBytes reads the file's index block in
// this same order.
constexpr std::array<BuiltInIndex, TIndexCodeTable::kCount> kBuiltInIndices = {{
    {999901, "1A0001", "上证指数", "上证指数", 1},      {999902, "1A0002", "上证Ａ股", "上证Ａ股指数", 1},
    {999903, "1A0003", "上证Ｂ股", "上证Ｂ股指数", 1},  {999904, "1B0001", "上工业股", "上证工业指数", 1},
    {999905, "1B0002", "上商业股", "上证商业指数", 1},  {999906, "1B0004", "上地产股", "上证地产指数", 1},
    {999907, "1B0005", "上公用股", "上证公用指数", 1},  {999908, "1B0006", "上证综合", "上证综合指数", 1},
    {999909, "1B0007", "上证３０", "上证３０指数", 1},  {999910, "1C0001", "上证基金", "上证基金指数", 1},
    {1399001, "399001", "深成指数", "深证成份指数", 0}, {1399002, "399002", "成份Ａ指", "成份Ａ股指数", 0},
    {1399003, "399003", "成份Ｂ指", "成份Ｂ股指数", 0}, {1399006, "399006", "深证综指", "深证综合指数", 0},
    {1399007, "399007", "深综Ａ指", "深证Ａ股指数", 0}, {1399008, "399008", "深综Ｂ指", "深证Ｂ股指数", 0},
    {1399110, "399110", "农林指数", "农林牧渔指数", 0}, {1399120, "399120", "采掘指数", "采掘业指数", 0},
    {1399130, "399130", "制造指数", "制造业指数", 0},   {1399131, "399131", "食品指数", "食品饮料指数", 0},
    {1399132, "399132", "纺织指数", "纺织服装指数", 0}, {1399133, "399133", "木材指数", "木材家具指数", 0},
    {1399134, "399134", "造纸指数", "造纸印刷指数", 0}, {1399135, "399135", "石化指数", "石化塑胶指数", 0},
    {1399136, "399136", "电子指数", "电子指数", 0},     {1399137, "399137", "金属指数", "金属非金属指", 0},
    {1399138, "399138", "机械指数", "机械设备指数", 0}, {1399139, "399139", "医药指数", "医药生物指数", 0},
    {1399140, "399140", "水电指数", "水电煤气指数", 0}, {1399150, "399150", "建筑指数", "建筑业指数", 0},
    {1399160, "399160", "运输指数", "运输仓储指数", 0}, {1399170, "399170", "ＩＴ指数", "信息技术指数", 0},
    {1399180, "399180", "批零指数", "批发零售指数", 0}, {1399190, "399190", "金融指数", "金融保险指数", 0},
    {1399200, "399200", "地产指数", "房地产业指数", 0}, {1399210, "399210", "服务指数", "社会服务指数", 0},
    {1399220, "399220", "传播指数", "传播文化指数", 0}, {1399230, "399230", "综企指数", "综合企业指数", 0},
    {1399305, "399305", "基金指数", "深市基金指数", 0},
}};

} // namespace

TIndexCodeTable::TIndexCodeTable(const std::string& fileName) {
    // Built-in values come first, so without a file every index still has its code and names; Load
    // then adds only PrevClose and Extra.
    entries_.resize(kCount);
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        const BuiltInIndex& b = kBuiltInIndices[i];
        TIndexEntry& e = entries_[i];
        e.Code = b.Code;
        SetField(e.ShortCode, sizeof e.ShortCode, b.ShortCode);
        SetField(e.Name, sizeof e.Name, Utf8ToGbk(b.Name));
        SetField(e.FullName, sizeof e.FullName, Utf8ToGbk(b.FullName));
        e.Market = b.Market;
    }
    Load(fileName);
}

void TIndexCodeTable::Load(const std::string& fileName) {
    std::vector<uint8_t> bytes;
    // Any read result other than Ok leaves the built-in entries as they are. This includes
    // failures that TCodeTable::Load would throw on.
    if (ReadFileBytes(ResolvePath(fileName, TCodeTable::kDefaultFile), TCodeTable::kMaxFileBytes, bytes) !=
        TReadResult::Ok)
        return;
    LoadFromBytes(bytes);
}

void TIndexCodeTable::LoadFromBytes(std::span<const uint8_t> bytes) {
    // Only the header and the 1326-byte index block must be present; the stock records are not
    // needed.
    if (bytes.size() < TCodeTable::kHeaderSize + TCodeTable::kIndexBlockSize) return;
    const uint8_t* p = bytes.data() + TCodeTable::kHeaderSize;
    // Each 34-byte record gives its float at offset 26 and its integer at offset 30 to the entry
    // of the same row. The first 26 bytes are not read, so codes and names stay the built-in ones.
    for (TIndexEntry& e : entries_) {
        e.PrevClose = ReadLE<float>(p + 26);
        e.Extra = ReadLE<int32_t>(p + 30);
        p += 34;
    }
}

TIndexEntry TIndexCodeTable::EntryAt(int32_t row) const {
    if (row < 0 || row >= kCount) return TIndexEntry{};
    return entries_[static_cast<std::size_t>(row)];
}

int32_t TIndexCodeTable::FindRow(int32_t code) const {
    for (std::size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].Code == code) return static_cast<int32_t>(i);
    return -1;
}

TIndexEntry TIndexCodeTable::EntryOf(int32_t code, int32_t* row) const {
    int32_t found = FindRow(code);
    // row gets kCount, not -1, for an absent code, while the returned entry is the default one.
    if (row) *row = found < 0 ? kCount : found;
    return EntryAt(found);
}

TIndexEntry TIndexCodeTable::EntryOfShortCode(const std::string& shortCode) const {
    // Compares the short-code field with the whole string exactly, for example "399001". No match
    // gives Code 0.
    for (const TIndexEntry& e : entries_)
        if (FieldText(e.ShortCode, sizeof e.ShortCode) == shortCode) return e;
    return TIndexEntry{};
}

// ---- TCmdTable ----

std::string TCmdEntry::KeyText() const {
    // Bounded by sizeof Key because a 7-byte key has no terminator.
    return std::string(FieldText(Key, sizeof Key));
}

std::string TCmdEntry::CaptionText() const {
    return std::string(FieldText(Caption, sizeof Caption));
}

TCmdTable::TCmdTable(const std::string& fileName) {
    std::vector<uint8_t> bytes;
    // Reads at most kMaxCmdTableBytes. Any read result other than Ok leaves the table empty, with
    // fileRows_ still 0.
    if (ReadFileBytes(ResolvePath(fileName, kDefaultFile), kMaxCmdTableBytes, bytes) != TReadResult::Ok)
        return;
    LoadFromText(std::string(bytes.begin(), bytes.end()));
}

void TCmdTable::LoadFromText(const std::string& gbkText) {
    entries_.clear();
    std::size_t start = 0;
    while (start < gbkText.size()) {
        // Splits on '\n' only; a '\r' before it counts as blank and Trim removes it.
        std::size_t end = gbkText.find('\n', start);
        if (end == std::string::npos) end = gbkText.size();
        std::string_view line(gbkText.data() + start, end - start);
        start = end + 1;
        // The key is what precedes the first comma and the caption is everything after it, so
        // captions may hold commas. Lines without a comma, or with either part blank, are skipped.
        std::size_t comma = line.find(',');
        if (comma == std::string_view::npos) continue;
        std::string key = Trim(line.substr(0, comma));
        std::string caption = Trim(line.substr(comma + 1));
        if (key.empty() || caption.empty()) continue;
        TCmdEntry entry;
        // A key longer than 7 bytes is cut to 7 here, while SetField handles the caption.
        CopyText(entry.Key, sizeof entry.Key, key);
        SetField(entry.Caption, sizeof entry.Caption, caption);
        entries_.push_back(std::move(entry));
    }
    // Remembered so SetExtraRows can drop earlier extra rows and keep exactly the file's rows.
    fileRows_ = entries_.size();
}

void TCmdTable::SetExtraRows(std::vector<TExtraRow> rows) {
    // Shrinking to the file's rows discards the previous extra rows before the new ones are
    // checked.
    entries_.resize(fileRows_);
    for (TExtraRow& row : rows) {
        // FindRow sees the file's rows and the extra rows already added, so of two equal keys the
        // first wins. Long keys are skipped here rather than cut as LoadFromText does.
        if (row.Key.empty() || row.Key.size() > sizeof(TCmdEntry::Key) || FindRow(row.Key) >= 0) continue;
        TCmdEntry entry;
        CopyText(entry.Key, sizeof entry.Key, row.Key);
        SetField(entry.Caption, sizeof entry.Caption, row.Caption);
        entry.Handler = std::move(row.Handler);
        entries_.push_back(std::move(entry));
    }
}

TCmdEntry TCmdTable::EntryAt(int32_t row) const {
    if (row < 0 || row >= Count()) return TCmdEntry{};
    return entries_[static_cast<std::size_t>(row)];
}

int32_t TCmdTable::FindRow(const std::string& key) const {
    for (std::size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].KeyText() == key) return static_cast<int32_t>(i);
    return -1;
}

void TCmdTable::Bind(const std::string& key, TCmdHandler handler) {
    // An unknown key is ignored; a bound key replaces any earlier handler.
    int32_t row = FindRow(key);
    if (row >= 0) entries_[static_cast<std::size_t>(row)].Handler = std::move(handler);
}

void TCmdTable::Execute(const std::string& key) {
    int32_t row = FindRow(key);
    if (row < 0) return;
    // The handler is copied out first, so it keeps running even if it calls Bind or SetExtraRows,
    // which can replace the stored function or move the entries.
    TCmdHandler handler = entries_[static_cast<std::size_t>(row)].Handler;
    if (handler) handler(*this, key);
}

} // namespace sorvik
