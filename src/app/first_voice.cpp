/*
 * Chooses what the ready task should install. parse_display_languages turns the "wvlangs" argument
 * into weighted preferences. choose_first_voice matches those preferences against the directory's
 * languages and default-voice map and, only when no voice is installed, queues one language
 * followed by one of its voices. check_updates walks the directory instead and queues each
 * installed package whose installed version is older.
 */
#include "app/first_voice.hpp"

#include <algorithm>
#include <locale>
#include <sstream>

#include <boost/regex.hpp>

#include "app/app_settings.hpp"
#include "app/installed_packages.hpp"
#include "app/inventory.hpp"
#include "app/package_files.hpp"
#include "core/path.hpp"
#include "core/json_access.hpp"

namespace Orvanel::app {

namespace {

void write(const log_function& log, const std::string& line) {
    if (log) log(line);
}

std::string ascii_case(std::string s, bool upper) {
    for (char& c : s) {
        if (upper && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (!upper && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return s;
}

// The classic locale makes the "." in a weight such as 0.9 read the same under any user locale.
float classic_float(const std::string& text) {
    std::istringstream in(text);
    in.imbue(std::locale::classic());
    float q = 0;
    in >> q;
    return q;
}

std::string string_member(const boost::json::object& o, std::string_view key) {
    return std::string(json_as_string(json_member(o, key)));
}

}  // namespace

std::vector<language_preference> parse_display_languages(const boost::json::object& args, const log_function& log) {
    std::vector<language_preference> list;
    if (const auto* wvlangs = json_find(args, "wvlangs")) {
        const std::string text(json_as_string(*wvlangs));
        write(log, "wvlangs=" + text);
        // Splits on commas with any surrounding spaces, then matches each piece whole:
        // "en-US,en;q=0.9, fr;q=0.8" gives en/US weight 1, en weight 0.9 and fr weight 0.8. A
        // piece that does not match is skipped, including any weight not written as 0.<digits>, so
        // "de;q=1" is dropped.
        static const boost::regex separator(R"(\s*,\s*)", boost::regex::perl);
        static const boost::regex item(R"(([a-zA-Z]+)(?:\-([a-zA-Z]+))?(?:;q=(0\.[0-9]+))?)", boost::regex::perl);
        boost::sregex_token_iterator it(text.begin(), text.end(), separator, -1), end;
        for (; it != end; ++it) {
            const std::string piece = *it;
            write(log, "wvlang " + piece);
            boost::smatch m;
            if (!boost::regex_match(piece, m, item)) continue;
            language_preference p;
            p.language = ascii_case(m[1].str(), false);
            write(log, "Language " + p.language);
            if (m[2].matched) {
                p.region = ascii_case(m[2].str(), true);
                write(log, "Country " + p.region);
            }
            if (m[3].matched) {
                p.q = classic_float(m[3].str());
                write(log, "Priority " + m[3].str());
            }
            list.push_back(std::move(p));
        }
    }
    // The en/US fallback is added after sorting, so it always comes last with weight 0, even when
    // the list is empty or already names en/US.
    sort_language_preferences(list);
    list.push_back({"en", "US", 0.0f});
    return list;
}

void sort_language_preferences(std::vector<language_preference>& list) {
    // Stable, so preferences of equal weight keep the order the argument gives them.
    std::stable_sort(list.begin(), list.end(),
                     [](const language_preference& a, const language_preference& b) { return a.q > b.q; });
}

void choose_first_voice(const boost::json::value& directory, const boost::json::object& args,
                        const std::string& data_folder, install_queue& queue, const log_function& log) {
    write(log, "Checking if a first voice needs to be installed");
    // Only voice folders whose info can be read are listed; one such voice ends the check with
    // nothing queued.
    if (!list_installed(data_folder, "voice", log).empty()) {
        write(log, "There are voices installed already");
        return;
    }
    const auto& dir = json_as_object(directory);
    const auto& default_voices = json_as_object(json_member(dir, "defaultVoices"));
    const auto preferences = parse_display_languages(args, log);
    const auto& languages = json_as_array(json_member(dir, "languages"));

    std::optional<boost::json::object> selected_language;
    std::optional<boost::json::object> selected_voice;
    for (const auto& pref : preferences) {
        if (selected_voice) break;
        write(log, "Looking for default voice for " + pref.language + " " + pref.region);
        for (const auto& language_value : languages) {
            if (selected_voice) break;
            const auto& language = json_as_object(language_value);
            const std::string lang2 = string_member(language, "lang2code");
            // A preference matches a language by its two- or three-letter code, but the
            // default-voice map is looked up by the two-letter code only.
            if (lang2 != pref.language && string_member(language, "lang3code") != pref.language) continue;
            write(log, "Found " + pref.language);
            auto candidate = with_package_id(language);
            std::string country_voice, language_voice;
            if (const auto* map_value = json_find(default_voices, lang2)) {
                write(log, "Default voice map exists");
                const auto& map = json_as_object(*map_value);
                if (!pref.region.empty())
                    if (const auto* v = json_find(map, pref.region)) {
                        country_voice = std::string(json_as_string(*v));
                        write(log, "Default country voice " + country_voice);
                    }
                if (const auto* v = json_find(map, "*")) {
                    language_voice = std::string(json_as_string(*v));
                    write(log, "Language voice " + language_voice);
                }
            }
            for (const auto& voice_value : json_as_array(json_member(language, "voices"))) {
                auto voice = with_package_id(json_as_object(voice_value));
                const std::string id(json_as_string(json_member(voice, "id")));
                // The first rule that applies decides: the map's country voice, else its "*"
                // language voice, else with no region the first voice listed, else a voice whose
                // country code of the region's length, 2 or 3 letters, equals the region. A
                // country voice that no listed voice carries selects nothing in this language, and
                // the search moves on. A region of another length selects nothing unless the map
                // names a voice.
                bool select = false;
                if (!country_voice.empty())
                    select = id == country_voice;
                else if (!language_voice.empty())
                    select = id == language_voice;
                else if (pref.region.empty())
                    select = true;
                else if (pref.region.size() == 2)
                    select = json_find(voice, "ctry2code") && json_as_string(voice.at("ctry2code")) == pref.region;
                else if (pref.region.size() == 3)
                    select = json_find(voice, "ctry3code") && json_as_string(voice.at("ctry3code")) == pref.region;
                if (select) {
                    selected_language = candidate;
                    write(log, "Selected " + redacted_json(voice));
                    selected_voice = std::move(voice);
                    break;
                }
            }
        }
    }
    // The language is queued ahead of its voice; both are set by the same match.
    if (selected_voice) {
        queue.push_back({std::move(*selected_language), "language"});
        queue.push_back({std::move(*selected_voice), "voice"});
    }
}

void check_updates(const boost::json::value& directory, const std::string& data_folder, install_queue& queue,
                   const log_function& log) {
    // Voices are examined only under a language whose folder exists; an id that is not a plain
    // path component makes package_folder throw out of this loop.
    for (const auto& language_value : json_as_array(json_member(json_as_object(directory), "languages"))) {
        const auto& language = json_as_object(language_value);
        if (!check_package_update(language, "language", data_folder, queue, log)) continue;
        for (const auto& voice : json_as_array(json_member(language, "voices")))
            check_package_update(json_as_object(voice), "voice", data_folder, queue, log);
    }
}

bool check_package_update(const boost::json::object& entry, const std::string& type, const std::string& data_folder,
                          install_queue& queue, const log_function& log) {
    // Answers true whenever the folder exists, queued or not; an unreadable info file counts as
    // outdated, so that package is queued again.
    auto with_id = with_package_id(entry);
    const std::string folder = package_folder_of_entry(data_folder, with_id, type);
    if (!is_directory(folder)) return false;
    if (!is_up_to_date(data_folder, with_id, type, log)) {
        write(log, "Need to update to " + redacted_json(with_id));
        queue.push_back({std::move(with_id), type});
    }
    return true;
}

}  // namespace Orvanel::app
