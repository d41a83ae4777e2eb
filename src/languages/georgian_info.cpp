/*
 * Fixed description of Georgian. The constructor sets the codes, one contiguous letter range and
 * five vowel code points. create_instance builds the georgian front end with the shared front-end
 * components.
 */
#include "languages/front_end_components.hpp"
#include "languages/georgian_info.hpp"

#include "languages/georgian.hpp"

namespace Orvanel {

georgian_info::georgian_info(const std::string& data_path, const std::string& userdict_path)
    : language_info("Georgian", data_path, userdict_path) {
    alpha2_code = "ka";
    alpha3_code = "kat";
    add_letter_range(0x10D0, 33);
    vowels = {0x10D0, 0x10D4, 0x10D8, 0x10DD, 0x10E3};
}

std::shared_ptr<language> georgian_info::create_instance() { return std::make_shared<georgian>(*this, front_end_components()); }

}  // namespace Orvanel
