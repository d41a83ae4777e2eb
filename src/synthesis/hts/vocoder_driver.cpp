/*
 * Turns a window's parameter streams into queued frames and vocodes them in order. start must run
 * first: it checks that the model has a spectrum stream, a multi-space log-F0 stream and a third
 * stream, and makes a vocoder whose order is the spectrum length minus one. queue_vocoder_frames
 * copies each frame, converts its band levels and feeds the pitch editor, then flushes.
 * frame_counter numbers frames across every window, so a frame's index is also its position in the
 * editor's output contour.
 */
#include "synthesis/hts/vocoder_driver.hpp"

#include "synthesis/hts/hts_error.hpp"

#include <algorithm>
#include <cmath>

namespace Orvanel {

double vocoder_band_level(double decibels) {
    // Levels above 0 dB count as 0 dB, so the result lies in (0, 1]; for example -10 dB gives 0.1.
    const double level = std::pow(10.0, std::min(decibels, 0.0) / 10.0);
    return level > 1.0 ? 1.0 : level;
}

void vocoder_driver::start(HTS_Engine* engine, vocoder_pitch_editor* pitch_editor, double offset) {
    clear();
    if (!engine || HTS_ModelSet_get_vector_length(engine->ms, 0) == 0 || engine->ms.num_streams < 3 ||
        !HTS_ModelSet_is_msd(engine->ms, 1) || HTS_ModelSet_get_vector_length(engine->ms, 1) == 0)
        throw hts_synthesis_error();
    model = engine;
    editor = pitch_editor;
    lf0_offset = offset;
    vocoder = std::make_unique<hts_vocoder>();
    vocoder_initialize(vocoder.get(), HTS_ModelSet_get_vector_length(engine->ms, 0) - 1, engine->sampling_frequency,
                       engine->fperiod);
}

void vocoder_driver::queue_vocoder_frames(std::size_t first, std::size_t count) {
    if (!model || !vocoder) throw hts_synthesis_error();
    const HTS_PStreamSet& pss = model->pss;
    if (pss.nstream < 3 || first + count > pss.total_frame) throw hts_synthesis_error();
    std::size_t voiced = 0;
    // The log-F0 stream stores only voiced frames, so a frame's row there is the number of voiced
    // frames before it. With flags 1, 0, 1 and first = 2, voiced is 1 and frame 2 reads row 1.
    for (std::size_t j = 0; j < first; ++j) voiced += HTS_PStreamSet_get_msd_flag(pss, 1, j) ? 1 : 0;
    const std::size_t spectrum_length = HTS_PStreamSet_get_vector_length(pss, 0);
    const std::size_t band_length = HTS_PStreamSet_get_vector_length(pss, 2);
    for (std::size_t j = first; j < first + count; ++j) {
        vocoder_frame frame;
        frame.index = frame_counter;
        const double* spectrum = HTS_PStreamSet_get_parameter_vector(pss, 0, j);
        const double* bands = HTS_PStreamSet_get_parameter_vector(pss, 2, j);
        if (!spectrum || (band_length > 0 && !bands)) throw hts_synthesis_error();
        frame.spectrum.assign(spectrum, spectrum + spectrum_length);
        if (HTS_PStreamSet_get_msd_flag(pss, 1, j)) {
            const double* lf0 = HTS_PStreamSet_get_parameter_vector(pss, 1, voiced);
            if (!lf0) throw hts_synthesis_error();
            frame.voiced = true;
            frame.lf0 = lf0[0];
            ++voiced;
        }
        // Unvoiced frames are passed as HTS_LZERO, so the editor's frame count stays equal to
        // frame_counter.
        if (editing()) editor->add_frame(frame.voiced ? frame.lf0 : HTS_LZERO);
        frame.bands.resize(band_length);
        for (std::size_t b = 0; b < band_length; ++b) frame.bands[b] = vocoder_band_level(bands[b]);
        frames.push_back(std::move(frame));
        ++frame_counter;
    }
    flush_vocoder_frames();
}

void vocoder_driver::flush_vocoder_frames() {
    if (!model || !vocoder) return;
    while (!frames.empty() && !model->stop) {
        vocoder_frame& f = frames.front();
        double lf0 = f.lf0;
        if (editing()) {
            if (f.voiced) {
                // The frame stays at the front of the queue, and a later flush tries it again;
                // unvoiced frames never wait.
                if (editor->output_size() <= f.index) return;  // waits for the editor
                lf0 = editor->output_value(static_cast<std::size_t>(f.index)) + lf0_offset;
            }
        } else if (f.voiced) {
            lf0 += lf0_offset;
        }
        // The frame owns its spectrum copy, which the postfilter may change in place.
        vocoder_synthesize_frame(vocoder.get(), f.spectrum.size() - 1, lf0, f.spectrum.data(),
                                 f.bands.empty() ? nullptr : f.bands.data(), f.bands.size(), model->bpf, model->alpha,
                                 model->beta, model->volume, model->sample_output);
        frames.pop_front();
    }
}

void vocoder_driver::clear() {
    vocoder.reset();
    model = nullptr;
    editor = nullptr;
    frame_counter = 0;
    lf0_offset = 0.0;
    frames.clear();
}

}  // namespace Orvanel
