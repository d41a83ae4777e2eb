// Paths and files. Paths are UTF-8 strings joined with the platform separator.
// Missing files never raise from the status queries, listings or deletions; files
// that cannot be opened raise io::open_error. Safe to call from any thread.
#pragma once

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace Orvanel {

constexpr char path_separator = '/';

// a + separator + b; "Empty path component" (std::invalid_argument) when either is empty.
std::string path_join(const std::string& a, const std::string& b);

// True when a name from outside (a package id, a voice name, a dictionary name)
// can stand as one plain path component: not empty, not made of dots only ("."
// and ".." name folders themselves, and some file systems drop trailing dots,
// which leaves nothing of a longer run), and free of "/", "\\", ":" and
// control characters (NUL included).
bool is_plain_path_component(const std::string& name);

bool is_regular_file(const std::string& path);
bool is_directory(const std::string& path);

// Moves source over destination, replacing it. A rename across file systems
// falls back to copy, sync and rename. "Rename failed" (std::runtime_error) on failure.
void replace_file(const std::string& source, const std::string& destination);

// Writes content to a file beside the target (the target's name + suffix), flushes
// and syncs it, then renames it over the target. The target is untouched on failure.
void write_file_replacing(const std::string& path, const std::string& content, const std::string& suffix = ".new");

// The same through a temporary file of the caller's choice (a work folder's file).
void write_file_through(const std::string& temporary, const std::string& path, const std::string& content);

// The entries of a folder, sorted by name, without "." and "..". A folder that
// does not exist lists nothing; an empty folder path raises "Empty path component".
class directory_listing {
public:
    explicit directory_listing(const std::string& folder);

    // The current entry's name, empty once the listing has ended.
    const std::string& name() const { return current_; }
    bool ended() const { return pos_ >= names_.size(); }
    void next();

private:
    std::vector<std::string> names_;
    std::size_t pos_ = 0;
    std::string current_;
};

// Every entry name of a folder, sorted, without "." and "..".
std::vector<std::string> list_directory(const std::string& folder);

namespace io {

using file_handle = std::shared_ptr<std::FILE>;

file_handle open_file(const std::string& path, const std::string& mode);
void open_ifstream(std::ifstream& stream, const std::string& path, bool binary);
void open_ofstream(std::ofstream& stream, const std::string& path);
void remove_file(const std::string& path);

// The whole content of a file; io::open_error when it cannot be opened.
std::string read_file(const std::string& path);

}  // namespace io

}  // namespace Orvanel
