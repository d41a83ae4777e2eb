/*
 * Implements the speech interface over Speech Dispatcher's C library. Each voice owns one threaded
 * connection and a shared voice_events record, which is registered in a global map by client id
 * because the library's callbacks carry only ids. On the library's thread the event callback
 * raises highest_finished and dispatches the user's callback to the UI thread; get_status compares
 * that value with the id of the last spoken message. A voice lookup opens a short-lived
 * connection, checks the module and voice lists, and closes it again.
 */
#include <algorithm>
#include <map>
#include <mutex>

#include <libspeechd.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include "platform/speech.hpp"

namespace Orvanel::platform {

namespace {

// What the library's event thread and the UI thread share for one connection.
struct voice_events {
    std::mutex mutex;
    ui_dispatcher dispatch;
    std::function<void()> callback;  // read on the UI thread only
    // Stays -1 until speak succeeds, so get_status reports done while nothing has been said.
    long latest_message = -1;        // the last message handed to the service
    // For example, with latest 7, an end event for 5 leaves the voice running, and one for 7 makes
    // it done.
    long highest_finished = -1;      // the last message that ended or was cancelled
};

// The library's callbacks carry no user data: connections are found by client id.
std::mutex registry_mutex;
// The weak pointers do not keep a record alive, so an event for a voice that has been destroyed is
// dropped.
std::map<std::size_t, std::weak_ptr<voice_events>> registry;

void on_library_event(std::size_t msg_id, std::size_t client_id, SPDNotificationType) {
    std::shared_ptr<voice_events> events;
    {
        std::lock_guard lock(registry_mutex);
        auto it = registry.find(client_id);
        if (it != registry.end()) events = it->second.lock();
    }
    if (!events) return;
    {
        std::lock_guard lock(events->mutex);
        // The max keeps the value from going down when an older message's end or cancel event
        // arrives after a newer one.
        events->highest_finished = std::max(events->highest_finished, static_cast<long>(msg_id));
    }
    if (events->dispatch)
        events->dispatch([events] {
            if (events->callback) events->callback();
        });
}

SPDConnection* open_connection(const char* purpose) {
#if defined(__SANITIZE_ADDRESS__)
    // The library keeps a small string of every connection attempt for good.
    __lsan::ScopedDisabler library_leak;
#endif
    char* error = nullptr;
    // Threaded mode makes the library deliver its callbacks on its own thread. The error text is
    // always freed, and only a null connection reports failure.
    SPDConnection* c = spd_open2("orvanel-kestra", purpose, nullptr, SPD_MODE_THREADED, nullptr, 1, &error);
    std::free(error);
    return c;
}

// Frees the module list on every path, and does nothing when the list is null.
struct list_guard {
    char** list;
    ~list_guard() {
        if (list) free_spd_modules(list);
    }
};

struct voices_guard {
    SPDVoice** list;
    ~voices_guard() {
        if (list) free_spd_voices(list);
    }
};

class speechd_voice final : public speech_voice {
public:
    speechd_voice(SPDConnection* connection, ui_dispatcher dispatch)
        : connection_(connection), events_(std::make_shared<voice_events>()) {
        events_->dispatch = std::move(dispatch);
        // Events raised before the record is registered below find no entry and are dropped.
        connection_->callback_end = on_library_event;
        connection_->callback_cancel = on_library_event;
        client_id_ = static_cast<std::size_t>(spd_get_client_id(connection_));
        std::lock_guard lock(registry_mutex);
        registry[client_id_] = events_;
    }

    ~speechd_voice() override {
        {
            std::lock_guard lock(registry_mutex);
            // The entry is removed before the connection closes, so later events no longer reach
            // this record.
            registry.erase(client_id_);
        }
        spd_close(connection_);
        events_->callback = nullptr;  // a notification still queued for the UI thread finds nothing
    }

