// The synthesis instance's side of the vocoder: a queue of frames taken from
// a window's parameter streams (spectrum, log-F0, band noise levels),
// converted for the vocoder, passed through the pitch contour editor when it
// takes part, and vocoded in order.
//
// Thread safety: used on the synthesising thread only.
#pragma once

#include "synthesis/hts/hts_engine.hpp"
#include "synthesis/hts/hts_vocoder.hpp"

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

namespace Orvanel {

// What the driver needs of the pitch contour editor.
class vocoder_pitch_editor {
public:
    // The voice's key is defined and the editor is enabled.
    virtual bool takes_part() const = 0;
    // The next frame's generated log-F0, or HTS_LZERO.
    virtual void add_frame(double lf0) = 0;
    // Frames of the output contour produced so far, and one of them.
    virtual std::size_t output_size() const = 0;
    virtual double output_value(std::size_t frame) const = 0;

protected:
    ~vocoder_pitch_editor() = default;
};

struct vocoder_frame {
    std::uint64_t index = 0;
    bool voiced = false;
    double lf0 = HTS_LZERO;
    std::vector<double> spectrum;
    std::vector<double> bands;
};

class vocoder_driver {
public:
    std::unique_ptr<hts_vocoder> vocoder;
    HTS_Engine* model = nullptr;
    vocoder_pitch_editor* editor = nullptr;
    std::uint64_t frame_counter = 0;
    std::deque<vocoder_frame> frames;
    double lf0_offset = 0.0;

    // A new vocoder for an utterance: order = spectrum vector length - 1, the
    // model's sampling frequency and frame period. Raises hts_synthesis_error
    // when the model's streams do not fit the vocoder.
    void start(HTS_Engine* engine, vocoder_pitch_editor* pitch_editor, double offset);
    // Queues frames first .. first + count - 1 of the window, then flushes.
    void queue_vocoder_frames(std::size_t first, std::size_t count);
    // Vocodes queued frames in order while the model is not stopped and the
    // editor (when it takes part) has the voiced frames' values.
    void flush_vocoder_frames();
    void clear();

private:
    bool editing() const { return editor && editor->takes_part(); }
};

// The noise level of a band level in dB: 10^(min(x, 0) / 10).
double vocoder_band_level(double decibels);

}  // namespace Orvanel
