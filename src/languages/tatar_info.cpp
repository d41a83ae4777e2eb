/*
 * Describes Tatar: its name, codes, letters in nine code-point ranges and its vowels. It also
 * builds the tatar language with the front-end components.
 */
#include "languages/front_end_components.hpp"
#include "languages/tatar_info.hpp"

#include "languages/tatar.hpp"

namespace Orvanel {

tatar_info::tatar_info(const std::string& data_path, const std::string& userdict_path)
    : language_info("Tatar", data_path, userdict_path) {
    alpha2_code = "tt";
    alpha3_code = "tat";
    add_letter_range(0x0401, 1);
    add_letter_range(0x0410, 64);
    add_letter_range(0x0451, 1);
    add_letter_range(0x0496, 2);
    add_letter_range(0x04A2, 2);
    add_letter_range(0x04AE, 2);
    add_letter_range(0x04BA, 2);
    add_letter_range(0x04D8, 2);
    add_letter_range(0x04E8, 2);
    // The twenty vowels of the Russian description plus three neighbouring pairs, whose ranges are
    // added to the letters above.
    vowels = {0x0401, 0x0410, 0x0415, 0x0418, 0x041E, 0x0423, 0x042B, 0x042D, 0x042E, 0x042F, 0x0430, 0x0435, 0x0438,
              0x043E, 0x0443, 0x044B, 0x044D, 0x044E, 0x044F, 0x0451, 0x04AE, 0x04AF, 0x04D8, 0x04D9, 0x04E8, 0x04E9};
}

std::shared_ptr<language> tatar_info::create_instance() { return std::make_shared<tatar>(*this, front_end_components()); }

}  // namespace Orvanel
