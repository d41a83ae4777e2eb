/*
 * Checks how published dictionaries are read from a package directory and how downloaded
 * dictionary files are named. directory_with builds a minimal directory JSON text with one
 * language entry per pair, adding a "dictionary" member only when its text is non-empty, and
 * parses it through read_directory_json. The tests then look languages up with
 * find_published_language and call dictionary_path with a table of folders, client names,
 * languages and kinds.
 */
#include "pkg/language_dictionaries.hpp"

#include <stdexcept>

#include <boost/json/parse.hpp>
#include <gtest/gtest.h>

namespace Orvanel::pkg {
namespace {

// A directory whose languages publish the given "dictionary" objects (JSON text, or empty for none).
package_directory directory_with(const std::vector<std::pair<std::string, std::string>>& languages) {
    // The timestamp and the empty defaultVoices are there because read_directory_json refuses a
    // directory without them.
    std::string text = R"({"timestamp": "20250131T083000", "defaultVoices": {}, "languages": [)";
    bool first = true;
    for (const auto& [name, dictionary] : languages) {
        // A comma goes before every entry but the first, so the array stays valid JSON for any
        // count, including none.
        if (!first) text += ",";
        first = false;
        text += R"({"name": ")" + name +
                R"(", "version": {"major": 1, "minor": 0}, "dataUrl": "https://data.example/x.zip",)"
                R"( "lang2code": "ru", "lang3code": "rus", "testMessage": "t", "voices": [])";
        // The dictionary text is pasted in as raw JSON, not quoted, so each row supplies a whole
        // object.
        if (!dictionary.empty()) text += R"(, "dictionary": )" + dictionary;
        text += "}";
    }
    text += "]}";
    return read_directory_json(boost::json::parse(text));
}

TEST(LanguageDictionaries, ReadsThePublishedDictionariesOfALanguage) {
    const auto directory = directory_with({
        {"Russian",
         R"({"system": {"version": 18446744073709551615, "text": "a-!-b"}, "user": {"version": 3, "text": "u"}})"},
        {"English", R"({"user": {"version": 4, "text": "e"}})"},
        {"Tatar", ""},
    });
    auto russian = find_published_language(directory, "Russian");
    ASSERT_TRUE(russian && russian->system_dictionary && russian->user_dictionary);
    // The system version is the largest 64-bit unsigned value, which a double cannot hold exactly,
    // so this checks it is read at full precision.
    EXPECT_EQ(russian->system_dictionary->version, 18446744073709551615ull);
    EXPECT_EQ(russian->system_dictionary->text, "a-!-b");
    EXPECT_EQ(russian->user_dictionary->version, 3u);
    auto english = find_published_language(directory, "English");
    ASSERT_TRUE(english);
    EXPECT_FALSE(english->system_dictionary);
    ASSERT_TRUE(english->user_dictionary);
    EXPECT_EQ(english->user_dictionary->text, "e");
    auto tatar = find_published_language(directory, "Tatar");
    ASSERT_TRUE(tatar);
    // A language without a "dictionary" member is still found; both of its dictionaries are just
    // empty.
    EXPECT_FALSE(tatar->system_dictionary || tatar->user_dictionary);
    // Lookup by name is case-sensitive, so "russian" finds nothing, and an unlisted name also
    // gives nothing.
    EXPECT_FALSE(find_published_language(directory, "russian"));
    EXPECT_FALSE(find_published_language(directory, "Georgian"));
}

TEST(LanguageDictionaries, NamesTheDownloadedDictionaryFiles) {
    struct row {
        std::string folder, client, language, kind, result, error;
    };
    // Each path is folder + "/" + client + "-dict-" + language + "-" + kind; a trailing "/" on the
    // folder is not doubled, as the second row shows.
    const row rows[] = {
        {"/cache/dicts", "orvanel", "Russian", "system", "/cache/dicts/orvanel-dict-Russian-system", ""},
        {"/cache/dicts/", "orvanel", "Brazilian-Portuguese", "user",
         "/cache/dicts/orvanel-dict-Brazilian-Portuguese-user", ""},
        {"/cache/dicts", "orvanel", "../../etc", "user", "", "Invalid dictionary file name"},
        {"/cache/dicts", "orvanel", "a\nb", "user", "", "Invalid dictionary file name"},
        {"", "orvanel", "Russian", "user", "", "Empty path component"},
    };
    // Rows with an empty error expect a path; a row that should throw but does not fails on the
    // EXPECT_TRUE, and a throw in a path row fails the comparison with "".
    for (const auto& r : rows) {
        SCOPED_TRACE(r.language);
        try {
            EXPECT_EQ(dictionary_path(r.folder, r.client, r.language, r.kind), r.result);
            EXPECT_TRUE(r.error.empty());
        } catch (const std::invalid_argument& e) {
            EXPECT_EQ(e.what(), r.error);
        }
    }
}

}  // namespace
}  // namespace Orvanel::pkg
