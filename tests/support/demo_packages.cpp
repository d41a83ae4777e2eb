#include "support/demo_packages.hpp"

#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <vector>

#include <boost/json/serialize.hpp>
#include <openssl/evp.h>

#include "support/resource_folders.hpp"
#include "support/temp_folder.hpp"
#include "support/zip_writer.hpp"

namespace Orvanel::test {

namespace {

std::string package_id(const std::string& name) {
    std::string id = name;
    for (char& c : id) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c == '-') c = '_';
    }
    return id;
}

// Every file under folder, as (relative name, content), in name order.
std::vector<std::pair<std::string, std::string>> folder_files(const std::string& folder) {
    std::vector<std::pair<std::string, std::string>> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            files.emplace_back(std::filesystem::relative(entry.path(), folder).generic_string(),
                               read_text(entry.path().string()));
    std::sort(files.begin(), files.end());
    return files;
}

boost::json::object version_of(std::uint32_t major, std::uint32_t minor) {
    return {{"major", major}, {"minor", minor}};
}

}  // namespace

demo_setup standard_demo() {
    demo_setup setup;
    setup.languages.push_back({"Russian", "ru", "rus", 0, {{"Anna", "RU", "RUS"}, {"Boris", "BY", "BLR"}}});
    setup.default_voices["ru"] = {{"RU", "anna"}, {"*", "boris"}};
    return setup;
}

std::string zip_bytes(const std::vector<std::pair<std::string, std::string>>& files) {
    temp_folder t;
    std::vector<zip_entry> entries;
    for (const auto& [name, content] : files) entries.push_back({name, content});
    write_zip(t / "archive.zip", entries);
    return read_text(t / "archive.zip");
}

namespace {

std::string base64_of(const unsigned char* bytes, unsigned int size) {
    std::string b64(4 * ((size + 2) / 3) + 1, '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(b64.data()), bytes, static_cast<int>(size));
    b64.resize(static_cast<std::size_t>(n));
    return b64;
}

}  // namespace

std::string md5_base64(const std::string& bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &size, EVP_md5(), nullptr);
    return base64_of(digest, size);
}

std::string file_md5_base64(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in.is_open()) throw std::runtime_error("cannot read " + path);
    const std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    if (!context || EVP_DigestInit_ex(context.get(), EVP_md5(), nullptr) != 1)
        throw std::runtime_error("no MD5 digest");
    std::vector<char> block(1 << 20);
    while (in) {
        in.read(block.data(), static_cast<std::streamsize>(block.size()));
        EVP_DigestUpdate(context.get(), block.data(), static_cast<std::size_t>(in.gcount()));
    }
    if (in.bad()) throw std::runtime_error("cannot read " + path);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_DigestFinal_ex(context.get(), digest, &size);
    return base64_of(digest, size);
}

boost::json::object write_demo_packages(const demo_setup& setup, const std::string& base_url,
                                        const std::function<void(const std::string&, const std::string&)>& put) {
    const auto publish = [&](const std::string& file, const std::string& bytes, boost::json::object& entry) {
        put(file, bytes);
        entry["dataUrl"] = base_url + "/" + file;
        entry["dataMd5"] = md5_base64(bytes);
    };
    temp_folder work;
    boost::json::array languages;
    for (const auto& language : setup.languages) {
        const std::string language_id = package_id(language.name);
        auto description = built_in_language(language.name, language.revision);
        const auto folder = write_language_folder(work / ("languages/" + language_id), description);
        work.write("languages/" + language_id + "/data.bin", "language data of " + language.name);
        boost::json::object entry{{"name", language.name},
                                  {"lang2code", language.lang2code},
                                  {"lang3code", language.lang3code},
                                  {"version", version_of(description.format, description.revision)},
                                  {"testMessage", "Test of " + language.name}};
        publish(language_id + ".zip", zip_bytes(folder_files(folder)), entry);
        boost::json::array voices;
        for (const auto& voice : language.voices) {
            const std::string voice_id = package_id(voice.name);
            voice_folder v;
            v.name = voice.name;
            v.language = language.name;
            v.format = voice.format;
            v.revision = voice.revision;
            const auto voice_path = write_voice_folder(work / ("voices/" + voice_id), v);
            work.write("voices/" + voice_id + "/voice.data", "model of " + voice.name);
            boost::json::object voice_entry{{"name", voice.name},
                                            {"ctry2code", voice.ctry2code},
                                            {"ctry3code", voice.ctry3code},
                                            {"version", version_of(voice.format, voice.revision)}};
            publish(voice_id + ".zip", zip_bytes(folder_files(voice_path)), voice_entry);
            voices.push_back(std::move(voice_entry));
        }
        entry["voices"] = std::move(voices);
        languages.push_back(std::move(entry));
    }
    boost::json::object defaults;
    for (const auto& [code, map] : setup.default_voices) {
        boost::json::object m;
        for (const auto& [region, voice] : map) m[region] = voice;
        defaults[code] = std::move(m);
    }
    boost::json::object addon{{"version", setup.addon_version}};
    publish("addon-" + setup.addon_version + ".nvda-addon", setup.addon_bytes, addon);
    boost::json::object directory{{"timestamp", "20261216T000000"},
                                  {"languages", std::move(languages)},
                                  {"defaultVoices", std::move(defaults)},
                                  {"nvda", std::move(addon)}};
    put("app_server.json", boost::json::serialize(directory));
    return directory;
}

}  // namespace Orvanel::test
