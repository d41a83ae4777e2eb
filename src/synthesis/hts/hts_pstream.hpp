// Parameter generation: for every stream, the trajectory of static vectors
// that is most likely under the per-state Gaussians of the static and dynamic
// features (solved per component by an LDL factorisation of the band matrix
// W'U^-1 W), then, for streams with a GV model, adjusted so that its variance
// over the window approaches the GV mean. MSD streams are generated over their
// voiced frames only. Leading frames can be fixed to the caller's values, and
// the first stream's components are read through the vector remap.
//
// Thread safety: part of one engine record, used by one thread at a time.
#pragma once

#include "synthesis/hts/hts_sstream.hpp"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Orvanel {

struct HTS_PStream {
    std::size_t vector_length = 0;
    std::size_t length = 0;        // frames generated
    std::size_t width = 0;         // band width, 2 * max window width + 1
    std::vector<double> par;       // [frame * vector_length + component]
    std::vector<double> mean;      // [frame * (vector_length * win_size) + window * vector_length + component]
    std::vector<double> ivar;
    // Work arrays of the generation, for a block of up to eight components
    // generated side by side (lane q: component m0 + q of the block):
    // g and wum [frame * lanes + q], wuw [(frame * width + j) * lanes + q].
    std::vector<double> g;
    std::vector<double> wuw;
    std::vector<double> wum;
    std::size_t win_size = 0;
    std::vector<std::int32_t> win_l_width;
    std::vector<std::int32_t> win_r_width;
    std::vector<std::vector<double>> win_coefficient;
    std::vector<bool> msd_flag;    // per frame of the window, MSD streams only
    std::vector<double> gv_mean;
    std::vector<double> gv_vari;
    std::vector<bool> gv_switch;   // per generated frame
    std::size_t gv_length = 0;
};

struct HTS_PStreamSet {
    std::vector<HTS_PStream> pstream;
    std::size_t nstream = 0;
    std::size_t total_frame = 0;
};

// Fatal when the set is not clear (raises hts_synthesis_error).
bool HTS_PstreamSet_create(HTS_PStreamSet* pss, const HTS_SStreamSet& sss, const std::vector<double>& msd_threshold,
                           const std::vector<double>& gv_weight);
void HTS_PStreamSet_clear(HTS_PStreamSet* pss);

// 1 / x, with 0 for |x| >= 1e19 and +-1e38 for x within 1e-19 of 0.
double HTS_finv(double x);

// Per component (work arrays of one lane), exposed for tests of the generation steps.
void HTS_PStream_calc_wuw_and_wum(HTS_PStream* pst, std::size_t m);
void HTS_PStream_mlpg(HTS_PStream* pst, std::size_t m);

std::size_t HTS_PStreamSet_get_total_frame(const HTS_PStreamSet& pss);
std::size_t HTS_PStreamSet_get_vector_length(const HTS_PStreamSet& pss, std::size_t stream);
bool HTS_PStreamSet_is_msd(const HTS_PStreamSet& pss, std::size_t stream);
// Frame (of the window) is voiced; every frame of a stream that is not MSD is.
bool HTS_PStreamSet_get_msd_flag(const HTS_PStreamSet& pss, std::size_t stream, std::size_t frame);
// Rows of par: all frames, or the voiced frames of an MSD stream.
std::size_t HTS_PStreamSet_get_length(const HTS_PStreamSet& pss, std::size_t stream);
// Row `row` of par, or null beyond the stream's rows.
const double* HTS_PStreamSet_get_parameter_vector(const HTS_PStreamSet& pss, std::size_t stream, std::size_t row);

}  // namespace Orvanel
