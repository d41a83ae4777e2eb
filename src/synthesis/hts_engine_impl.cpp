/*
 * Loads a voice's parameter file and model files and restores per-caller settings.
 * load_voice_params records which settings voice.params itself set, together with the pitch editor
 * levels derived from the key, and reset_caller_state puts those back between callers.
 * load_model_files loads the model, reads the band-pass filter bank and applies optional patch
 * files to model pdf values.
 */
#include "synthesis/hts_engine_impl.hpp"

#include "core/path.hpp"
#include "core/settings_registry.hpp"
#include "synthesis/voice_info.hpp"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <locale>
#include <numbers>
#include <sstream>
#include <stdexcept>

namespace Orvanel {
namespace {

// An unsigned number from formatted input; a minus sign, which the stream
// would wrap round to a huge count, is refused.
bool read_unsigned(std::istream& in, std::uint32_t* value) {
    in >> std::ws;
    if (in.peek() == '-') return false;
    return static_cast<bool>(in >> *value);
}

template <typename T>
std::optional<T> own_value(const numeric_property<T>& setting) {
    // Settings that report no value of their own give nullopt, so restore resets them instead of
    // fixing a value.
    return setting.is_set(false) ? std::optional<T>(setting.get()) : std::nullopt;
}

template <typename T>
void restore(numeric_property<T>& setting, const std::optional<T>& value) {
    if (value)
        setting.set_value(*value);
    else
        setting.reset();
}

}  // namespace

hts_engine_impl::hts_engine_impl(const std::string& name, const voice_info* info)
    : info_(info), data_path_(info != nullptr ? info->get_data_path() : std::string()), name_(name) {
    load_voice_params();
}

hts_engine_impl::~hts_engine_impl() = default;

void hts_engine_impl::load_voice_params() {
    settings_registry registry;
    for (abstract_property* s : std::initializer_list<abstract_property*>{&beta, &voicing, &gain, &rate, &key,
                                                                          &emph_shift, &pitch_shift})
        registry.register_setting(*s);
    registry.load_settings_file(path_join(data_path_, "voice.params"));
    // With a key of 200, key is log 200 ≈ 5.298, low and high lie half an octave either side (≈
    // 4.952 and 5.645), and top is a sixth of an octave above high (≈ 5.760).
    if (key.is_set(false)) {
        const double ln2 = std::numbers::ln2;
        pitch_editor.levels.key = std::log(static_cast<double>(key.get()));
        pitch_editor.levels.low = pitch_editor.levels.key - ln2 / 2;
        pitch_editor.levels.high = pitch_editor.levels.key + ln2 / 2;
        pitch_editor.levels.top = pitch_editor.levels.high + ln2 / 6;
    }
    pitch_editor.reset(nullptr);
    // The snapshot is taken after the key has set the levels, so reset_caller_state gives the
    // editor these levels back.
    voice_params_ = {own_value(beta),       own_value(gain),        own_value(rate), own_value(voicing),
                     own_value(emph_shift), own_value(pitch_shift), own_value(key),  pitch_editor.levels};
}

void hts_engine_impl::reset_caller_state() {
    labels = nullptr;
    output = nullptr;
    fallback_equaliser = nullptr;
    preferred_equaliser = nullptr;
    equaliser_option = eq_option_t{};
    equaliser_presets = equaliser_settings{};
    has_equaliser_presets = false;
    native_rate_limit = 1.0;
    lf0_offset = 0.0;
    quality_mode = 0;
    restore(beta, voice_params_.beta);
    restore(gain, voice_params_.gain);
    restore(rate, voice_params_.rate);
    restore(voicing, voice_params_.voicing);
    restore(emph_shift, voice_params_.emph_shift);
    restore(pitch_shift, voice_params_.pitch_shift);
    restore(key, voice_params_.key);
    sample_rate.reset();
    pitch_editor.enabled = false;
    pitch_editor.levels = voice_params_.levels;
    pitch_editor.reset(nullptr);
}

std::uint32_t hts_engine_impl::get_sample_rate(quality_t quality) const {
    const bool format3 = info_ != nullptr && info_->get_format() == 3;
    // 16000 only for quality 1 on a voice whose format is not 3; every other case gives 24000.
    return format3 || quality != 1 ? 24000 : 16000;
}

std::size_t hts_engine_impl::load_model_files(HTS_Engine* model) {
    const std::string voice_path = path_join(model_path, "voice.data");
    // On a failed load the model is cleared before the throw.
    if (!HTS_Engine_load(model, {voice_path})) {
        HTS_Engine_clear(model);
        throw initialization_error();
    }
    sample_rate.set_value(static_cast<sample_rate_t>(model->sampling_frequency));
    read_bandpass_filter_bank(path_join(model_path, "bpf.txt"), &model->bpf);
    apply_model_settings(model);
    // The audio buffer holds one frame of samples.
    model->audio_buff_size = model->fperiod;
    try {
        unit_table_ = std::make_unique<unit_table>(load_unit_table(model_path, model->ms));
    } catch (const std::exception&) {
        // The voice works without units (or with those it had).
    }
    // Both patch files are optional: apply_model_patch returns at once if the file cannot be
    // opened.
    if (!model->ms.duration.empty()) apply_model_patch(&model->ms.duration[0], path_join(model_path, "dur.patch"));
    if (!model->ms.stream.empty() && model->ms.stream[0].size() > 1)
        apply_model_patch(&model->ms.stream[0][1], path_join(model_path, "lf0.patch"));
    return model->fperiod;
}

void hts_engine_impl::apply_model_settings(HTS_Engine* model) const {
    // beta and the voicing threshold are clamped to [0, 1] whatever the settings hold.
    model->beta = std::clamp(beta.get(), 0.0, 1.0);
    if (model->msd_threshold.size() > 1) model->msd_threshold[1] = std::clamp(voicing.get(), 0.0, 1.0);
}

namespace {

void read_filter_bank_stream(std::istream& in, bandpass_filter_bank* bank) {
    // The classic locale makes '.' the decimal point whatever the global locale is.
    in.imbue(std::locale::classic());
    std::uint32_t count = 0, length = 0;
    if (!read_unsigned(in, &count)) throw std::runtime_error("Cannot read number of filters");
    if (!read_unsigned(in, &length)) throw std::runtime_error("Cannot read length of filters");
    // Grown as the numbers are read, so a false count cannot allocate more
    // than the file holds. Filters of no coefficients hold nothing to keep:
    // however many the count says, none is made.
    std::vector<std::vector<double>> filters;
    for (std::uint32_t f = 0; length > 0 && f < count; ++f) {
        std::vector<double> filter;
        for (std::uint32_t i = 0; i < length; ++i) {
            double c;
            if (!(in >> c)) throw std::runtime_error("Cannot read filter coefficient");
            filter.push_back(c);
        }
        filters.push_back(std::move(filter));
    }
    // The bank is cleared only after every number has been read, so a throw leaves it unchanged.
    // count is stored as read even when fewer filters were made; the vocoder uses the smallest of
    // count, the number of filters and the number of bands.
    bandpass_filter_bank_clear(bank);
    bank->count = count;
    bank->length = length;
    bank->filters = std::move(filters);
}

void apply_patch_stream(HTS_Model* model, std::istream& in) {
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        fields.imbue(std::locale::classic());
        std::uint32_t tree, leaf, position;
        double value;
        // Each line holds a tree, a leaf, a position and a value; the first malformed line ends
        // the whole patch, and no later lines are read.
        if (!read_unsigned(fields, &tree) || !read_unsigned(fields, &leaf) || !read_unsigned(fields, &position) ||
            !(fields >> value))
            return;
        // Positions the model does not have give null and are skipped; the value is narrowed to
        // float.
        if (float* slot = HTS_Model_get_pdf_value(*model, tree, leaf, position)) *slot = static_cast<float>(value);
    }
}

}  // namespace

void read_bandpass_filter_bank(const std::string& path, bandpass_filter_bank* bank) {
    std::ifstream in;
    io::open_ifstream(in, path, false);
    read_filter_bank_stream(in, bank);
}

void read_bandpass_filter_bank_text(std::string_view text, bandpass_filter_bank* bank) {
    std::istringstream in{std::string(text)};
    read_filter_bank_stream(in, bank);
}

void apply_model_patch(HTS_Model* model, const std::string& path) {
    std::ifstream in(path);
    if (!in) return;
    apply_patch_stream(model, in);
}

void apply_model_patch_text(HTS_Model* model, std::string_view text) {
    std::istringstream in{std::string(text)};
    apply_patch_stream(model, in);
}

}  // namespace Orvanel
