#include "synthesis/voice_info.hpp"

#include "synthesis/str_hts_engine_impl.hpp"
#include "synthesis/voice.hpp"

#include <stdexcept>

#include "core/exception.hpp"
#include "core/path.hpp"
#include "core/settings_registry.hpp"
#include "synthesis/enum_string_property.hpp"

namespace Orvanel {

namespace {

// A-Z lower-cased; with dashes_to_underscores every "-" becomes "_".
std::string ascii_lower(std::string text, bool dashes_to_underscores) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        else if (dashes_to_underscores && c == '-')
            c = '_';
    }
    return text;
}

}  // namespace

voice_info::voice_info(std::uint32_t format, const std::string& folder, const language_list& languages)
    : resource_info<voice>(std::string(), folder), format_(format) {
    gender.add_name("male", Orvanel_voice_gender_male);
    gender.add_name("female", Orvanel_voice_gender_female);

    {
        string_property name{"name"};
        string_property android_id{"android_id"};
        string_property id{"id"};
        enum_string_property language{"language"};
        for (auto it = next_enabled_resource(languages.begin(), languages.end()); it != languages.end();
             it = next_enabled_resource(std::next(it), languages.end()))
            language.add_name(it->first);

        settings_registry registry;
        registry.register_setting(name);
        registry.register_setting(android_id);
        registry.register_setting(id);
        registry.register_setting(language);
        registry.register_setting(country);
        registry.register_setting(sample_rate);
        registry.register_setting(gender);
        registry.register_setting(extra_utt_types);
        registry.load_settings_file(path_join(folder, "voice.info"));

        if (!name.is_set(false)) throw file_format_error("Voice name is not set");
        set_name(name.get());
        id_ = id.is_set(false) ? ascii_lower(id.get(), false) : ascii_lower(get_name(), true);
        // Both name a folder of the voice's own files (settings, equaliser).
        if (!is_plain_path_component(get_name())) throw file_format_error("Voice name is not a plain path component");
        if (!is_plain_path_component(id_)) throw file_format_error("Voice id is not a plain path component");
        auto found = language.is_set(false) ? languages.find_enabled(language.get()) : languages.end();
        if (found == languages.end()) throw file_format_error("Voice language is not set");
        language_ = found->second;
    }

    voice_settings_.default_to(language_->get_voice_settings());
    voice_settings_.default_rate.set_exported(true);
    voice_settings_.default_pitch.set_exported(true);
    voice_settings_.default_volume.set_exported(true);
    profile.set_exported(true);
    force_local_english.set_exported(true);
    eq.set_exported(true);
}

void voice_info::register_settings(settings_registry& registry) {
    for (const std::string& prefix : {"voices." + id_, "voices." + get_name()}) {
        voice_settings_.register_settings(registry, prefix);
        registry.register_setting(enabled, prefix);
        registry.register_setting(preferred, prefix);
        registry.register_setting(profile, prefix);
        registry.register_setting(force_local_english, prefix);
        registry.register_setting(eq, prefix);
    }
}

bool voice_info::is_enabled() const { return enabled.get() && language_->is_enabled(); }

std::shared_ptr<voice> voice_info::create_instance() {
    // The first instance has read "voice.params"; its model is loaded before
    // it first synthesises.
    return std::make_shared<voice>(shared_from_this(), std::make_shared<str_hts_engine_impl>(this));
}

}  // namespace Orvanel
