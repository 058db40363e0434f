// Command table text from arbitrary bytes.
#include "market/CodeTable.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Built once; every input loads into this same table.
    static sorvik::TCmdTable table("/nonexistent/cmdtable.dat");
    table.LoadFromText(std::string(reinterpret_cast<const char*>(data), size));
    // Looks the last entry's key text back up, but only when the load left at least one entry.
    if (table.Count() > 0) table.FindRow(table.EntryAt(table.Count() - 1).KeyText());
    return 0;
}
