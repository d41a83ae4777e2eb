/*
 * Runs a voice's model over an utterance in windows of labels, committing a few labels per window.
 * synthesize_utterance attaches a per-call tree search cache and calls run_windows. Each window:
 * fill from the label queue, generate states and parameter streams, record committed labels' frame
 * and sample spans, keep the last one's frames as fixed context for the next window, and queue the
 * new frames to the vocoder driver. Every window after the first starts with the last label
 * already emitted, whose states it skips. load_voice_files must have succeeded before synthesis,
 * and clear_synthesis_state must run between utterances to reset counters, context, driver and
 * pitch editor.
 */
#include "synthesis/str_hts_engine_impl.hpp"

#include "core/item.hpp"
#include "core/utterance.hpp"
#include "synthesis/voice_info.hpp"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace Orvanel {
namespace {

// The label's text, made by its language when it has none yet; a label that
// comes out empty cannot be synthesised.
const std::string& label_text(synthesis_label& l) {
    const std::string& text = l.get_label();
    if (text.empty()) throw hts_engine_impl::synthesis_error();
    return text;
}

// The rate factor of an utterance: the native limit when it is a positive
// finite number, else 1.0; the utterance's own factor u when above 0, held to
// that limit; never below the slowest factor the loop applies.
double rate_factor(double native_limit, double u, double slowest) {
    // E.g. limit 1.5, u 2.0, slowest 0.5: min(2.0, 1.5) = 1.5 is kept; with u = 0 the limit 1.5
    // itself is used; a limit of 0 or infinity becomes 1.0.
    double r = native_limit > 0 && std::isfinite(native_limit) ? native_limit : 1.0;
    if (u > 0) r = std::min(u, r);
    return std::max(r, slowest);
}

// The frame period for a rate factor r > 0: the voice's period over r, rounded
// half away from zero, at least 1, and held to 32 bits like the sample
// positions it feeds.
std::size_t rate_frame_period(std::size_t base, double r) {
    // E.g. base 200 at r 1.25 gives 160; at r 3, 66.67 rounds to 67.
    const double period = std::round(double(base) / r);
    if (period < 1) return 1;
    if (period >= 4294967295.0) return 4294967295u;
    return static_cast<std::size_t>(period);
}

}  // namespace

// The model files lie in the voice's own folder, beside "voice.params".
str_hts_engine_impl::str_hts_engine_impl(const voice_info* info) : hts_engine_impl("stream", info) {
    model_path = get_data_path();
}

str_hts_engine_impl::~str_hts_engine_impl() {
    // The driver, started with this model's record, is cleared before that record is.
    driver_.clear();
    if (model_) HTS_Engine_clear(model_.get());
}

std::shared_ptr<hts_engine_impl> str_hts_engine_impl::create() {
    return std::make_shared<str_hts_engine_impl>(get_info());
}

void str_hts_engine_impl::load_voice_files() {
    // Forgotten first so that a load that throws leaves voice_files_loaded() false; it is set
    // again only after everything loaded.
    loaded_from_.reset();
    driver_.clear();
    if (model_) HTS_Engine_clear(model_.get());
    // A fresh record each time; the previous one's contents were cleared just before.
    model_ = std::make_unique<HTS_Engine>();
    HTS_Engine_initialize(model_.get());
    model_->sample_output.owner = this;
    // Kept to restore fperiod between utterances and to scale it by rate factors.
    base_frame_period_ = load_model_files(model_.get());
    loaded_from_ = model_path;
}

void str_hts_engine_impl::reset_caller_state() {
    // After the base restores the "voice.params" settings, the sample rate goes back to the
    // model's own frequency and beta and voicing are re-applied, so the model matches them.
    hts_engine_impl::reset_caller_state();
    model_path = get_data_path();
    if (model_) {
        sample_rate.set_value(static_cast<sample_rate_t>(model_->sampling_frequency));
        apply_model_settings(model_.get());
    }
    clear_synthesis_state();
}

void str_hts_engine_impl::stop() {
    // Raised here and lowered only in clear_synthesis_state, so a stopped instance stays stopped
    // until then.
    if (model_) model_->stop = true;
}

