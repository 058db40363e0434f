/*
 * Parses and converts the binary files the data manager downloads, with no network work, as static
 * functions that keep no state. todayclose.dat is read as a 4-byte date followed by 31-byte
 * records, each a length-prefixed code and six floats, which ConvertCloseRecord turns into the
 * history day-record layouts. MergeByRange splices a downloaded date range into an old day file.
 * ExtractArchive checks every entry name before staging any file.
 */
#include "datamanage/DataManFiles.h"

#include "datacenter/HistoryDataCenter.h"
#include "market/TypeDefs.h"
#include "platform/FileBatch.h"
#include "platform/ZipReader.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>

namespace sorvik {
namespace {

constexpr int32_t kStampModulo = 100000000;

// Only the low eight decimal digits of a record's first int32 are compared as its date: a stamp of
// 312345678 gives 12345678.
int32_t DateOf(const uint8_t* record) {
    int32_t stamp = 0;
    std::memcpy(&stamp, record, sizeof stamp);
    return stamp % kStampModulo;
}

float FloatAt(const uint8_t* p) {
    float v = 0;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// Rounded into an unsigned field; values outside the field saturate instead of wrapping round.
template <typename T> T RoundTo(double v) {
    // NaN fails v > 0, so it gives 0 like every non-positive value. Values at or above the field's
    // top saturate: 70000.4 into uint16_t gives 65535.
    if (!(v > 0)) return 0;
    const double r = std::round(v);
    constexpr double top = static_cast<double>(std::numeric_limits<T>::max());
    return r >= top ? std::numeric_limits<T>::max() : static_cast<T>(r);
}

} // namespace

TCloseCheck TDataManFiles::CheckCloseTime(int weekday, int hhmm) {
    if (weekday == 0 || weekday == 6) return TCloseCheck::Weekend;
    // Any time from 15:30 on, late evening included, counts as after the close.
    if (hhmm < 1530) return TCloseCheck::TooEarly;
    return TCloseCheck::Ok;
}

int32_t TDataManFiles::CloseFileDate(std::span<const uint8_t> file) {
    int32_t date = 0;
    // A file of fewer than 4 bytes gives 0, which ImportCloseFile treats as nothing to import.
    if (file.size() >= sizeof date) std::memcpy(&date, file.data(), sizeof date);
    return date;
}

std::size_t TDataManFiles::CloseRecordCount(std::span<const uint8_t> file) {
    // Counts whole records after the 4-byte date; a trailing partial record is not counted: 4 + 2
    // x 31 + 10 bytes gives 2.
    return file.size() < 4 ? 0 : (file.size() - 4) / kCloseRecordSize;
}

std::string TDataManFiles::CloseRecordCode(std::span<const uint8_t> file, std::size_t i) {
    // No bounds check: i must be below CloseRecordCount(file).
    const uint8_t* r = file.data() + 4 + i * kCloseRecordSize;
    // Byte 0 is the length and bytes 1 to 6 the text; capping at 6 keeps a corrupt length inside
    // the record.
    const std::size_t length = std::min<std::size_t>(r[0], 6);
    return std::string(reinterpret_cast<const char*>(r + 1), length);
}

bool TDataManFiles::ConvertCloseRecord(std::span<const uint8_t> file, std::size_t i, int32_t date,
                                       TCloseRecord& out) {
    const std::string text = CloseRecordCode(file, i);
    int32_t code = 0;
    // Any non-digit rejects the record; an empty code gives 0 and is rejected below.
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
        code = code * 10 + (c - '0');
    }
    if (code <= 0) return false;
    // "000001" becomes 1000001, while "600000" stays 600000.
    if (code < 399999) code += 1000000;
    // The six floats start at byte 7, after the length byte and the six code bytes: open, high,
    // low, close, volume, amount.
    const uint8_t* r = file.data() + 4 + i * kCloseRecordSize + 7;
    const double open = FloatAt(r), high = FloatAt(r + 4), low = FloatAt(r + 8), close = FloatAt(r + 12);
    const double volume = FloatAt(r + 16), amount = FloatAt(r + 20);
    out.Code = code;
    // Codes in these two ranges take the index layout; every other code takes the stock layout.
    const bool index = (code >= 1399001 && code <= 1399998) || (code >= 999901 && code <= 999998);
    if (index) {
        // Prices x 100, amount / 1000 and volume / 100, each rounded and saturated; index records
        // are never rejected.
        const THisIndexRecord rec{date,
                                  RoundTo<uint32_t>(open * 100),
                                  RoundTo<uint32_t>(high * 100),
                                  RoundTo<uint32_t>(low * 100),
                                  RoundTo<uint32_t>(close * 100),
                                  RoundTo<uint32_t>(amount / 1000),
                                  RoundTo<uint32_t>(volume / 100)};
        out.Bytes.resize(sizeof rec);
        std::memcpy(out.Bytes.data(), &rec, sizeof rec);
        return true;
    }
    // Stock prices go into 16-bit fields: a close of 12.34 stores 1234 with two decimals and 12340
    // with three, and with three decimals any price above 65.535 saturates at 65535.
    const double scale = HistoryHasThreeDecimals(code) ? 1000 : 100;
    const THisStockRecord rec{date,
                              RoundTo<uint16_t>(open * scale),
                              RoundTo<uint16_t>(high * scale),
                              RoundTo<uint16_t>(low * scale),
                              RoundTo<uint16_t>(close * scale),
                              RoundTo<uint32_t>(amount / 1000),
                              RoundTo<uint32_t>(volume / 100)};
    // Tested after rounding, so a price that rounds to 0 drops the record.
    if (rec.Open == 0 || rec.Close == 0 || rec.High < rec.Low) return false;
    out.Bytes.resize(sizeof rec);
    std::memcpy(out.Bytes.data(), &rec, sizeof rec);
    return true;
}

void TDataManFiles::MergeByRange(std::span<const uint8_t> old, std::span<const uint8_t> records,
                                 std::size_t size, std::vector<uint8_t>& out) {
    out.clear();
    // A trailing partial record in either input is dropped.
    const std::size_t oldCount = old.size() / size;
    const std::size_t newCount = records.size() / size;
    // With no new record, out is the old file's whole records unchanged.
    if (newCount == 0) {
        out.assign(old.begin(), old.begin() + static_cast<std::ptrdiff_t>(oldCount * size));
        return;
    }
    // Only the first and last new records bound the range, so the new records must be in date
    // order. With old dates 1, 2, 3, 4, 5 and new dates 3, 4, out holds old 1 and 2, new 3 and 4,
    // then old 5.
    const int32_t firstNew = DateOf(records.data());
    const int32_t lastNew = DateOf(records.data() + (newCount - 1) * size);
    out.reserve((oldCount + newCount) * size);
    for (std::size_t i = 0; i < oldCount; ++i) {
        const uint8_t* r = old.data() + i * size;
        if (DateOf(r) < firstNew) out.insert(out.end(), r, r + size);
    }
    out.insert(out.end(), records.begin(), records.begin() + static_cast<std::ptrdiff_t>(newCount * size));
    for (std::size_t i = 0; i < oldCount; ++i) {
        const uint8_t* r = old.data() + i * size;
        if (DateOf(r) > lastNew) out.insert(out.end(), r, r + size);
    }
}

std::string TDataManFiles::MakeSeed() {
    std::random_device device;
    // random_device serves as the engine directly. The number has at most nine digits and is
    // zero-padded to nine, so the seed is 12 characters and fits text[16].
    std::uniform_int_distribution<uint32_t> number(0, 999999998);
    char text[16];
    std::snprintf(text, sizeof text, "qmv%09u", number(device));
    return text;
}

bool TDataManFiles::IsErrorText(std::span<const uint8_t> answer) {
    // Only bytes 0 and 2 are tested; an answer shorter than 3 bytes is never an error text.
    return answer.size() >= 3 && answer[0] == 'e' && answer[2] == 'r';
}

TExtractResult TDataManFiles::ExtractArchive(std::span<const uint8_t> zip, const std::string& folder,
                                             std::vector<std::string>* names, bool durable) {
    TZipReader reader;
    if (!reader.Open(zip)) return TExtractResult::NotZip;
    const std::vector<std::string> stored = reader.StoredNames();
    for (const std::string& name : stored) {
        // Folders stored in the archive are not files to extract; any other path is refused.
        if (!name.empty() && name.back() == '/') continue;
        if (!IsSafeFileName(name)) return TExtractResult::Refused;
    }
    // Staging first and committing once at the end is what replaces all files together; an
    // extraction or staging failure returns before Commit.
    TFileBatch batch;
    std::vector<uint8_t> bytes;
    const std::string base = folder.ends_with('/') ? folder : folder + "/";
    for (const std::string& name : stored) {
        if (name.empty() || name.back() == '/') continue;
        // kMaxEntryBytes limits each entry; a failed extraction is reported as NotZip.
        if (!reader.Extract(name, bytes, kMaxEntryBytes)) return TExtractResult::NotZip;
        if (!batch.Stage(base + name, bytes)) return TExtractResult::WriteFailed;
        // names is appended to, not cleared first.
        if (names) names->push_back(name);
    }
    return batch.Commit(durable) ? TExtractResult::Ok : TExtractResult::WriteFailed;
}

} // namespace sorvik
