// The speech interface used to let the user hear an installed voice. The program
// does not synthesise the sample itself: it finds the system voice registered for
// one of our voices and has it speak asynchronously.
//
// Threads: every call is made on the UI thread. Backends receive their events on
// threads of their own and deliver the notification callback on the UI thread.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace Orvanel::platform {

// Signed result codes: zero or positive is success, negative a failure.
using speech_result = long;
constexpr speech_result speech_ok = 0;
constexpr speech_result speech_error_failed = -1;          // the request failed
constexpr speech_result speech_error_not_found = -2;       // no voice carries the attributes
constexpr speech_result speech_error_unavailable = -3;     // no speech service to talk to
constexpr speech_result speech_error_invalid_argument = -4;

inline bool speech_succeeded(speech_result r) { return r >= 0; }

// Flags of speech_voice::speak.
namespace speak_flags {
constexpr unsigned async = 1;
constexpr unsigned purge_before_speak = 2;
constexpr unsigned is_not_xml = 16;
}  // namespace speak_flags

// Bit 0 of the running state: the voice has nothing left to say.
constexpr unsigned speech_running_state_done = 1;

struct speech_status {
    unsigned running_state = 0;
};

// A voice of the system, found by its attributes.
struct speech_token {
    std::string vendor;  // the output module that speaks it
    std::string name;    // the module's voice
};

class speech_voice {
public:
    virtual ~speech_voice() = default;
    virtual speech_result set_voice(const speech_token& token) = 0;
    // Called on the UI thread after a notification of interest.
    virtual speech_result set_notify_callback(std::function<void()> callback) = 0;
    // Notifications for the end of each spoken input only.
    virtual speech_result set_interest_end_of_stream() = 0;
    // Speaks text (none with only the purge flag: stops what is being said).
    virtual speech_result speak(const std::string& text, unsigned flags) = 0;
    virtual speech_result get_status(speech_status& status) = 0;
};

class speech_system {
public:
    virtual ~speech_system() = default;
    // The first voice with every required attribute ("Key=Value;Key=Value"),
    // preferring those with the optional ones. speech_error_not_found when none.
    virtual speech_result find_best_token(const std::string& required_attributes,
                                          const std::string& optional_attributes,
                                          std::optional<speech_token>& token) = 0;
    virtual speech_result create_voice(std::shared_ptr<speech_voice>& voice) = 0;
};

// Splits "Key=Value;Key=Value" into pairs; a part without '=' has an empty value.
std::optional<std::string> speech_attribute(const std::string& attributes, const std::string& key);

using ui_dispatcher = std::function<void(std::function<void()>)>;

// The Speech Dispatcher backend: the vendor attribute names an output module,
// the name attribute one of its synthesis voices. Events arrive on the library's
// own thread and are handed to `dispatch` for the UI thread.
std::unique_ptr<speech_system> make_speech_dispatcher_system(ui_dispatcher dispatch);

}  // namespace Orvanel::platform