void str_hts_engine_impl::on_output_sample(std::int16_t sample) {
    // When routing the sample returns true, the model is stopped.
    if (route_output_sample(output, preferred_equaliser, fallback_equaliser, sample)) stop();
}

void str_hts_engine_impl::clear_synthesis_state() {
    if (model_) {
        model_->stop = false;
        // Undoes a rate-scaled period from the previous utterance and never sets 0.
        model_->fperiod = base_frame_period_ == 0 ? 1 : base_frame_period_;
        HTS_Engine_refresh(model_.get());
        model_->additional_half_tone = 0;
        // Window numbering restarts at the first label.
        model_->committed_before = 0;
    }
    label_queue_.clear();
    window_labels_.clear();
    window_dur_mods_.clear();
    driver_.clear();
    for (auto& c : context_frames_) {
        c.copies.clear();
        c.pointers.clear();
    }
    first_window_ = true;
    emit_frames_ = prev_frames_ = frame_offset_ = keep_frames_ = voiced_upto_ = voiced_keep_ = 0;
    unit_mode_ = false;
    // The driver's frame numbers restart with every utterance; so does the editor.
    pitch_editor.reset(labels);
}

void str_hts_engine_impl::synthesize_utterance() {
    // A model with no states has nothing to synthesise with.
    if (!model_ || model_->ms.num_states == 0) throw synthesis_error();
    // A voice that was not enabled when its engine was built has no stream
    // settings, and does not speak.
    const stream_settings* s = get_info() != nullptr ? get_info()->get_stream_settings() : nullptr;
    if (s == nullptr) throw synthesis_error();
    fixed_size_ = s->fixed_size.get();
    view_size_ = s->view_size.get();
    HTS_ModelSet& ms = model_->ms;
    // The cache lives for this call only: duration models use slot 0 and a stream's s-th model
    // slot s + 1. Every model is detached on return and on throw, so none keeps a pointer to it
    // afterwards.
    tree_search_cache cache(ms);
    auto attach = [&](tree_search_cache* c) {
        for (auto& d : ms.duration) {
            d.cache = c;
            d.cache_slot = 0;
        }
        for (auto& voice : ms.stream)
            for (std::size_t s = 0; s < voice.size(); ++s) {
                voice[s].cache = c;
                voice[s].cache_slot = c != nullptr ? s + 1 : 0;
            }
    };
    attach(&cache);
    try {
        run_windows();
    } catch (...) {
        attach(nullptr);
        throw;
    }
    attach(nullptr);
}

