/*
 * Lets the page hear a voice. At most one page call waits for speech at a time, and one speech
 * voice is kept for the last voice id tried. speak_test_message answers any earlier waiting call,
 * records the new one, finds or reuses the voice and speaks asynchronously. The "true" reply comes
 * from resolve_pending_test, either at once when nothing can be spoken or from on_speech_event
 * when the voice reports the end of the stream. The voice's notify callback captures this, so the
 * tester must outlive its voice.
 */
#include "app/voice_test.hpp"

#include "core/json_access.hpp"

namespace Orvanel::app {

namespace {
// The token search text is this prefix followed by the name from the installed package's info
// file.
constexpr const char* required_attributes_prefix = "Vendor=Orvanel-Kestra;Name=";
constexpr const char* optional_attributes = "VendorPreferred";
// The call returns at once, any earlier speech is cut off, and the text is read as plain text, not
// markup.
constexpr unsigned test_flags =
    platform::speak_flags::async | platform::speak_flags::purge_before_speak | platform::speak_flags::is_not_xml;
}  // namespace

void voice_tester::test_voice_command(const std::string& call_id, const boost::json::object& args) {
    const std::string voice(json_as_string(json_member(args, "voice")));
    const std::string message(json_as_string(json_member(args, "message")));
    speak_test_message(call_id, voice, message);
}

void voice_tester::speak_test_message(const std::string& call_id, const std::string& voice_id,
                                      const std::string& text) {
    // An earlier waiting call is answered before the new id replaces it, so no call id is left
    // unanswered.
    resolve_pending_test();
    pending_test_reply_ = call_id;
    // The kept voice is reused only for the same voice id; otherwise it is released before a new
    // search.
    if (!(test_voice_ && test_voice_name_ == voice_id)) {
        test_voice_.reset();
        test_voice_ = find_sapi_voice(voice_id);
    }
    if (!test_voice_) {
        // The page still gets "true" at once, even though nothing was spoken.
        resolve_pending_test();
        return;
    }
    // The name is recorded only after a voice has been found, so a failed search cannot match
    // later.
    test_voice_name_ = voice_id;
    const auto result = test_voice_->speak(text, test_flags);
    if (!platform::speech_succeeded(result)) {
        log_failure("Speak", result);
        resolve_pending_test();
    }
}

void voice_tester::stop_test() {
    resolve_pending_test();
    // Speaking empty text with purge silences whatever the voice is saying.
    if (test_voice_) test_voice_->speak("", platform::speak_flags::purge_before_speak);
}

void voice_tester::resolve_pending_test() {
    if (!pending_test_reply_) return;
    // The id is moved out and cleared before the reply, so each call id is answered at most once.
    const std::string id = std::move(*pending_test_reply_);
    pending_test_reply_.reset();
    if (s_.reply) s_.reply(id, "true");
}

void voice_tester::on_speech_event() {
    if (!test_voice_) return;
    const auto voice = test_voice_;  // held while the call runs
    platform::speech_status status;
    if (platform::speech_succeeded(voice->get_status(status)) &&
        (status.running_state & platform::speech_running_state_done))
        resolve_pending_test();
}

std::shared_ptr<platform::speech_voice> voice_tester::find_sapi_voice(const std::string& voice_id) {
    const auto name = s_.installed_voice_name ? s_.installed_voice_name(voice_id) : std::nullopt;
    if (!name || !s_.speech) return nullptr;
    std::optional<platform::speech_token> token;
    auto result = s_.speech->find_best_token(required_attributes_prefix + *name, optional_attributes, token);
    // A success with no token counts as not found, so *token below is never read empty.
    if (platform::speech_succeeded(result) && !token) result = platform::speech_error_not_found;
    if (!platform::speech_succeeded(result)) {
        log_failure("SpFindBestToken", result);
        return nullptr;
    }
    std::shared_ptr<platform::speech_voice> voice;
    result = s_.speech->create_voice(voice);
    if (!platform::speech_succeeded(result) || !voice) {
        log_failure("CreateInstance", result);
        return nullptr;
    }
    result = voice->set_voice(*token);
    if (!platform::speech_succeeded(result)) {
        log_failure("SetVoice", result);
        return nullptr;
    }
    // Without the notification or the end-of-stream interest no reply would ever come, so such a
    // voice is refused.
    if (!platform::speech_succeeded(voice->set_notify_callback([this] { on_speech_event(); })) ||
        !platform::speech_succeeded(voice->set_interest_end_of_stream()))
        return nullptr;
    return voice;
}

void voice_tester::log_failure(const char* call, platform::speech_result code) {
    if (s_.log_line) s_.log_line(std::string(call) + " failed with " + std::to_string(code));
}

}  // namespace Orvanel::app
