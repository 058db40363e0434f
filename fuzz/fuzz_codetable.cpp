// Code table and index block from arbitrary bytes: a read error or a table, never a crash.
#include "market/CodeTable.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static sorvik::TCodeTable table("/nonexistent/codetabl.dat");
    static sorvik::TIndexCodeTable indices("/nonexistent/codetabl.dat");
    std::span<const uint8_t> bytes(data, size);
    try {
        table.LoadFromBytes(bytes);
        std::vector<int32_t> result;
        if (table.Count() > 0) table.Search(sorvik::DisplayCode(table.EntryAt(0).Code).substr(0, 3), result);
    } catch (const sorvik::TCodeTableReadError&) {
    }
    indices.LoadFromBytes(bytes);
    return 0;
}
