/*
 * Turns a parsed JSON package directory into typed records, two lookup indexes, and its compact
 * time stamps. read_directory_json walks the top-level object and hands each language entry to
 * read_language_package, which uses read_package_common for the shared members and
 * read_voice_package for each voice. Optional members are assigned only when present, so otherwise
 * the defaults declared on the records remain. A missing required member or a wrong type raises
 * through the json_access helpers part-way through, so the caller gets a whole directory or an
 * exception. parse_directory_time checks the text's shape itself before Boost's ISO parser reads
 * it.
 */
#include "pkg/package_directory.hpp"

#include <stdexcept>

#include <boost/date_time/posix_time/posix_time.hpp>

#include "core/json_access.hpp"

namespace Orvanel::pkg {

namespace json = boost::json;

namespace {

// The member must exist and hold a string; otherwise the json_access helpers raise.
std::string required_string(const json::object& o, std::string_view key) {
    return std::string(json_as_string(json_member(o, key)));
}

// An absent key leaves target untouched, so the record keeps its default (max_rate stays 500,
// retired stays false). A present member still goes through read and so is still type-checked.
template <typename T, typename Read>
void read_optional(const json::object& o, std::string_view key, T& target, Read read) {
    if (const json::value* v = json_find(o, key)) target = read(*v);
}

std::string to_string(const json::value& v) { return std::string(json_as_string(v)); }

// Every member value must be a string; a single other value raises for the whole map.
std::map<std::string, std::string> read_string_map(const json::value& v) {
    std::map<std::string, std::string> result;
    for (const auto& member : json_as_object(v)) result[std::string(member.key())] = to_string(member.value());
    return result;
}

// Both numbers are required once "version" exists, so the record defaults of 1 and 0 are always
// overwritten here.
package_version read_version(const json::value& v) {
    const json::object& o = json_as_object(v);
    package_version version;
    version.major = json_as_uint32(json_member(o, "major"));
    version.minor = json_as_uint32(json_member(o, "minor"));
    return version;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

// Called with the same object the caller reads, so language and voice records take their shared
// members from their own entry.
void read_package_common(const json::value& v, package_common& record) {
    const json::object& o = json_as_object(v);
    record.name = required_string(o, "name");
    read_optional(o, "id", record.id, to_string);
    record.version = read_version(json_member(o, "version"));
    record.dataUrl = required_string(o, "dataUrl");
}

dictionary_entry read_dictionary_entry(const json::value& v) {
    const json::object& o = json_as_object(v);
    dictionary_entry entry;
    entry.version = json_as_uint64(json_member(o, "version"));
    entry.text = required_string(o, "text");
    return entry;
}

// first is "system" and second is "user"; either may be absent and then stays empty.
std::pair<std::optional<dictionary_entry>, std::optional<dictionary_entry>> read_dictionaries(const json::value& v) {
    const json::object& o = json_as_object(v);
    std::pair<std::optional<dictionary_entry>, std::optional<dictionary_entry>> result;
    read_optional(o, "system", result.first, read_dictionary_entry);
    read_optional(o, "user", result.second, read_dictionary_entry);
    return result;
}

voice_package read_voice_package(const json::value& v) {
    const json::object& o = json_as_object(v);
    voice_package voice;
    read_package_common(v, voice);
    voice.ctry2code = required_string(o, "ctry2code");
    voice.ctry3code = required_string(o, "ctry3code");
    read_optional(o, "accent", voice.accent, to_string);
    voice.demoUrl = required_string(o, "demoUrl");
    read_optional(o, "retired", voice.retired, json_as_bool);
    read_optional(o, "retired_message", voice.retired_message, to_string);
    read_optional(o, "max_rate", voice.max_rate, json_as_uint32);
    read_optional(o, "language_switching", voice.language_switching, json_as_bool);
    read_optional(o, "eqUrl", voice.eqUrl, to_string);
    read_optional(o, "eqSub", voice.eqSub, to_string);
    return voice;
}

language_package read_language_package(const json::value& v) {
    const json::object& o = json_as_object(v);
    language_package language;
    read_package_common(v, language);
    language.lang2code = required_string(o, "lang2code");
    language.lang3code = required_string(o, "lang3code");
    language.testMessage = required_string(o, "testMessage");
    // "voices" is required and must be an array; an empty array is accepted.
    for (const json::value& voice : json_as_array(json_member(o, "voices")))
        language.voices.push_back(read_voice_package(voice));
    // Without a "dictionary" object both dictionaries stay empty optionals.
    if (const json::value* dictionary = json_find(o, "dictionary"))
        std::tie(language.system_dictionary, language.user_dictionary) = read_dictionaries(*dictionary);
    read_optional(o, "messages", language.messages, read_string_map);
    read_optional(o, "pseudoEnglishDefaultSetting", language.pseudoEnglishDefaultSetting, json_as_bool);
    read_optional(o, "ifStrings", language.ifStrings, read_string_map);
    return language;
}

// An id wins over the name. Only ASCII A-Z is lowered, and other bytes, UTF-8 included, pass
// unchanged: "En-GB Voice" becomes "en_gb voice".
std::string voice_key(const voice_package& voice) {
    if (voice.id) return *voice.id;
    std::string key = voice.name;
    for (char& c : key) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        else if (c == '-')
            c = '_';
    }
    return key;
}

package_directory read_directory_json(const json::value& document) {
    const json::object& o = json_as_object(document);
    package_directory directory;
    // Copied before any member is read, so the document keeps unknown keys; upgrade_time is never
    // set here and stays empty.
    directory.document = document;
    directory.timestamp = parse_directory_time(required_string(o, "timestamp"));
    for (const json::value& language : json_as_array(json_member(o, "languages")))
        directory.languages.push_back(read_language_package(language));
    for (const auto& entry : json_as_object(json_member(o, "defaultVoices")))
        directory.default_voices[std::string(entry.key())] = read_string_map(entry.value());
    read_optional(o, "ttl", directory.ttl, json_as_uint32);

    // Built only after every language was read. A later entry with the same name or key overwrites
    // an earlier one, and all languages share one voice index, so the same key in two languages
    // keeps the voice of the later language.
    for (const language_package& language : directory.languages) {
        directory.language_index[language.name] = language;
        for (const voice_package& voice : language.voices) directory.voice_index[voice_key(voice)] = voice;
    }
    return directory;
}

directory_time parse_directory_time(const std::string& text) {
    // The basic form needs exactly 15 characters, a 'T' at index 8 and digits everywhere else.
    bool basic_form = text.size() == 15 && text[8] == 'T';
    for (std::size_t i = 0; basic_form && i < text.size(); ++i)
        if (i != 8 && !is_digit(text[i])) basic_form = false;
    auto two_digits = [&](std::size_t at) { return (text[at] - '0') * 10 + (text[at + 1] - '0'); };
    // Hour, minute and second are range-checked here: an hour of 24 or a minute of 60 gets this
    // function's own message. Month and day are left to Boost, which raises its own error.
    if (basic_form && (two_digits(9) > 23 || two_digits(11) > 59 || two_digits(13) > 59)) basic_form = false;
    if (!basic_form) throw std::invalid_argument("Invalid time: expected YYYYMMDDTHHMMSS");
    directory_time time = boost::posix_time::from_iso_string(text);
    // Any special value the ISO parser might return, such as not-a-date-time, is refused with the
    // same message.
    if (time.is_special()) throw std::invalid_argument("Invalid time: expected YYYYMMDDTHHMMSS");
    return time;
}

// parse_directory_time reads this back only when the time has no fractional seconds, since it
// demands exactly 15 characters.
std::string format_directory_time(const directory_time& time) { return boost::posix_time::to_iso_string(time); }

}  // namespace Orvanel::pkg
