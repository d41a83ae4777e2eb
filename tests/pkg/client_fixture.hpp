// Small package directories for the package client's tests, and a client made
// outside the process-wide registry over a temporary folder.
#pragma once

#include <memory>
#include <string>

#include <boost/json/object.hpp>
#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

#include "pkg/encrypted_file.hpp"
#include "pkg/package_client.hpp"
#include "support/env_guard.hpp"
#include "support/temp_folder.hpp"

namespace Orvanel::pkg::test {

namespace json = boost::json;

inline json::object directory_language(const std::string& name) {
    return {{"name", name},
            {"version", {{"major", 3}, {"minor", 0}}},
            {"dataUrl", "https://data.example/" + name + ".zip"},
            {"lang2code", "en"},
            {"lang3code", "eng"},
            {"testMessage", "Hello"},
            {"voices", json::array{}}};
}

// A valid directory of one language, produced at timestamp.
inline json::object directory_document(const std::string& timestamp = "20250131T083000") {
    return {{"timestamp", timestamp},
            {"languages", json::array{directory_language("English")}},
            {"defaultVoices", json::object{}},
            {"vendorNote", "kept"}};
}

// The JSON content of an encrypted local file.
inline json::value read_encrypted_json(const std::string& path, const local_file_key& key) {
    return json::parse(read_encrypted_file(path, key));
}

// A client over folder/"pkg" with the base name "pc" and a fixed key.
struct client_folder {
    Orvanel::test::temp_folder folder;
    Orvanel::test::env_guard key_variable{local_file_key_variable, "00112233445566778899aabbccddeeff"};
    local_file_key key = local_file_key::from_hex("00112233445566778899aabbccddeeff");

    std::string dir() const { return folder / "pkg"; }
    std::string data_path() const { return folder / "pkg/pc_data"; }
    std::shared_ptr<package_client> make() const {
        return std::make_shared<package_client>(folder.path(), "pkg", "pc", "app", "2.14.1");
    }
};

}  // namespace Orvanel::pkg::test
