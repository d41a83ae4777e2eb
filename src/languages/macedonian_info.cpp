/*
 * Fixed description of Macedonian. The constructor sets the codes, a series of letter ranges and
 * the vowel code points. create_instance builds the macedonian front end with the shared
 * components.
 */
#include "languages/front_end_components.hpp"
#include "languages/macedonian_info.hpp"

#include "languages/macedonian.hpp"

namespace Orvanel {

macedonian_info::macedonian_info(const std::string& data_path, const std::string& userdict_path)
    : language_info("Macedonian", data_path, userdict_path) {
    alpha2_code = "mk";
    alpha3_code = "mkd";
    add_letter_range(0x0061, 26);
    add_letter_range(0x0041, 26);
    add_letter_range(0x0400, 1);
    add_letter_range(0x0404, 1);
    add_letter_range(0x0406, 2);
    add_letter_range(0x040D, 1);
    // The runs are separate, which leaves gaps: 0x042A, 0x042B, 0x042D, 0x044A, 0x044B and 0x044D
    // fall between them and are not added as letters.
    add_letter_range(0x0410, 26);
    add_letter_range(0x042C, 1);
    add_letter_range(0x042E, 28);
    add_letter_range(0x044C, 1);
    add_letter_range(0x044E, 2);
    add_letter_range(0x0450, 1);
    add_letter_range(0x0454, 1);
    add_letter_range(0x0456, 2);
    add_letter_range(0x045D, 1);
    add_letter_range(0x0490, 2);
    // Every vowel code point listed lies inside one of the runs added above, so each vowel is also
    // a letter.
    vowels = {0x0404, 0x0406, 0x0407, 0x0410, 0x0415, 0x0418, 0x041E, 0x0423, 0x042E, 0x042F,
              0x0430, 0x0435, 0x0438, 0x043E, 0x0443, 0x044E, 0x044F, 0x0454, 0x0456, 0x0457};
}

std::shared_ptr<language> macedonian_info::create_instance() { return std::make_shared<macedonian>(*this, front_end_components()); }

}  // namespace Orvanel
