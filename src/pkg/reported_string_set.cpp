/*
 * Keeps the process-wide set of reported texts, loaded once from an encrypted JSON array of
 * strings, joined into a query value, and cleared with its file on reset. load_once fixes the path
 * and key on the first call only. Every public operation holds mutex_, and the private load relies
 * on that lock.
 */
#include "pkg/reported_string_set.hpp"

#include <boost/json/parse.hpp>

#include "core/path.hpp"

namespace Orvanel::pkg {

reported_string_set& reported_string_set::instance() {
    static reported_string_set set;
    return set;
}

void reported_string_set::load_once(const std::string& folder, const std::string& name, const local_file_key& key) {
    std::lock_guard guard(mutex_);
    if (!path_.empty()) return;
    path_ = path_join(folder, name + "_u");
    key_ = key;
    load();
}

void reported_string_set::load() {
    if (path_.empty() || !key_) return;
    try {
        if (auto texts = read_reported_strings(read_encrypted_file(path_, *key_))) texts_ = std::move(*texts);
    } catch (const std::exception&) {
        // A missing or unreadable file counts as an empty set.
    }
}

std::optional<std::set<std::string>> read_reported_strings(std::string_view content) {
    boost::system::error_code error;
    auto value = boost::json::parse(content, error);
    // A parse error or any non-array top level yields nothing, and load then keeps the current
    // set.
    if (error || !value.is_array()) return std::nullopt;
    std::set<std::string> texts;
    for (const auto& element : value.get_array()) {
        // One non-string element rejects the whole file. Duplicate texts collapse into one entry.
        if (!element.is_string()) return std::nullopt;
        texts.emplace(element.get_string());
    }
    return texts;
}

std::string reported_string_set::join() {
    std::lock_guard guard(mutex_);
    std::string joined;
    bool first = true;
    for (const auto& text : texts_) {
        // The separator goes only between texts: {"a", "b"} joins to "a%2bb".
        if (!first) joined += "%2b";
        joined += text;
        first = false;
    }
    return joined;
}

std::string reported_string_set::file_path() {
    std::lock_guard guard(mutex_);
    return path_;
}

void reported_string_set::reset() {
    std::lock_guard guard(mutex_);
    texts_.clear();
    // Before load_once there is no file, so only the memory is cleared.
    if (path_.empty()) return;
    try {
        io::remove_file(path_);
    } catch (const std::exception&) {
    }
}

}  // namespace Orvanel::pkg
