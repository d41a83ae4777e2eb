// The description of one installed language: what the engine must know about
// it without loading it. It holds the language's codes, letters and vowels, its
// settings ("enabled", "use_pseudo_english", the voice-settings group and the
// stress marker), where its user-dictionary sources are and which revision the
// packaged one has, and the package directory's latest record for it, which
// decides whether a loaded language has gone stale. Every language front end
// derives its own description from this class.
//
// Threads: the constructor, add_letter_range, register_settings and the engine's
// writes (default_to, the dictionary paths, the list's fields) run on the thread
// that builds the engine, before the info is shared. Afterwards the codes, the
// code-point sets and the texts are read-only; the settings are guarded by the
// engine registry's mutex; is_stale may run on any thread.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include "core/bool_property.hpp"
#include "core/settings_registry.hpp"
#include "core/text_settings.hpp"
#include "core/voice_settings.hpp"
#include "language/package_client_interface.hpp"
#include "language/resource_info.hpp"

namespace Orvanel {

class language;
class language_list;

class language_info : public resource_info<language> {
public:
    // Reads the first regular file of <data_path>/userdict/src as the packaged
    // user-dictionary source and its declared revision. An empty data path
    // raises "Empty path component" (std::invalid_argument).
    language_info(const std::string& name, const std::string& data_path, const std::string& userdict_path);

    // Registers the language's settings under "languages." followed by the
    // three-letter code, then the two-letter code (each when set), then the
    // language name (the info's name when that is empty).
    void register_settings(settings_registry& registry) override;
    // The current value of "enabled".
    bool is_enabled() const override;
    // Whether the package directory of the current engine's package client
    // publishes a newer dictionary for this language than the record seen by
    // the previous check. No engine, client, directory or entry: false.
    bool is_stale() override;
    // Builds the loaded language. Only a front end can: the base language has
    // no letter-to-sound rules and no description of its own to answer, so a
    // description whose front end does not build one raises std::logic_error
    // "Language front end not available: " + name.
    std::shared_ptr<language> create_instance() override;

    virtual bool has_flag_one() const { return false; }
    // The Windows language identifier.
    virtual unsigned get_ms_language_id() const = 0;
    // Default country: the alpha-3 code, "/", the alpha-2 code ("BRA/BR").
    virtual std::string get_country() const { return std::string(); }
    // Whether the user dictionary's stress marks apply to the language's words.
    virtual bool accepts_stress_marks() const { return false; }
    virtual bool has_flag_two() const { return false; }
    // Registers "enabled", "use_pseudo_english", the eleven voice settings and
    // "stress_marker" under the prefix, in this order.
    virtual void register_language_settings(settings_registry& registry, const std::string& prefix);

    // Inserts first, first + 1, ..., first + count - 1 into the letters.
    void add_letter_range(std::uint32_t first, std::uint32_t count);

    // Makes the voice settings fall back on the engine's group and the stress
    // marker on the engine's.
    void default_to(voice_settings& engine_voice_settings, text_settings& engine_text_settings);

    std::string alpha2_code;
    std::string alpha3_code;
    std::set<std::uint32_t> letters;
    std::set<std::uint32_t> vowels;
    // Further code points that count as parts of native words in the user dictionary.
    std::set<std::uint32_t> extra_letters;

    voice_settings& get_voice_settings() noexcept { return voice_settings_; }
    text_settings& get_text_settings() noexcept { return text_settings_; }
    bool_property& get_use_pseudo_english() noexcept { return use_pseudo_english_; }
    const bool_property& get_use_pseudo_english() const noexcept { return use_pseudo_english_; }
    bool_property& get_enabled() noexcept { return enabled_; }

    // The packaged user-dictionary source; empty when there is none.
    const std::string& get_userdict_source_path() const noexcept { return userdict_source_path_; }
    // 0 without a packaged source, else its declared revision, else 1.
    std::uint64_t get_dictionary_version() const noexcept { return dictionary_version_; }
    // The folder of the user's own dictionary files for this language.
    const std::string& get_userdict_path() const noexcept { return userdict_path_; }

    // The downloaded dictionaries, written by the engine when it has a package client.
    const std::string& get_system_dictionary_path() const noexcept { return system_dictionary_path_; }
    const std::string& get_user_dictionary_path() const noexcept { return user_dictionary_path_; }
    void set_dictionary_paths(std::string system_path, std::string user_path);

    // The folder description's "language_name"; empty unless the list wrote one.
    const std::string& get_language_name() const noexcept { return language_name_; }
    void set_language_name(std::string name) { language_name_ = std::move(name); }

    // The list that registered the info (not owned); null before.
    language_list* get_list() const noexcept { return list_; }
    void set_list(language_list* list) noexcept { list_ = list; }

    // The package record kept by the latest stale check that found the language.
    std::optional<published_language> get_last_package_record() const;

private:
    std::string userdict_source_path_;
    std::string system_dictionary_path_;
    std::string user_dictionary_path_;
    std::string userdict_path_;
    std::uint64_t dictionary_version_ = 0;
    voice_settings voice_settings_;
    text_settings text_settings_;
    bool_property use_pseudo_english_{"use_pseudo_english", true};
    bool_property enabled_{"enabled", true};
    mutable std::mutex record_mutex_;
    std::optional<published_language> last_package_record_;
    std::string language_name_;
    language_list* list_ = nullptr;
};

}  // namespace Orvanel
