/*
 * Maps old file names to six-digit codes and copies the matching files of an older installation
 * into the current one. ConvertInstallation checks both roots, then runs Convert over data/his and
 * data/info in turn. Convert lists, filters and sorts the old files, derives each new name through
 * ShenzhenNewCode or SixCharNewCode, and hands it to CopyPreservingTimes. Report keeps failures in
 * errors_ for the result and forwards every message to OnMessage; stopRequested_ is checked
 * between files and between the two folders.
 */
#include "ConvertHisData.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace sorvik {

// Matched exactly against the upper-cased name, so a lettered Shanghai name absent here converts
// to nothing.
const std::vector<TCompTableItem> ShanghaiIndexTable = {
    {"1A0001", "999901"}, {"1A0002", "999902"}, {"1A0003", "999903"}, {"1B0001", "999904"},
    {"1B0002", "999905"}, {"1B0004", "999906"}, {"1B0005", "999907"}, {"1B0006", "999908"},
    {"1B0007", "999909"}, {"1C0001", "999910"},
};

const std::vector<TCompTableItem> ShenzhenIndexTable = {
    {"2A01", "9901"}, {"2A02", "9902"}, {"2A03", "9903"}, {"2B03", "9919"}, {"2B04", "9920"},
    {"2B07", "9905"}, {"2C01", "9906"}, {"2C02", "9907"}, {"2C03", "9908"},
};

