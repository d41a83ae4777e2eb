/*
 * Fills the Brazilian Portuguese description with its name, two codes, letter set and vowel set,
 * and creates the language with the standard front-end components on request.
 */
#include "languages/front_end_components.hpp"
#include "languages/brazilian_portuguese_info.hpp"

#include "languages/brazilian_portuguese.hpp"

namespace Orvanel {

brazilian_portuguese_info::brazilian_portuguese_info(const std::string& data_path, const std::string& userdict_path)
    : language_info("Brazilian-Portuguese", data_path, userdict_path) {
    alpha2_code = "pt";
    alpha3_code = "por";
    // Each call gives a first code point and a count: 0x0041 with 26 covers 0x0041 through 0x005A.
    add_letter_range(0x0041, 26);
    add_letter_range(0x0061, 26);
    add_letter_range(0x00C0, 4);
    add_letter_range(0x00C7, 1);
    add_letter_range(0x00C9, 2);
    add_letter_range(0x00CD, 1);
    add_letter_range(0x00D3, 3);
    add_letter_range(0x00DA, 1);
    add_letter_range(0x00DC, 1);
    add_letter_range(0x00E0, 4);
    add_letter_range(0x00E7, 1);
    add_letter_range(0x00E9, 2);
    add_letter_range(0x00ED, 1);
    add_letter_range(0x00F3, 3);
    add_letter_range(0x00FA, 1);
    add_letter_range(0x00FC, 1);
    // Every vowel listed lies in one of the letter ranges above; 0x00C7 and 0x00E7 are letters but
    // not vowels.
    vowels = {'A',    'E',    'I',    'O',    'U',    'a',    'e',    'i',    'o',    'u',    0x00C0, 0x00C1,
              0x00C2, 0x00C3, 0x00C9, 0x00CA, 0x00CD, 0x00D3, 0x00D4, 0x00D5, 0x00DA, 0x00DC, 0x00E0, 0x00E1,
              0x00E2, 0x00E3, 0x00E9, 0x00EA, 0x00ED, 0x00F3, 0x00F4, 0x00F5, 0x00FA, 0x00FC};
}

std::shared_ptr<language> brazilian_portuguese_info::create_instance() { return std::make_shared<brazilian_portuguese>(*this, front_end_components()); }

}  // namespace Orvanel
