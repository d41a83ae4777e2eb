// A speech system that tests script: it knows a fixed set of voices, records what
// it is asked to say, and delivers notifications when the test says so. Runs on
// the calling thread only.
#pragma once

#include <vector>

#include "platform/speech.hpp"

namespace Orvanel::platform {

class fake_speech_system final : public speech_system {
public:
    struct utterance {
        std::string voice;  // the name of the token the voice was set to
        std::string text;
        unsigned flags;
    };

    std::vector<speech_token> tokens;
    // Failures to inject; speech_ok means the call succeeds.
    speech_result create_result = speech_ok;
    speech_result set_voice_result = speech_ok;
    speech_result notify_result = speech_ok;
    speech_result speak_result = speech_ok;

    int find_calls = 0;
    int voices_created = 0;
    int voices_alive = 0;
    std::vector<std::string> required_attributes_seen;
    std::vector<utterance> spoken;

    speech_result find_best_token(const std::string& required_attributes, const std::string& optional_attributes,
                                  std::optional<speech_token>& token) override;
    speech_result create_voice(std::shared_ptr<speech_voice>& voice) override;

    // The current speech ends: the voice is done and its callback runs.
    void finish_speaking();
    // A notification arrives while the voice still speaks (the end of a purged text).
    void notify_still_speaking();

private:
    friend class fake_speech_voice;
    struct voice_state {
        std::function<void()> callback;
        bool done = true;
        bool interested = false;
        std::string token_name;
    };
    std::weak_ptr<voice_state> current_;
};

}  // namespace Orvanel::platform
