#include "support/platform/fake_speech.hpp"

namespace Orvanel::platform {

class fake_speech_voice final : public speech_voice {
public:
    // The system is held by reference and must outlive its voices; voices_alive counts those not
    // yet destroyed.
    fake_speech_voice(fake_speech_system& system, std::shared_ptr<fake_speech_system::voice_state> state)
        : system_(system), state_(std::move(state)) {
        ++system_.voices_alive;
    }
    ~fake_speech_voice() override { --system_.voices_alive; }

    speech_result set_voice(const speech_token& token) override {
        // An injected failure returns before any state changes.
        if (!speech_succeeded(system_.set_voice_result)) return system_.set_voice_result;
        state_->token_name = token.name;
        return speech_ok;
    }
    speech_result set_notify_callback(std::function<void()> callback) override {
        if (!speech_succeeded(system_.notify_result)) return system_.notify_result;
        state_->callback = std::move(callback);
        return speech_ok;
    }
    speech_result set_interest_end_of_stream() override {
        state_->interested = true;
        return speech_ok;
    }
    speech_result speak(const std::string& text, unsigned flags) override {
        if (!speech_succeeded(system_.speak_result)) return system_.speak_result;
        // Empty texts are logged too, and this voice becomes the one that finish_speaking acts on.
        system_.spoken.push_back({state_->token_name, text, flags});
        system_.current_ = state_;
        // Non-empty text runs until finish_speaking; an empty purge stops at once; empty text
        // without purge leaves done as it was.
        if (!text.empty())
            state_->done = false;
        else if (flags & speak_flags::purge_before_speak)
            state_->done = true;
        return speech_ok;
    }
    speech_result get_status(speech_status& status) override {
        // Only "done" or 0 is ever reported.
        status.running_state = state_->done ? speech_running_state_done : 0;
        return speech_ok;
    }

private:
    fake_speech_system& system_;
    std::shared_ptr<fake_speech_system::voice_state> state_;
};

// The optional attributes are ignored. The token is cleared first, so it is empty on not found.
speech_result fake_speech_system::find_best_token(const std::string& required_attributes, const std::string&,
                                                  std::optional<speech_token>& token) {
    ++find_calls;
    required_attributes_seen.push_back(required_attributes);
    token.reset();
    const auto vendor = speech_attribute(required_attributes, "Vendor");
    const auto name = speech_attribute(required_attributes, "Name");
    // An attribute left out matches any token; the first token in list order that fits both wins.
    for (const auto& t : tokens)
        if ((!vendor || *vendor == t.vendor) && (!name || *name == t.name)) {
            token = t;
            return speech_ok;
        }
    return speech_error_not_found;
}

speech_result fake_speech_system::create_voice(std::shared_ptr<speech_voice>& voice) {
    if (!speech_succeeded(create_result)) return create_result;
    ++voices_created;
    // Each voice gets a fresh state: done, not interested, no callback.
    voice = std::make_shared<fake_speech_voice>(*this, std::make_shared<voice_state>());
    return speech_ok;
}

void fake_speech_system::finish_speaking() {
    auto state = current_.lock();
    if (!state) return;
    state->done = true;
    // The callback runs only after set_interest_end_of_stream and a successful
    // set_notify_callback.
    if (state->interested && state->callback) state->callback();
}

void fake_speech_system::notify_still_speaking() {
    auto state = current_.lock();
    // Unlike finish_speaking, done is left unchanged.
    if (state && state->interested && state->callback) state->callback();
}

}  // namespace Orvanel::platform
