#include "support/DataCenterFixture.h"

#include <zip.h>

#include <cstdio>
#include <cstring>

namespace sorvik::test {

std::string CodeTableFile(const std::vector<TableStock>& stocks, int32_t tradeDate) {
    ByteBuilder b(16 + 39 * 34 + stocks.size() * 25);
    b.I32(0, static_cast<int32_t>(stocks.size())).I32(4, tradeDate);
    for (int i = 0; i < 39; ++i) b.F32(16 + i * 34 + 26, 1000.0f + i);
    std::size_t at = 16 + 39 * 34;
    for (const TableStock& s : stocks) {
        b.I32(at, s.code).Bytes(at + 4, s.gbkName).F32(at + 13, s.prevClose);
        b.F32(at + 17, 5000.0f).F32(at + 21, 1e8f);
        at += 25;
    }
    return b.Str();
}

std::vector<uint8_t> MakeZip(const std::vector<std::pair<std::string, std::string>>& entries) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_source_keep(buffer);
    zip_t* archive = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
    for (const auto& [name, content] : entries) {
        void* copy = std::malloc(content.size() + 1);
        std::memcpy(copy, content.data(), content.size());
        zip_source_t* data = zip_source_buffer(archive, copy, content.size(), 1);
        zip_file_add(archive, name.c_str(), data, ZIP_FL_ENC_UTF_8);
    }
    zip_close(archive);
    std::vector<uint8_t> bytes;
    zip_source_open(buffer);
    zip_source_seek(buffer, 0, SEEK_END);
    bytes.resize(static_cast<std::size_t>(zip_source_tell(buffer)));
    zip_source_seek(buffer, 0, SEEK_SET);
    zip_source_read(buffer, bytes.data(), bytes.size());
    zip_source_close(buffer);
    zip_source_free(buffer);
    zip_error_fini(&error);
    return bytes;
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
