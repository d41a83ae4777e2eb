/*
 * Builds a language's user dictionary by reading its dictionary files in a fixed order. Each file
 * is decoded to code points and parsed into rules and a word list, and every rule alternative is
 * inserted into the prefix tree under its key. The tree is sorted once, after the last file.
 */
#include "language/userdict/dictionary.hpp"

#include <algorithm>
#include <exception>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <vector>

#include <utf8.h>

#include "core/path.hpp"
#include "core/read_version_file.hpp"
#include "language/language_info.hpp"

namespace Orvanel::userdict {

namespace {

// The system file: the downloaded one when its revision is at least the
// packaged one's (a file without a revision counts 2 downloaded, 1 packaged).
std::optional<std::string> choose_system_file(const language_info& info) {
    const std::string& downloaded = info.get_system_dictionary_path();
    const std::string& packaged = info.get_userdict_source_path();
    const bool has_downloaded = !downloaded.empty() && is_regular_file(downloaded);
    const bool has_packaged = !packaged.empty() && is_regular_file(packaged);
    if (has_downloaded && has_packaged) {
        // When neither file has a revision, 1 <= 2 picks the downloaded file. A packaged revision
        // of 5 against a downloaded file without one gives 5 > 2 and picks the packaged file.
        const std::uint64_t packaged_revision = read_version_file(packaged).value_or(1);
        const std::uint64_t downloaded_revision = read_version_file(downloaded).value_or(2);
        return packaged_revision <= downloaded_revision ? downloaded : packaged;
    }
    if (has_downloaded) return downloaded;
    if (has_packaged) return packaged;
    return std::nullopt;
}

std::vector<std::uint32_t> read_code_points(const std::string& path) {
    std::ifstream in;
    io::open_ifstream(in, path, false);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) throw std::runtime_error("Unable to read " + path);
    std::vector<std::uint32_t> values;
    // Each code point takes at least one byte, so the byte count bounds the number of values.
    values.reserve(bytes.size());
    // utfcpp's checked conversion throws on malformed UTF-8, and load_file catches it.
    utf8::utf8to32(bytes.begin(), bytes.end(), std::back_inserter(values));
    return values;
}

}  // namespace

dictionary::dictionary(const language_info& info) : info_(info) {
    if (const auto system_file = choose_system_file(info)) load_file(*system_file);
    const std::string& user_file = info.get_user_dictionary_path();
    if (!user_file.empty() && is_regular_file(user_file)) load_file(user_file);
    const std::string& folder = info.get_userdict_path();
    if (!folder.empty() && is_directory(folder)) {
        std::vector<std::string> files;
        for (directory_listing listing(folder); !listing.ended(); listing.next()) {
            std::string path = path_join(folder, listing.name());
            if (is_regular_file(path)) files.push_back(std::move(path));
        }
        // Sorting the paths makes the file whose rule wins for a shared key independent of the
        // listing order.
        std::sort(files.begin(), files.end());
        for (const std::string& path : files) load_file(path);
    }
    tree_.sort();
}

void dictionary::load_file(const std::string& path) {
    try {
        std::vector<std::uint32_t> input = read_code_points(path);
        if (input.empty()) throw std::invalid_argument("The file is empty");
        // The grammar ends every line with a NEWLINE terminal, so a last line without a line break
        // is given one.
        if (input.back() != '\n' && input.back() != '\r') input.push_back('\n');
        parse_result result = parse_rules(info_, input);
        // try_emplace keeps a replacement already stored, so the earliest file's entry for a word
        // stays.
        for (auto& [word, replacement] : result.words) words_.try_emplace(word, std::move(replacement));
        for (const rule& alternative : result.rules) {
            trie::node& entry = tree_.insert(alternative.key());
            // Assigning the node's rule replaces any rule stored earlier under the same key.
            entry.rule = std::make_unique<rule>(alternative);
        }
    } catch (const std::exception&) {
        // One broken file contributes what it stored so far; the others still load.
    }
}

std::unique_ptr<language_user_dictionary> build_dictionary(const language_info& info) {
    return std::make_unique<dictionary>(info);
}

}  // namespace Orvanel::userdict
