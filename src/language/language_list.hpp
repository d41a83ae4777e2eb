// The installed languages, built once from the language folders the engine
// found. For every folder the list reads its description ("language.info"),
// finds the front end that serves its (name, format), keeps the newest folder of
// each language and registers one language_info per language name. The front
// ends are handed in by the caller (the languages library makes the built-in
// table), so this library does not depend on them.
//
// A folder that cannot be served, or whose description cannot be built, is
// logged under the tag "language_list" and skipped; it never stops the others.
//
// Threads: built on one thread; afterwards read-only and safe to read from any
// thread (the infos guard their own state).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/event_logger.hpp"
#include "language/language_info.hpp"
#include "language/resource_list.hpp"

namespace Orvanel {

class language_list : public resource_list<language_info> {
public:
    // Builds the description of one front end from (data folder, user-dictionary folder).
    class creator {
    public:
        virtual ~creator() = default;
        virtual std::shared_ptr<language_info> create(const std::string& data_path,
                                                      const std::string& userdict_path) const = 0;
    };

    template <typename Info>
    class concrete_creator : public creator {
    public:
        std::shared_ptr<language_info> create(const std::string& data_path,
                                              const std::string& userdict_path) const override {
            return std::make_shared<Info>(data_path, userdict_path);
        }
    };

    // (language name, language format)
    using creator_key = std::pair<std::string, std::uint32_t>;

    struct front_ends {
        // Filed in this order before any folder is read.
        std::vector<std::pair<creator_key, std::shared_ptr<creator>>> built_in;
        // Serves every folder that says it is data-only and names its language;
        // filed under (name, 1) when such a folder is read. None: such folders
        // are served only by a built-in front end of that name and format.
        std::shared_ptr<creator> data_only;
    };

    // folders: the language folders in the order to read them; userdict_root:
    // the folder that holds one user-dictionary folder per language name.
    language_list(const std::vector<std::string>& folders, const std::string& userdict_root,
                  std::shared_ptr<event_logger> logger, const front_ends& front_ends);

    const std::map<creator_key, std::shared_ptr<creator>>& get_creators() const noexcept { return creators_; }

private:
    void add_folder(const std::string& folder, const std::string& userdict_root, const front_ends& front_ends);

    std::shared_ptr<event_logger> logger_;
    std::map<creator_key, std::shared_ptr<creator>> creators_;
};

}  // namespace Orvanel
