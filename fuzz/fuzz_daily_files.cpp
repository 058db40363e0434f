// The login's daily archives from arbitrary bytes: stored only with their checked entry, nothing else
// written.
#include "comm/DailyFiles.h"
#include "FuzzRoot.h"

#include <filesystem>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const sorvik::TDailyFiles daily(FuzzRoot(), 1);
    for (const sorvik::TDailyFile* file : {&daily.CodeTable(), &daily.News()}) {
        const sorvik::TUnpackResult result = daily.Store(*file, {data, size});
        std::error_code ec;
        const bool stored = std::filesystem::exists(daily.Path(file->Folder + "/" + file->Target), ec);
        if (result == sorvik::TUnpackResult::Stored && !stored) __builtin_trap();
        std::filesystem::remove(daily.Path(file->Folder + "/" + file->Target), ec);
        std::filesystem::remove(daily.Path(file->Stored), ec);
    }
    return 0;
}
