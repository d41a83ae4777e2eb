/*
 * Makes a uniquely named folder under the system temporary folder with mkdtemp, writes files and
 * subfolders inside it, and removes the whole tree when the object is destroyed.
 */
#include "support/temp_folder.hpp"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace Orvanel::test {

temp_folder::temp_folder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "orvanel-test-XXXXXX").string();
    // mkdtemp replaces the trailing XXXXXX in place, so it needs a writable, null-terminated copy
    // of the pattern.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (!::mkdtemp(buffer.data())) throw std::runtime_error("mkdtemp failed");
    // The path is read back from the buffer because mkdtemp filled in the unique part there.
    path_ = buffer.data();
}

temp_folder::~temp_folder() {
    // The error_code overload keeps the destructor from throwing when removal fails.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

std::string temp_folder::write(const std::string& name, const std::string& content) const {
    std::filesystem::path p = std::filesystem::path(path_) / name;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    // One check after the write covers both a failed open and a failed write.
    if (!out) throw std::runtime_error("cannot write " + p.string());
    return p.string();
}

std::string temp_folder::make_folder(const std::string& name) const {
    std::filesystem::path p = std::filesystem::path(path_) / name;
    std::filesystem::create_directories(p);
    return p.string();
}

std::string read_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace Orvanel::test
