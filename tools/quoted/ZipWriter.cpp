/*
 * Builds a zip archive in a growable memory source and returns its bytes. Each entry is added from
 * its data view, stamped with the given time and, when a password is set, AES-256 encrypted; any
 * failure discards the archive and yields an empty string. The target is kept past zip_close so it
 * can be reopened and read back.
 */
#include "ZipWriter.h"

#include <zip.h>

namespace sorvik::quoted {

std::string MakeZip(const std::vector<ZipEntry>& entries, std::time_t modified, const std::string& password) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* target = zip_source_buffer_create(nullptr, 0, 0, &error);
    if (!target) return {};
    zip_source_keep(target); // stays alive after zip_close so the bytes can be read back
    zip_t* archive = zip_open_from_source(target, ZIP_TRUNCATE, &error);
    std::string out;
    if (!archive) {
        zip_source_free(target);
        zip_error_fini(&error);
        return out;
    }
    bool ok = true;
    for (const ZipEntry& e : entries) {
        // The buffer source does not own the bytes (last argument 0), so each entry's data must
        // stay valid until zip_close.
        zip_source_t* data = zip_source_buffer(archive, e.data.data(), e.data.size(), 0);
        if (!data) {
            ok = false;
            break;
        }
        const zip_int64_t at =
            zip_file_add(archive, e.name.c_str(), data, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
        if (at < 0) {
            // When zip_file_add fails, the archive has not taken the source, so it is freed here.
            zip_source_free(data);
            ok = false;
            break;
        }
        zip_file_set_mtime(archive, static_cast<zip_uint64_t>(at), modified, 0);
        if (!password.empty() && zip_file_set_encryption(archive, static_cast<zip_uint64_t>(at),
                                                         ZIP_EM_AES_256, password.c_str()) != 0) {
            ok = false;
            break;
        }
    }
    if (!ok) {
        zip_discard(archive);
        zip_source_free(target);
        zip_error_fini(&error);
        return out;
    }
    if (zip_close(archive) != 0) {
        // A failed close leaves the archive open, so it must still be discarded.
        zip_discard(archive);
    } else if (zip_source_open(target) == 0) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_source_stat(target, &st) == 0 && (st.valid & ZIP_STAT_SIZE)) {
            out.resize(st.size);
            // A short read clears the result, so the caller sees the same empty string as other
            // failures.
            if (zip_source_read(target, out.data(), st.size) != static_cast<zip_int64_t>(st.size))
                out.clear();
        }
        zip_source_close(target);
    }
    zip_source_free(target);
    zip_error_fini(&error);
    return out;
}

} // namespace sorvik::quoted
