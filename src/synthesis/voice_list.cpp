#include "synthesis/voice_list.hpp"

#include <exception>

#include "core/path.hpp"
#include "core/resource_dir_info.hpp"
#include "core/unicode.hpp"

namespace Orvanel {

voice_list::voice_list(const std::vector<std::string>& folders, const language_list& languages,
                       std::shared_ptr<event_logger> logger) {
    if (!logger) logger = std::make_shared<event_logger>();
    for (const auto& folder : folders) {
        if (!is_directory(folder)) continue;
        logger->log(voice_list_log_tag, log_level::progress, "Path: " + folder);
        try {
            add_folder(folder, languages, *logger);
        } catch (const std::exception& e) {
            logger->log(voice_list_log_tag, log_level::skipped, "Voice info creation failed");
            logger->log(voice_list_log_tag, log_level::skipped, e.what());
        }
    }
}

void voice_list::add_folder(const std::string& folder, const language_list& languages, event_logger& logger) {
    const resource_dir_info description("voice", folder);
    const resource_version version(description.format.get(), description.revision.get());
    logger.log(voice_list_log_tag, log_level::progress,
               "Voice resource: " + description.name.get() + ", format: " + uint_to_string(version.first) +
                   ", revision: " + uint_to_string(version.second));
    if (version.first < min_format || !is_newer(description.name.get(), version)) {
        logger.log(voice_list_log_tag, log_level::skipped, "Unsupported voice format");
        return;
    }
    auto info = std::make_shared<voice_info>(version.first, folder, languages);
    info->set_version_tag(info->get_id() + "." + uint_to_string(version.first) + "." + uint_to_string(version.second));
    const std::string id = info->get_id();
    add_resource(std::move(info), version, id);
}

}  // namespace Orvanel
