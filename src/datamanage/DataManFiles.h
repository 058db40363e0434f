#pragma once
// The file work of the data manager that needs no network: the close-of-day checks and records, the
// merge of a downloaded history range, the history batch's seed and error answers, and the extraction
// of a downloaded archive into one folder.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace sorvik {

enum class TCloseCheck { Ok, Weekend, TooEarly };

// One day record of todayclose.dat converted for a day file: the internal code and the record bytes
// in that code's layout (20 bytes for a stock, 28 for an index).
struct TCloseRecord {
    int32_t Code = 0;
    std::vector<uint8_t> Bytes;
};

enum class TExtractResult { Ok, NotZip, Refused, WriteFailed };

class TDataManFiles {
public:
    static constexpr std::size_t kCloseRecordSize = 31;
    static constexpr std::size_t kMaxEntryBytes = 64u << 20;

    // weekday 0 = Sunday .. 6 = Saturday; hhmm the local time as hours x 100 + minutes.
    static TCloseCheck CheckCloseTime(int weekday, int hhmm);
    // The date at the head of todayclose.dat; 0 when the file is shorter than that.
    static int32_t CloseFileDate(std::span<const uint8_t> file);
    // The i-th 31-byte record's code text (up to six characters, from its length byte).
    static std::string CloseRecordCode(std::span<const uint8_t> file, std::size_t i);
    static std::size_t CloseRecordCount(std::span<const uint8_t> file);
    // Converts the i-th record, dated date; false when it is skipped (code not above 0, or a stock
    // whose open or close is not above 0 or whose high is below its low).
    static bool ConvertCloseRecord(std::span<const uint8_t> file, std::size_t i, int32_t date,
                                   TCloseRecord& out);

    // The history batch's merge: the old records dated before the first new record, all new records, then
    // the old records dated after the last new one (dates modulo 100000000). An empty old file gives the
    // new records.
    static void MergeByRange(std::span<const uint8_t> old, std::span<const uint8_t> records, std::size_t size,
                             std::vector<uint8_t>& out);
    // "qmv" and nine random digits, below 999999999.
    static std::string MakeSeed();
    // A history answer that is an error text: it starts with 'e', any byte, 'r'.
    static bool IsErrorText(std::span<const uint8_t> answer);

    // Writes every entry of the archive into folder under its base name, all files replaced together
    // (a crash leaves each either old or new). An entry stored with a path, or whose name could leave the
    // folder, refuses the whole archive before anything is written. names receives the written names.
    // Scratch files that are read and deleted at once need not reach the disk (durable false).
    static TExtractResult ExtractArchive(std::span<const uint8_t> zip, const std::string& folder,
                                         std::vector<std::string>* names = nullptr, bool durable = true);
};

} // namespace sorvik