void str_hts_engine_impl::run_windows() {
    if (labels == nullptr || labels->empty()) throw synthesis_error();
    // Unit mode: every label but the first and the last is a unit.
    if (get_unit_table() != nullptr && labels->size() >= 3) {
        // E.g. with five labels, the middle three must each be in the unit table; one miss leaves
        // unit mode off.
        bool all = true;
        for (auto it = std::next(labels->begin()); it != std::prev(labels->end()) && all; ++it)
            all = get_unit_table()->count(label_text(*it)) != 0;
        if (all) unit_mode_ = true;
    }
    // Rate: the utterance's own factor, held to the native limit.
    const item* first = labels->front().item;
    const double u = first != nullptr ? first->get_utterance().get_rate_factor() : 0.0;
    const double r = rate_factor(native_rate_limit, u, min_rate_factor);
    // Only a factor other than 1 changes the period; clear_synthesis_state restores the base one.
    if (r != 1.0) model_->fperiod = rate_frame_period(base_frame_period_, r);
    for (synthesis_label& l : *labels) label_queue_.push_back(&l);
    driver_.start(model_.get(), &pitch_editor, lf0_offset);
    const std::size_t nstream = 3;
    while (fill_label_window()) {
        HTS_Engine_refresh(model_.get());
        HTS_Label_load_from_fp(&model_->label, model_->sampling_frequency, model_->fperiod, window_labels_.data(),
                               window_labels_.size());
        // The label list ends at a text that does not start with a printable
        // character; the labels after it would go unspoken.
        if (model_->label.strings.size() != window_labels_.size()) throw synthesis_error();
        model_->label.committed_before = model_->committed_before;
        // Each label's "dur_mod" factor, gathered with the window, goes to its parsed label.
        for (std::size_t i = 0; i < model_->label.strings.size() && i < window_dur_mods_.size(); ++i)
            model_->label.strings[i].duration_factor = window_dur_mods_[i];
        if (!HTS_Engine_generate_state_sequence(model_.get())) throw synthesis_error();
        if (output_stopped()) return;
        if (unit_mode_) apply_unit_overrides();
        // Later windows generate streams 0 to 2 with the previous window's kept frames fixed.
        if (!first_window_)
            for (std::size_t s = 0; s < nstream && s < model_->sss.sstream.size(); ++s)
                if (!context_frames_[s].pointers.empty()) {
                    model_->sss.sstream[s].fixed_frames = context_frames_[s].pointers.data();
                    model_->sss.sstream[s].fixed_count = context_frames_[s].pointers.size();
                }
        if (!HTS_PstreamSet_create(&model_->pss, model_->sss, model_->msd_threshold, model_->gv_weight))
            throw synthesis_error();
        if (output_stopped()) return;
        // The order matters: the positions use these frame counts, and context frames must be
        // copied before the next window rebuilds the parameter streams.
        count_window_frames();
        set_label_positions();
        keep_context_frames();
        driver_.queue_vocoder_frames(prev_frames_, emit_frames_);
        if (output_stopped()) return;
        // The first window has no context label, so it drops one label fewer and its last
        // committed label leads the next window. E.g. commit size 2 and view size 4: labels 0–3,
        // drop 1; the next window, 1–5, emits 2 and 3 and drops 2.
        const std::uint64_t d = first_window_ ? commit_size() - 1 : commit_size();
        // Everything in the window has been committed.
        if (d >= window_labels_.size()) break;
        if (d > 0) {
            window_labels_.erase(window_labels_.begin(), window_labels_.begin() + long(d));
            window_dur_mods_.erase(window_dur_mods_.begin(), window_dur_mods_.begin() + long(d));
            model_->committed_before += d;
        }
        first_window_ = false;
        frame_offset_ += emit_frames_;
    }
    // Closes a run that reaches the utterance's end so its frames are edited and output.
    if (!pitch_editor.voiced_runs.empty()) pitch_editor.finish_utterance();
    driver_.flush_vocoder_frames();
}

bool str_hts_engine_impl::fill_label_window() {
    if (label_queue_.empty()) return false;
    // Quality mode 3 and unit mode take every remaining label in one window; later windows take
    // one label more than the first, for the carried-over context label.
    const std::size_t wanted = quality_mode == 3 || unit_mode_ ? label_queue_.size()
                               : first_window_                 ? view_size_
                                                               : view_size_ + 1;
    while (window_labels_.size() < wanted) {
        synthesis_label* l = label_queue_.front();
        // The window points at the labels' own text, so the label list must stay unchanged while
        // the utterance runs.
        window_labels_.push_back(&label_text(*l));
        double factor = 1.0;
        // A label without "dur_mod" keeps the factor 1.0.
        if (l->item != nullptr && l->item->has_feature("dur_mod")) factor = l->item->get("dur_mod").as<double>();
        window_dur_mods_.push_back(factor);
        label_queue_.pop_front();
        if (label_queue_.empty()) return true;
    }
    return true;
}

void str_hts_engine_impl::apply_unit_overrides() {
    if (const unit_table* t = get_unit_table()) Orvanel::apply_unit_overrides(*t, model_->label, &model_->sss);
}

