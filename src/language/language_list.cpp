/*
 * Builds the language list. The constructor files the built-in front ends in creators_, then hands
 * each folder in turn to add_folder, which turns one folder's description into a registered
 * language_info. A folder is registered only when a creator exists for its (name, format), it
 * passes is_newer, and its language name is a plain path component. Every other outcome, including
 * a thrown exception, is logged or dropped, and the next folder is still read.
 */
#include "language/language_list.hpp"

#include <exception>

#include "core/path.hpp"
#include "core/resource_dir_info.hpp"
#include "core/unicode.hpp"

namespace Orvanel {

language_list::language_list(const std::vector<std::string>& folders, const std::string& userdict_root,
                             std::shared_ptr<event_logger> logger, const front_ends& front_ends)
    : logger_(logger ? std::move(logger) : std::make_shared<event_logger>()) {
    // A later built-in entry with the same key replaces an earlier one.
    for (const auto& [key, creator] : front_ends.built_in) creators_[key] = creator;
    for (const auto& folder : folders) {
        logger_->log(language_list_log_tag, log_level::progress, "Path: " + folder);
        try {
            add_folder(folder, userdict_root, front_ends);
        } catch (const std::exception& e) {
            logger_->log(language_list_log_tag, log_level::failure, "Language info creation failed");
            logger_->log(language_list_log_tag, log_level::failure, e.what());
        }
    }
}

void language_list::add_folder(const std::string& folder, const std::string& userdict_root,
                               const front_ends& front_ends) {
    const resource_dir_info description("language", folder);
    const std::string name = description.name.get();
    const std::string language_name = description.language_name.get();
    const resource_version version(description.format.get(), description.revision.get());
    logger_->log(language_list_log_tag, log_level::progress,
                 "Language resource: " + name + ", format: " + uint_to_string(version.first) +
                     ", revision: " + uint_to_string(version.second));

    // The data-only creator is filed under (name, 1), replacing any built-in creator at that key,
    // and it stays filed for every later folder of that name.
    if (description.data_only.get() && !name.empty() && front_ends.data_only) {
        // The name becomes the language's user-dictionary folder and part of its
        // dictionary file names.
        if (!is_plain_path_component(name)) {
            logger_->log(language_list_log_tag, log_level::failure, "Language name is not a plain path component");
            return;
        }
        creators_[creator_key(name, 1)] = front_ends.data_only;
    }

    // The lookup uses the folder's own format. A data-only folder of format 2 is filed under
    // (name, 1) but looked up under (name, 2), so it ends as "Unsupported language format" unless
    // a built-in serves that key.
    auto creator = creators_.find(creator_key(name, version.first));
    if (creator == creators_.end()) {
        logger_->log(language_list_log_tag, log_level::failure, "Unsupported language format");
        return;
    }
    // A folder that fails is_newer is dropped without a log entry.
    if (!is_newer(name, version)) return;
    if (!is_plain_path_component(language_name)) {
        logger_->log(language_list_log_tag, log_level::failure, "Language name is not a plain path component");
        return;
    }

    // The user-dictionary folder is userdict_root joined with the folder's language name.
    auto info = creator->second->create(folder, path_join(userdict_root, language_name));
    info->set_list(this);
    // For example, a name "X" with format 2 and revision 5 gives the tag "X.2.5".
    info->set_version_tag(info->get_name() + "." + uint_to_string(version.first) + "." +
                          uint_to_string(version.second));
    if (!language_name.empty()) info->set_language_name(language_name);
    add_resource(std::move(info), version);
}

}  // namespace Orvanel
