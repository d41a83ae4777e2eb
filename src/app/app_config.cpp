#include "app/app_config.hpp"

#include <fstream>
#include <optional>

#include <boost/json/serialize.hpp>
// GCC 12 reports a false maybe-uninitialized inside the property tree when inlined.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <boost/property_tree/ini_parser.hpp>
#include <boost/property_tree/ptree.hpp>

#include "app/app_log.hpp"
#include "app/app_settings.hpp"
#include "app/app_state.hpp"
#include "app/directory_fetch.hpp"
#include "app/installed_packages.hpp"
#include "app/page_bridge.hpp"
#include "core/json_access.hpp"
#include "core/path.hpp"
#include "synthesis/engine.hpp"
#include "synthesis/engine_holder.hpp"

namespace Orvanel::app {

namespace json = boost::json;

namespace {

// The member named key of o for writing; "value is not an object" when it is
// missing or of another kind.
json::object& object_member(json::object& o, std::string_view key) {
    json::value* v = o.if_contains(key);
    if (!v || !v->is_object()) throw json_error(json::error::not_object);
    return v->get_object();
}

json::object& as_object(json::value& v) {
    if (!v.is_object()) throw json_error(json::error::not_object);
    return v.get_object();
}

// The directory's languages keyed by "lang3code" (without their voices) and
// every voice under them keyed by its package id.
void directory_packages(const json::value& directory, json::object& languages, json::object& voices) {
    for (const auto& language_value : json_as_array(json_member(json_as_object(directory), "languages"))) {
        json::object language = with_package_id(json_as_object(language_value));
        for (const auto& voice_value : json_as_array(json_member(language, "voices"))) {
            json::object voice = with_package_id(json_as_object(voice_value));
            const std::string id(json_as_string(json_member(voice, "id")));
            voices[id] = std::move(without_credentials(voice).as_object());
        }
        language.erase("voices");
        const std::string code(json_as_string(json_member(language, "lang3code")));
        languages[code] = std::move(without_credentials(language).as_object());
    }
}

// The first "dataUrl" of the directory that carries user information and is
// the address once that is dropped; null when there is none.
const json::string* find_directory_address(const json::value& value, std::string_view address) {
    if (const auto* object = value.if_object()) {
        for (const auto& member : *object) {
            if (member.key() == "dataUrl") {
                const json::string* text = member.value().if_string();
                if (text && *text != address && address_without_credentials(std::string(*text)) == address) return text;
            }
            if (const json::string* found = find_directory_address(member.value(), address)) return found;
        }
    } else if (const auto* array = value.if_array()) {
        for (const auto& element : *array)
            if (const json::string* found = find_directory_address(element, address)) return found;
    }
    return nullptr;
}

// The engine files a voice's settings under the voice's "id" (or its name made
// an id); the page knows the voice by its package id, which "android_id" can
// make different. Answers the engine's id of an installed voice package.
std::optional<std::string> engine_voice_id(const std::string& package_id) {
    if (!is_plain_path_component(package_id)) return std::nullopt;
    namespace pt = boost::property_tree;
    pt::ptree tree;
    try {
        std::ifstream in(path_join(path_join(voices_folder, package_id), "voice.info"));
        if (!in.is_open()) return std::nullopt;
        pt::ini_parser::read_ini(in, tree);
        if (auto id = tree.get_optional<std::string>("id")) {
            for (char& c : *id)
                if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
            return *id;
        }
        return package_id_from_name(tree.get<std::string>("name"));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace

void get_config_command(const std::string& call_id, const json::object& args) {
    json::object reply;
    {
        std::lock_guard lock(config_mutex);
        reply["config"] = config_image;
    }
    if (const auto* target = json_find(args, "target")) reply["target"] = *target;
    reply["languages"] = json::object();
    reply["voices"] = json::object();
    const json::value directory = copy_current_directory();
    try {
        json::object languages, voices;
        directory_packages(directory, languages, voices);
        reply["languages"] = std::move(languages);
        reply["voices"] = std::move(voices);
    } catch (const std::exception& e) {
        log_error("setting voice info for config", e.what());
    }
    reply_to_page(call_id, json::serialize(reply));
}

json::object with_directory_credentials(json::object entry, const json::value& directory) {
    if (json::value* address = entry.if_contains("dataUrl")) {
        if (const json::string* text = address->if_string()) {
            if (const json::string* original = find_directory_address(directory, *text)) *address = *original;
        }
    }
    return entry;
}

void set_config_command(const json::object& args) {
    try {
        std::string type, id;
        if (const auto* target_value = json_find(args, "target")) {
            const auto& target = json_as_object(*target_value);
            type = std::string(json_as_string(json_member(target, "type")));
            if (const auto* id_value = json_find(target, "id")) id = std::string(json_as_string(*id_value));
        }
        json::value copy;
        {
            std::lock_guard lock(config_mutex);
            copy = config_image;
        }
        const auto& changes = json_as_object(json_member(args, "config"));
        json::object* destination = &as_object(copy);
        if (type == "language") {
            destination = &object_member(object_member(*destination, "languages"), id);
        } else if (type == "voice") {
            json::object& voices = object_member(*destination, "voices");
            std::string key = id;
            if (!voices.contains(key))
                if (auto engine_id = engine_voice_id(id)) key = *engine_id;
            destination = &object_member(voices, key);
        }
        for (const auto& change : changes) (*destination)[change.key()] = change.value();
        // The image follows the file: the page never sees a setting that is not saved.
        write_file_through(config_new_file, config_file, json::serialize(copy));
        std::lock_guard lock(config_mutex);
        config_image = std::move(copy);
    } catch (const std::exception& e) {
        log_error("saving config", e.what());
    }
}

}  // namespace Orvanel::app

namespace Orvanel::app {

std::shared_ptr<engine> create_engine() {
    engine_params params;
    params.data_path = data_folder;
    auto built = std::make_shared<engine>(params);
    // The engine it replaces is released here, outside the holder's mutex.
    auto previous = engine_holder::instance().replace(built);
    previous.reset();
    return built;
}

void load_app_config() {
    try {
        boost::json::value image = create_engine()->get_registry().export_json();
        std::lock_guard lock(config_mutex);
        config_image = std::move(image);
    } catch (const std::exception& e) {
        log_error("loading config", e.what());
        std::lock_guard lock(config_mutex);
        config_image = boost::json::object();
    }
}

}  // namespace Orvanel::app
