/*
 * Reads a zip archive from memory through libzip, opened read-only with consistency checks and
 * without copying the caller's buffer. Entries are matched by base name, ignoring ASCII case, and
 * Extract copies one entry into a vector. Before reading, Extract checks the entry's stored size
 * against a limit and its encryption against the password given to Open. The free helpers
 * ZipBaseName and IsSafeFileName are shared with the download code, which uses them to vet entry
 * names.
 */
#include "platform/ZipReader.h"

#include <zip.h>

#include <algorithm>

namespace sorvik {
namespace {

// Only A-Z are folded; bytes of 0x80 and above, such as GBK names, must match exactly.
bool SameIgnoringAsciiCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               auto lower = [](char c) {
                   return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
               };
               return lower(x) == lower(y);
           });
}

} // namespace

std::string_view ZipBaseName(std::string_view entryName) {
    // A name that ends in a separator, a folder entry, gives an empty base name.
    std::size_t cut = entryName.find_last_of("/\\");
    return cut == std::string_view::npos ? entryName : entryName.substr(cut + 1);
}

bool IsSafeFileName(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    // The unsigned cast keeps bytes of 0x80 and above, such as GBK names, allowed while NUL and
    // the other control bytes below 0x20 are refused.
    return std::none_of(name.begin(), name.end(),
                        [](char c) { return c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20; });
}

TZipReader::~TZipReader() {
    Close();
}

void TZipReader::Close() {
    // zip_discard closes the archive without writing anything back.
    if (archive_) zip_discard(archive_);
    archive_ = nullptr;
}

bool TZipReader::Open(std::span<const uint8_t> bytes, const std::string& password) {
    Close();
    password_ = password;
    zip_error_t error;
    zip_error_init(&error);
    // Flag 0 leaves the buffer owned by the caller, so bytes must stay alive while the archive is
    // open.
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    if (!source) {
        zip_error_fini(&error);
        return false;
    }
    archive_ = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
    // A failed open leaves the source with us; after a successful one the archive owns and frees
    // it.
    if (!archive_) zip_source_free(source);
    zip_error_fini(&error);
    return archive_ != nullptr;
}

std::vector<std::string> TZipReader::EntryNames() const {
    std::vector<std::string> names;
    if (!archive_) return names;
    // A negative count on error makes the loop run zero times.
    zip_int64_t count = zip_get_num_entries(archive_, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* name = zip_get_name(archive_, static_cast<zip_uint64_t>(i), 0);
        if (!name) continue;
        std::string_view base = ZipBaseName(name);
        // Folder entries, whose base name is empty, are left out.
        if (!base.empty()) names.emplace_back(base);
    }
    return names;
}

std::vector<std::string> TZipReader::StoredNames() const {
    std::vector<std::string> names;
    if (!archive_) return names;
    const zip_int64_t count = zip_get_num_entries(archive_, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* name = zip_get_name(archive_, static_cast<zip_uint64_t>(i), 0);
        // A nameless entry is kept as "" so that the name list keeps one item per entry and a
        // caller checking names sees it.
        names.emplace_back(name ? name : "");
    }
    return names;
}

bool TZipReader::Extract(std::string_view name, std::vector<uint8_t>& out, std::size_t maxBytes) const {
    out.clear();
    if (!archive_) return false;
    zip_int64_t count = zip_get_num_entries(archive_, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        auto index = static_cast<zip_uint64_t>(i);
        const char* entry = zip_get_name(archive_, index, 0);
        if (!entry || !SameIgnoringAsciiCase(ZipBaseName(entry), name)) continue;
        zip_stat_t st;
        // The size must be known and within maxBytes before it is used to size the buffer.
        if (zip_stat_index(archive_, index, 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE) || st.size > maxBytes)
            return false;
        // An entry sealed without a password being given, or sealed in a way we do not read, is not opened:
        // libzip's failing decryption set-up leaks memory on every such archive.
        if (!(st.valid & ZIP_STAT_ENCRYPTION_METHOD) ||
            (st.encryption_method != ZIP_EM_NONE &&
             (password_.empty() || zip_encryption_method_supported(st.encryption_method, 0) == 0)))
            return false;
        zip_file_t* file =
            zip_fopen_index_encrypted(archive_, index, 0, password_.empty() ? nullptr : password_.c_str());
        if (!file) return false;
        out.resize(static_cast<std::size_t>(st.size));
        zip_int64_t read = zip_fread(file, out.data(), out.size());
        // One byte more must not come: the stored size is the most we accept.
        uint8_t extra;
        // The one-byte probe catches data that runs past the stored size; for example, 100 bytes
        // stored, 100 read and 1 more available fails.
        bool longer = read == static_cast<zip_int64_t>(out.size()) && zip_fread(file, &extra, 1) > 0;
        zip_fclose(file);
        if (read != static_cast<zip_int64_t>(out.size()) || longer) {
            // out is cleared so that a caller never sees part of an entry.
            out.clear();
            return false;
        }
        return true;
    }
    return false;
}

} // namespace sorvik
