// Downloaded zip archives from arbitrary bytes: every entry listed and extracted within a bound, with and
// without a password.
#include "platform/ZipReader.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    constexpr std::size_t kMaxEntry = 1 << 20;
    std::vector<uint8_t> out;
    for (const char* password : {"", "sorvik"}) {
        sorvik::TZipReader zip;
        if (!zip.Open({data, size}, password)) continue;
        for (const std::string& name : zip.EntryNames()) {
            if (name.empty() || name.find('/') != std::string::npos) __builtin_trap();
            if (zip.Extract(name, out, kMaxEntry) && out.size() > kMaxEntry) __builtin_trap();
        }
    }
    return 0;
}
