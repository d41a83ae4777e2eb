/*
 * Turns small descriptions of installed language and voice folders into real files and supplies
 * the descriptions tests commonly need. built_in_language and data_only_language fill a
 * language_folder; write_language_folder and write_voice_folder turn a description into files
 * through write_text; data_folder_writer places them under the languages or voices folder of its
 * data path. Each write replaces any existing file of the same name.
 */
#include "support/resource_folders.hpp"

#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace Orvanel::test {

namespace {

void write_text(const std::filesystem::path& path, const std::string& content) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    // One check after the write catches a failed open as well as a failed write.
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace

language_folder built_in_language(const std::string& name, std::uint32_t revision) {
    language_folder folder;
    folder.name = name;
    // Russian and English get format 2 and every other name format 1; only Vietnamese also gets
    // graph and locale text, so other names write language.info alone.
    folder.format = (name == "Russian" || name == "English") ? 2 : 1;
    folder.revision = revision;
    if (name == "Vietnamese") {
        folder.graph = "a v\nă v\nb c\nđ c\n";
        folder.locale = "language2 = vi\nlanguage3 = vie\ncountry2 = VN\ncountry3 = VNM\nms_id = 1066\n";
    }
    return folder;
}

language_folder data_only_language(const std::string& name, std::uint32_t revision) {
    language_folder folder;
    folder.name = name;
    folder.revision = revision;
    folder.data_only = true;
    folder.graph = "a v b c c c\n";
    folder.locale = "language2 = dm\nlanguage3 = dmo\ncountry2 = DM\ncountry3 = DMO\nms_id = 4096\n";
    return folder;
}

std::string write_language_folder(const std::string& folder, const language_folder& description) {
    const std::filesystem::path base(folder);
    // Keys come in a fixed order: name, format, revision, then the optional lines; extra_info is
    // appended as is and must bring its own newlines.
    std::string info = "name = " + description.name + "\nformat = " + std::to_string(description.format) +
                       "\nrevision = " + std::to_string(description.revision) + "\n";
    if (description.language_name) info += "language_name = " + *description.language_name + "\n";
    if (description.data_only) info += "data_only = true\n";
    info += description.extra_info;
    write_text(base / "language.info", info);
    // Graph and locale files are written only when set; a set but empty string still writes an
    // empty file.
    if (description.graph) write_text(base / "graph.txt", *description.graph);
    if (description.locale) write_text(base / "locale.info", *description.locale);
    // Sources are written in vector order, so a repeated file name leaves the last content.
    for (const auto& [name, content] : description.userdict_sources)
        write_text(base / "userdict" / "src" / name, content);
    return folder;
}

std::string write_voice_folder(const std::string& folder, const voice_folder& description) {
    std::string info = "name = " + description.name + "\nlanguage = " + description.language +
                       "\nformat = " + std::to_string(description.format) +
                       "\nrevision = " + std::to_string(description.revision) + "\n";
    // The id line is written only when an id is given.
    if (description.id) info += "id = " + *description.id + "\n";
    info += description.extra_info;
    write_text(std::filesystem::path(folder) / "voice.info", info);
    return folder;
}

std::vector<language_folder> eleven_languages() {
    std::vector<language_folder> result;
    // Ten built-in names; the data-only Demo below makes the eleventh.
    for (const char* name : {"Russian", "English", "Esperanto", "Georgian", "Ukrainian", "Kyrgyz", "Tatar",
                             "Brazilian-Portuguese", "Macedonian", "Vietnamese"})
        result.push_back(built_in_language(name));
    result.push_back(data_only_language("Demo"));
    return result;
}

std::string data_folder_writer::add_language(const std::string& id, const language_folder& description) const {
    // The id becomes the folder name under languages; add_voice does the same under voices.
    return write_language_folder((std::filesystem::path(data_path_) / "languages" / id).string(), description);
}

std::string data_folder_writer::add_voice(const std::string& id, const voice_folder& description) const {
    return write_voice_folder((std::filesystem::path(data_path_) / "voices" / id).string(), description);
}

}  // namespace Orvanel::test
