// Writes the seed inputs of the fuzz targets, made by our own writers:
//   fuzz_seeds FOLDER
// leaves FOLDER/<target>/<seed> for the targets that have seeds (an earlier
// seed of the same name is replaced). scripts/fuzz runs it before fuzzing.
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include <boost/json.hpp>

#include "fuzz_support.hpp"
#include "fuzz_voice.hpp"
#include "pkg/encrypted_file.hpp"
#include "support/demo_packages.hpp"
#include "support/temp_folder.hpp"
#include "support/voice_data_writer.hpp"
#include "support/zip_writer.hpp"

namespace {

namespace fs = std::filesystem;
namespace json = boost::json;
using namespace Orvanel;

class seed_folder {
public:
    seed_folder(const fs::path& root, const std::string& target) : folder_(root / target) {
        fs::create_directories(folder_);
    }
    void put(const std::string& name, const std::string& bytes) const {
        std::ofstream(folder_ / name, std::ios::binary | std::ios::trunc) << bytes;
    }

private:
    fs::path folder_;
};

json::object demo_directory(std::map<std::string, std::string>* archives = nullptr) {
    return test::write_demo_packages(test::standard_demo(), "https://data.example/app_server",
                                     [&](const std::string& name, const std::string& bytes) {
                                         if (archives && name.size() > 4 && name.substr(name.size() - 4) == ".zip")
                                             (*archives)[name] = bytes;
                                     });
}

void package_directory_seeds(const fs::path& root) {
    const seed_folder seeds(root, "package_directory");
    json::object directory = demo_directory();
    seeds.put("demo", fuzz::join_parts({json::serialize(directory), "ru-RU,en;q=0.5"}));

    // Every optional key of the client's records, and two languages of one name.
    json::object full = directory;
    full["ttl"] = 7200;
    full["installId"] = "i-1";
    full["tcode"] = "t-1";
    full["upgrade_time"] = "20261216T010000";
    auto& languages = full["languages"].as_array();
    auto& language = languages[0].as_object();
    language["id"] = "russian";
    language["dictionary"] = json::object{{"system", json::object{{"version", 3}, {"text", "a-!-b"}}},
                                          {"user", json::object{{"version", 1}, {"text", ""}}}};
    language["messages"] = json::object{{"hello", "privet"}};
    language["ifStrings"] = json::object{{"k", "v"}};
    language["pseudoEnglishDefaultSetting"] = false;
    auto& voice = language["voices"].as_array()[0].as_object();
    voice["id"] = "Tessa";
    voice["accent"] = "north";
    voice["demoUrl"] = "https://data.example/demo.ogg";
    voice["retired"] = true;
    voice["retired_message"] = "gone";
    voice["max_rate"] = 300.0;
    voice["language_switching"] = false;
    voice["eqUrl"] = "https://data.example/eq";
    voice["eqSub"] = "sub";
    for (auto& v : language["voices"].as_array()) v.as_object()["demoUrl"] = "https://data.example/demo.ogg";
    languages.push_back(languages[0]);
    seeds.put("full", fuzz::join_parts({json::serialize(full), "en-US,ru;q=0.9,fr-CA;q=0.1"}));
    seeds.put("regions", fuzz::join_parts({json::serialize(directory), "ru-RUS, ru ,xx-YY;q=0.3"}));
    // The JSON library reads 0e4007 as a NaN, which equals nothing, not even
    // itself: once taken for two parsers that disagree.
    std::string nan_version = json::serialize(full);
    nan_version.replace(nan_version.find("\"version\":3"), 11, "\"version\":0e4007");
    seeds.put("nan_number", fuzz::join_parts({nan_version, "ru"}));
}

void package_archive_seeds(const fs::path& root) {
    const seed_folder seeds(root, "package_archive");
    std::map<std::string, std::string> archives;
    demo_directory(&archives);
    for (const auto& [name, bytes] : archives) seeds.put(name, bytes);

    using entry = test::zip_entry;
    const std::map<std::string, std::vector<entry>> shapes = {
        {"methods", {{"store.txt", "stored bytes", entry::kind::file, entry::method::store},
                     {"deflate.txt", std::string(300, 'd'), entry::kind::file, entry::method::deflate},
                     {"bzip2.txt", std::string(300, 'b'), entry::kind::file, entry::method::bzip2}}},
        {"folders", {{"data/", "", entry::kind::folder}, {"data/sub/deep/file.bin", "x"}, {"empty/", "", entry::kind::folder}}},
        {"climbing", {{"ok.txt", "ok"}, {"../outside.txt", "escaped"}}},
        {"absolute", {{"/tmp/absolute.txt", "escaped"}}},
        {"link", {{"link", "/etc", entry::kind::link}, {"link/file", "through the link"}}},
        {"backslash", {{"a\\..\\..\\b.txt", "escaped"}}},
        {"dots", {{"./a/./b.txt", "dots"}, {"a/../../c.txt", "escaped"}}},
        {"file_then_folder", {{"a", "a file"}, {"a/b", "under the file"}}},
    };
    test::temp_folder work;
    for (const auto& [name, entries] : shapes) {
        test::write_zip(work / name, entries);
        seeds.put(name + ".zip", test::read_text(work / name));
    }
}

std::string float_bytes(const std::vector<float>& values) {
    std::string out;
    for (float f : values) {
        std::uint32_t bits;
        std::memcpy(&bits, &f, sizeof bits);
        test::put_u32_le(out, bits);
    }
    return out;
}

// "units.data" with one record per duration: every state gets the duration
// mean, spectrum means m, the duration variance and spectrum variances.
std::string units_data(const std::vector<float>& durations) {
    std::string out;
    test::put_u32_le(out, 0);
    const std::size_t width = 3 * fuzz::voice_spectrum_length;
    for (float d : durations)
        for (std::size_t s = 0; s < fuzz::voice_states; ++s) {
            std::vector<float> record{d};
            for (std::size_t i = 0; i < width; ++i) record.push_back(0.1f * float(i));
            record.push_back(0.5f);
            for (std::size_t i = 0; i < width; ++i) record.push_back(i % 2 == 0 ? 1.0f : 0.0f);
            out += float_bytes(record);
        }
    return out;
}

void voice_files_seeds(const fs::path& root) {
    const seed_folder seeds(root, "voice_files");
    const std::string params = "beta=0.3\nvoicing=0.6\ngain=1.2\nrate=1.1\nkey=220\nemph_shift=1\npitch_shift=-2\n";
    const std::string bpf = "2 4\n0.25 0.5 0.25 0\n-0.25 0.5 -0.25 0\n";
    seeds.put("plain", fuzz::join_parts({params, bpf, "", "", "", ""}));
    seeds.put("units", fuzz::join_parts({params, bpf, "a-x\nb-y\na-x\n", units_data({2.5f, 4, 3}), "", ""}));
    seeds.put("patched", fuzz::join_parts({"key=120\n[other]\nkey=400\n", bpf, "a b\n", units_data({1, 2}),
                                           "2 1 0 5\n2 2 1 3.5\n2 1 2 1\n", "2 1 0 5.2\n3 2 0 4.8\n4 1 1 0.1\n"}));
    seeds.put("wide_bank", fuzz::join_parts({"", "3 2 1 0 0 1 0.5 0.5 trailing", "", "", "9 9 9 1\n", ""}));
    // Once made the reader allocate a filter for every count, coefficients or
    // not, and the vocoder rings as long as the length without any filter.
    seeds.put("empty_filters", fuzz::join_parts({"", "4000000000 0", "", "", "", ""}));
    seeds.put("no_filters", fuzz::join_parts({"", "0 4000000000", "", "", "", ""}));
}

void settings_seeds(const fs::path& root) {
    const seed_folder seeds(root, "settings");
    seeds.put("keys", "; engine\nmax_rate = 3.5\nmax_volume=9\nstress_marker=#x2019;\npunctuation_mode=some\n"
                      "punctuation_list=.,;!?\nindicate_capitals=pitch\nquality=max\nstream.fixed_size=4\n"
                      "languages.rus.default_rate=0.1\nLANGUAGES.RU.enabled=no\nvoices.anna.name=Anna#35;1\n"
                      "voices.anna.sample_rate=22k\nvoices.anna.gender=female\nvoices.anna.extra_utt_types=spell,,date\n"
                      "voices.anna.utterance_type=Number\nvoices.anna.default_pitch=1.5\n[section]\nmax_rate=1\n");
    seeds.put("config.json",
              R"({"max_rate":4,"stress_marker":"'","quality":"min","stream":{"fixed_size":2.0,"view_size":11},)"
              R"("languages":{"rus":{"enabled":"off","default_rate":7,"stress_marker":"\u00b4"},"ru":{"min_rate":0.3}},)"
              R"("voices":{"anna":{"default_rate":1.5,"gender":"male","extra_utt_types":["spell","number"],)"
              R"("utterance_type":"date","name":"Anna B"}},"voices.anna.default_pitch":0.7,"punctuation_list":".,"})");
    seeds.put("empty.json", "{}");
}

void encrypted_file_seeds(const fs::path& root) {
    const seed_folder seeds(root, "encrypted_file");
    const auto key = pkg::local_file_key::from_hex(pkg::default_local_file_key);
    json::object directory = demo_directory();
    directory["upgrade_time"] = "20261216T010000";
    directory["ttl"] = 3600;
    const std::map<std::string, std::string> contents = {
        {"directory", json::serialize(directory)},
        {"used_voices", R"(["anna-3.0","boris-3.1"])"},
        {"statistic", R"({"max":2.5})"},
        {"sixteen", "0123456789abcdef"},
    };
    for (const auto& [name, content] : contents) {
        seeds.put(name + ".image", pkg::encrypt_local_file(content, key));
        seeds.put(name + ".content", content);
    }
}

void page_call_seeds(const fs::path& root) {
    const seed_folder seeds(root, "page_call");
    seeds.put("commands",
              R"(bar [{"command":"get_config","args":{"target":{"type":"voice","id":"anna"}}}])" "\n"
              R"(bar [{"command":"set_config","args":{"config":{"max_rate":3}}}])" "\n"
              R"(bar [{"command":"set_config","args":{"target":{"type":"language","id":"rus"},"config":{"enabled":"false"}}}])" "\n"
              R"(bar [{"command":"set_config","args":{"target":{"type":"voice","id":"anna"},"config":{"default_rate":2}}}])" "\n"
              R"(bar [{"command":"get_config","args":{}}])" "\n"
              R"(bar [{"command":"test_voice","args":{"voice":"anna","message":"hello"}}])" "\n"
              R"(bar [{"command":"stop_test","args":{}}])" "\n"
              R"(bar [{"command":"open","args":{"url":"https://example.org/help"}}])" "\n"
              R"(bar [{"command":"install_nvda_addon","args":{}}])" "\n");
    seeds.put("tasks",
              R"(bar [{"command":"ready","args":{"wvlangs":"ru-RU,en;q=0.5"}}])" "\n"
              R"(bar [{"command":"install","args":{"context":{"n":1},"language":{"id":"russian","version":{"major":1,"minor":0},"dataUrl":"https://data.example/ru.zip","dataMd5":"AAAAAAAAAAAAAAAAAAAAAA=="},"voice":{"id":"anna","version":{"major":9,"minor":0},"dataUrl":"https://data.example/anna.zip","dataMd5":"AAAAAAAAAAAAAAAAAAAAAA=="}}}])" "\n"
              R"(bar [{"command":"uninstall","args":{"voice":"anna","context":7}}])" "\n");
    seeds.put("equalisers",
              R"(wGetEqs ["anna"])" "\n"
              R"(wSetEqs ["anna",{"options":{"bright":{"id":"bright","name":"Bright","gain":1.5,"filters":[1,0.5,0.25,-0.1,0.2]}},"order":["bright"],"extra":1}])" "\n"
              R"(wGetEqs ["anna"])" "\n"
              R"(wSetEqs ["../anna",{"options":{},"order":[]}])" "\n"
              R"(wGetEqs ["..",1])" "\n");

    // The data server's directory as the page sees it: its addresses without
    // the credentials, which the install gives back.
    const json::object directory = test::write_demo_packages(
        test::standard_demo(), fuzz::page_call_server::address(), [](const std::string&, const std::string&) {});
    const auto page_entry = [](json::object entry, const char* id) {
        entry.erase("voices");
        entry["id"] = id;
        std::string text = json::serialize(entry);
        const std::string credentials = fuzz::page_call_server::address(), plain = fuzz::page_call_server::address(false);
        for (auto at = text.find(credentials); at != std::string::npos; at = text.find(credentials, at + plain.size()))
            text.replace(at, credentials.size(), plain);
        return text;
    };
    const json::object& russian = directory.at("languages").at(0).as_object();
    const std::string install = R"(bar [{"command":"install","args":{"language":)" + page_entry(russian, "russian") +
                                R"(,"voice":)" + page_entry(russian.at("voices").at(1).as_object(), "boris") +
                                R"(,"context":3}}])" "\n";
    seeds.put("first_start",
              "empty\n"
              R"(bar [{"command":"ready","args":{"wvlangs":"ru-RU,en;q=0.5"}}])" "\n"
              R"(bar [{"command":"get_config","args":{}}])" "\n" +
                  install +
                  R"(bar [{"command":"uninstall","args":{"voice":"anna"}}])" "\n"
                  R"(bar [{"command":"install_nvda_addon","args":{}}])" "\n"
                  R"(bar [{"command":"ready","args":{}}])" "\n");
    seeds.put("updates", R"(bar [{"command":"ready","args":{}}])" "\n" + install);

    // The page sends the credentials itself, in the spellings of JSON.
    const std::string host = fuzz::page_call_server::host, user = fuzz::page_call_server::user,
                      password = fuzz::page_call_server::written_password;
    std::string spelled;
    for (const std::string& address :
         {"http:\\u002f\\u002f" + user + ":" + password + "@" + host + "/anna.zip",
          "http://" + user + ":" + password + "\\u0040" + host + "/anna.zip",
          "http:/\\/" + user + ":" + password + "@" + host + "/anna.zip",
          "x://http://" + user + ":" + password + "@" + host + "/",
          "http://" + user + ":" + password.substr(0, 3) + "\\u0066" + password.substr(4) + "@" + host + "/a.zip"}) {
        spelled += R"(bar [{"command":"install","args":{"language":{"id":"russian","version":{"major":9,"minor":0},"dataUrl":")" +
                   address + R"(","dataMd5":"AAAAAAAAAAAAAAAAAAAAAA=="},"voice":{}}}])" "\n";
        spelled += R"(wGetEqs [")" + address + R"("])" "\n";
        spelled += R"(wSetEqs ["anna",{"options":{},"order":[],"note":")" + address + R"("}])" "\n";
    }
    seeds.put("credentials", spelled);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: fuzz_seeds FOLDER\n";
        return 2;
    }
    const fs::path root = argv[1];
    const std::vector<std::function<void(const fs::path&)>> writers = {
        package_directory_seeds, package_archive_seeds, voice_files_seeds,
        settings_seeds,          encrypted_file_seeds,  page_call_seeds,
    };
    try {
        for (const auto& write : writers) write(root);
    } catch (const std::exception& e) {
        std::cerr << "fuzz_seeds: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
