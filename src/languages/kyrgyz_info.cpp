/*
 * Fixed description of Kyrgyz for the language list. The constructor sets the codes, letter ranges
 * and vowel code points once. create_instance builds a kyrgyz front end with the shared
 * components.
 */
#include "languages/front_end_components.hpp"
#include "languages/kyrgyz_info.hpp"

#include "languages/kyrgyz.hpp"

namespace Orvanel {

kyrgyz_info::kyrgyz_info(const std::string& data_path, const std::string& userdict_path)
    : language_info("Kyrgyz", data_path, userdict_path) {
    alpha2_code = "ky";
    alpha3_code = "kir";
    add_letter_range(0x0401, 1);
    add_letter_range(0x0410, 64);
    add_letter_range(0x0451, 1);
    add_letter_range(0x04A2, 2);
    add_letter_range(0x04AE, 2);
    add_letter_range(0x04E8, 2);
    // Every vowel code point here lies inside one of the runs added above, so each vowel is also a
    // letter.
    vowels = {0x0401, 0x0410, 0x0415, 0x0418, 0x041E, 0x0423, 0x042B, 0x042D, 0x042E, 0x042F, 0x0430, 0x0435,
              0x0438, 0x043E, 0x0443, 0x044B, 0x044D, 0x044E, 0x044F, 0x0451, 0x04AE, 0x04AF, 0x04E8, 0x04E9};
}

std::shared_ptr<language> kyrgyz_info::create_instance() { return std::make_shared<kyrgyz>(*this, front_end_components()); }

}  // namespace Orvanel
