#pragma once
// A data center over a temporary data root with a hand-written code table, and the byte builders the
// data center tests share: code table, zip archives.
#include "comm/Config.h"
#include "datacenter/DataCenter.h"
#include "support/ByteBuilder.h"
#include "support/TempDir.h"
#include "support/ZipBuilder.h"

#include <memory>
#include <string>
#include <vector>

namespace sorvik::test {

struct TableStock {
    int32_t code;
    float prevClose;
    const char* gbkName = "STOCK";
};

// codetabl.dat from its offset table: 16-byte header (count, trade date), 39 x 34-byte index block with
// the previous close at +26, then 25-byte stock records (code, name[9], prev close, avg lots, shares).
std::string CodeTableFile(const std::vector<TableStock>& stocks, int32_t tradeDate);


class DataCenterFixture {
public:
    // Writes the code table and an empty config.xml, then creates the data center.
    DataCenterFixture(const std::vector<TableStock>& stocks, int32_t tradeDate);
    ~DataCenterFixture();

    TempDir dir;
    std::unique_ptr<TConfig> config;
    std::unique_ptr<TDataCenter> center;
    std::vector<std::pair<int32_t, int32_t>> arrived; // (code, kind), worker thread: read after it is idle
};

} // namespace sorvik::test
