#pragma once
// The three lookup tables everything keys on: the day's stocks (codetabl.dat), the 39 built-in
// indices, and the commands of the keyboard wizard (cmdtable.dat).
#include "market/TypeDefs.h"

#include <cstdint>
#include <functional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace sorvik {

// A code table file shorter than its header promises.
class TCodeTableReadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct TCodeEntry {
    int32_t Code = 0;
    char Name[9] = {};   // GBK
    char Pinyin[8] = {}; // at most 5 letters
    int32_t Kind = -1;
    float PrevClose = 0;
    float AvgDailyVolume = 0; // lots
    float TradableShares = 0;
};

class TCodeTable {
public:
    static constexpr const char* kDefaultFile = "data/sys/codetabl.dat";
    static constexpr std::size_t kHeaderSize = 16;
    static constexpr std::size_t kIndexBlockSize = 39 * 34;
    static constexpr std::size_t kStockRecordSize = 25;
    static constexpr std::size_t kMaxSearchResults = 20;
    static constexpr std::size_t kMaxFileBytes = 64u << 20;

    // Loads fileName (empty: the default file below the data root).
    explicit TCodeTable(const std::string& fileName = {});

    // Empties the table and reads the file; a missing file leaves it empty. Throws
    // TCodeTableReadError when the file is shorter than its header promises.
    void Load(const std::string& fileName);
    // The same over bytes already in memory.
    void LoadFromBytes(std::span<const uint8_t> bytes);
    // Whether LoadFromBytes would take these bytes; why gets the reason when not. Checked before a
    // downloaded table replaces the one on disk.
    static bool IsReadable(std::span<const uint8_t> bytes, std::string* why = nullptr);

    int32_t Count() const { return static_cast<int32_t>(entries_.size()); }
    int32_t TradeDate() const { return tradeDate_; }
    // The entries in table order, read in place by scans that run on every keystroke.
    std::span<const TCodeEntry> Entries() const { return entries_; }
    TCodeEntry EntryAt(int32_t row) const;
    int32_t FindRow(int32_t code) const;
    TCodeEntry EntryOf(int32_t code) const;
    int32_t CodeOfName(const std::string& gbkName) const;
    static int32_t CodeOfText(const std::string& text) { return CodeOfUserText(text); }

    // Up to 20 codes matching a typed code, pinyin or four-digit Shenzhen code, in table order.
    // An empty (or all-blank) text leaves result unchanged.
    void Search(const std::string& text, std::vector<int32_t>& result) const;

    std::vector<int32_t> CodesOfKind(int32_t kind) const;
    static int32_t KindOf(int32_t code) { return KindOfCode(code); }
    // Pinyin initials of a GBK name, at most 5 letters.
    static std::string PinyinOf(const std::string& gbkName);

private:
    std::vector<TCodeEntry> entries_;
    std::vector<std::string> displayCodes_; // six-digit texts, parallel to entries_, for Search
    int32_t tradeDate_ = 0;
};

struct TIndexEntry {
    int32_t Code = 0;
    char ShortCode[7] = {};
    char Name[9] = {};      // GBK
    char FullName[13] = {}; // GBK
    float PrevClose = 0;
    int32_t Market = 0; // 1 Shanghai, 0 Shenzhen
    int32_t Extra = 0;  // the index block's second value, kept but not used
    uint8_t Flag = 0;
};

class TIndexCodeTable {
public:
    static constexpr int32_t kCount = 39;

    // Fills the built-in indices, then reads the previous closes from fileName (empty: default file).
    explicit TIndexCodeTable(const std::string& fileName = {});

    // Reads only the header and the index block; a missing or short file changes nothing.
    void Load(const std::string& fileName);
    void LoadFromBytes(std::span<const uint8_t> bytes);

    int32_t Count() const { return kCount; }
    TIndexEntry EntryAt(int32_t row) const;
    int32_t FindRow(int32_t code) const;
    // Copy of the entry and its row; Code 0 and row == Count() when absent.
    TIndexEntry EntryOf(int32_t code, int32_t* row = nullptr) const;
    TIndexEntry EntryOfShortCode(const std::string& shortCode) const;

private:
    std::vector<TIndexEntry> entries_;
};

class TCmdTable;
using TCmdHandler = std::function<void(TCmdTable& table, const std::string& key)>;

struct TCmdEntry {
    char Key[7] = {};      // a key of exactly 7 bytes has no terminator
    char Caption[15] = {}; // GBK
    TCmdHandler Handler;

    std::string KeyText() const;
    std::string CaptionText() const;
};

class TCmdTable {
public:
    static constexpr const char* kDefaultFile = "data/sys/cmdtable.dat";

    // Loads fileName (empty: the default file). A missing or unreadable file gives an empty table.
    explicit TCmdTable(const std::string& fileName = {});

    void LoadFromText(const std::string& gbkText);

    int32_t Count() const { return static_cast<int32_t>(entries_.size()); }
    // The entries in table order, read in place (EntryAt copies the handler too).
    std::span<const TCmdEntry> Entries() const { return entries_; }
    TCmdEntry EntryAt(int32_t row) const;
    int32_t FindRow(const std::string& key) const;
    void Bind(const std::string& key, TCmdHandler handler);
    void Execute(const std::string& key);

    struct TExtraRow {
        std::string Key;
        std::string Caption; // GBK
        TCmdHandler Handler;
    };
    // Rows the client adds after the file's rows (the user's formulas), replacing those it added before.
    // A key that is empty, longer than a key field or already taken is left out, so a row never takes over
    // a command of the file; captions are cut at a whole character.
    void SetExtraRows(std::vector<TExtraRow> rows);

private:
    std::vector<TCmdEntry> entries_;
    std::size_t fileRows_ = 0; // rows from the file; extra rows follow them
};

} // namespace sorvik
