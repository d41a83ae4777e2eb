#include "core/resource_dir_info.hpp"

#include "core/path.hpp"
#include "core/settings_registry.hpp"

namespace Orvanel {

resource_dir_info::resource_dir_info(std::string type_word, std::string folder)
    : type(std::move(type_word)), path(std::move(folder)) {
    // The registry lives for this one file; the settings keep its mutex.
    settings_registry registry;
    if (type == "language") {
        registry.register_setting(data_only);
        language_name.set_fallback(&name);
        registry.register_setting(language_name);
    }
    registry.register_setting(name);
    registry.register_setting(format);
    registry.register_setting(revision);
    registry.load_settings_file(path_join(path, type + ".info"));
}

}  // namespace Orvanel