namespace {

// File names are compared the way the older installation's file system did: ASCII letters
// without regard to case.
std::string AsciiUpper(std::string text) {
    // Only ASCII letters change; every other byte passes through, and the result does not depend
    // on the locale.
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

std::string AsciiLower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

bool AllDigits(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

const char* Lookup(const std::vector<TCompTableItem>& table, const std::string& oldName) {
    for (const TCompTableItem& item : table)
        if (oldName == item.OldName) return item.NewName;
    return nullptr;
}

bool SameDirectory(const std::string& a, const std::string& b) {
    std::error_code ec;
    // Compares the folders themselves, so two spellings of one folder, or a link to it, count as
    // the same; any error, such as a missing path, counts as different.
    return fs::equivalent(a, b, ec) && !ec;
}

bool WriteAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        // write may take fewer bytes than asked, so the loop continues from where it stopped and
        // retries an interrupted call. It treats a zero return as failure, so it cannot spin
        // forever.
        ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

struct TOldFile {
    std::string Name;  // as stored on disk
    std::string Upper; // the name compared and converted
};

} // namespace

std::string TConvertHisData::ShenzhenNewCode(const std::string& oldCode) {
    if (oldCode.size() != 4) return {};
    std::string code = oldCode;
    // The rewrite happens before the digit rules, so a lettered index name takes its table entry's
    // digits and is then handled by the case for its new first digit.
    if (const char* rewritten = Lookup(ShenzhenIndexTable, code)) code = rewritten;
    std::string result;
    // Worked cases: "0123" gives "000123", "2345" gives "200345", "9912" gives "399120" and "9935"
    // gives "399135". A first character not listed, or a '1' followed by anything but 0, 8 or 9,
    // leaves result empty.
    switch (code[0]) {
    case '0':
        result = "00" + code;
        break;
    case '1':
        if (code[1] == '0')
            result = "11" + code;
        else if (code[1] == '8')
            result = "13" + code;
        else if (code[1] == '9')
            result = "10" + code;
        break;
    case '2':
        result = "200" + code.substr(1);
        break;
    case '4':
        result = "18" + code;
        break;
    case '5':
        result = "12" + code;
        break;
    case '9':
        if (code[2] == '0' && ((code[3] >= '1' && code[3] <= '3') || (code[3] >= '6' && code[3] <= '8')))
            result = std::string("39900") + code[3];
        else if (code[2] == '0' && code[3] == '5')
            result = "399305";
        else if (code[2] == '1' || code[2] == '2')
            result = "3" + code + "0";
        else if (code[2] == '3')
            result = std::string("3991") + code[2] + code[3];
        break;
    default:
        break;
    }
    // The client reads six-digit names only; anything else would be a file nothing opens.
    return AllDigits(result) ? result : std::string();
}

std::string TConvertHisData::SixCharNewCode(const std::string& oldCode) {
    if (oldCode.size() != 6) return {};
    // The second character alone decides. A name with A, B or C there must be in the Shanghai
    // table, so an unlisted "1A0099" gives empty rather than reaching the digit check.
    if (oldCode[1] == 'A' || oldCode[1] == 'B' || oldCode[1] == 'C') {
        const char* code = Lookup(ShanghaiIndexTable, oldCode);
        return code ? code : std::string();
    }
    return AllDigits(oldCode) ? oldCode : std::string();
}

std::string TConvertHisData::CheckInstallPaths(const std::string& oldRoot, const std::string& newRoot) {
    std::error_code ec;
    // Checks run in this order and the first failure is returned; a file-system error during a
    // query makes that path count as missing.
    if (newRoot.empty()) return "当前版本的安装路径为空，请在 Convert.ini 的 [Install] 节中设置 PathXP。";
    if (oldRoot.empty()) return "请输入老版本的安装路径。";
    if (!fs::is_directory(oldRoot, ec)) return "老版本的安装路径不存在：" + oldRoot;
    if (!fs::is_directory(newRoot, ec))
        return "当前版本的安装路径不存在：" + newRoot + "（Convert.ini 中的 PathXP）";
    if (SameDirectory(oldRoot, newRoot)) return "老版本的安装路径与当前版本的安装路径相同，无需转换。";
    return {};
}

bool TConvertHisData::Convert(const std::string& oldDir, const std::string& ext, const std::string& newDir) {
    auto progress = [this](int phase, int count, const std::string& text) {
        if (OnProgress) OnProgress(phase, count, text);
    };
    // Writing into the folder being read would replace files of the older installation.
    if (SameDirectory(oldDir, newDir)) {
        Report("老版本与当前版本的数据目录相同：" + oldDir);
        return false;
    }

    const std::string upperExt = AsciiUpper(ext);
    const std::string newExt = AsciiLower(ext);
    std::vector<TOldFile> files;
    std::error_code ec;
    fs::directory_iterator it(oldDir, ec);
    // A missing folder leaves ec set and skips the loop, so it ends as nothing to convert, which
    // is not kept as an error; any other listing error fails this folder.
    if (ec && ec != std::errc::no_such_file_or_directory) {
        Report("无法读取目录：" + oldDir);
        return false;
    }
    // An error partway through the listing ends it, and the files collected so far are still
    // converted.
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        std::error_code typeError;
        if (!it->is_regular_file(typeError)) continue;
        std::string name = it->path().filename().string();
        std::string upper = AsciiUpper(name);
        // Only a four- or six-character code in front of the extension is counted.
        std::size_t codeLength = upper.size() - std::min(upper.size(), upperExt.size());
        if (!upper.ends_with(upperExt) || (codeLength != 4 && codeLength != 6)) continue;
        files.push_back({std::move(name), std::move(upper)});
    }
    if (files.empty()) {
        Report(kNothingToConvert);
        return false;
    }
    // Listing order of the older file system: by name, without regard to case.
    std::sort(files.begin(), files.end(), [](const TOldFile& a, const TOldFile& b) {
        // Names equal apart from case sort by their exact bytes, upper case first; both map to the
        // same target, so the later copy replaces the earlier.
        return a.Upper != b.Upper ? a.Upper < b.Upper : a.Name < b.Name;
    });

    progress(0, static_cast<int>(files.size()), kConvertStart);
    bool copied = false;
    std::string source = oldDir + "/";
    const std::size_t sourceDirLength = source.size();
    for (std::size_t i = 0; i < files.size() && !stopRequested_; ++i) {
        const TOldFile& file = files[i];
        progress(1, static_cast<int>(i + 1), "转换[" + file.Name + "]");
        // The filter above guarantees a length of 4 or 6, so the second branch always gets six
        // characters.
        std::string code = file.Upper.size() - upperExt.size() == 4 ? ShenzhenNewCode(file.Upper.substr(0, 4))
                                                                    : SixCharNewCode(file.Upper.substr(0, 6));
        // A name with no new code, or a copy that fails, is skipped without a message; only a
        // successful copy sets the result.
        if (code.empty()) continue;
        source.resize(sourceDirLength);
        source += file.Name;
        if (CopyPreservingTimes(source, newDir, code + newExt)) copied = true;
    }
    if (!stopRequested_) progress(2, static_cast<int>(files.size()), kConvertDone);
    return copied;
}

TConvertResult TConvertHisData::ConvertInstallation(const std::string& oldRoot, const std::string& newRoot) {
    TConvertResult result;
    // Cleared at the start, so a stop requested before this call does not end the new run.
    stopRequested_ = false;
    result.Error = CheckInstallPaths(oldRoot, newRoot);
    if (!result.Error.empty()) return result;

    errors_.clear();
    struct TPart {
        const char* Dir;
        const char* Ext;
    };
    for (const TPart& part : {TPart{"data/his", ".DAY"}, TPart{"data/info", ".TXT"}}) {
        if (stopRequested_) break;
        std::string newDir = (fs::path(newRoot) / part.Dir).string();
        std::error_code ec;
        fs::create_directories(newDir, ec);
        if (ec) {
            Report("无法建立目录：" + newDir);
            // A folder that cannot be created ends the run, so data/info is not tried after
            // data/his fails.
            break;
        }
        if (Convert((fs::path(oldRoot) / part.Dir).string(), part.Ext, newDir)) result.Copied = true;
    }
    result.Error = std::move(errors_);
    result.Stopped = stopRequested_;
    return result;
}

void TConvertHisData::Report(const std::string& text) {
    // An empty folder is normal in an old installation; only real failures are kept for the user.
    if (text != kNothingToConvert) errors_ += (errors_.empty() ? "" : "\n") + text;
    if (OnMessage) OnMessage(text);
}

bool TConvertHisData::CopyPreservingTimes(const std::string& source, const std::string& dir,
                                          const std::string& name) {
    int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return false;
    struct stat st {};
    if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(in);
        return false;
    }
    // A hidden temporary name in the target folder: a copy cut short never carries the final name.
    std::string temp = dir + "/." + name + ".XXXXXX";
    // mkostemp replaces the trailing XXXXXX with a unique suffix and creates the file with
    // owner-only access.
    int out = ::mkostemp(temp.data(), O_CLOEXEC);
    if (out < 0) {
        ::close(in);
        return false;
    }
    // The 64 KiB buffer is allocated on the first copy and reused for every later one.
    if (buffer_.empty()) buffer_.resize(1 << 16);
    bool ok = true;
    for (;;) {
        ssize_t n = ::read(in, buffer_.data(), buffer_.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) ok = false;
        if (n <= 0) break;
        if (!WriteAll(out, buffer_.data(), static_cast<std::size_t>(n))) {
            ok = false;
            break;
        }
    }
    ::close(in);
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    // The copy keeps the source's permission bits and always adds owner read and write, replacing
    // the mode mkostemp gave it.
    ok = ok && ::fchmod(out, (st.st_mode & 0777) | S_IRUSR | S_IWUSR) == 0;
    ok = ok && ::futimens(out, times) == 0;
    // Data is flushed to disk before the rename, so the final name never appears on contents that
    // are still only in memory.
    ok = ok && ::fsync(out) == 0;
    // close runs even after an earlier failure, because ok is tested only after the call.
    ok = ::close(out) == 0 && ok;
    ok = ok && std::rename(temp.c_str(), (dir + "/" + name).c_str()) == 0;
    // On any failure the temporary file is removed and the target keeps its previous contents.
    if (!ok) ::unlink(temp.c_str());
    return ok;
}

} // namespace sorvik
