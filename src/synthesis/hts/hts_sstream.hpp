// The state sequence of one synthesis window: for every label and each of its
// emitting states a duration in frames and, per parameter stream, the state's
// mean and variance vectors (and voiced weight for an MSD stream), found
// through the decision trees; besides, each stream's windows, its GV
// statistics and a per-state GV switch.
//
// States are numbered from 0 across the window: state s belongs to label
// s / nstate and is its tree state 2 + s % nstate.
//
// Thread safety: part of one engine record, used by one thread at a time.
#pragma once

#include "synthesis/hts/hts_label.hpp"
#include "synthesis/hts/hts_model.hpp"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Orvanel {

// No state lasts longer than this many frames, whatever its model says, so a
// model with absurd duration means cannot make a window allocate without bound.
constexpr std::size_t HTS_max_state_frames = 10000;

struct HTS_SStream {
    std::size_t vector_length = 0;
    std::vector<std::vector<double>> mean;  // [state][window * vector_length + component]
    std::vector<std::vector<double>> vari;
    std::vector<double> msd;                // MSD streams only
    std::size_t win_size = 0;
    std::vector<std::int32_t> win_l_width;
    std::vector<std::int32_t> win_r_width;
    std::vector<std::vector<double>> win_coefficient;  // from l_width to r_width
    std::size_t win_max_width = 0;
    std::vector<double> gv_mean;            // GV streams only
    std::vector<double> gv_vari;
    std::vector<bool> gv_switch;            // per state, GV streams only
    std::size_t fixed_count = 0;            // leading frames fixed by the caller
    const double* const* fixed_frames = nullptr;  // owned by the caller
    std::int32_t remap_row = 0;
    std::int32_t remap_leaves = 0;
    std::int32_t remap_vector = 0;
    std::int32_t remap_vector_start = 0;
};

struct HTS_SStreamSet {
    std::vector<HTS_SStream> sstream;
    std::size_t nstream = 0;
    std::size_t nstate = 0;
    std::vector<std::size_t> duration;  // per state of the window
    std::size_t total_state = 0;
    std::size_t total_frame = 0;
};

// Weights are per voice (duration) and per voice and stream (parameter, GV).
bool HTS_SStreamSet_create(HTS_SStreamSet* sss, const HTS_ModelSet& ms, const HTS_Label& label,
                           bool phoneme_alignment_flag, double speed, std::vector<double> duration_iw,
                           std::vector<std::vector<double>> parameter_iw, std::vector<std::vector<double>> gv_iw);
void HTS_SStreamSet_clear(HTS_SStreamSet* sss);

// Each state takes its mean to the nearest whole frame (halves up, at least 1).
double HTS_set_default_duration(std::size_t* duration, const double* mean, std::size_t size);
// The states share the target length (rounded, at least 1 frame each) in
// proportion to their variances around their means.
double HTS_set_specified_duration(std::size_t* duration, const double* mean, const double* vari, std::size_t size,
                                  double frame_length);

// x rounded down to whole frames, at least 1 and at most HTS_max_state_frames
// (a value that is not a number gives 1).
std::size_t HTS_frames(double x);

}  // namespace Orvanel
