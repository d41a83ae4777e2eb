// Installed language and voice folders for tests, written from small
// descriptions: "language.info" with its optional "graph.txt", "locale.info" and
// packaged user-dictionary source, and "voice.info". A data folder writer lays
// them out as the engine finds them: <data>/languages/<id> and <data>/voices/<id>.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Orvanel::test {

struct language_folder {
    std::string name;
    std::uint32_t format = 1;
    std::uint32_t revision = 0;
    std::optional<std::string> language_name;
    bool data_only = false;
    // Further lines of "language.info", written as they are.
    std::string extra_info;
    // Written only when given.
    std::optional<std::string> graph;
    std::optional<std::string> locale;
    // (file name, content) of files in userdict/src, in the order given.
    std::vector<std::pair<std::string, std::string>> userdict_sources;
};

// A folder of a built-in language with the format its front end serves.
language_folder built_in_language(const std::string& name, std::uint32_t revision = 0);

// A data-only language with a small alphabet (a, b, c; vowel a) and a locale.
language_folder data_only_language(const std::string& name, std::uint32_t revision = 0);

struct voice_folder {
    std::string name;
    std::string language;
    std::uint32_t format = 3;
    std::uint32_t revision = 0;
    std::optional<std::string> id;
    // Further lines of "voice.info", written as they are.
    std::string extra_info;
};

// Write the folder (creating it and its parents) and return its path.
std::string write_language_folder(const std::string& folder, const language_folder& description);
std::string write_voice_folder(const std::string& folder, const voice_folder& description);

// The eleven languages that ship with the engine: the ten built-in ones and one
// data-only language ("Demo").
std::vector<language_folder> eleven_languages();

class data_folder_writer {
public:
    explicit data_folder_writer(std::string data_path) : data_path_(std::move(data_path)) {}

    const std::string& path() const { return data_path_; }
    // <data>/languages/<id>
    std::string add_language(const std::string& id, const language_folder& description) const;
    // <data>/voices/<id>
    std::string add_voice(const std::string& id, const voice_folder& description) const;

private:
    std::string data_path_;
};

}  // namespace Orvanel::test
