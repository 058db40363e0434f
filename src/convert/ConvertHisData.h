#pragma once
// Copies the history and company-information files of an older installation, whose Shenzhen
// files carry four-character codes, under the six-digit names the client reads. The files of
// the older installation are only ever read; each copy is written to a temporary name beside its
// target and renamed into place, with the source's access and modification times.
#include <functional>
#include <string>
#include <vector>

namespace sorvik {

// A pair of names: the older installation's and the current one's.
struct TCompTableItem {
    const char* OldName;
    const char* NewName;
};

// Old Shanghai index names and their six-digit replacements.
extern const std::vector<TCompTableItem> ShanghaiIndexTable;
// Old Shenzhen index names, rewritten before the digit rules apply.
extern const std::vector<TCompTableItem> ShenzhenIndexTable;

inline constexpr const char* kNothingToConvert = "没有可转换的数据。";
inline constexpr const char* kConvertStart = "开始转换";
inline constexpr const char* kConvertDone = "转换完毕。";

// The outcome of a whole run over an installation.
struct TConvertResult {
    bool Copied = false;  // at least one file was copied
    bool Stopped = false; // RequestStop ended the run early
    std::string Error;    // a failure the user must see; empty when none
};

class TConvertHisData {
public:
    // phase 0 = start (count = total), 1 = file number count, 2 = finished.
    using ProgressHandler = std::function<void(int phase, int count, const std::string& text)>;
    using MessageHandler = std::function<void(const std::string& text)>;

    ProgressHandler OnProgress;
    MessageHandler OnMessage;

    // Converts every file of oldDir whose name ends with ext (in any case) into newDir.
    // True when at least one file was copied.
    bool Convert(const std::string& oldDir, const std::string& ext, const std::string& newDir);

    // The whole run: data/his (.DAY) and then data/info (.TXT) of oldRoot into newRoot.
    TConvertResult ConvertInstallation(const std::string& oldRoot, const std::string& newRoot);

    // Ends a running conversion after the file in hand; safe to call from a progress handler.
    void RequestStop() { stopRequested_ = true; }

    // Why the two installation folders cannot be used, or empty when they can.
    static std::string CheckInstallPaths(const std::string& oldRoot, const std::string& newRoot);

    // The six-digit code for the upper-cased four-character code of an old Shenzhen file, or
    // empty when it has none.
    static std::string ShenzhenNewCode(const std::string& oldCode);
    // The six-digit code for an upper-cased six-character code: an old Shanghai index gets its
    // new code, six digits stay as they are; anything else is empty.
    static std::string SixCharNewCode(const std::string& oldCode);

private:
    void Report(const std::string& text);
    bool CopyPreservingTimes(const std::string& source, const std::string& dir, const std::string& name);

    bool stopRequested_ = false;
    std::string errors_; // failures of the current run, one a line
    std::vector<char> buffer_;
};

} // namespace sorvik
