/*
 * Builds codetabl.dat bytes at fixed offsets and gives a data center a temporary root holding that
 * table and an empty config. The fixture collects every (code, kind) notice the center sends.
 */
#include "support/DataCenterFixture.h"

namespace sorvik::test {

std::string CodeTableFile(const std::vector<TableStock>& stocks, int32_t tradeDate) {
    // Size is header + index blocks + records; for 2 stocks that is 16 + 1326 + 50 = 1392 bytes.
    ByteBuilder b(16 + 39 * 34 + stocks.size() * 25);
    b.I32(0, static_cast<int32_t>(stocks.size())).I32(4, tradeDate);
    // Block i gets previous close 1000 + i; block 0's field is at byte 42.
    for (int i = 0; i < 39; ++i) b.F32(16 + i * 34 + 26, 1000.0f + i);
    std::size_t at = 16 + 39 * 34;
    for (const TableStock& s : stocks) {
        b.I32(at, s.code).Bytes(at + 4, s.gbkName).F32(at + 13, s.prevClose);
        b.F32(at + 17, 5000.0f).F32(at + 21, 1e8f);
        at += 25;
    }
    return b.Str();
}

DataCenterFixture::DataCenterFixture(const std::vector<TableStock>& stocks, int32_t tradeDate) {
    dir.Write("data/sys/codetabl.dat", CodeTableFile(stocks, tradeDate));
    dir.Write("data/sys/config.xml", "<Config/>");
    config = std::make_unique<TConfig>(dir.File("data/sys/config.xml"), dir.File("secret.key"));
    center = std::make_unique<TDataCenter>(*config, dir.Path().string());
    center->OnDataArrived = [this](int32_t code, int32_t kind) { arrived.emplace_back(code, kind); };
}

DataCenterFixture::~DataCenterFixture() {
    center.reset();
}

} // namespace sorvik::test
