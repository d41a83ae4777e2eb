// Any bytes as the package directory document, with a second part as the page's
// language list ("wvlangs" of the "ready" command):
//  - parsed in one piece and, as the application's fetch does, in blocks as it
//    arrives: both parsers agree;
//  - the package client's reader builds the records with their indexes, or
//    raises; the indexes hold what the records say;
//  - the client writes the dictionaries it carries into its own folder and
//    nowhere else;
//  - the client's lookups, the remaining lifetime and the application's raw
//    reading (the first-voice choice and the update check over an empty data
//    folder) take the document or refuse it with an error.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <boost/json.hpp>
#include <utf8.h>

#include "app/first_voice.hpp"
#include "fuzz_support.hpp"
#include "pkg/directory_request.hpp"
#include "pkg/language_dictionaries.hpp"
#include "pkg/package_client.hpp"
#include "pkg/package_directory.hpp"
#include "support/temp_folder.hpp"

namespace {

namespace fs = std::filesystem;
namespace json = boost::json;
using Orvanel::fuzz::check;

// Equal values, a NaN counting as equal to a NaN (the library reads a number
// such as 0e4007 as one).
bool same_value(const json::value& a, const json::value& b) {
    if (a.is_double() && b.is_double() && std::isnan(a.get_double())) return std::isnan(b.get_double());
    if (a.kind() != b.kind()) return false;
    if (a.is_array()) {
        const auto &x = a.get_array(), &y = b.get_array();
        if (x.size() != y.size()) return false;
        for (std::size_t i = 0; i < x.size(); ++i)
            if (!same_value(x[i], y[i])) return false;
        return true;
    }
    if (a.is_object()) {
        const auto &x = a.get_object(), &y = b.get_object();
        if (x.size() != y.size()) return false;
        for (auto i = x.begin(), j = y.begin(); i != x.end(); ++i, ++j)
            if (i->key() != j->key() || !same_value(i->value(), j->value())) return false;
        return true;
    }
    return a == b;
}

// Parses text in blocks of the given size, as the data arrives from the server.
json::value parse_in_blocks(std::string_view text, std::size_t block, json::error_code& error) {
    json::stream_parser parser;
    for (std::size_t at = 0; at < text.size() && !error; at += block)
        parser.write(text.data() + at, std::min(block, text.size() - at), error);
    if (!error) parser.finish(error);
    return error ? json::value() : parser.release();
}

// The dictionaries that a directory carries are written into the client's
// folder under names made of their language's name: nothing may land
// anywhere else, and the records keep no text afterwards.
void write_dictionaries(Orvanel::pkg::package_directory& directory) {
    static const Orvanel::test::temp_folder sandbox;
    static const auto client =
        std::make_shared<Orvanel::pkg::package_client>(sandbox.path(), "pkg", "pc", "fuzz", "1.0");
    Orvanel::pkg::update_language_dictionaries(directory, *client);
    for (const auto& language : directory.languages)
        for (const auto* entry : {&language.system_dictionary, &language.user_dictionary})
            check(!*entry || (*entry)->text.empty(), "a written dictionary leaves no text in its record");
    const fs::path folder = client->get_dir();
    std::vector<fs::path> written;
    for (const auto& file : fs::recursive_directory_iterator(sandbox.path())) {
        const fs::path& path = file.path();
        if (path == folder) continue;
        check(path.parent_path() == folder && fs::is_regular_file(fs::symlink_status(path)) &&
                  path.filename().string().rfind("pc-dict-", 0) == 0,
              "a dictionary is a file of the client's folder", path.string());
        written.push_back(path);
    }
    for (const auto& path : written) fs::remove(path);
}

void read_as_client(const json::value& document) {
    using namespace Orvanel::pkg;
    package_directory directory;
    try {
        directory = read_directory_json(document);
    } catch (const std::exception&) {
        return;
    }
    check(same_value(directory.document, document), "the document is kept as read");
    std::size_t voices = 0;
    for (const auto& language : directory.languages) {
        check(directory.language_index.count(language.name) == 1, "every language is indexed", language.name);
        for (const auto& voice : language.voices) {
            check(directory.voice_index.count(voice_key(voice)) == 1, "every voice is indexed", voice_key(voice));
            ++voices;
        }
    }
    check(directory.language_index.size() <= directory.languages.size(), "no language index entry of its own");
    check(directory.voice_index.size() <= voices, "no voice index entry of its own");
    for (const auto& [name, language] : directory.language_index) (void)find_published_language(directory, name);
    (void)compute_local_ttl(directory.document, directory.timestamp);
    write_dictionaries(directory);
}

void read_as_application(const json::value& document, std::string_view display_languages) {
    static const Orvanel::test::temp_folder data;  // no package installed
    const Orvanel::app::log_function no_log;
    json::object args;
    args["wvlangs"] = json::string(display_languages);
    try {
        Orvanel::app::install_queue queue;
        Orvanel::app::choose_first_voice(document, args, data.path(), queue, no_log);
        check(queue.empty() || queue.size() == 2, "a first language comes with its voice");
        Orvanel::app::check_updates(document, data.path(), queue, no_log);
    } catch (const std::exception&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto parts = Orvanel::fuzz::split_parts(data, size, 2);
    json::parse_options options;
    options.max_depth = 32;
    json::error_code error;
    const json::value document = json::parse(parts[0], error, {}, options);

    json::error_code block_error;
    const json::value in_blocks = parse_in_blocks(parts[0], 1 + size % 7, block_error);
    check(bool(error) == bool(block_error), "both parsers agree on", error ? error.message() : block_error.message());
    if (error) return 0;
    check(same_value(in_blocks, document), "both parsers give the same value");

    read_as_client(document);
    // The page's arguments arrive as JSON text: valid UTF-8.
    if (utf8::is_valid(parts[1].begin(), parts[1].end())) read_as_application(document, parts[1]);
    return 0;
}
