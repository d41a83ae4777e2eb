/*
 * Writes a zip archive with libzip from a list of folder, file and link entries. File and link
 * content comes from memory or from a file on disk. Every entry gets a fixed modification time,
 * non-folder entries a chosen compression, and link entries a Unix symbolic-link mode. Any failure
 * discards the archive and throws. Nothing reaches the disk until zip_close succeeds.
 */
#include "support/zip_writer.hpp"

#include <stdexcept>

#include <sys/stat.h>
#include <zip.h>

namespace Orvanel::test {

namespace {

// Every entry carries the same modification time, so that an archive of the
// same entries has the same bytes (and checksum) on every run.
constexpr time_t entry_time = 1577836800;  // 2020-01-01 00:00:00 UTC

}  // namespace

void write_zip(const std::string& path, const std::vector<zip_entry>& entries) {
    int error = 0;
    // ZIP_TRUNCATE makes an existing file at path be replaced.
    zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!z) throw std::runtime_error("cannot create " + path);
    for (const auto& e : entries) {
        zip_int64_t index;
        if (e.type == zip_entry::kind::folder) {
            index = zip_dir_add(z, e.name.c_str(), ZIP_FL_ENC_UTF_8);
        } else {
            // A non-empty source_file wins over data; the buffer source is not copied or freed, so
            // e.data must stay alive until zip_close, which the caller's entries guarantee.
            zip_source_t* source = e.source_file.empty()
                                       ? zip_source_buffer(z, e.data.data(), e.data.size(), 0)
                                       : zip_source_file(z, e.source_file.c_str(), 0, 0);
            index = source ? zip_file_add(z, e.name.c_str(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) : -1;
            // zip_file_add takes ownership of the source only on success, so a failed add frees it
            // here.
            if (index < 0 && source) zip_source_free(source);
        }
        if (index < 0) {
            // zip_discard closes the archive without writing anything.
            zip_discard(z);
            throw std::runtime_error("cannot add " + e.name);
        }
        const auto i = static_cast<zip_uint64_t>(index);
        zip_file_set_mtime(z, i, entry_time, 0);
        if (e.type != zip_entry::kind::folder) {
            // store and bzip2 map directly; any other value gets deflate.
            const zip_int32_t method = e.compression == zip_entry::method::store   ? ZIP_CM_STORE
                                       : e.compression == zip_entry::method::bzip2 ? ZIP_CM_BZIP2
                                                                                   : ZIP_CM_DEFLATE;
            zip_set_file_compression(z, i, method, 0);
        }
        // Unix mode bits sit in the upper 16 bits of the external attributes; the entry's content
        // serves as the link target.
        if (e.type == zip_entry::kind::link)
            zip_file_set_external_attributes(z, i, 0, ZIP_OPSYS_UNIX, static_cast<zip_uint32_t>(S_IFLNK | 0777) << 16);
    }
    // A failed zip_close leaves the handle open, so it is discarded before throwing.
    if (zip_close(z) != 0) {
        zip_discard(z);
        throw std::runtime_error("cannot write " + path);
    }
}

}  // namespace Orvanel::test
