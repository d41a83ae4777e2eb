// A thin read-only view of a zip archive: open, list the entries, stream one
// entry out in chunks. Not shared between threads.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct zip;

namespace Orvanel::app {

class zip_archive {
public:
    enum class entry_kind { file, folder, link, other };

    struct entry {
        std::uint64_t index;
        std::string name;  // as stored: UTF-8 with "/" separators
        entry_kind kind;
        std::uint64_t size;
    };

    // std::runtime_error "Failed to open the zip file" when it cannot be read.
    explicit zip_archive(const std::string& path);
    // The same for an archive held in memory; the archive keeps its own copy.
    struct in_memory {};
    zip_archive(in_memory, std::string bytes);
    ~zip_archive();
    zip_archive(const zip_archive&) = delete;
    zip_archive& operator=(const zip_archive&) = delete;

    std::vector<entry> entries() const;

    // Streams an entry's data to sink in chunks of at most chunk_size bytes,
    // through one buffer that the archive keeps for all its entries (the data
    // pointer is valid only during the sink's call). False when the archive
    // library reports a failure (a bad CRC, a method it cannot decompress, an
    // encrypted entry) or the sink answers false.
    bool read_entry(const entry& e, std::size_t chunk_size,
                    const std::function<bool(const char* data, std::size_t size)>& sink) const;

private:
    std::string bytes_;
    ::zip* archive_ = nullptr;
    // Grows to the largest chunk size asked for and is reused from then on.
    mutable std::vector<char> buffer_;
};

}  // namespace Orvanel::app
