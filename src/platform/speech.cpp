/*
 * Returns the value of the first ';'-separated part whose text before '=' equals the key.
 */
#include "platform/speech.hpp"

namespace Orvanel::platform {

std::optional<std::string> speech_attribute(const std::string& attributes, const std::string& key) {
    std::size_t pos = 0;
    while (pos <= attributes.size()) {
        std::size_t end = attributes.find(';', pos);
        if (end == std::string::npos) end = attributes.size();
        const std::string part = attributes.substr(pos, end - pos);
        const std::size_t eq = part.find('=');
        // A bare "Key" part gives an empty value, and a missing key gives nothing.
        if (part.substr(0, eq) == key) return eq == std::string::npos ? std::string() : part.substr(eq + 1);
        pos = end + 1;
    }
    return std::nullopt;
}

}  // namespace Orvanel::platform
