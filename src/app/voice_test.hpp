// Lets the page hear an installed voice: "test_voice" speaks a sample text with
// the system voice registered for it and is answered when the speech ends (or at
// once when nothing can be spoken); "stop_test" cuts it short.
//
// Threads: UI thread only (page calls, speech notifications and replies).
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <boost/json/object.hpp>

#include "platform/speech.hpp"

namespace Orvanel::app {

class voice_tester {
public:
    struct services {
        platform::speech_system* speech = nullptr;
        // The name in the installed voice's ".info" file, or nothing when the
        // voice is not installed.
        std::function<std::optional<std::string>(const std::string& voice_id)> installed_voice_name;
        // Answers a page call by its id.
        std::function<void(const std::string& call_id, const std::string& result)> reply;
        std::function<void(const std::string& line)> log_line;
    };

    explicit voice_tester(services s) : s_(std::move(s)) {}
    voice_tester(const voice_tester&) = delete;
    voice_tester& operator=(const voice_tester&) = delete;

    // "test_voice": args hold "voice" and "message", both texts; the JSON
    // library's errors leave when they are missing or not texts.
    void test_voice_command(const std::string& call_id, const boost::json::object& args);
    void speak_test_message(const std::string& call_id, const std::string& voice_id, const std::string& text);
    // "stop_test": answers a waiting call and silences the voice.
    void stop_test();
    void resolve_pending_test();
    void on_speech_event();

    bool has_pending_test() const { return pending_test_reply_.has_value(); }
    bool has_voice() const { return test_voice_ != nullptr; }

private:
    std::shared_ptr<platform::speech_voice> find_sapi_voice(const std::string& voice_id);
    void log_failure(const char* call, platform::speech_result code);

    services s_;
    std::optional<std::string> pending_test_reply_;
    std::string test_voice_name_;
    std::shared_ptr<platform::speech_voice> test_voice_;
};

}  // namespace Orvanel::app
