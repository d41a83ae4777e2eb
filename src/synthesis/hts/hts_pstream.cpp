#include "synthesis/hts/hts_pstream.hpp"

#include "synthesis/hts/hts_error.hpp"

#include <algorithm>
#include <cmath>

namespace Orvanel {

double HTS_finv(double x) {
    if (x >= 1e19 || x <= -1e19) return 0.0;
    if (x >= 0.0 && x <= 1e-19) return 1e38;
    if (x < 0.0 && x >= -1e-19) return -1e38;
    return 1.0 / x;
}

namespace {

// The components of a stream are generated in blocks of L side by side
// (components m0 .. m0 + L - 1): every component takes the same steps in the
// same order as it would alone, and the work arrays hold the block lane by
// lane, wuw[(t * width + j) * L + q], wum[t * L + q] and g[t * L + q] for
// component m0 + q. A block of one component is the plain generation.
constexpr std::size_t block_lanes = 8;

// The work arrays of a block, and a copy of the band rows and weighted means
// before their factorisation, which the GV refinement starts from again.
struct block_work {
    double* wuw;
    double* wum;
    double* g;
    std::vector<double> band_copy;
    std::vector<double> mean_copy;

    block_work(HTS_PStream& p, std::size_t lanes) : wuw(p.wuw.data()), wum(p.wum.data()), g(p.g.data()) {
        if (p.gv_length == 0) return;
        band_copy.resize(p.length * p.width * lanes);
        mean_copy.resize(p.length * lanes);
    }
};

// The GV switches of a stream's generated frames as bytes, for the loops
// that read them frame by frame.
std::vector<unsigned char> switch_bytes(const HTS_PStream& p) {
    return std::vector<unsigned char>(p.gv_switch.begin(), p.gv_switch.end());
}

// Lane by lane over a block, on rows that do not overlap:
// out -= a b (c), out /= d, out = a.
template <std::size_t L>
inline void subtract_products(double* __restrict__ out, const double* __restrict__ a, const double* __restrict__ b,
                              const double* __restrict__ c) {
    for (std::size_t q = 0; q < L; ++q) out[q] -= a[q] * b[q] * c[q];
}

template <std::size_t L>
inline void subtract_products(double* __restrict__ out, const double* __restrict__ a, const double* __restrict__ b) {
    for (std::size_t q = 0; q < L; ++q) out[q] -= a[q] * b[q];
}

template <std::size_t L>
inline void divide_lanes(double* __restrict__ out, const double* __restrict__ d) {
    for (std::size_t q = 0; q < L; ++q) out[q] /= d[q];
}

template <std::size_t L>
inline void copy_lanes(double* __restrict__ out, const double* __restrict__ a) {
    for (std::size_t q = 0; q < L; ++q) out[q] = a[q];
}

template <std::size_t L>
void calc_wuw_and_wum_block(const HTS_PStream& p, std::size_t m0, double* __restrict__ wuw, double* __restrict__ wum) {
    const std::size_t stride = p.vector_length * p.win_size;
    const std::int64_t length = static_cast<std::int64_t>(p.length);
    const std::int64_t width = static_cast<std::int64_t>(p.width);
    const double* __restrict__ ivar = p.ivar.data();
    const double* __restrict__ mean = p.mean.data();
    std::fill(wuw, wuw + p.length * p.width * L, 0.0);
    for (std::int64_t t = 0; t < length; ++t) {
        double* __restrict__ row = wuw + t * width * static_cast<std::int64_t>(L);
        double sum[L] = {};
        for (std::size_t i = 0; i < p.win_size; ++i) {
            const std::int64_t left = p.win_l_width[i], right = p.win_r_width[i];
            // coefficient[x - left] is the window's coefficient at x, left <= x <= right.
            const double* coefficient = p.win_coefficient[i].data();
            for (std::int64_t shift = -right; shift <= -left; ++shift) {
                const std::int64_t tau = t + shift;
                const double c = coefficient[-shift - left];
                if (tau < 0 || tau >= length || c == 0.0) continue;
                const std::size_t at = static_cast<std::size_t>(tau) * stride + i * p.vector_length + m0;
                double w[L];
                for (std::size_t q = 0; q < L; ++q) w[q] = c * ivar[at + q];
                for (std::size_t q = 0; q < L; ++q) sum[q] += w[q] * mean[at + q];
                // The band positions j whose coefficient at j - shift lies in the window.
                const std::int64_t first = std::max<std::int64_t>(0, shift + left);
                const std::int64_t last = std::min({width - 1, shift + right, length - 1 - t});
                for (std::int64_t j = first; j <= last; ++j) {
                    const double cj = coefficient[j - shift - left];
                    if (cj == 0.0) continue;
                    double* __restrict__ band = row + j * static_cast<std::int64_t>(L);
                    for (std::size_t q = 0; q < L; ++q) band[q] += w[q] * cj;
                }
            }
        }
        for (std::size_t q = 0; q < L; ++q) wum[static_cast<std::size_t>(t) * L + q] = sum[q];
    }
}

template <std::size_t L>
void calc_gv_block(const HTS_PStream& p, const unsigned char* on, std::size_t m0, double (&mean)[L],
                   double (&vari)[L]) {
    const double* par = p.par.data() + m0;
    const std::size_t vl = p.vector_length;
    double sum[L] = {}, squares[L] = {};
    for (std::size_t t = 0; t < p.length; ++t)
        if (on[t])
            for (std::size_t q = 0; q < L; ++q) sum[q] += par[t * vl + q];
    for (std::size_t q = 0; q < L; ++q) sum[q] /= static_cast<double>(p.gv_length);
    for (std::size_t t = 0; t < p.length; ++t)
        if (on[t])
            for (std::size_t q = 0; q < L; ++q) {
                const double d = par[t * vl + q] - sum[q];
                squares[q] += d * d;
            }
    for (std::size_t q = 0; q < L; ++q) {
        mean[q] = sum[q];
        vari[q] = squares[q] / static_cast<double>(p.gv_length);
    }
}

// What a frame of the derivative needs of each lane: the trajectory's mean,
// (n - 1) v (sigma^2 - c), 2 v and the GV step dv (see calc_derivative_block).
template <std::size_t L>
struct derivative_lanes {
    double mu[L], fixed[L], two_v[L], dv[L];
};

// One frame of the derivative, lane by lane; a frame whose switch is off adds
// 0 in place of its GV term.
template <std::size_t L, bool switched>
inline void derivative_frame(const double* __restrict__ x, const double* __restrict__ um,
                             const double* __restrict__ diagonal, double* __restrict__ g, double* __restrict__ hmmobj,
                             const derivative_lanes<L>& k, double w, double scale) {
    for (std::size_t q = 0; q < L; ++q) {
        hmmobj[q] += w * x[q] * (um[q] - 0.5 * g[q]);
        const double d = x[q] - k.mu[q];
        const double h = -w * diagonal[q] - scale * (k.fixed[q] + k.two_v[q] * d * d);
        if constexpr (switched)
            g[q] = (w * (um[q] - g[q]) + k.dv[q] * d) / h;
        else
            g[q] = (w * (um[q] - g[q]) + 0.0) / h;
    }
}

template <std::size_t L>
void calc_derivative_block(HTS_PStream& p, const unsigned char* on, std::size_t m0, const double* __restrict__ wuw,
                           const double* __restrict__ wum, double* __restrict__ g, double (&objective)[L]) {
    const std::size_t n = p.length;
    const std::size_t vl = p.vector_length;
    const std::size_t width = p.width;
    const double w = 1.0 / static_cast<double>(p.win_size * n);
    double mu[L], sigma2[L];
    calc_gv_block(p, on, m0, mu, sigma2);
    double v[L], c[L], gvobj[L], dv[L], hmmobj[L];
    for (std::size_t q = 0; q < L; ++q) {
        v[q] = p.gv_vari[m0 + q];
        c[q] = p.gv_mean[m0 + q];
        gvobj[q] = -0.5 * sigma2[q] * v[q] * (sigma2[q] - 2.0 * c[q]);
        dv[q] = -2.0 * v[q] * (sigma2[q] - c[q]) / static_cast<double>(n);
        hmmobj[q] = 0.0;
    }
    const double* __restrict__ par = p.par.data() + m0;
    for (std::size_t t = 0; t < n; ++t) {
        double sum[L];
        for (std::size_t q = 0; q < L; ++q) sum[q] = wuw[t * width * L + q] * par[t * vl + q];
        for (std::size_t i = 1; i < width; ++i) {
            if (t + i < n)
                for (std::size_t q = 0; q < L; ++q) sum[q] += wuw[(t * width + i) * L + q] * par[(t + i) * vl + q];
            if (i <= t)
                for (std::size_t q = 0; q < L; ++q)
                    sum[q] += wuw[((t - i) * width + i) * L + q] * par[(t - i) * vl + q];
        }
        for (std::size_t q = 0; q < L; ++q) g[t * L + q] = sum[q];
    }
    const double nn = static_cast<double>(n);
    const double scale = 2.0 / (nn * nn);
    derivative_lanes<L> k;
    for (std::size_t q = 0; q < L; ++q) {
        k.mu[q] = mu[q];
        k.fixed[q] = (nn - 1.0) * v[q] * (sigma2[q] - c[q]);
        k.two_v[q] = 2.0 * v[q];
        k.dv[q] = dv[q];
    }
    for (std::size_t t = 0; t < n; ++t) {
        const double* x = par + t * vl;
        if (on[t])
            derivative_frame<L, true>(x, wum + t * L, wuw + t * width * L, g + t * L, hmmobj, k, w, scale);
        else
            derivative_frame<L, false>(x, wum + t * L, wuw + t * width * L, g + t * L, hmmobj, k, w, scale);
    }
    for (std::size_t q = 0; q < L; ++q) objective[q] = -(hmmobj[q] + gvobj[q]);
}

// The GV refinement of a block, on its maximum-likelihood trajectories. It
// stays out of line: inlined into generate_stream with the rest of a block's
// generation, g++ 12 compiles the lane loops of the derivative less well
// (about a tenth more instructions in parameter generation).
template <std::size_t L>
[[gnu::noinline]] void apply_gv_block(HTS_PStream& p, const unsigned char* on, std::size_t m0, block_work& work) {
    double* wuw = work.wuw;
    double* wum = work.wum;
    double* g = work.g;
    double mu[L], sigma2[L], ratio[L];
    calc_gv_block(p, on, m0, mu, sigma2);
    // A flat trajectory (or a negative GV mean) cannot be scaled: such a
    // component keeps its maximum-likelihood values instead of filling the
    // stream with infinities.
    bool scaled[L], any = false, all = true;
    for (std::size_t q = 0; q < L; ++q) {
        ratio[q] = std::sqrt(p.gv_mean[m0 + q] / sigma2[q]);
        scaled[q] = std::isfinite(ratio[q]);
        any = any || scaled[q];
        all = all && scaled[q];
    }
    if (!any) return;
    double* par = p.par.data() + m0;
    const std::size_t vl = p.vector_length;
    // Adds `change` lane by lane to the switched frames of the lanes that are
    // scaled: all of them but in a rare block.
    auto update = [&](auto change) {
        for (std::size_t t = 0; t < p.length; ++t) {
            if (!on[t]) continue;
            double* x = par + t * vl;
            if (all) {
                for (std::size_t q = 0; q < L; ++q) x[q] = change(t, q, x[q]);
            } else {
                for (std::size_t q = 0; q < L; ++q)
                    if (scaled[q]) x[q] = change(t, q, x[q]);
            }
        }
    };
    update([&](std::size_t, std::size_t q, double x) { return ratio[q] * (x - mu[q]) + mu[q]; });
    std::copy(work.band_copy.begin(), work.band_copy.begin() + p.length * p.width * L, wuw);
    std::copy(work.mean_copy.begin(), work.mean_copy.begin() + p.length * L, wum);
    double step[L], previous[L], objective[L];
    for (std::size_t q = 0; q < L; ++q) {
        step[q] = 0.1;
        previous[q] = 0.0;
    }
    for (int iteration = 0; iteration < 5; ++iteration) {
        calc_derivative_block<L>(p, on, m0, wuw, wum, g, objective);
        if (iteration > 0)
            for (std::size_t q = 0; q < L; ++q) {
                if (objective[q] > previous[q]) step[q] *= 0.5;
                if (objective[q] < previous[q]) step[q] *= 1.2;
            }
        update([&](std::size_t t, std::size_t q, double x) { return x + step[q] * g[t * L + q]; });
        for (std::size_t q = 0; q < L; ++q) previous[q] = objective[q];
    }
}

// The maximum-likelihood trajectories of a block from its band rows and
// weighted means: the band is factorised in place (LDL), then the forward
// substitution fills g and the backward substitution the block's components
// of par, rows of vl values. Nothing but these four pointers reaches the four
// arrays while it runs, which is what lets them be restrict-qualified: keep
// every other use of the work arrays (the copies for GV, the GV refinement)
// out of this function.
template <std::size_t L>
void solve_block(std::size_t length, std::size_t width, std::size_t vl, double* __restrict__ wuw,
                 const double* __restrict__ wum, double* __restrict__ g, double* __restrict__ par) {
    for (std::size_t t = 0; t < length; ++t) {
        double* row = wuw + t * width * L;
        for (std::size_t i = 1; i < width && i <= t; ++i) {
            const double* above = wuw + (t - i) * width * L;
            subtract_products<L>(row, above + i * L, above + i * L, above);
        }
        for (std::size_t i = 1; i < width; ++i) {
            for (std::size_t j = 1; i + j < width && j <= t; ++j) {
                const double* above = wuw + (t - j) * width * L;
                subtract_products<L>(row + i * L, above + j * L, above + (i + j) * L, above);
            }
            divide_lanes<L>(row + i * L, row);
        }
    }
    for (std::size_t t = 0; t < length; ++t) {
        copy_lanes<L>(g + t * L, wum + t * L);
        for (std::size_t i = 1; i < width && i <= t; ++i)
            subtract_products<L>(g + t * L, wuw + ((t - i) * width + i) * L, g + (t - i) * L);
    }
    for (std::size_t t = length; t-- > 0;) {
        const double* row = wuw + t * width * L;
        double x[L];
        for (std::size_t q = 0; q < L; ++q) x[q] = g[t * L + q] / row[q];
        for (std::size_t i = 1; i < width && t + i < length; ++i)
            for (std::size_t q = 0; q < L; ++q) x[q] -= row[i * L + q] * par[(t + i) * vl + q];
        for (std::size_t q = 0; q < L; ++q) par[t * vl + q] = x[q];
    }
}

// The trajectories of components m0 .. m0 + L - 1, with the GV switches `on`
// (as bytes) when the stream has GV. The work arrays are reached through
// `work` and the stream here and in the GV refinement, so no pointer of this
// scope may be restrict-qualified.
template <std::size_t L>
void generate_block(HTS_PStream& p, const unsigned char* on, std::size_t m0, block_work& work) {
    calc_wuw_and_wum_block<L>(p, m0, work.wuw, work.wum);
    if (p.gv_length > 0) {
        std::copy(work.wuw, work.wuw + p.length * p.width * L, work.band_copy.begin());
        std::copy(work.wum, work.wum + p.length * L, work.mean_copy.begin());
    }
    solve_block<L>(p.length, p.width, p.vector_length, work.wuw, work.wum, work.g, p.par.data() + m0);
    if (p.gv_length > 0) apply_gv_block<L>(p, on, m0, work);
}

// Every component of the stream, in blocks of eight, then four, two and one.
void generate_stream(HTS_PStream& p) {
    const std::vector<unsigned char> on = switch_bytes(p);
    block_work work(p, std::min(p.vector_length, block_lanes));
    std::size_t m = 0;
    for (; m + block_lanes <= p.vector_length; m += block_lanes) generate_block<block_lanes>(p, on.data(), m, work);
    if (m + 4 <= p.vector_length) generate_block<4>(p, on.data(), m, work), m += 4;
    if (m + 2 <= p.vector_length) generate_block<2>(p, on.data(), m, work), m += 2;
    if (m + 1 <= p.vector_length) generate_block<1>(p, on.data(), m, work);
}

}  // namespace

// For every frame t, every observation t + shift whose window holds frame t
// (the shifts mirror the window, which matters for windows that are not
// symmetric) adds its weighted mean to wum[t] and its weighted coefficients to
// the band row of t, window by window and shift by shift.
void HTS_PStream_calc_wuw_and_wum(HTS_PStream* pst, std::size_t m) {
    calc_wuw_and_wum_block<1>(*pst, m, pst->wuw.data(), pst->wum.data());
}

void HTS_PStream_mlpg(HTS_PStream* pst, std::size_t m) {
    const std::vector<unsigned char> on = switch_bytes(*pst);
    block_work work(*pst, 1);
    generate_block<1>(*pst, on.data(), m, work);
}

void HTS_PStreamSet_clear(HTS_PStreamSet* pss) {
    if (pss) *pss = HTS_PStreamSet{};
}

namespace {

bool create_streams(HTS_PStreamSet* pss, const HTS_SStreamSet& sss, const std::vector<double>& msd_threshold,
                    const std::vector<double>& gv_weight) {
    if (!pss->pstream.empty() || pss->nstream != 0)
        HTS_error(1, "HTS_PstreamSet_create: HTS_PStreamSet should be clear.\n");
    // The state sequence must be consistent before anything is indexed by it.
    std::size_t frames = 0;
    bool consistent = sss.sstream.size() >= sss.nstream && sss.duration.size() >= sss.total_state;
    for (std::size_t s = 0; consistent && s < sss.total_state; ++s) frames += sss.duration[s];
    for (std::size_t i = 0; consistent && i < sss.nstream; ++i) {
        const HTS_SStream& ss = sss.sstream[i];
        const std::size_t len = ss.vector_length * ss.win_size;
        consistent = ss.mean.size() >= sss.total_state && ss.vari.size() >= sss.total_state &&
                     (ss.msd.empty() || ss.msd.size() >= sss.total_state) &&
                     (ss.gv_switch.empty() || (ss.gv_switch.size() >= sss.total_state &&
                                               ss.gv_mean.size() >= ss.vector_length &&
                                               ss.gv_vari.size() >= ss.vector_length)) &&
                     ss.win_l_width.size() >= ss.win_size && ss.win_r_width.size() >= ss.win_size &&
                     ss.win_coefficient.size() >= ss.win_size;
        for (std::size_t s = 0; consistent && s < sss.total_state; ++s)
            consistent = ss.mean[s].size() >= len && ss.vari[s].size() >= len;
    }
    if (!consistent || frames != sss.total_frame) return false;
    pss->nstream = sss.nstream;
    pss->total_frame = sss.total_frame;
    pss->pstream.resize(pss->nstream);
    const std::int32_t first_row = sss.sstream.empty() ? 0 : sss.sstream[0].remap_row;
    const auto& R = HTS_remap_row(first_row);
    const std::size_t total_frame = sss.total_frame;

    for (std::size_t i = 0; i < pss->nstream; ++i) {
        const HTS_SStream& ss = sss.sstream[i];
        HTS_PStream& p = pss->pstream[i];
        const bool msd = !ss.msd.empty();
        const double threshold = i < msd_threshold.size() ? msd_threshold[i] : 0.5;
        if (msd) {
            p.length = 0;
            p.msd_flag.assign(total_frame, false);
            std::size_t frame = 0;
            for (std::size_t s = 0; s < sss.total_state; ++s) {
                const bool voiced = ss.msd[s] > threshold;
                for (std::size_t j = 0; j < sss.duration[s]; ++j, ++frame) p.msd_flag[frame] = voiced;
                if (voiced) p.length += sss.duration[s];
            }
        } else {
            p.length = total_frame;
        }
        p.vector_length = ss.vector_length;
        p.width = 2 * ss.win_max_width + 1;
        p.win_size = ss.win_size;
        p.win_l_width = ss.win_l_width;
        p.win_r_width = ss.win_r_width;
        p.win_coefficient = ss.win_coefficient;
        const std::size_t vl = p.vector_length;
        const std::size_t stride = vl * p.win_size;
        if (p.length > 0) {
            p.mean.assign(p.length * stride, 0.0);
            p.ivar.assign(p.length * stride, 0.0);
            const std::size_t lanes = std::clamp<std::size_t>(vl, 1, block_lanes);
            p.wum.assign(p.length * lanes, 0.0);
            p.wuw.assign(p.length * p.width * lanes, 0.0);
            p.g.assign(p.length * lanes, 0.0);
            p.par.assign(p.length * vl, 0.0);
        }
        if (!ss.gv_switch.empty()) {
            const double weight = i < gv_weight.size() ? gv_weight[i] : 1.0;
            p.gv_mean.resize(vl);
            p.gv_vari.resize(vl);
            for (std::size_t j = 0; j < vl; ++j) {
                p.gv_mean[j] = ss.gv_mean[j] * weight;
                p.gv_vari[j] = ss.gv_vari[j];
            }
            p.gv_switch.assign(p.length, false);
            std::size_t frame = 0, row = 0;
            for (std::size_t s = 0; s < sss.total_state; ++s)
                for (std::size_t j = 0; j < sss.duration[s]; ++j, ++frame)
                    if (!msd || p.msd_flag[frame]) p.gv_switch[row++] = ss.gv_switch[s];
            p.gv_length = 0;
            for (std::size_t t = 0; t < p.length; ++t) p.gv_length += p.gv_switch[t] ? 1 : 0;
        }

        auto inside = [&](std::size_t t, std::size_t k, bool need_voiced) {
            for (std::int64_t shift = p.win_l_width[k]; shift <= p.win_r_width[k]; ++shift) {
                const std::int64_t tau = static_cast<std::int64_t>(t) + shift;
                if (tau < 0 || tau >= static_cast<std::int64_t>(total_frame)) return false;
                if (need_voiced && !p.msd_flag[static_cast<std::size_t>(tau)]) return false;
            }
            return true;
        };

        if (!msd) {
            const std::size_t fixed = ss.fixed_frames ? ss.fixed_count : 0;
            // Where each component is read from the state's vectors.
            std::vector<std::size_t> read(stride);
            const bool remap = ss.remap_row > 0 && ss.remap_vector == 1;
            const std::int64_t a = ss.remap_vector_start;
            for (std::size_t k = 0; k < p.win_size; ++k)
                for (std::size_t l = 0; l < vl; ++l) {
                    std::size_t& r = read[k * vl + l];
                    r = k * vl + l;
                    const std::int64_t li = static_cast<std::int64_t>(l);
                    if (remap && li >= a) {
                        const std::int64_t b = (li - a) / 8;
                        if (static_cast<std::int64_t>(vl) - 8 * b - a >= 8)
                            r = k * vl + static_cast<std::size_t>(a + 8 * b + R[(li - a) - 8 * b]);
                    }
                }
            // The inverse variances of the current state, in component order.
            std::vector<double> state_ivar(stride);
            std::size_t t = 0;
            for (std::size_t s = 0; s < sss.total_state; ++s) {
                const double* state_mean = ss.mean[s].data();
                for (std::size_t m = 0; m < stride; ++m) state_ivar[m] = HTS_finv(ss.vari[s][read[m]]);
                for (std::size_t j = 0; j < sss.duration[s]; ++j, ++t) {
                    double* mean = p.mean.data() + t * stride;
                    double* ivar = p.ivar.data() + t * stride;
                    for (std::size_t k = 0; k < p.win_size; ++k) {
                        const std::size_t base = k * vl;
                        if (t < fixed) {
                            for (std::size_t l = 0; l < vl; ++l) {
                                mean[base + l] = k == 0 ? ss.fixed_frames[t][l] : 0.0;
                                ivar[base + l] = k == 0 ? state_ivar[base + l] : 0.0;
                            }
                            continue;
                        }
                        const bool in = k == 0 || inside(t, k, false);
                        for (std::size_t l = 0; l < vl; ++l) {
                            mean[base + l] = state_mean[read[base + l]];
                            ivar[base + l] = in ? state_ivar[base + l] : 0.0;
                        }
                    }
                }
            }
        } else {
            std::size_t remaining = ss.fixed_frames ? ss.fixed_count : 0;
            std::size_t t = 0, u = 0;
            for (std::size_t s = 0; s < sss.total_state; ++s)
                for (std::size_t j = 0; j < sss.duration[s]; ++j, ++t) {
                    if (!p.msd_flag[t]) continue;
                    for (std::size_t k = 0; k < p.win_size; ++k) {
                        const bool in = inside(t, k, true);
                        for (std::size_t l = 0; l < vl; ++l) {
                            const std::size_t m = k * vl + l;
                            double& mean = p.mean[u * stride + m];
                            double& ivar = p.ivar[u * stride + m];
                            if (remaining >= 2) {
                                mean = k == 0 ? ss.fixed_frames[u][l] : 0.0;
                                ivar = k == 0 ? 1.0 : 0.0;
                            } else {
                                mean = ss.mean[s][m];
                                if (k > 0 && !in) ivar = 0.0;
                                else if (j == 0 || u == 0) ivar = HTS_finv(ss.vari[s][m]);
                                else ivar = p.ivar[(u - 1) * stride + m];
                            }
                        }
                    }
                    if (remaining > 0) --remaining;
                    ++u;
                }
        }
        if (p.length > 0) generate_stream(p);
    }
    return true;
}

}  // namespace

bool HTS_PstreamSet_create(HTS_PStreamSet* pss, const HTS_SStreamSet& sss, const std::vector<double>& msd_threshold,
                           const std::vector<double>& gv_weight) {
    if (!pss) return false;
    try {
        return create_streams(pss, sss, msd_threshold, gv_weight);
    } catch (const hts_fatal_report&) {
        throw hts_synthesis_error();
    }
}

std::size_t HTS_PStreamSet_get_total_frame(const HTS_PStreamSet& pss) { return pss.total_frame; }

std::size_t HTS_PStreamSet_get_vector_length(const HTS_PStreamSet& pss, std::size_t stream) {
    return stream < pss.pstream.size() ? pss.pstream[stream].vector_length : 0;
}

bool HTS_PStreamSet_is_msd(const HTS_PStreamSet& pss, std::size_t stream) {
    return stream < pss.pstream.size() && !pss.pstream[stream].msd_flag.empty();
}

bool HTS_PStreamSet_get_msd_flag(const HTS_PStreamSet& pss, std::size_t stream, std::size_t frame) {
    if (stream >= pss.pstream.size()) return false;
    const HTS_PStream& p = pss.pstream[stream];
    if (p.msd_flag.empty()) return frame < pss.total_frame;
    return frame < p.msd_flag.size() && p.msd_flag[frame];
}

std::size_t HTS_PStreamSet_get_length(const HTS_PStreamSet& pss, std::size_t stream) {
    return stream < pss.pstream.size() ? pss.pstream[stream].length : 0;
}

const double* HTS_PStreamSet_get_parameter_vector(const HTS_PStreamSet& pss, std::size_t stream, std::size_t row) {
    if (stream >= pss.pstream.size()) return nullptr;
    const HTS_PStream& p = pss.pstream[stream];
    if (row >= p.length || p.vector_length == 0) return nullptr;
    return p.par.data() + row * p.vector_length;
}

}  // namespace Orvanel
