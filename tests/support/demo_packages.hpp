// A package directory with its language and voice archives, made by our own
// writers: the data server serves them to the tests and to scripts/run. Each
// archive holds the folder a package installs (its ".info" file and a data
// file); the directory names them with their addresses and base64 MD5s.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <boost/json/object.hpp>

namespace Orvanel::test {

struct demo_voice {
    std::string name;
    std::string ctry2code;
    std::string ctry3code;
    std::uint32_t format = 3;
    std::uint32_t revision = 0;
};

struct demo_language {
    std::string name;  // one of the built-in languages, such as "Russian"
    std::string lang2code;
    std::string lang3code;
    std::uint32_t revision = 0;
    std::vector<demo_voice> voices;
};

struct demo_setup {
    std::vector<demo_language> languages;
    // language code -> (region or "*" -> voice id)
    std::map<std::string, std::map<std::string, std::string>> default_voices;
    std::string addon_version = "1.0.0";
    std::string addon_bytes = "demo screen-reader add-on";
};

// One language with two voices, as scripts/run serves it.
demo_setup standard_demo();

// Writes "<id>.zip" for every package, the add-on file and "app_server.json"
// through put(name, content); base_url is the address the files are served
// under (dataUrl = base_url + "/" + name). Returns the directory document.
boost::json::object write_demo_packages(const demo_setup& setup, const std::string& base_url,
                                        const std::function<void(const std::string&, const std::string&)>& put);

// The bytes of a zip archive of the given (name, content) files.
std::string zip_bytes(const std::vector<std::pair<std::string, std::string>>& files);

// The base64 text of the MD5 digest of bytes.
std::string md5_base64(const std::string& bytes);

// The same for a file's content, read block by block (archives too large to hold).
std::string file_md5_base64(const std::string& path);

}  // namespace Orvanel::test