    speech_result set_voice(const speech_token& token) override {
        if (spd_set_output_module(connection_, token.vendor.c_str()) != 0) return speech_error_failed;
        // An empty name keeps the module's default voice.
        if (!token.name.empty() && spd_set_synthesis_voice(connection_, token.name.c_str()) != 0)
            return speech_error_failed;
        return speech_ok;
    }

    speech_result set_notify_callback(std::function<void()> callback) override {
        events_->callback = std::move(callback);
        return speech_ok;
    }

    speech_result set_interest_end_of_stream() override {
        const auto kinds = static_cast<SPDNotification>(SPD_END | SPD_CANCEL);
        return spd_set_notification_on(connection_, kinds) == 0 ? speech_ok : speech_error_failed;
    }

    speech_result speak(const std::string& text, unsigned flags) override {
        // Purging cancels the current speech first; with empty text, that is all the call does.
        if (flags & speak_flags::purge_before_speak) spd_cancel(connection_);
        if (text.empty()) return speech_ok;
        const int id = spd_say(connection_, SPD_TEXT, text.c_str());
        if (id < 0) return speech_error_failed;
        std::lock_guard lock(events_->mutex);
        // Only the newest id is kept, so the voice counts as done only once an end or cancel event
        // with at least that id arrives.
        events_->latest_message = id;
        return speech_ok;
    }

    speech_result get_status(speech_status& status) override {
        std::lock_guard lock(events_->mutex);
        // Done when nothing has been spoken yet, or when the finished id has reached the latest
        // one.
        const bool done = events_->latest_message < 0 || events_->highest_finished >= events_->latest_message;
        status.running_state = done ? speech_running_state_done : 0;
        return speech_ok;
    }

private:
    SPDConnection* connection_;
    std::shared_ptr<voice_events> events_;
    std::size_t client_id_ = 0;
};

class speechd_system final : public speech_system {
public:
    explicit speechd_system(ui_dispatcher dispatch) : dispatch_(std::move(dispatch)) {}

    // The optional attributes are ignored; only Vendor and Name from the required text are used.
    speech_result find_best_token(const std::string& required, const std::string&,
                                  std::optional<speech_token>& token) override {
        token.reset();
        const auto vendor = speech_attribute(required, "Vendor");
        const auto name = speech_attribute(required, "Name");
        // A missing or empty Vendor is refused before any connection is opened.
        if (!vendor || vendor->empty()) return speech_error_invalid_argument;
        SPDConnection* c = open_connection("voice-lookup");
        if (!c) return speech_error_unavailable;
        speech_result result = speech_error_not_found;
        {
            list_guard modules{spd_list_modules(c)};
            bool has_module = false;
            // The module name must match exactly, including case.
            for (char** m = modules.list; m && *m; ++m) has_module = has_module || *vendor == *m;
            if (has_module && spd_set_output_module(c, vendor->c_str()) == 0) {
                // Without a Name, the module alone is enough for a match.
                if (!name || name->empty()) {
                    result = speech_ok;
                } else {
                    voices_guard voices{spd_list_synthesis_voices(c)};
                    for (SPDVoice** v = voices.list; v && *v; ++v)
                        if ((*v)->name && *name == (*v)->name) result = speech_ok;
                }
            }
        }
        spd_close(c);
        // The token is set only on success, and its name is empty when none was asked for.
        if (result == speech_ok) token = speech_token{*vendor, name.value_or("")};
        return result;
    }

    speech_result create_voice(std::shared_ptr<speech_voice>& voice) override {
        SPDConnection* c = open_connection("voice-test");
        if (!c) return speech_error_unavailable;
        // The voice takes ownership of the connection and closes it in its destructor.
        voice = std::make_shared<speechd_voice>(c, dispatch_);
        return speech_ok;
    }

private:
    ui_dispatcher dispatch_;
};

}  // namespace

std::unique_ptr<speech_system> make_speech_dispatcher_system(ui_dispatcher dispatch) {
    return std::make_unique<speechd_system>(std::move(dispatch));
}

}  // namespace Orvanel::platform
