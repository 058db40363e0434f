/*
 * Checks archives fetched from the server and unpacks the one expected entry of each. The
 * constructor fixes the three known files' URL paths, storage places, target entry names and size
 * limits. Store checks a downloaded archive against one of them before it writes anything to disk.
 */
#include "comm/DailyFiles.h"

#include "market/CodeTable.h"
#include "platform/FileUtil.h"
#include "platform/Log.h"
#include "platform/ZipReader.h"

#include <vector>

namespace sorvik {
namespace {

constexpr std::size_t kMaxTextEntry = 16u << 20;

} // namespace

TDailyFiles::TDailyFiles(std::string dataRoot, int32_t edition) : root_(std::move(dataRoot)) {
    // A root given without a trailing slash gets one, so Path can simply append.
    if (root_.empty() || root_.back() != '/') root_ += '/';
    // The news archive's name carries the edition: edition 1 gives hotinfo1.zip holding
    // hotinfo1.rtf.
    const std::string news = "hotinfo" + std::to_string(edition);
    codeTable_ = {"sys/codetabl.zip", "data/sys/codetabl.zip", "data/sys", "codetabl.dat",
                  TCodeTable::kMaxFileBytes};
    news_ = {"sys/" + news + ".zip", "data/sys/" + news + ".zip", "data/sys", news + ".rtf", kMaxTextEntry};
    funds_ = {"sys/jjjb.zip", "data/info/jjjb.zip", "data/info", "jjjb.txt", kMaxTextEntry};
}

TUnpackResult TDailyFiles::Store(const TDailyFile& file, std::span<const uint8_t> archive) const {
    TZipReader zip;
    // The size limit is checked before the archive is parsed.
    if (archive.size() > kMaxArchive || !zip.Open(archive)) {
        LogNote(file.UrlPath + ": not a zip archive, nothing stored");
        return TUnpackResult::NotAnArchive;
    }
    bool found = false;
    for (const std::string& name : zip.EntryNames()) {
        if (name == file.Target)
            found = true;
        else
            LogNote(file.UrlPath + ": entry ignored: " + name);
    }
    std::vector<uint8_t> entry;
    if (!found || !zip.Extract(file.Target, entry, file.MaxTarget)) {
        LogNote(file.UrlPath + ": no readable " + file.Target + ", nothing stored");
        // An absent entry gives NoTarget; one that is listed but will not extract within MaxTarget
        // gives Damaged.
        return found ? TUnpackResult::Damaged : TUnpackResult::NoTarget;
    }
    // Only the code table gets a content check; the other entries are stored once they extract.
    if (file.Target == codeTable_.Target) {
        std::string why;
        if (!TCodeTable::IsReadable(entry, &why)) {
            LogNote(file.UrlPath + ": damaged code table (" + why + "), nothing stored");
            return TUnpackResult::Damaged;
        }
    }
    // The archive is written before its entry, each with its own atomic replace.
    if (!WriteFileAtomic(Path(file.Stored), archive) ||
        !WriteFileAtomic(Path(file.Folder + "/" + file.Target), entry))
        return TUnpackResult::WriteFailed;
    return TUnpackResult::Stored;
}

} // namespace sorvik
