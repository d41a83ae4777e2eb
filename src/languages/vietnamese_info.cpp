#include "languages/vietnamese_info.hpp"

namespace Orvanel {

vietnamese_info::vietnamese_info(const std::string& data_path, const std::string& userdict_path)
    : data_only_language_info(data_path, userdict_path) {}

}  // namespace Orvanel
