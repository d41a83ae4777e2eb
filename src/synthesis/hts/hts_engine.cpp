/*
 * Sets up, loads and tears down the engine record around its model set. Both load paths share
 * load_engine, which clears the record and runs the loader. It turns fatal reports and allocation
 * failure into false with the record cleared, and on success fills per-stream defaults and options
 * read from the model set's first option text. Generating a state sequence builds the state
 * streams and may shift pitch; refresh frees one window's data and clear frees the whole record.
 */
#include "synthesis/hts/hts_engine.hpp"

#include "synthesis/hts/hts_error.hpp"

#include <algorithm>
#include <cmath>
#include <new>

namespace Orvanel {

void bandpass_filter_bank_clear(bandpass_filter_bank* bank) {
    if (bank) *bank = bandpass_filter_bank{};
}

void HTS_Engine_initialize(HTS_Engine* engine) {
    if (!engine) return;
    // Saved across the reset because the sink belongs to the owning instance, not to the model
    // data.
    const HTS_SampleOutput output = engine->sample_output;
    *engine = HTS_Engine{};
    engine->sample_output = output;
}

namespace {

void report_no_memory() {
    // A level-1 report prints and throws; the throw is swallowed so only the message remains.
    try {
        HTS_error(1, "HTS_calloc: Cannot allocate memory.\n");
    } catch (const hts_fatal_report&) {
    }
}

// The integer and real after the first occurrence of key in text.
bool find_value(const std::string& text, std::string_view key, std::string& value) {
    const std::size_t at = text.find(key);
    if (at == std::string::npos) return false;
    value = text.substr(at + key.size());
    return true;
}

// Shared by both load entry points; load fills the model set in place and returns success.
template <class load_function>
bool load_engine(HTS_Engine* engine, load_function load) {
    if (!engine) return false;
    // Starts empty so a second load on the same record keeps nothing of the old voice.
    HTS_Engine_clear(engine);
    bool loaded = false;
    try {
        loaded = load(&engine->ms);
    } catch (const hts_fatal_report&) {
        loaded = false;
    } catch (const std::bad_alloc&) {
        report_no_memory();
        loaded = false;
    }
    // A partly filled model set is discarded, so a failed load always leaves the record as
    // HTS_Engine_clear does.
    if (!loaded) {
        HTS_Engine_clear(engine);
        return false;
    }
    const std::size_t n = engine->ms.num_streams;
    engine->sampling_frequency = engine->ms.sampling_frequency;
    engine->fperiod = engine->ms.frame_period;
    engine->msd_threshold.assign(n, 0.5);
    engine->gv_weight.assign(n, 1.0);
    const char* option = HTS_ModelSet_get_option(engine->ms, 0);
    const std::string text = option ? option : "";
    std::string value;
    // Each option is parsed from the rest of the text after its key; an absent key keeps the
    // default.
    if (find_value(text, "GAMMA=", value)) {
        const std::int64_t stage = HTS_parse_integer(value.c_str());
        // A negative GAMMA reads as stage 0.
        engine->stage = stage < 0 ? 0 : static_cast<std::size_t>(stage);
    }
    if (find_value(text, "LN_GAIN=", value)) engine->use_log_gain = HTS_parse_integer(value.c_str()) == 1;
    if (find_value(text, "ALPHA=", value)) {
        engine->alpha = HTS_parse_real(value);
        // A value above 1 is stored less 1, e.g. ALPHA=1.42 gives 0.42, while 0.42 is kept.
        if (engine->alpha > 1.0) engine->alpha -= 1.0;
    }
    // One weight set of 1s, so parameter lookup sums only the first voice.
    engine->duration_iw.assign(1, 1.0);
    engine->parameter_iw.assign(1, std::vector<double>(n, 1.0));
    engine->gv_iw.assign(1, std::vector<double>(n, 1.0));
    return true;
}

}  // namespace

bool HTS_Engine_load(HTS_Engine* engine, const std::vector<std::string>& voices) {
    return load_engine(engine, [&](HTS_ModelSet* ms) { return HTS_ModelSet_load(ms, voices); });
}

bool HTS_Engine_load_from_data(HTS_Engine* engine, std::string_view data) {
    return load_engine(engine, [&](HTS_ModelSet* ms) { return HTS_ModelSet_load_from_data(ms, data); });
}

bool HTS_Engine_generate_state_sequence(HTS_Engine* engine) {
    if (!engine) return false;
    // Copied before creation because HTS_SStreamSet_create receives the label list, not the
    // record.
    engine->label.committed_before = engine->committed_before;
    bool created = false;
    try {
        created = HTS_SStreamSet_create(&engine->sss, engine->ms, engine->label, engine->phoneme_alignment_flag,
                                        engine->speed, engine->duration_iw, engine->parameter_iw, engine->gv_iw);
    } catch (const hts_fatal_report&) {
        // The window's partial data is freed before the report becomes hts_synthesis_error.
        HTS_Engine_refresh(engine);
        throw hts_synthesis_error();
    }
    if (!created) {
        HTS_Engine_refresh(engine);
        return false;
    }
    // Only with a nonzero setting and a stream 1: each state's first mean moves by the setting in
    // half tones, e.g. +12 adds ln 2, and is clamped between ln 20 and ln 20000.
    if (engine->additional_half_tone != 0.0 && engine->sss.nstream > 1) {
        constexpr double half_tone = 0.05776226504666211;  // ln 2 / 12
        constexpr double lowest = 2.995732273553991;      // ln 20
        constexpr double highest = 9.903487552536127;     // ln 20000
        for (auto& mean : engine->sss.sstream[1].mean)
            if (!mean.empty()) mean[0] = std::clamp(mean[0] + engine->additional_half_tone * half_tone, lowest, highest);
    }
    return true;
}

void HTS_Engine_refresh(HTS_Engine* engine) {
    if (!engine) return;
    HTS_PStreamSet_clear(&engine->pss);
    HTS_SStreamSet_clear(&engine->sss);
    HTS_Label_clear(&engine->label);
    engine->stop = false;
}

void HTS_Engine_clear(HTS_Engine* engine) {
    if (!engine) return;
    // Filters and model set are freed first; initialize then resets the remaining fields except
    // sample_output.
    bandpass_filter_bank_clear(&engine->bpf);
    HTS_ModelSet_clear(&engine->ms);
    HTS_Engine_initialize(engine);
}

}  // namespace Orvanel
