// The installed voices, built once from the voice folders the engine found. It
// keeps the newest folder (format 3 or later) of each voice name, one voice
// description per name, and maps each voice id to its name. A folder that is
// unsupported or whose description cannot be built is logged under the tag
// "voice_list" and skipped; it never stops the others.
//
// Threads: built on one thread; afterwards read-only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/event_logger.hpp"
#include "language/language_list.hpp"
#include "language/resource_list.hpp"
#include "synthesis/voice_info.hpp"

namespace Orvanel {

class voice_list : public resource_list<voice_info> {
public:
    // The oldest voice format the engine reads.
    static constexpr std::uint32_t min_format = 3;

    voice_list(const std::vector<std::string>& folders, const language_list& languages,
               std::shared_ptr<event_logger> logger);

private:
    void add_folder(const std::string& folder, const language_list& languages, event_logger& logger);
};

}  // namespace Orvanel
