// The streaming synthesis instance: it synthesises an utterance window by
// window. A window holds a few labels; the model core builds their state
// sequence and parameters, the frames of the labels the window commits go to
// the vocoder, and the window moves on. After the first window, each window
// starts with the last label the previous one committed (its context label,
// whose generated frames are fixed leading frames of the next generation) and
// ends with modelled but uncommitted lookahead labels.
//
// A label of the input list without text is made by the language of its
// segment's utterance; the utterance's speaking-rate factor, held to
// native_rate_limit, sets the frame period.
//
// Window sizes: a window commits "stream.fixed_size" labels but never more
// than "stream.view_size", so a fixed size above the view size commits
// view-size labels a window and every label is still spoken.
//
// Rate: the native limit counts only when it is a positive finite number
// (otherwise 1.0 stands in for it); the utterance's factor counts when it is
// above 0 and is held to the limit; the result is held to at least
// min_rate_factor, so the frame period is at most five times the voice's.
//
// Thread safety: one thread at a time; stop() may come from the output chain.
#pragma once

#include "synthesis/hts/vocoder_driver.hpp"
#include "synthesis/hts_engine_impl.hpp"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Orvanel {

class str_hts_engine_impl : public hts_engine_impl, private hts_sample_sink {
public:
    static constexpr double min_rate_factor = 0.2;

    // model_path starts as the voice's folder.
    explicit str_hts_engine_impl(const voice_info* info);
    ~str_hts_engine_impl() override;

    bool supports_quality(quality_t quality) const override { return quality_mode == 0 || quality_mode == quality; }
    std::shared_ptr<hts_engine_impl> create() override;
    void load_voice_files() override;
    bool voice_files_loaded() const noexcept override { return loaded_from_ && *loaded_from_ == model_path; }
    // Synthesises the whole input list into the output's chain. synthesis_error
    // without a loaded model, without the engine's stream settings (a voice not
    // enabled when its engine was built), for an empty list, a label that comes
    // out empty, or a failing window; synthesis_label_error and the label
    // builder's errors for a label that cannot be made; std::bad_cast for a
    // "dur_mod" that is not a real number. Returns normally when the output's
    // stop flag is seen.
    void synthesize_utterance() override;
    void clear_synthesis_state() override;
    void stop() override;
    // Also puts model_path back to the voice's folder and the model's
    // postfilter and voicing threshold back to the restored "beta" and
    // "voicing", then clears the synthesis state.
    void reset_caller_state() override;

    const HTS_Engine* get_model() const noexcept { return model_.get(); }
    pitch_contour_editor& get_pitch_editor() noexcept { return pitch_editor; }
    bool in_unit_mode() const noexcept { return unit_mode_; }

private:
    struct context_frame_record {
        std::vector<std::vector<double>> copies;
        std::vector<const double*> pointers;
    };

    void on_output_sample(std::int16_t sample) override;
    bool output_stopped() const { return output != nullptr && output->stop_requested; }
    // The labels a window commits after its context label.
    std::uint64_t commit_size() const { return std::min(fixed_size_, view_size_); }
    void run_windows();
    bool fill_label_window();
    void apply_unit_overrides();
    void count_window_frames();
    void set_label_positions();
    void keep_context_frames();

    std::unique_ptr<HTS_Engine> model_;
    std::optional<std::string> loaded_from_;  // model_path of the last load that went through
    vocoder_driver driver_;
    std::size_t base_frame_period_ = 0;
    std::deque<synthesis_label*> label_queue_;
    std::vector<const std::string*> window_labels_;
    std::vector<double> window_dur_mods_;
    std::uint64_t view_size_ = 3;
    std::uint64_t fixed_size_ = 1;
    context_frame_record context_frames_[3];
    bool first_window_ = true;
    std::uint64_t prev_frames_ = 0, emit_frames_ = 0, frame_offset_ = 0, keep_frames_ = 0, voiced_upto_ = 0,
                  voiced_keep_ = 0;
    bool unit_mode_ = false;
};

}  // namespace Orvanel
