// The used-voices set: texts sent with every directory request as query key
// "uv" and emptied once the server has answered. Kept between runs in the
// encrypted local file dir / name + "_u" (a JSON array of strings) of the first
// package client made in the process. Nothing in this program adds texts; the
// file's format is what any producer must write.
//
// Threads: any thread; the record's mutex is held for the whole of each
// operation, file work included. No operation raises except for failures of
// the mutex or of memory: bad files count as empty, failed removals are ignored.
#pragma once

#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "pkg/encrypted_file.hpp"

namespace Orvanel::pkg {

class reported_string_set {
public:
    // The process-wide set.
    static reported_string_set& instance();

    reported_string_set() = default;
    reported_string_set(const reported_string_set&) = delete;
    reported_string_set& operator=(const reported_string_set&) = delete;

    // Sets the file and loads it the first time; later calls do nothing.
    void load_once(const std::string& folder, const std::string& name, const local_file_key& key);
    // The texts in byte-wise order joined with "%2b"; empty for an empty set.
    std::string join();
    // Empties the set and removes its file.
    void reset();
    // The file, empty until loaded.
    std::string file_path();

private:
    void load();

    std::mutex mutex_;
    std::set<std::string> texts_;
    std::string path_;
    std::optional<local_file_key> key_;
};

// The texts of a used-voices file's content (a JSON array of strings);
// nothing when the content is not such an array.
std::optional<std::set<std::string>> read_reported_strings(std::string_view content);

}  // namespace Orvanel::pkg