void str_hts_engine_impl::count_window_frames() {
    const std::size_t n_states = model_->sss.nstate;
    const std::vector<std::size_t>& duration = model_->sss.duration;
    prev_frames_ = emit_frames_ = keep_frames_ = voiced_upto_ = voiced_keep_ = 0;
    // The whole utterance fits one window: every frame is emitted and no context kept.
    if (first_window_ && label_queue_.empty()) {
        emit_frames_ = HTS_PStreamSet_get_total_frame(model_->pss);
        return;
    }
    const std::size_t total = duration.size();
    // Later windows skip the states of their first label, already emitted as the previous window's
    // last.
    const std::size_t skip = first_window_ ? 0 : std::min(n_states, total);
    std::size_t n = total - skip;
    // While labels still wait, at most commit_size() labels' states are emitted; e.g. 5 states per
    // label and commit size 2 give 10 states.
    if (!label_queue_.empty()) n = std::min<std::size_t>(n, n_states * commit_size());
    prev_frames_ = std::accumulate(duration.begin(), duration.begin() + long(skip), std::uint64_t{0});
    emit_frames_ = std::accumulate(duration.begin() + long(skip), duration.begin() + long(skip + n), std::uint64_t{0});
    // The last window keeps no context.
    if (label_queue_.empty() || n == 0) return;
    const std::uint64_t last = prev_frames_ + emit_frames_ - 1;
    const std::size_t from = skip + n >= n_states ? skip + n - n_states : 0;
    // keep_frames_ is the frame count of the last emitted label's states; e.g. durations {2, 3, 1,
    // 2, 2} give 10.
    keep_frames_ = std::accumulate(duration.begin() + long(from), duration.begin() + long(skip + n), std::uint64_t{0});
    // Stream 1 holds rows only for frames flagged voiced. Its end and kept count are therefore
    // counted in voiced frames: voiced_upto_ up to the last emitted frame, voiced_keep_ among the
    // last keep_frames_ of them.
    for (std::uint64_t j = 0; j <= last; ++j)
        if (HTS_PStreamSet_get_msd_flag(model_->pss, 1, j)) {
            ++voiced_upto_;
            if (j + keep_frames_ > last) ++voiced_keep_;
        }
}

void str_hts_engine_impl::set_label_positions() {
    const std::size_t n_states = model_->sss.nstate;
    const std::vector<std::size_t>& duration = model_->sss.duration;
    auto it = labels->begin();
    // Skips labels committed by earlier windows, and in later windows one more: the context label,
    // whose span was set already.
    for (std::size_t i = 0; i < model_->committed_before && it != labels->end(); ++i) ++it;
    if (!first_window_ && it != labels->end()) ++it;
    std::uint64_t e = frame_offset_;
    std::size_t k = first_window_ ? 0 : n_states;
    while (e < frame_offset_ + emit_frames_ && it != labels->end() && k < duration.size()) {
        std::uint64_t h = 0;
        for (std::size_t s = k; s < k + n_states && s < duration.size(); ++s) h += duration[s];
        // Spans are in utterance frames, with frame_offset_ counting frames emitted by earlier
        // windows; samples are frames × fperiod, all cut to 32 bits.
        it->start_frame = static_cast<std::uint32_t>(e);
        it->frame_count = static_cast<std::uint32_t>(h);
        it->start_sample = static_cast<std::uint32_t>(model_->fperiod * e);
        it->sample_count = static_cast<std::uint32_t>(model_->fperiod * h);
        ++it;
        e += h;
        k += n_states;
    }
}

void str_hts_engine_impl::keep_context_frames() {
    if (label_queue_.empty() || model_->pss.nstream == 0) return;
    for (std::size_t s = 0; s < 3 && s < model_->pss.nstream; ++s) {
        context_frame_record& c = context_frames_[s];
        c.copies.clear();
        c.pointers.clear();
        const std::uint64_t end = s == 1 ? voiced_upto_ : prev_frames_ + emit_frames_;
        const std::uint64_t count = s == 1 ? voiced_keep_ : keep_frames_;
        const std::size_t length = HTS_PStreamSet_get_vector_length(model_->pss, s);
        // The rows from end - count to end are the kept tail; they are copied because the next
        // window rebuilds the parameter streams.
        for (std::uint64_t row = end - count; row < end; ++row) {
            const double* v = HTS_PStreamSet_get_parameter_vector(model_->pss, s, row);
            if (v == nullptr) throw synthesis_error();
            c.copies.emplace_back(v, v + length);
        }
        // Pointers are taken once all copies exist, in row order, as the next window's fixed
        // frames.
        for (const auto& copy : c.copies) c.pointers.push_back(copy.data());
    }
}

}  // namespace Orvanel
