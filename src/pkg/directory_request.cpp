/*
 * Asks the data server for the package directory. package_client::do_get_dir_from_server builds
 * the query from the cached directory, the engine's enabled voices and languages, and pending
 * reports. It then downloads and parses the answer, writes the dictionaries it carries and the
 * cache, and acknowledges how far it got. The exchange runs under the server lock.
 */
#include "pkg/directory_request.hpp"

#include <mutex>

#include <boost/json/parse.hpp>
#include <openssl/rand.h>

#include "core/json_access.hpp"
#include "core/path.hpp"
#include "core/read_version_file.hpp"
#include "pkg/curl.hpp"
#include "pkg/report_statistic.hpp"
#include "pkg/reported_string_set.hpp"
#include "synthesis/engine.hpp"
#include "synthesis/engine_holder.hpp"

namespace Orvanel::pkg {

namespace {

// A percent-encoded plus sign, so that one query value can list several items.
constexpr const char* list_separator = "%2b";

// 8 lower-case hexadecimal digits of 4 random bytes; empty without random bytes.
std::string cache_buster() {
    unsigned char bytes[4];
    // Without random bytes, the "cb" parameter is sent empty.
    if (RAND_bytes(bytes, sizeof bytes) != 1) return {};
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    for (unsigned char b : bytes) {
        // High then low half of each byte: 0xa7 gives "a7".
        text += digits[b >> 4];
        text += digits[b & 15];
    }
    return text;
}

// The version of a downloaded dictionary file, when there is one.
std::optional<std::uint64_t> downloaded_version(const package_client& client, const std::string& language,
                                                const std::string& kind) {
    try {
        const std::string path = client.dictionary_path(language, kind);
        // A missing file, or any exception while finding or reading it, counts as no version.
        if (!is_regular_file(path)) return std::nullopt;
        return read_version_file(path);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// Sends the acknowledgement of the stage reached when the request ends, on
// every path; its failures are swallowed.
class request_ack {
public:
    request_ack(curl_handle handle, std::string address) : handle_(std::move(handle)), address_(std::move(address)) {}
    ~request_ack() {
        try {
            curl_global_setup();
            // The sink accepts and drops the answer; the stage letter is appended to the request's
            // own address.
            curl_get(handle_, address_ + "&ack=" + stage, [](const char*, std::size_t) { return true; });
        } catch (...) {
        }
    }
    request_ack(const request_ack&) = delete;
    request_ack& operator=(const request_ack&) = delete;

    // '3' if parsing fails, '2' once the answer is parsed, '1' once the dictionaries and the cache
    // are written.
    char stage = '3';

private:
    curl_handle handle_;
    std::string address_;
};

}  // namespace

std::string build_url(const request_address& address) {
    std::string url = address.base;
    if (!address.path.empty()) url += "/" + address.path;
    bool first = true;
    for (const auto& [key, value] : address.query) {
        // "?" starts the query unless the base already has one; values are appended without
        // encoding. Example: base "h?p=1" with as=x gives "h?p=1&as=x".
        url += first && address.base.find('?') == std::string::npos ? "?" : "&";
        url += key;
        url += "=";
        url += value;
        first = false;
    }
    return url;
}

std::string installed_voices_param(const engine& current) {
    std::string joined;
    const auto& voices = current.get_voice_list();
    for (auto it = next_enabled_resource(voices.begin(), voices.end()); it != voices.end();
         it = next_enabled_resource(std::next(it), voices.end())) {
        if (!joined.empty()) joined += list_separator;
        // Two enabled voices with tags A and B give "A%2bB"; no enabled voice gives an empty
        // string.
        joined += it->second->get_version_tag();
    }
    return joined;
}

std::string installed_languages_param(const engine& current, const package_client& client) {
    std::string joined;
    const auto& languages = current.get_language_list();
    bool first = true;
    for (auto it = next_enabled_resource(languages.begin(), languages.end()); it != languages.end();
         it = next_enabled_resource(std::next(it), languages.end())) {
        const auto& info = *it->second;
        std::uint64_t system = info.get_dictionary_version();
        std::uint64_t user = 0;
        // The larger of the built-in and the downloaded system dictionary version. Example: tag T,
        // built-in 5, downloaded 7 and no user dictionary give "T.7.0".
        if (auto v = downloaded_version(client, info.get_name(), "system")) system = std::max(system, *v);
        if (auto v = downloaded_version(client, info.get_name(), "user")) user = *v;
        if (!first) joined += list_separator;
        joined += info.get_version_tag() + "." + std::to_string(system) + "." + std::to_string(user);
        first = false;
    }
    return joined;
}

bool update_dictionary(const package_client& client, const std::string& language_name, const std::string& kind,
                       const dictionary_entry& entry) {
    try {
        const std::string path = client.dictionary_path(language_name, kind);
        std::string text;
        text.reserve(entry.text.size());
        for (std::size_t pos = 0;;) {
            // Each "-!-" becomes a newline: "a-!-b" is written as "a\nb".
            const std::size_t marker = entry.text.find("-!-", pos);
            text.append(entry.text, pos, marker == std::string::npos ? std::string::npos : marker - pos);
            if (marker == std::string::npos) break;
            text += '\n';
            pos = marker + 3;
        }
        write_file_replacing(path, text, ".new");
        return true;
    } catch (const std::exception&) {
        // Any exception while naming or writing the file turns into false.
        return false;
    }
}

void update_language_dictionaries(package_directory& directory, const package_client& client) {
    auto write_and_empty = [&](const std::string& name, const char* kind, std::optional<dictionary_entry>& entry) {
        if (!entry) return;
        // Its result is ignored, and the text is emptied whether or not the write worked.
        update_dictionary(client, name, kind, *entry);
        entry->text.clear();
    };
    for (auto& language : directory.languages) {
        write_and_empty(language.name, "system", language.system_dictionary);
        write_and_empty(language.name, "user", language.user_dictionary);
    }
    // The index holds the last record of every name: the same entries, emptied too.
    for (auto& [name, language] : directory.language_index) {
        if (language.system_dictionary) language.system_dictionary->text.clear();
        if (language.user_dictionary) language.user_dictionary->text.clear();
    }
}

std::optional<package_directory> package_client::do_get_dir_from_server(const query_map& extra) {
    const auto current = current_engine();
    const std::string base = data_server_address_.get();
    // Checked before the lock is taken, so a client with no address fails at once.
    if (base.empty()) throw std::runtime_error("No data server address is configured");

    std::lock_guard hold(server_lock());
    std::optional<char> status;
    // The cached directory supplies the install id and code; status, when set, is sent as "rf".
    const auto old = read_cached_directory(true, status);

    curl_global_setup();
    const auto handle = make_curl_handle(base);

    request_address address{base, "", {}};
    auto& query = address.query;
    query["as"] = app_id_;
    if (old) {
        const auto& document = json_as_object(old->document);
        if (const auto* id = json_find(document, "installId")) query["i"] = std::string(json_as_string(*id));
        if (const auto* code = json_find(document, "tcode")) query["tc"] = std::string(json_as_string(*code));
    }
    if (status) query["rf"] = std::string(1, *status);
    query["cb"] = cache_buster();
    query["cv"] = engine_version_;
    // With no current engine, both lists are sent empty.
    query["iv"] = current ? installed_voices_param(*current) : std::string();
    query["il"] = current ? installed_languages_param(*current, *this) : std::string();
    // Extra parameters may replace those above, but "t", "uv" and the statistics are set after
    // them and win.
    for (const auto& [key, value] : extra) query[key] = value;
    query["t"] = "dir";
    query["uv"] = reported_string_set::instance().join();
    for (const auto& [key, value] : report_statistic::instance().query_params()) query[key] = value;
    const std::string url = build_url(address);

    std::string body;
    curl_get(handle, url, [&](const char* data, std::size_t size) {
        // Refusing past max_directory_response aborts the transfer, and curl_get then throws
        // before anything below runs.
        if (body.size() + size > max_directory_response) return false;
        body.append(data, size);
        return true;
    });

    // Reached only after a complete download, so a failed request keeps the pending strings and
    // statistics for the next one.
    reported_string_set::instance().reset();
    report_statistic::instance().reset();

    // Created only after the download succeeds; from here on, every way out, thrown or returned,
    // tries to send one acknowledgement.
    request_ack ack(handle, url);
    package_directory directory;
    try {
        boost::json::parse_options options;
        // Deeper nesting is refused by the parser and reported as a bad response.
        options.max_depth = 32;
        directory = read_directory_json(boost::json::parse(body, {}, options));
    } catch (const std::exception& e) {
        throw bad_response_error(e);
    }
    ack.stage = '2';
    try {
        update_language_dictionaries(directory, *this);
        write_cached_directory(directory.document);
        // A write failure leaves the stage at '2', and the fetched directory is still stored and
        // returned.
        ack.stage = '1';
    } catch (const std::exception&) {
        // The client still takes the new directory.
    }
    store_directory(directory);
    auto& document = directory.document.as_object();
    // Added only when the server did not send it, and only after the cache was written.
    if (!document.contains("localTtl")) document["localTtl"] = compute_local_ttl(directory.document);
    return directory;
}

}  // namespace Orvanel::pkg
