// The package directory: the data server's JSON description of every language
// and voice package, read into typed records with a language index and a voice
// index. The reader is all or nothing: a document that breaks a rule raises the
// JSON library's error (json_access.hpp) or the time parser's error, and nothing
// of it is kept. Unknown keys are ignored by the records and kept in `document`.
// Values are plain data: safe to copy and to read from any thread.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <boost/date_time/posix_time/ptime.hpp>
#include <boost/json/value.hpp>

namespace Orvanel::pkg {

struct package_version {
    std::uint32_t major = 1;
    std::uint32_t minor = 0;
};

struct dictionary_entry {
    std::uint64_t version = 0;
    // Every "-!-" in it stands for a line break.
    std::string text;
};

// Members shared by language and voice packages.
struct package_common {
    std::string name;
    std::optional<std::string> id;
    package_version version;
    std::string dataUrl;
};

struct voice_package : package_common {
    std::string ctry2code;
    std::string ctry3code;
    std::optional<std::string> accent;
    std::string demoUrl;
    bool retired = false;
    std::string retired_message;
    std::uint32_t max_rate = 500;
    bool language_switching = true;
    std::optional<std::string> eqUrl;
    std::optional<std::string> eqSub;
};

struct language_package : package_common {
    std::string lang2code;
    std::string lang3code;
    std::string testMessage;
    std::vector<voice_package> voices;
    std::optional<dictionary_entry> system_dictionary;
    std::optional<dictionary_entry> user_dictionary;
    std::map<std::string, std::string> messages;
    std::map<std::string, std::string> ifStrings;
    bool pseudoEnglishDefaultSetting = true;
};

using directory_time = boost::posix_time::ptime;

struct package_directory {
    // The document exactly as read, unknown keys included.
    boost::json::value document;
    // Not a valid time until read.
    directory_time timestamp;
    std::optional<directory_time> upgrade_time;
    std::vector<language_package> languages;
    // language code -> (region code or "*" -> voice id)
    std::map<std::string, std::map<std::string, std::string>> default_voices;
    std::optional<std::uint32_t> ttl;
    // language name -> the last language of that name
    std::map<std::string, language_package> language_index;
    // voice key (id, else the name lower-cased with "-" as "_") -> the last voice of that key
    std::map<std::string, voice_package> voice_index;
};

// The lifetime in seconds that applies when the document has no "ttl".
constexpr std::uint32_t default_directory_ttl = 86400;

package_directory read_directory_json(const boost::json::value& document);
language_package read_language_package(const boost::json::value& v);
voice_package read_voice_package(const boost::json::value& v);
void read_package_common(const boost::json::value& v, package_common& record);
std::pair<std::optional<dictionary_entry>, std::optional<dictionary_entry>> read_dictionaries(
    const boost::json::value& v);
dictionary_entry read_dictionary_entry(const boost::json::value& v);

// The voice index key of a voice: its id, else its name with A-Z lower-cased and
// every "-" replaced by "_".
std::string voice_key(const voice_package& voice);

// A time in the basic ISO 8601 form YYYYMMDDTHHMMSS (UTC). A text of another form
// raises "Invalid time: expected YYYYMMDDTHHMMSS" (std::invalid_argument); a date
// or time out of range raises the time library's error.
directory_time parse_directory_time(const std::string& text);
std::string format_directory_time(const directory_time& time);

}  // namespace Orvanel::pkg
