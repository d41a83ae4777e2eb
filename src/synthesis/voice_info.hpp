// The description of one installed voice, read from its folder's "voice.info":
// name, id, language, sample rate, gender, country and the extra utterance
// types, plus the voice's own settings ("enabled", "preferred", "profile",
// "force_local_english", "eq" and the voice-settings group, which falls back on
// the language's). It creates the voice object on request; a voice is never
// stale, so it is created once and kept.
//
// The keys of "voice.info" that count are "name", "language", "id",
// "android_id" (read and ignored), "country", "sample_rate", "gender" and
// "extra_utt_types"; the list reads "format" and "revision".
//
// Threads: built and registered on the engine's thread; afterwards the texts
// are read-only and the settings are guarded by their registry's mutex.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/bool_property.hpp"
#include "core/enum_property.hpp"
#include "core/stream_settings.hpp"
#include "core/string_property.hpp"
#include "core/stringset_property.hpp"
#include "core/voice_settings.hpp"
#include "language/language_list.hpp"
#include "language/resource_info.hpp"
#include "synthesis/sample_rate_property.hpp"

enum Orvanel_voice_gender : std::int32_t {
    Orvanel_voice_gender_unknown = 0,
    Orvanel_voice_gender_male = 1,
    Orvanel_voice_gender_female = 2,
};

namespace Orvanel {

class voice;

class voice_info : public resource_info<voice>, public std::enable_shared_from_this<voice_info> {
public:
    // Reads <folder>/voice.info. file_format_error "Voice name is not set" or
    // "Voice language is not set" (absent, or not an enabled language of the
    // list); the same error with "... is not a plain path component" when the
    // name or id could not stand as one folder name.
    voice_info(std::uint32_t format, const std::string& folder, const language_list& languages);

    // Under "voices." + id and then "voices." + name: the eleven voice
    // settings, "enabled", "preferred", "profile", "force_local_english", "eq".
    void register_settings(settings_registry& registry) override;
    // The voice's "enabled" and its language's.
    bool is_enabled() const override;
    // A new voice with its first synthesis instance (settings read, model not loaded).
    std::shared_ptr<voice> create_instance() override;

    const std::string& get_id() const noexcept { return id_; }
    std::uint32_t get_format() const noexcept { return format_; }
    // The voice's language, an entry of the list given to the constructor.
    const std::shared_ptr<language_info>& get_language() const noexcept { return language_; }

    // The engine's stream settings, set by the engine for the voices enabled
    // when it was built; null for the others, which must not synthesise. The
    // description shares them with the engine, so a voice that outlives its
    // engine still reads them.
    stream_settings* get_stream_settings() const noexcept { return stream_settings_.get(); }
    void set_stream_settings(std::shared_ptr<stream_settings> settings) noexcept {
        stream_settings_ = std::move(settings);
    }

    voice_settings& get_voice_settings() noexcept { return voice_settings_; }

    bool_property force_local_english{"force_local_english", false};
    string_property profile{"profile"};
    string_property eq{"eq", "none"};
    sample_rate_property sample_rate;
    c_enum_property<Orvanel_voice_gender> gender{"gender", Orvanel_voice_gender_unknown};
    bool_property enabled{"enabled", true};
    bool_property preferred{"preferred", false};
    string_property country{"country"};
    stringset_property extra_utt_types{"extra_utt_types"};

private:
    voice_settings voice_settings_;
    std::uint32_t format_;
    std::shared_ptr<language_info> language_;
    std::string id_;
    std::shared_ptr<stream_settings> stream_settings_;
};

}  // namespace Orvanel
