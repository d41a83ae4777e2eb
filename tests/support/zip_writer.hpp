// Writes zip archives for tests from a list of entries, including the hostile
// kinds a downloaded package could hold (links, names that climb out).
#pragma once

#include <string>
#include <vector>

namespace Orvanel::test {

struct zip_entry {
    enum class kind { file, folder, link };
    enum class method { store, deflate, bzip2 };
    std::string name;
    std::string data;  // a file's bytes, or a link's target
    kind type = kind::file;
    method compression = method::deflate;
    // When set, a file's bytes are read from this file as the archive is written
    // (entries too large to hold in memory); data is then ignored.
    std::string source_file{};
};

// Throws std::runtime_error when the archive cannot be written.
void write_zip(const std::string& path, const std::vector<zip_entry>& entries);

}  // namespace Orvanel::test
