/*
 * Fills the English description with its codes, two 26-code-point letter ranges and ten vowel
 * letters, and creates an english language with the standard front-end components.
 */
#include "languages/front_end_components.hpp"
#include "languages/english_info.hpp"

#include "languages/english.hpp"

namespace Orvanel {

english_info::english_info(const std::string& data_path, const std::string& userdict_path)
    : language_info("English", data_path, userdict_path) {
    alpha2_code = "en";
    alpha3_code = "eng";
    add_letter_range(0x0061, 26);
    add_letter_range(0x0041, 26);
    vowels = {'a', 'A', 'e', 'E', 'i', 'I', 'o', 'O', 'u', 'U'};
}

std::shared_ptr<language> english_info::create_instance() { return std::make_shared<english>(*this, front_end_components()); }

}  // namespace Orvanel
