/*
 * Implements the description of an installed language. The constructor finds the packaged
 * user-dictionary source and its revision, and register_settings files the same setting objects
 * under each of the language's names. Each is_stale call swaps in the package directory's latest
 * record for the language under record_mutex_, then compares it with the record the previous call
 * left. create_instance only throws, so a usable language needs a derived description that
 * overrides it.
 */
#include "language/language_info.hpp"

#include <exception>
#include <stdexcept>

#include "core/path.hpp"
#include "core/read_version_file.hpp"

namespace Orvanel {

namespace {

// Whether the newly published dictionary is newer than the one seen before.
bool is_newer_dictionary(const published_dictionary& published, const std::optional<published_dictionary>& seen) {
    // Having no earlier record counts as newer, so the first check that finds a published
    // dictionary reports stale. With a seen version of 3, a published 4 gives true and a published
    // 3 gives false.
    return !seen || seen->version < published.version;
}

}  // namespace

language_info::language_info(const std::string& name, const std::string& data_path, const std::string& userdict_path)
    : resource_info<language>(name, data_path), userdict_path_(userdict_path) {
    // Only regular files count. The loop takes the first one the listing yields and stops, so
    // dictionary_version_ stays 0 when the folder holds none.
    const std::string sources = path_join(path_join(data_path, "userdict"), "src");
    for (directory_listing entry(sources); !entry.ended(); entry.next()) {
        const std::string file = path_join(sources, entry.name());
        if (!is_regular_file(file)) continue;
        userdict_source_path_ = file;
        // A source that declares no revision counts as revision 1, which keeps it apart from the 0
        // that means no source.
        dictionary_version_ = 1;
        try {
            if (auto declared = read_version_file(file)) dictionary_version_ = *declared;
        } catch (const std::exception&) {
            // An unreadable source keeps revision 1; loading it reports the problem.
        }
        break;
    }
}

void language_info::register_settings(settings_registry& registry) {
    // The same property objects are registered under every prefix that applies.
    if (!alpha3_code.empty()) register_language_settings(registry, "languages." + alpha3_code);
    if (!alpha2_code.empty()) register_language_settings(registry, "languages." + alpha2_code);
    register_language_settings(registry, "languages." + (language_name_.empty() ? get_name() : language_name_));
}

bool language_info::is_enabled() const { return enabled_.get(); }

bool language_info::is_stale() {
    const auto client = current_package_client();
    // Returning early here leaves the kept record unchanged.
    if (!client) return false;
    auto found = client->find_language(get_name());
    if (!found) return false;

    std::optional<published_language> previous;
    {
        std::lock_guard guard(record_mutex_);
        // Taking the old record and storing the new one in one locked step pairs each found record
        // with exactly one successor. When two checks race, only one of them can see the newer
        // version.
        previous = std::move(last_package_record_);
        last_package_record_ = found;
    }
    // A record with a system dictionary is judged by it alone; its user dictionary is then not
    // compared.
    if (found->system_dictionary)
        return is_newer_dictionary(*found->system_dictionary,
                                   previous ? previous->system_dictionary : std::optional<published_dictionary>());
    if (found->user_dictionary)
        return is_newer_dictionary(*found->user_dictionary,
                                   previous ? previous->user_dictionary : std::optional<published_dictionary>());
    return false;
}

std::shared_ptr<language> language_info::create_instance() {
    throw std::logic_error("Language front end not available: " + get_name());
}

void language_info::register_language_settings(settings_registry& registry, const std::string& prefix) {
    registry.register_setting(enabled_, prefix);
    registry.register_setting(use_pseudo_english_, prefix);
    voice_settings_.register_settings(registry, prefix);
    registry.register_setting(text_settings_.stress_marker, prefix);
}

void language_info::add_letter_range(std::uint32_t first, std::uint32_t count) {
    // A count of 0 inserts nothing; first + i is unsigned and wraps past the 32-bit limit.
    for (std::uint32_t i = 0; i < count; ++i) letters.insert(first + i);
}

void language_info::default_to(voice_settings& engine_voice_settings, text_settings& engine_text_settings) {
    voice_settings_.default_to(engine_voice_settings);
    text_settings_.stress_marker.set_fallback(&engine_text_settings.stress_marker);
}

void language_info::set_dictionary_paths(std::string system_path, std::string user_path) {
    system_dictionary_path_ = std::move(system_path);
    user_dictionary_path_ = std::move(user_path);
}

std::optional<published_language> language_info::get_last_package_record() const {
    std::lock_guard guard(record_mutex_);
    // Returns a copy taken under the lock.
    return last_package_record_;
}

}  // namespace Orvanel
