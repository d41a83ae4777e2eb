/*
 * Builds the state sequence of one window from the model set and the labels. It first checks and
 * normalises the interpolation weights, then gives each state a duration in frames. Durations come
 * from the label end times under phoneme alignment, from the rounded means at speed 1, or from the
 * means divided by speed. It then looks up each state's mean, variance and MSD weight per stream,
 * and copies the windows and the GV statistics. Last, it switches GV off for labels that match the
 * GV-off patterns. The set is cleared only after every weight check passes, so a refused call
 * leaves the caller's set as it was.
 */
#include "synthesis/hts/hts_sstream.hpp"

#include "synthesis/hts/hts_error.hpp"

#include <cmath>

namespace Orvanel {

std::size_t HTS_frames(double x) {
    // The negated test also sends NaN to 1. For example, 3.7 gives 3, and 0.2 gives 1.
    if (!(x >= 1.0)) return 1;
    if (x >= static_cast<double>(HTS_max_state_frames)) return HTS_max_state_frames;
    return static_cast<std::size_t>(std::floor(x));
}

double HTS_set_default_duration(std::size_t* duration, const double* mean, std::size_t size) {
    double sum = 0.0;
    for (std::size_t i = 0; i < size; ++i) {
        // Adding 0.5 before flooring rounds halves up, so a mean of 2.4 gives 2 frames and 2.5
        // gives 3.
        duration[i] = HTS_frames(mean[i] + 0.5);
        sum += static_cast<double>(duration[i]);
    }
    return sum;
}

double HTS_set_specified_duration(std::size_t* duration, const double* mean, const double* vari, std::size_t size,
                                  double frame_length) {
    if (size == 0) return 0.0;
    // The target is capped at the number of frames that size states could hold in total.
    const double cap = static_cast<double>(size) * static_cast<double>(HTS_max_state_frames);
    const double rounded = frame_length + 0.5;
    // For example, a frame_length of 7.6 becomes 8.1, so the target is 8 frames.
    const std::size_t target = !(rounded >= 1.0) ? 1
                               : rounded >= cap  ? static_cast<std::size_t>(cap)
                                                 : static_cast<std::size_t>(std::floor(rounded));
    // Every state needs at least one frame. A target at or below the state count gives each state
    // exactly one frame, and the function returns size rather than the target.
    if (target <= size) {
        if (target < size) HTS_error(-1, "HTS_set_specified_duration: Specified frame length is too short.\n");
        for (std::size_t i = 0; i < size; ++i) duration[i] = 1;
        return static_cast<double>(size);
    }
    double mean_sum = 0.0, vari_sum = 0.0;
    for (std::size_t i = 0; i < size; ++i) {
        mean_sum += mean[i];
        vari_sum += vari[i];
    }
    // rho is the shared number of standard units that each state moves from its mean. For example,
    // means 3 and 5, variances 1 and 1 and a target of 10 give rho = 1 and durations 4 and 6,
    // which already sum to 10.
    const double rho = (static_cast<double>(target) - mean_sum) / vari_sum;
    // A variance sum of 0 makes rho infinite or NaN.
    if (!std::isfinite(rho)) {
        // Without usable variances the last state takes what the others leave.
        for (std::size_t i = 0; i < size; ++i) duration[i] = 1;
        // The target is greater than size here, so the last state gets at least 2 frames.
        duration[size - 1] = target - (size - 1);
        return static_cast<double>(target);
    }
    std::size_t sum = 0;
    for (std::size_t i = 0; i < size; ++i) {
        duration[i] = HTS_frames(mean[i] + rho * vari[i] + 0.5);
        sum += duration[i];
    }
    // Rounding can miss the target. Each pass moves one frame into or out of the state whose new
    // length keeps its own rho closest to the shared rho, so the loop ends after at most the gap
    // in frames.
    while (sum != target) {
        std::size_t best = size;
        double best_distance = 0.0;
        const bool grow = sum < target;
        for (std::size_t i = 0; i < size; ++i) {
            // A state never shrinks below one frame.
            if (!grow && duration[i] <= 1) continue;
            const double d = static_cast<double>(duration[i]) + (grow ? 1.0 : -1.0);
            const double distance = std::fabs(rho - (d - mean[i]) / vari[i]);
            if (best == size || distance < best_distance) {
                best = i;
                best_distance = distance;
            }
        }
        if (best == size) break;  // every state is at one frame already
        if (grow) {
            ++duration[best];
            ++sum;
        } else {
            --duration[best];
            --sum;
        }
    }
    return static_cast<double>(target);
}

void HTS_SStreamSet_clear(HTS_SStreamSet* sss) {
    if (sss) *sss = HTS_SStreamSet{};
}

// Normalises weights to sum 1; false for a sum of 0.
static bool normalise(std::vector<double>& weights) {
    double sum = 0.0;
    for (double w : weights) sum += w;
    // A set of weights that sums to zero cannot be scaled, so the caller refuses it. Zero weights
    // stay zero, and weights of 1 and 3 become 0.25 and 0.75.
    if (sum == 0.0) return false;
    if (sum != 1.0)
        for (double& w : weights)
            if (w != 0.0) w /= sum;
    return true;
}

bool HTS_SStreamSet_create(HTS_SStreamSet* sss, const HTS_ModelSet& ms, const HTS_Label& label,
                           bool phoneme_alignment_flag, double speed, std::vector<double> duration_iw,
                           std::vector<std::vector<double>> parameter_iw, std::vector<std::vector<double>> gv_iw) {
    const std::size_t nlabel = HTS_Label_get_size(label);
    if (!sss || nlabel == 0 || ms.num_states == 0 || ms.duration.empty() || ms.stream.empty()) return false;
    const std::size_t nvoice = ms.stream.size();
    // Each weight list must hold at least one entry per voice. The duration weights beyond the
    // voice count are then dropped before normalising.
    if (duration_iw.size() < nvoice || parameter_iw.size() < nvoice || gv_iw.size() < nvoice) return false;
    duration_iw.resize(nvoice);
    if (!normalise(duration_iw)) return false;
    // Per stream, the weights across voices.
    for (std::size_t k = 0; k < ms.num_streams; ++k) {
        std::vector<double> p(nvoice), g(nvoice);
        for (std::size_t v = 0; v < nvoice; ++v) {
            // Every voice must carry a parameter weight and a GV weight for stream k.
            if (parameter_iw[v].size() <= k || gv_iw[v].size() <= k) return false;
            p[v] = parameter_iw[v][k];
            g[v] = gv_iw[v][k];
        }
        if (!normalise(p)) return false;
        // GV weights are normalised only for streams that use GV. For the other streams they are
        // written back as given.
        if (HTS_ModelSet_use_gv(ms, k) && !normalise(g)) return false;
        for (std::size_t v = 0; v < nvoice; ++v) {
            parameter_iw[v][k] = p[v];
            gv_iw[v][k] = g[v];
        }
    }

    HTS_SStreamSet_clear(sss);
    const std::size_t nstate = ms.num_states;
    sss->nstate = nstate;
    sss->nstream = ms.num_streams;
    sss->total_frame = 0;
    sss->total_state = nlabel * nstate;
    sss->duration.assign(sss->total_state, 0);
    sss->sstream.resize(sss->nstream);
    for (std::size_t k = 0; k < sss->nstream; ++k) {
        HTS_SStream& s = sss->sstream[k];
        // The vector length, window count and remap fields come from the first voice's model of
        // each stream.
        const HTS_Model& model = ms.stream[0][k];
        s.vector_length = model.vector_length;
        s.remap_row = model.remap_row;
        s.remap_leaves = model.remap_leaves;
        s.remap_vector = model.remap_vector;
        s.remap_vector_start = model.remap_vector_start;
        const std::size_t len = model.vector_length * model.num_windows;
        s.mean.assign(sss->total_state, std::vector<double>(len, 0.0));
        s.vari.assign(sss->total_state, std::vector<double>(len, 0.0));
        if (model.is_msd) s.msd.assign(sss->total_state, 0.0);
        if (HTS_ModelSet_use_gv(ms, k)) s.gv_switch.assign(sss->total_state, true);
    }

    // Duration statistics, label by label.
    std::vector<double> duration_mean(sss->total_state, 0.0), duration_vari(sss->total_state, 0.0);
    for (std::size_t i = 0; i < nlabel; ++i) {
        const HTS_LabelString& l = label.strings[i];
        double* m = duration_mean.data() + i * nstate;
        double* v = duration_vari.data() + i * nstate;
        for (std::size_t voice = 0; voice < nvoice; ++voice)
            if (duration_iw[voice] != 0.0)
                add_model_parameters(ms.duration[voice], 2, l.name, &l.char_index, m, v, nullptr, duration_iw[voice]);
        // duration_factor scales only the means, not the variances that share out a specified
        // length.
        for (std::size_t j = 0; j < nstate; ++j) m[j] *= l.duration_factor;
    }

    if (phoneme_alignment_flag) {
        // next_time counts the frames already given out, and next_state is the first state that
        // has no duration yet. A label without an end time (end < 0) leaves its states to the next
        // label that has one.
        double next_time = 0.0;
        std::size_t next_state = 0;
        std::size_t state = 0;
        for (std::size_t i = 0; i < nlabel; ++i, state += nstate) {
            const double end = label.strings[i].end;
            // count covers every state from next_state to the end of label i, including the states
            // of earlier labels that had no time.
            const std::size_t count = state + nstate - next_state;
            if (end >= 0.0) {
                next_time += std::floor(HTS_set_specified_duration(sss->duration.data() + next_state,
                                                                   duration_mean.data() + next_state,
                                                                   duration_vari.data() + next_state, count,
                                                                   end - next_time));
                next_state = state + nstate;
            } else if (i + 1 == nlabel) {
                HTS_error(-1, "HTS_SStreamSet_create: The time of final label is not specified.\n");
                // Without a final time, the states still pending fall back to their rounded means.
                HTS_set_default_duration(sss->duration.data() + next_state, duration_mean.data() + next_state, count);
            }
        }
    } else if (speed == 1.0) {
        HTS_set_default_duration(sss->duration.data(), duration_mean.data(), sss->total_state);
    } else {
        // For example, a mean of 4 at speed 2 gives 2.5, which is 2 frames.
        for (std::size_t s = 0; s < sss->total_state; ++s) sss->duration[s] = HTS_frames(duration_mean[s] / speed + 0.5);
    }

    // When committed_before is 0, every state of the first label except its last is forced to one
    // frame. This happens before total_frame is summed, so the total includes the change.
    if (label.committed_before == 0 && nstate > 1)
        for (std::size_t s = 0; s + 1 < nstate; ++s) sss->duration[s] = 1;

    // Parameters of every state.
    for (std::size_t i = 0; i < nlabel; ++i) {
        const HTS_LabelString& l = label.strings[i];
        for (std::size_t j = 0; j < nstate; ++j) {
            const std::size_t s = i * nstate + j;
            sss->total_frame += sss->duration[s];
            for (std::size_t k = 0; k < sss->nstream; ++k) {
                HTS_SStream& st = sss->sstream[k];
                // Tree states are numbered from 2, so state j of a label asks for tree state j +
                // 2.
                HTS_ModelSet_get_parameter(ms, k, j + 2, l.name, &l.char_index, parameter_iw, st.mean[s].data(),
                                           st.vari[s].data(), st.msd.empty() ? nullptr : &st.msd[s]);
            }
        }
    }

    for (std::size_t k = 0; k < sss->nstream; ++k) {
        HTS_SStream& s = sss->sstream[k];
        const HTS_Window& w = ms.window[k];
        s.win_size = w.size;
        s.win_l_width = w.l_width;
        s.win_r_width = w.r_width;
        s.win_coefficient = w.coefficient;
        s.win_max_width = w.max_width;
        if (!HTS_ModelSet_use_gv(ms, k)) continue;
        s.gv_mean.assign(s.vector_length, 0.0);
        s.gv_vari.assign(s.vector_length, 0.0);
        // The GV statistics of the whole window come from the first label only.
        const HTS_LabelString& l = label.strings[0];
        for (std::size_t voice = 0; voice < nvoice; ++voice)
            if (gv_iw[voice][k] != 0.0)
                add_model_parameters(ms.gv[voice][k], 2, l.name, &l.char_index, s.gv_mean.data(), s.gv_vari.data(),
                                     nullptr, gv_iw[voice][k]);
    }

    if (ms.gv_off_context) {
        for (std::size_t i = 0; i < nlabel; ++i) {
            const HTS_LabelString& l = label.strings[i];
            bool off = false;
            for (const std::string& p : ms.gv_off_context->patterns)
                if (match_label_pattern(l.char_index, p)) {
                    off = true;
                    break;
                }
            if (!off) continue;
            // A label that matches any GV-off pattern turns GV off for all of its states, in every
            // stream that has a GV switch.
            for (HTS_SStream& s : sss->sstream)
                if (!s.gv_switch.empty())
                    for (std::size_t j = 0; j < nstate; ++j) s.gv_switch[i * nstate + j] = false;
        }
    }
    return true;
}

}  // namespace Orvanel
