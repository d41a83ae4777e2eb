#include "synthesis/voice_profile.hpp"

#include <algorithm>

#include "core/unicode.hpp"

namespace Orvanel {

voice_profile make_voice_profile(const voice_list& voices, const std::string& text) {
    voice_profile profile;
    for (const auto& token : utf8_tokenizer(text, '+')) {
        auto found = voices.find(trim_unicode_space(token));
        if (found == voices.end()) continue;
        const auto& candidate = found->second;
        const bool language_taken = std::any_of(profile.voices.begin(), profile.voices.end(), [&](const auto& member) {
            return member->get_language() == candidate->get_language();
        });
        if (language_taken) continue;
        profile.voices.push_back(candidate);
        profile.name += (profile.name.empty() ? "" : "+") + candidate->get_name();
    }
    return profile;
}

voice_profile_set build_voice_profiles(const voice_list& voices, const string_property& voice_profiles) {
    voice_profile_set profiles;
    for (auto it = next_enabled_resource(voices.begin(), voices.end()); it != voices.end();
         it = next_enabled_resource(std::next(it), voices.end()))
        profiles.insert(voice_profile{{it->second}, it->second->get_name()});
    if (!voice_profiles.is_set(false)) return profiles;
    for (const auto& entry : utf8_tokenizer(voice_profiles.get(), ',')) {
        voice_profile profile = make_voice_profile(voices, trim_unicode_space(entry));
        if (!profile.voices.empty()) profiles.insert(std::move(profile));
    }
    return profiles;
}

}  // namespace Orvanel
