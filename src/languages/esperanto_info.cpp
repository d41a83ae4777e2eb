/*
 * Describes Esperanto for the language list. The constructor fixes the codes, letter ranges and
 * vowel set. The language identifier follows the "present_as_english" setting. create_instance
 * builds the esperanto front end with the shared components.
 */
#include "languages/front_end_components.hpp"
#include "languages/esperanto_info.hpp"

#include "languages/esperanto.hpp"

namespace Orvanel {

esperanto_info::esperanto_info(const std::string& data_path, const std::string& userdict_path)
    : language_info("Esperanto", data_path, userdict_path) {
    alpha2_code = "eo";
    alpha3_code = "epo";
    add_letter_range(0x0061, 26);
    add_letter_range(0x0041, 26);
    add_letter_range(0x0108, 2);
    add_letter_range(0x011C, 2);
    add_letter_range(0x0124, 2);
    add_letter_range(0x0134, 2);
    add_letter_range(0x015C, 2);
    add_letter_range(0x016C, 2);
    // Only the five plain vowels in both cases are listed; none of the code points added from
    // 0x0108 on is in the vowel set.
    vowels = {'a', 'A', 'e', 'E', 'i', 'I', 'o', 'O', 'u', 'U'};
}

unsigned esperanto_info::get_ms_language_id() const { return present_as_english.get() ? 1033 : 0; }

void esperanto_info::register_language_settings(settings_registry& registry, const std::string& prefix) {
    // The base class registers its settings first, then present_as_english is added under the same
    // prefix.
    language_info::register_language_settings(registry, prefix);
    registry.register_setting(present_as_english, prefix);
}

std::shared_ptr<language> esperanto_info::create_instance() { return std::make_shared<esperanto>(*this, front_end_components()); }

}  // namespace Orvanel
