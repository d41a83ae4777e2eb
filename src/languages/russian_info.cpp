/*
 * Describes Russian: its name, language codes, letters and vowels. It also builds the russian
 * language over this description with the front-end components.
 */
#include "languages/front_end_components.hpp"
#include "languages/russian_info.hpp"

#include "languages/russian.hpp"

namespace Orvanel {

russian_info::russian_info(const std::string& data_path, const std::string& userdict_path)
    : language_info("Russian", data_path, userdict_path) {
    alpha2_code = "ru";
    alpha3_code = "rus";
    add_letter_range(0x0430, 32);
    add_letter_range(0x0410, 32);
    letters.insert(0x0451);
    letters.insert(0x0401);
    // Twenty vowels: nine pairs whose code points differ by 0x20, plus 0x0401 with 0x0451.
    vowels = {0x0401, 0x0410, 0x0415, 0x0418, 0x041E, 0x0423, 0x042B, 0x042D, 0x042E, 0x042F,
              0x0430, 0x0435, 0x0438, 0x043E, 0x0443, 0x044B, 0x044D, 0x044E, 0x044F, 0x0451};
}

std::shared_ptr<language> russian_info::create_instance() { return std::make_shared<russian>(*this, front_end_components()); }

}  // namespace Orvanel
