// The pieces of the package client's directory request
// (package_client::do_get_dir_from_server, defined in directory_request.cpp):
// the request address, what the engine has installed, the dictionaries that a
// directory carries, and the error of a response that is no directory.
//
// Threads: any thread; nothing here takes a lock of its own.
#pragma once

#include <stdexcept>
#include <string>

#include "pkg/package_client.hpp"
#include "pkg/package_directory.hpp"

namespace Orvanel {
class engine;
}

namespace Orvanel::pkg {

// A server response that is no JSON or no package directory; carries the
// parser's or the reader's text.
class bad_response_error : public std::runtime_error {
public:
    explicit bad_response_error(const std::exception& cause) : std::runtime_error(cause.what()) {}
};

struct request_address {
    std::string base;
    std::string path;
    query_map query;
};

// base, "/" + path when there is one, then every query entry in key order,
// the first after "?" (or "&" when base has a "?" already), the others after
// "&". Nothing is escaped.
std::string build_url(const request_address& address);

// The version tags of the engine's enabled voices, in list order, joined with "%2b".
std::string installed_voices_param(const engine& current);
// For each enabled language, in list order: its version tag, "." and the
// larger of its own dictionary's version and the downloaded system
// dictionary's, "." and the downloaded user dictionary's (0 without one);
// joined with "%2b".
std::string installed_languages_param(const engine& current, const package_client& client);

// Writes every dictionary the directory carries (versions are not compared)
// and then empties the texts of the records; failures are not reported.
void update_language_dictionaries(package_directory& directory, const package_client& client);
// Writes one dictionary through its ".new" file (synced, renamed), every "-!-"
// of the text as a line break; false when it cannot be written.
bool update_dictionary(const package_client& client, const std::string& language_name, const std::string& kind,
                       const dictionary_entry& entry);

// The largest response body a directory request accepts (64 MiB).
inline constexpr std::size_t max_directory_response = 64u << 20;

}  // namespace Orvanel::pkg
