// Voice profiles: ordered sets of voices of different languages under one
// name, the voices' names joined with "+". The engine keeps one profile per
// enabled voice and one per entry of its "voice_profiles" setting.
#pragma once

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/string_property.hpp"
#include "synthesis/voice_list.hpp"

namespace Orvanel {

struct voice_profile {
    // At most one voice per language, in the order of the profile's text.
    std::vector<std::shared_ptr<voice_info>> voices;
    std::string name;
};

// Profiles by name, byte by byte.
struct voice_profile_order {
    bool operator()(const voice_profile& a, const voice_profile& b) const { return a.name < b.name; }
};
using voice_profile_set = std::set<voice_profile, voice_profile_order>;

// The profile of a text of voice names or ids joined with "+": names match
// without regard to case, ids exactly; unknown and disabled voices, and voices
// of a language already in the profile, are left out. Possibly without voices.
voice_profile make_voice_profile(const voice_list& voices, const std::string& text);

// One profile per enabled voice, in name order, then one per ","-separated entry
// of the setting when it holds a value of its own; the first profile of a name
// stays, and profiles without voices are not kept.
voice_profile_set build_voice_profiles(const voice_list& voices, const string_property& voice_profiles);

}  // namespace Orvanel
