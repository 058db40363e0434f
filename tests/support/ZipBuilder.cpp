/*
 * Writes an archive into a libzip memory source and copies the finished bytes out. zip_source_keep
 * adds a reference so the buffer outlives zip_close, which writes the archive and frees the zip_t.
 * The size is then found by seeking to the end.
 */
#include "support/ZipBuilder.h"

#include <zip.h>

#include <cstdlib>
#include <cstring>

namespace sorvik::test {

std::vector<uint8_t> MakeZip(const std::vector<ZipEntry>& entries) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_source_keep(buffer);
    zip_t* archive = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
    for (const ZipEntry& e : entries) {
        void* copy = std::malloc(e.content.size() + 1);
        std::memcpy(copy, e.content.data(), e.content.size());
        // The last argument 1 makes libzip free the copy once it is done with it.
        zip_source_t* data = zip_source_buffer(archive, copy, e.content.size(), 1);
        zip_int64_t index = zip_file_add(archive, e.name.c_str(), data, ZIP_FL_ENC_UTF_8);
        if (e.password)
            zip_file_set_encryption(archive, static_cast<zip_uint64_t>(index), ZIP_EM_AES_256, e.password);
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

} // namespace sorvik::test
