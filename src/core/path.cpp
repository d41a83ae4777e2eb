/*
 * Wraps POSIX and std::filesystem calls for joining paths, status queries, folder listings and
 * durable file replacement. write_file_through writes and fsyncs a temporary file, renames it over
 * the target through replace_file, then syncs the parent folder so that the rename is on disk too.
 * replace_file falls back to copy_then_rename when rename crosses file systems. The io helpers
 * turn a failed open into open_error.
 */
#include "core/path.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <stdexcept>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/exception.hpp"

namespace Orvanel {

namespace {

// Syncs a file or folder by path; errors are reported as false.
bool sync_path(const std::string& path, bool folder) {
    // A folder opens read-only with O_DIRECTORY, since a folder cannot be opened for writing. A
    // file opens write-only, so a file without write permission reports false.
    int fd = ::open(path.c_str(), (folder ? O_RDONLY | O_DIRECTORY : O_WRONLY) | O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

std::string parent_folder(const std::string& path) {
    auto parent = std::filesystem::path(path).parent_path().string();
    // A bare file name has an empty parent, which cannot be opened, so "." stands in for it.
    return parent.empty() ? std::string(".") : parent;
}

bool copy_then_rename(const std::string& source, const std::string& destination) {
    // The copy is made beside the destination, on its file system, so the final rename stays
    // within one file system; a leftover ".copy" file is overwritten.
    const std::string temporary = destination + ".copy";
    std::error_code ec;
    std::filesystem::copy_file(source, temporary, std::filesystem::copy_options::overwrite_existing, ec);
    if (ec || !sync_path(temporary, false) || ::rename(temporary.c_str(), destination.c_str()) != 0) {
        std::filesystem::remove(temporary, ec);
        return false;
    }
    // A failed folder sync is ignored because the file is already in place. The source is removed
    // only after the copy has replaced the destination.
    sync_path(parent_folder(destination), true);
    std::filesystem::remove(source, ec);
    return true;
}

}  // namespace

std::string path_join(const std::string& a, const std::string& b) {
    if (a.empty() || b.empty()) throw std::invalid_argument("Empty path component");
    std::string result = a;
    if (result.back() != path_separator) result += path_separator;
    result += b;
    return result;
}

bool is_plain_path_component(const std::string& name) {
    // find_first_not_of returns npos both for "" and for names such as "...".
    if (name.find_first_not_of('.') == std::string::npos) return false;  // empty, or dots only
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7F || c == '/' || c == '\\' || c == ':') return false;
    return true;
}

bool is_regular_file(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool is_directory(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

void replace_file(const std::string& source, const std::string& destination) {
    if (::rename(source.c_str(), destination.c_str()) == 0) return;
    // errno is read straight after rename, before any other call can change it; only regular files
    // take the copy path.
    if (errno == EXDEV && is_regular_file(source) && copy_then_rename(source, destination)) return;
    throw std::runtime_error("Rename failed");
}

void write_file_replacing(const std::string& path, const std::string& content, const std::string& suffix) {
    write_file_through(path + suffix, path, content);
}

void write_file_through(const std::string& temporary, const std::string& path, const std::string& content) {
    {
        std::ofstream out;
        io::open_ofstream(out, temporary);
        out.write(content.data(), static_cast<std::streamsize>(content.size()));
        out.flush();
        // Flushing first makes a buffered write error show in the stream state before it is
        // checked.
        if (!out) {
            out.close();
            io::remove_file(temporary);
            throw std::runtime_error("Unable to write " + temporary);
        }
    }
    if (!sync_path(temporary, false)) {
        io::remove_file(temporary);
        throw std::runtime_error("Unable to write " + temporary);
    }
    try {
        replace_file(temporary, path);
    } catch (...) {
        io::remove_file(temporary);
        throw;
    }
    sync_path(parent_folder(path), true);
}

std::vector<std::string> list_directory(const std::string& folder) {
    if (folder.empty()) throw std::invalid_argument("Empty path component");
    std::vector<std::string> names;
    DIR* dir = ::opendir(folder.c_str());
    // A folder that cannot be opened, whether missing or unreadable, lists nothing instead of
    // raising.
    if (!dir) return names;
    while (const dirent* entry = ::readdir(dir)) {
        std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(std::move(name));
    }
    ::closedir(dir);
    // readdir returns entries in no fixed order, so they are sorted by byte value.
    std::sort(names.begin(), names.end());
    return names;
}

directory_listing::directory_listing(const std::string& folder) : names_(list_directory(folder)) {
    // current_ starts at the first name, so name() holds it before any call to next().
    if (!names_.empty()) current_ = names_.front();
}

void directory_listing::next() {
    current_.clear();
    // pos_ stops at size, so further calls to next() keep the listing ended with an empty name.
    if (pos_ < names_.size()) ++pos_;
    if (pos_ < names_.size()) current_ = names_[pos_];
}

namespace io {

file_handle open_file(const std::string& path, const std::string& mode) {
    std::FILE* f = std::fopen(path.c_str(), mode.c_str());
    if (!f) throw open_error(path);
    // The deleter closes the stream when the last copy of the shared handle is destroyed.
    return file_handle(f, [](std::FILE* p) { std::fclose(p); });
}

void open_ifstream(std::ifstream& stream, const std::string& path, bool binary) {
    stream.open(path, binary ? std::ios::in | std::ios::binary : std::ios::in);
    if (!stream.is_open()) throw open_error(path);
}

void open_ofstream(std::ofstream& stream, const std::string& path) {
    stream.open(path, std::ios::out | std::ios::binary | std::ios::trunc);
    if (!stream.is_open()) throw open_error(path);
}

// Errors from unlink, a missing file included, are ignored.
void remove_file(const std::string& path) { ::unlink(path.c_str()); }

std::string read_file(const std::string& path) {
    std::ifstream in;
    open_ifstream(in, path, true);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

}  // namespace io

}  // namespace Orvanel
