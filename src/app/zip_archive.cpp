/*
 * Wraps a read-only libzip archive opened from a file path or from bytes held in memory. entries()
 * lists every named entry with a kind taken from its name and, for Unix-made entries, its mode
 * bits. read_entry streams one entry through a caller's sink in chunks. The handle is discarded on
 * destruction, so nothing is written back. read_entry reuses one buffer member, so reads of one
 * archive must not overlap.
 */
#include "app/zip_archive.hpp"

#include <memory>
#include <stdexcept>

#include <sys/stat.h>
#include <zip.h>

namespace Orvanel::app {

zip_archive::zip_archive(const std::string& path) {
    int error = 0;
    archive_ = zip_open(path.c_str(), ZIP_RDONLY, &error);
    if (!archive_) throw std::runtime_error("Failed to open the zip file");
}

zip_archive::zip_archive(in_memory, std::string bytes) : bytes_(std::move(bytes)) {
    // No bytes are no archive, as the library finds of an empty file.
    if (bytes_.empty()) throw std::runtime_error("Failed to open the zip file");
    zip_error_t error;
    zip_error_init(&error);
    // The buffer source is made with freep 0, so libzip never frees bytes_. The member lives as
    // long as the archive because both belong to this object.
    zip_source_t* source = zip_source_buffer_create(bytes_.data(), bytes_.size(), 0, &error);
    if (source) {
        archive_ = zip_open_from_source(source, ZIP_RDONLY, &error);
        // When opening fails the source still belongs to this code and is freed here; on success
        // the archive owns it.
        if (!archive_) zip_source_free(source);
    }
    zip_error_fini(&error);
    if (!archive_) throw std::runtime_error("Failed to open the zip file");
}

zip_archive::~zip_archive() {
    if (archive_) zip_discard(archive_);
}

std::vector<zip_archive::entry> zip_archive::entries() const {
    std::vector<entry> result;
    const zip_int64_t count = zip_get_num_entries(archive_, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const auto index = static_cast<zip_uint64_t>(i);
        zip_stat_t st;
        zip_stat_init(&st);
        // The entry's index is kept, so read_entry still opens the right entry after skipped ones.
        if (zip_stat_index(archive_, index, 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME)) continue;  // deleted
        entry e{index, st.name, entry_kind::file, (st.valid & ZIP_STAT_SIZE) ? st.size : 0};
        if (!e.name.empty() && e.name.back() == '/') e.kind = entry_kind::folder;
        zip_uint8_t opsys = 0;
        zip_uint32_t attributes = 0;
        if (zip_file_get_external_attributes(archive_, index, 0, &opsys, &attributes) == 0 && opsys == ZIP_OPSYS_UNIX) {
            // Unix mode bits sit in the upper 16 bits: for example, attributes of 0120777 << 16
            // give S_IFLNK, which is a link. A mode of 0 keeps the kind taken from the name.
            const mode_t mode = static_cast<mode_t>(attributes >> 16) & S_IFMT;
            if (mode == S_IFLNK)
                e.kind = entry_kind::link;
            else if (mode == S_IFDIR)
                e.kind = entry_kind::folder;
            else if (mode != 0 && mode != S_IFREG)
                e.kind = entry_kind::other;
        }
        result.push_back(std::move(e));
    }
    return result;
}

bool zip_archive::read_entry(const entry& e, std::size_t chunk_size,
                             const std::function<bool(const char*, std::size_t)>& sink) const {
    // The unique_ptr closes the file on every early return. On success it is released and closed
    // here, so that the close result decides the answer.
    std::unique_ptr<zip_file_t, int (*)(zip_file_t*)> file(zip_fopen_index(archive_, e.index, 0), zip_fclose);
    if (!file) return false;
    // The buffer only grows and is reused across reads.
    if (buffer_.size() < chunk_size) buffer_.resize(chunk_size);
    for (;;) {
        const zip_int64_t n = zip_fread(file.get(), buffer_.data(), chunk_size);
        if (n < 0) return false;
        if (n == 0) break;
        // A sink that answers false stops the read, and read_entry then answers false.
        if (!sink(buffer_.data(), static_cast<std::size_t>(n))) return false;
    }
    return zip_fclose(file.release()) == 0;
}

}  // namespace Orvanel::app
