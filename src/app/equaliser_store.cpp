#include "app/equaliser_store.hpp"

#include <filesystem>

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

#include "app/app_settings.hpp"
#include "core/path.hpp"
#include "core/json_access.hpp"

namespace Orvanel::app {

namespace {

const equaliser_settings empty_settings{};

// The voice name of a request: the first element of its argument array.
std::string request_voice(const boost::json::array& args) {
    if (args.empty()) throw std::out_of_range("out of range");
    return std::string(json_as_string(args[0]));
}

}  // namespace

std::string equaliser_store::eqs_path(const std::string& voice) const {
    return path_join(path_join(path_join(var_folder_, "voices"), voice), "eqs");
}

std::string equaliser_store::get_eqs_handler(const std::string& request) {
    log("Called wGetEqs with: " + redacted_text(request));
    const auto parsed = boost::json::parse(request);
    return boost::json::serialize(get_eqs(request_voice(json_as_array(parsed))));
}

void equaliser_store::set_eqs_handler(const std::string& request) {
    log("Called wSetEqs with: " + redacted_text(request));
    const auto parsed = boost::json::parse(request);
    const auto& args = json_as_array(parsed);
    const std::string voice = request_voice(args);
    if (args.size() < 2) throw std::out_of_range("out of range");
    save_eqs(voice, args[1]);
}

boost::json::value equaliser_store::get_eqs(const std::string& voice) {
    // A name that is not one folder name never reaches the file system.
    if (!is_plain_path_component(voice)) return equaliser_settings_to_json(empty_settings);
    auto it = eqs_cache_.find(voice);
    if (it != eqs_cache_.end()) return it->second;
    const auto loaded = load_eqs_file(voice);
    auto json = equaliser_settings_to_json(loaded ? *loaded : empty_settings);
    eqs_cache_[voice] = json;
    return json;
}

std::optional<equaliser_settings> equaliser_store::load_eqs_file(const std::string& voice) const {
    std::string text;
    try {
        text = io::read_file(eqs_path(voice));
    } catch (const std::exception&) {
        return std::nullopt;
    }
    try {
        return equaliser_settings_from_json(boost::json::parse(text));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

void equaliser_store::save_eqs(const std::string& voice, const boost::json::value& settings) {
    if (!is_plain_path_component(voice)) return;
    equaliser_settings checked;
    try {
        checked = equaliser_settings_from_json(settings);
    } catch (const std::exception&) {
        return;
    }
    // The cache follows the file: the page never sees settings that are not stored.
    try {
        const std::string path = eqs_path(voice);
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::filesystem::create_directories(tmp_folder_);
        write_file_through(path_join(tmp_folder_, "eqs"), path,
                           boost::json::serialize(equaliser_settings_to_json(checked)));
    } catch (const std::exception& e) {
        log(std::string("Error saving equaliser settings: ") + e.what());
        return;
    }
    eqs_cache_[voice] = settings;
}

}  // namespace Orvanel::app
