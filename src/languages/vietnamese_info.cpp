/*
 * Describes Vietnamese through the data-only description and builds a vietnamese language over it
 * with the front-end components.
 */
#include "languages/front_end_components.hpp"
#include "languages/vietnamese_info.hpp"

#include "languages/vietnamese.hpp"

namespace Orvanel {

vietnamese_info::vietnamese_info(const std::string& data_path, const std::string& userdict_path)
    : data_only_language_info(data_path, userdict_path) {}

std::shared_ptr<language> vietnamese_info::create_instance() { return std::make_shared<vietnamese>(*this, front_end_components()); }

}  // namespace Orvanel
