// The pitch contour editor: replaces the intonation the models generate by a
// contour given by pitch targets while keeping the generated fine detail. It
// receives the generated log-F0 of every frame in order, splits it into
// voiced runs, approximates each finished run by a piecewise-linear stylized
// contour, places every target at a frame of its label span, gives it a value
// relative to the voice's key and draws straight lines between targets. An
// edited voiced frame comes out as generated - stylized + target; every other
// frame as generated.
//
// Log-F0 values are natural logarithms of Hz; -1e10 marks an unvoiced frame or
// an undefined value.
//
// Thread safety: used on the synthesising thread only.
#pragma once

#include "synthesis/hts/vocoder_driver.hpp"
#include "synthesis/synthesis_label.hpp"

#include <cstdint>
#include <deque>
#include <vector>

namespace Orvanel {

// Log-F0 levels around the voice's key: the key, half an octave below and
// above it, and a sixth of an octave above the high level. A key of -1e10
// means the voice has none.
struct key_levels {
    double key = -1e10;
    double low = -1e10;
    double high = -1e10;
    double top = -1e10;
};

struct voiced_run {
    std::uint64_t start = 0;
    std::uint64_t length = 0;
    bool closed = false;
};

struct pitch_target {
    bool no_ramp = false;          // no straight line from the previous target
    bool follow_stylized = false;  // the next relative value starts from the stylized contour
    char position = 'm';           // where in the label span (or its vowel)
    char value_code = 'x';         // which value, absolute or relative to the previous target
    std::uint64_t frame = 0;
    double value = -1e10;
    const synthesis_label* first_label = nullptr;
    const synthesis_label* last_label = nullptr;
};

// y0 + (y1 - y0) / (x1 - x0) × (x - x0); y0 when x0 = x1.
double interpolate_linear(std::uint64_t x, std::uint64_t x0, double y0, std::uint64_t x1, double y1);

// Greedy piecewise-linear approximation of a voiced run: interior points are
// removed, the one of smallest interpolation error first (ties: lower index),
// while that error is below the threshold; the first and last points stay.
std::vector<double> stylize_voiced_run(double threshold, const std::vector<double>& values);

class pitch_contour_editor : public vocoder_pitch_editor {
public:
    pitch_contour_editor();

    // Empties the contours, runs and targets and starts over at the first
    // label of the input list (none: no target is ever resolved).
    void reset(const synthesis_input* labels);
    // Queues a target; its labels are elements of the input list.
    void add_target(const pitch_target& target) { pending_targets.push_back(target); }

    bool takes_part() const override { return enabled && levels.key != -1e10; }
    void add_frame(double lf0) override;
    std::size_t output_size() const override { return output_lf0.size(); }
    double output_value(std::size_t frame) const override { return output_lf0.at(frame); }

    // At the end of an utterance: closes a voiced run that reaches the last
    // frame and lets the output run to the end.
    void finish_utterance();

    std::vector<double> input_lf0;
    std::vector<double> output_lf0;
    std::vector<double> stylized_lf0;
    std::vector<double> target_lf0;
    const double threshold;
    std::vector<voiced_run> voiced_runs;
    std::vector<std::uint64_t> frame_runs;
    pitch_target last_target;
    key_levels levels;
    std::deque<pitch_target> pending_targets;
    std::deque<pitch_target> placed_targets;
    bool target_pending = false;
    bool enabled = false;

private:
    bool voiced(std::uint64_t frame) const { return frame < input_lf0.size() && input_lf0[frame] != -1e10; }
    bool at_label_end() const;
    void finish_run();
    void resolve_targets();
    std::uint64_t target_frame(std::uint64_t sf, std::uint64_t sc, std::uint64_t vf, std::uint64_t vc,
                               const pitch_target& t) const;
    double target_value(const pitch_target& p, const pitch_target& t);
    double stylized_value(std::uint64_t frame);
    void apply_placed_targets();
    void extend_output();
    std::uint64_t first_voiced(std::uint64_t first, std::uint64_t count) const;
    std::uint64_t last_voiced(std::uint64_t first, std::uint64_t count) const;

    const synthesis_input* labels_ = nullptr;
    synthesis_input::const_iterator current_label_;
};

}  // namespace Orvanel
