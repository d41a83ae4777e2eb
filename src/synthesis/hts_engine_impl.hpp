// A synthesis instance: one voice's own copy of its statistical model with the
// settings of its "voice.params" file and its side files ("bpf.txt", the unit
// table, "dur.patch" and "lf0.patch"). The base holds the settings and the
// side-file loading; a derived instance owns the model record and runs the
// synthesis.
//
// Thread safety: an instance is used by one thread at a time; its settings are
// private (in no engine registry) and take no engine lock.
#pragma once

#include "core/equaliser.hpp"
#include "core/numeric_property.hpp"
#include "core/quality_setting.hpp"
#include "synthesis/hts/hts_engine.hpp"
#include "synthesis/hts/hts_error.hpp"
#include "synthesis/pitch_contour_editor.hpp"
#include "synthesis/sample_rate_property.hpp"
#include "synthesis/synthesis_output.hpp"
#include "synthesis/synthesis_label.hpp"
#include "synthesis/unit_table.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace Orvanel {

class voice_info;

class hts_engine_impl {
public:
    using error = hts_engine_error;
    using initialization_error = hts_initialization_error;
    using synthesis_error = hts_synthesis_error;

    // Reads data_path/"voice.params"; std::invalid_argument "Empty path
    // component" when the voice info has no folder.
    hts_engine_impl(const std::string& name, const voice_info* info);
    virtual ~hts_engine_impl();
    hts_engine_impl(const hts_engine_impl&) = delete;
    hts_engine_impl& operator=(const hts_engine_impl&) = delete;

    virtual bool supports_quality(quality_t quality) const = 0;
    // 16000 Hz at minimum quality for voices of a format other than 3, else 24000.
    virtual std::uint32_t get_sample_rate(quality_t quality) const;
    // A new instance of the same voice, settings read, without a model.
    virtual std::shared_ptr<hts_engine_impl> create() = 0;
    virtual void load_voice_files() = 0;
    // Whether the last load_voice_files() went through, from the folder that
    // model_path names now.
    virtual bool voice_files_loaded() const noexcept = 0;
    virtual void synthesize_utterance() = 0;
    virtual void clear_synthesis_state() = 0;
    virtual void stop() {}

    // Puts back everything a caller may have changed since construction and
    // loading set it: the attached input, output, equalisers and equaliser
    // presets, rate limit, log-F0 offset and quality mode, the settings as
    // "voice.params" gave them, the sample rate and the pitch editor (off,
    // with the key levels of "voice.params"). A derived instance adds its own
    // fields and clears its synthesis state. A voice runs it when an instance
    // comes back from a loan, so the next taker finds it as freshly loaded.
    virtual void reset_caller_state();

    const std::string& get_name() const noexcept { return name_; }
    const voice_info* get_info() const noexcept { return info_; }
    const std::string& get_data_path() const noexcept { return data_path_; }
    const key_levels& get_key_levels() const noexcept { return pitch_editor.levels; }
    const unit_table* get_unit_table() const noexcept { return unit_table_.get(); }

    // The folder of "voice.data" and its side files; empty until set.
    std::string model_path;

    sample_rate_property sample_rate;
    numeric_property<double> beta{"beta", 0.4, -0.8, 0.8};
    numeric_property<double> gain{"gain", 1.0, 0.5, 2.0};
    numeric_property<double> rate{"rate", 1.0, 0.5, 2.0};
    numeric_property<double> voicing{"voicing", 0.5, 0.0, 1.0};
    int quality_mode = 0;  // 0: any quality
    numeric_property<std::uint32_t> key{"key", 200, 50, 500};
    numeric_property<double> emph_shift{"emph_shift", 0.0, -12.0, 12.0};
    numeric_property<double> pitch_shift{"pitch_shift", 0.0, -12.0, 12.0};

    // Not owned; the sample output uses the preferred one when set, else the fallback.
    equaliser* fallback_equaliser = nullptr;
    equaliser* preferred_equaliser = nullptr;
    eq_option_t equaliser_option;
    equaliser_settings equaliser_presets;
    bool has_equaliser_presets = false;

    // The caller's input and output, set before synthesis; not owned.
    synthesis_input* labels = nullptr;
    synthesis_output* output = nullptr;
    double native_rate_limit = 1.0;
    double lf0_offset = 0.0;

protected:
    // Loads model_path/"voice.data" into the (initialised) record and then the
    // side files, applying "beta" and "voicing". initialization_error (after
    // clearing the record) when the model cannot be loaded; the filter-bank
    // reader's errors pass through with the model loaded; a bad unit table is
    // ignored and the earlier one kept. Returns the model's frame period.
    std::size_t load_model_files(HTS_Engine* model);
    // Gives the model the postfilter coefficient of "beta" and the voicing
    // threshold of "voicing", each held to 0..1.
    void apply_model_settings(HTS_Engine* model) const;

    // Holds the key levels; takes part once enabled with a key.
    pitch_contour_editor pitch_editor;

private:
    // The settings' own values as "voice.params" gave them (none: default).
    struct voice_params_values {
        std::optional<double> beta, gain, rate, voicing, emph_shift, pitch_shift;
        std::optional<std::uint32_t> key;
        key_levels levels;
    };

    void load_voice_params();

    voice_params_values voice_params_;
    const voice_info* info_;
    std::string data_path_;
    std::unique_ptr<unit_table> unit_table_;
    std::string name_;
};

// Reads "bpf.txt": a filter count, a filter length, then the coefficients
// filter by filter. std::runtime_error "Cannot read number of filters",
// "Cannot read length of filters" or "Cannot read filter coefficient";
// io::open_error when the file cannot be opened. The bank is replaced only
// when the whole file reads. With a length of 0 the bank keeps the count but
// holds no filter arrays (the vocoder uses no more filters than it holds).
void read_bandpass_filter_bank(const std::string& path, bandpass_filter_bank* bank);
// The same from the file's text.
void read_bandpass_filter_bank_text(std::string_view text, bandpass_filter_bank* bank);

// Applies a patch file of "tree leaf position value" lines to the model's pdf
// table. A missing file changes nothing; the first line that does not start
// with the four numbers ends the patch; a line outside the table is skipped.
void apply_model_patch(HTS_Model* model, const std::string& path);
// The same from the file's text.
void apply_model_patch_text(HTS_Model* model, std::string_view text);

}  // namespace Orvanel
