// Where the engine's diagnostics go. The base logger discards every message;
// an owner that wants them installs a logger of its own. A logger may be called
// from any thread, often with a settings registry's mutex held, so it must not
// call back into the settings.
#pragma once

#include <string>

namespace Orvanel {

// Tags.
inline constexpr const char* config_log_tag = "config";
inline constexpr const char* engine_log_tag = "engine";
inline constexpr const char* language_list_log_tag = "language_list";
inline constexpr const char* voice_list_log_tag = "voice_list";

// Levels.
namespace log_level {
inline constexpr int detail = 0;    // a configuration pair was read
inline constexpr int progress = 2;  // a file is being loaded or is done, the engine is being created
inline constexpr int failure = 3;   // something could not be done
inline constexpr int skipped = 4;   // a resource was left out
}  // namespace log_level

class event_logger {
public:
    virtual ~event_logger() = default;
    virtual void log(const std::string& tag, int level, const std::string& message) {
        (void)tag;
        (void)level;
        (void)message;
    }
};

}  // namespace Orvanel
