// The engine record of the model core: the synthesis conditions, the voice's
// model set and the data of one window (labels, state sequence, parameter
// streams). A synthesis instance owns one and drives a window as
//   HTS_Engine_refresh; HTS_Label_load_from_fp(&e.label, e.sampling_frequency,
//   e.fperiod, ...); HTS_Engine_generate_state_sequence; (unit overrides);
//   HTS_PstreamSet_create(&e.pss, e.sss, e.msd_threshold, e.gv_weight)
// and then reads e.pss.
//
// Thread safety: one record is used by one thread at a time; `stop` may be set
// from the synthesising thread's own output callbacks.
#pragma once

#include "synthesis/hts/hts_label.hpp"
#include "synthesis/hts/hts_model.hpp"
#include "synthesis/hts/hts_pstream.hpp"
#include "synthesis/hts/hts_sstream.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Orvanel {

// What receives the vocoder's samples: the synthesis instance that owns the record.
class hts_sample_sink {
public:
    virtual void on_output_sample(std::int16_t sample) = 0;

protected:
    ~hts_sample_sink() = default;
};

struct HTS_SampleOutput {
    hts_sample_sink* owner = nullptr;
};

// The band-pass filters of the mixed excitation: count filters of length taps.
struct bandpass_filter_bank {
    std::uint32_t count = 0;
    std::uint32_t length = 0;
    std::vector<std::vector<double>> filters;
};

void bandpass_filter_bank_clear(bandpass_filter_bank* bank);

struct HTS_Engine {
    std::size_t sampling_frequency = 0;
    std::size_t fperiod = 0;
    std::size_t audio_buff_size = 0;
    bool stop = false;
    double volume = 1.0;
    std::vector<double> msd_threshold;
    std::vector<double> gv_weight;
    bool phoneme_alignment_flag = false;
    double speed = 1.0;
    std::size_t stage = 0;
    bool use_log_gain = false;
    double alpha = 0.0;
    double beta = 0.0;
    double additional_half_tone = 0.0;
    std::vector<double> duration_iw;
    std::vector<std::vector<double>> parameter_iw;
    std::vector<std::vector<double>> gv_iw;
    HTS_SampleOutput sample_output;
    HTS_ModelSet ms;
    HTS_Label label;
    HTS_SStreamSet sss;
    HTS_PStreamSet pss;
    bandpass_filter_bank bpf;
    std::size_t committed_before = 0;
};

// Every field to its default; sample_output is left as it is.
void HTS_Engine_initialize(HTS_Engine* engine);
// Loads the first voice file. False (with the record cleared) on any failure,
// fatal reports of the loaders included.
bool HTS_Engine_load(HTS_Engine* engine, const std::vector<std::string>& voices);
// The same over a voice file held in memory.
bool HTS_Engine_load_from_data(HTS_Engine* engine, std::string_view data);
// Builds the window's state sequence; false (after a refresh) when it cannot.
// Fatal reports raise hts_synthesis_error.
bool HTS_Engine_generate_state_sequence(HTS_Engine* engine);
// Frees the window's data and clears the stop flag.
void HTS_Engine_refresh(HTS_Engine* engine);
void HTS_Engine_clear(HTS_Engine* engine);

}  // namespace Orvanel
