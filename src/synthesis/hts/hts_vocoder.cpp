#include "synthesis/hts/hts_vocoder.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Orvanel {

namespace {

constexpr std::size_t pade_order = 5;
constexpr double pade[pade_order + 1] = {1.0, 0.4999391, 0.1107098, 0.01369984, 0.0009564853, 0.00003041721};
constexpr std::size_t ir_length = 96;

// On x86-64 the frame loop, with the excitation and the MLSA filter inlined
// into it, is compiled twice and chosen when the program starts: for
// processors with AVX2, whose three-operand instructions need no register
// copies, and for any other. Both run the same operations in the same order
// (there is no fused multiply-add in either), so they make the same samples.
#if defined(__x86_64__) && defined(__GNUC__)
#define ORVANEL_VOCODER_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define ORVANEL_VOCODER_CLONES
#endif

// Two doubles in one register; the operators work lane by lane.
typedef double lane_pair __attribute__((vector_size(16)));

lane_pair load_pair(const double* p) {
    lane_pair v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

void store_pair(double* p, lane_pair v) { std::memcpy(p, &v, sizeof v); }

std::int16_t to_sample(double y) {
    if (y > 32767.0) return 32767;
    if (y < -32768.0) return -32768;
    if (!(y == y)) return 0;  // not a number
    return static_cast<std::int16_t>(y);
}

void grow(std::vector<double>& buffer, std::size_t size) {
    if (buffer.size() < size) buffer.assign(size, 0.0);
}

// Warps cepstrum c1 (order m1) by a into c2 (order m2).
void freqt(hts_vocoder* v, const double* c1, std::size_t m1, double* c2, std::size_t m2, double a) {
    grow(v->freqt_g, m2 + 1);
    grow(v->freqt_d, m2 + 1);
    double* g = v->freqt_g.data();
    double* d = v->freqt_d.data();
    for (std::size_t j = 0; j <= m2; ++j) g[j] = 0.0;
    const double b = 1.0 - a * a;
    for (std::size_t i = m1 + 1; i-- > 0;) {
        d[0] = g[0];
        g[0] = c1[i] + a * d[0];
        if (m2 >= 1) {
            d[1] = g[1];
            g[1] = b * d[0] + a * d[1];
        }
        for (std::size_t j = 2; j <= m2; ++j) {
            d[j] = g[j];
            g[j] = d[j - 1] + a * (d[j] - g[j - 1]);
        }
    }
    for (std::size_t j = 0; j <= m2; ++j) c2[j] = g[j];
}

[[gnu::always_inline]] inline double excitation(hts_vocoder* v) {
    const std::size_t n = v->pulse_filter.size();
    if (n > 0) {
        const double noise = vocoder_gaussian(v);
        double x;
        const std::size_t pos = v->ring_position;
        if (v->pitch_point == 0.0) {
            v->noise_ring[pos] = v->noise_ring[pos + n] = noise;
            x = noise;
        } else {
            v->pitch_counter += 1.0;
            double pulse = 0.0;
            if (v->pitch_counter >= v->pitch_point) {
                pulse = std::sqrt(v->pitch_point);
                v->pitch_counter -= v->pitch_point;
            }
            v->pulse_ring[pos] = v->pulse_ring[pos + n] = pulse;
            v->noise_ring[pos] = v->noise_ring[pos + n] = noise;
            // From the oldest value (tap 0) to the newest (tap n - 1).
            const double* pulses = v->pulse_ring.data() + pos + 1;
            const double* noises = v->noise_ring.data() + pos + 1;
            const double* pulse_filter = v->pulse_filter.data();
            const double* noise_filter = v->noise_filter.data();
            x = 0.0;
            for (std::size_t j = 0; j < n; ++j) x += pulses[j] * pulse_filter[j] + noises[j] * noise_filter[j];
            v->pitch_point += v->pitch_step;
        }
        v->ring_position = pos + 1 == n ? 0 : pos + 1;
        return x;
    }
    if (v->pitch_point == 0.0) return vocoder_gaussian(v);
    v->pitch_counter += 1.0;
    double x = 0.0;
    if (v->pitch_counter >= v->pitch_point) {
        x = std::sqrt(v->pitch_point);
        v->pitch_counter -= v->pitch_point;
    }
    v->pitch_point += v->pitch_step;
    return x;
}

// The matrix of the linear map b -> the first ir_length coefficients of the
// cepstrum of b warped by -alpha, for order m.
void make_warp_matrix(hts_vocoder* v, std::size_t m, double alpha) {
    if (v->has_warp && v->warp_order == m && v->warp_alpha == alpha) return;
    grow(v->warp_matrix, (m + 1) * ir_length);
    std::vector<double> unit(m + 1, 0.0), mc(m + 1, 0.0);
    for (std::size_t j = 0; j <= m; ++j) {
        unit[j] = 1.0;
        mlsa_to_mel_cepstrum(unit.data(), mc.data(), m, alpha);
        freqt(v, mc.data(), m, v->warp_matrix.data() + j * ir_length, ir_length - 1, -alpha);
        unit[j] = 0.0;
    }
    v->warp_order = m;
    v->warp_alpha = alpha;
    v->has_warp = true;
}

// c := the sum of the warp matrix's columns first .. last weighted by b.
void warp_columns(const hts_vocoder& v, const double* b, std::size_t first, std::size_t last, double* __restrict__ c) {
    for (std::size_t n = 0; n < ir_length; ++n) c[n] = 0.0;
    for (std::size_t j = first; j <= last; ++j) {
        const double* __restrict__ column = v.warp_matrix.data() + j * ir_length;
        const double weight = b[j];
        for (std::size_t n = 0; n < ir_length; ++n) c[n] += column[n] * weight;
    }
}

// The energy of the first ir_length samples of the impulse response of the
// filter exp(sum of c[k] z^-k): h[0] = exp(c[0]), h[n] = sum over k = 1 .. n of
// (k / n) c[k] h[n - k]. Each h[j] is added into the sums of the later samples
// as soon as it is known.
double impulse_energy(hts_vocoder* v, const double* c) {
    grow(v->energy_shaped, ir_length);
    grow(v->energy_sum, ir_length);
    grow(v->energy_ir, ir_length);
    double* kc = v->energy_shaped.data();
    double* sum = v->energy_sum.data();
    double* h = v->energy_ir.data();
    for (std::size_t k = 0; k < ir_length; ++k) {
        kc[k] = static_cast<double>(k) * c[k];
        sum[k] = 0.0;
    }
    h[0] = std::exp(c[0]);
    for (std::size_t j = 0; j + 1 < ir_length; ++j) {
        const double hj = h[j];
        std::size_t n = j + 1;
        if ((ir_length - n) % 2 != 0) {
            sum[n] += kc[n - j] * hj;
            ++n;
        }
        const lane_pair h2 = {hj, hj};
        for (; n < ir_length; n += 2) store_pair(sum + n, load_pair(sum + n) + load_pair(kc + n - j) * h2);
        h[j + 1] = sum[j + 1] / static_cast<double>(j + 1);
    }
    double energy = 0.0;
    for (std::size_t n = 0; n < ir_length; ++n) energy += h[n] * h[n];
    return energy;
}

}  // namespace

void mel_cepstrum_to_mlsa(const double* mc, double* b, std::size_t m, double alpha) {
    b[m] = mc[m];
    for (std::size_t k = m; k-- > 0;) b[k] = mc[k] - alpha * b[k + 1];
}

void mlsa_to_mel_cepstrum(const double* b, double* mc, std::size_t m, double alpha) {
    mc[m] = b[m];
    for (std::size_t k = m; k-- > 0;) mc[k] = b[k] + alpha * b[k + 1];
}

double mlsa_energy(hts_vocoder* v, const double* b, std::size_t m, double alpha) {
    make_warp_matrix(v, m, alpha);
    grow(v->energy_cepstrum, ir_length);
    warp_columns(*v, b, 0, m, v->energy_cepstrum.data());
    return impulse_energy(v, v->energy_cepstrum.data());
}

namespace {

// One sample through the MLSA filter. With `advance`, next[k] := b[k] +
// step[k] for k = 1 .. m as soon as the sample is done with b[k] (next may be
// b itself): the vocoder's per-sample move of the coefficients, in the same
// pass.
//
// The second stage runs its five Pade sections side by side: the input of
// every section is a value of the previous sample, so the sections do not
// wait for each other. Their delay lines are interleaved, value k of section
// s at 5 k + s, and updated in one pass that also shifts them.
template <bool advance>
[[gnu::always_inline]] inline double run_mlsa(double x, const double* b, double* next, const double* step,
                                              std::size_t m, double alpha, double* delay) {
    if (m == 0) return x;
    const double aa = 1.0 - alpha * alpha;
    // Stage 1: the first coefficient.
    double* d = delay;
    double* q = delay + pade_order + 1;
    double out = 0.0;
    for (std::size_t i = pade_order; i >= 1; --i) {
        d[i] = aa * q[i - 1] + alpha * d[i];
        q[i] = d[i] * b[1];
        const double v = q[i] * pade[i];
        x += (i & 1) ? v : -v;
        out += v;
    }
    q[0] = x;
    x = out + x;
    if constexpr (advance) next[1] = b[1] + step[1];
    // Stage 2: coefficients 2 .. m through warped FIR filters. Section s
    // (Pade term s + 1) filters q2[s]; each delay line holds m + 2 values.
    // Sections 0 and 1, and 2 and 3, share a register; section 4 runs alone.
    constexpr std::size_t sections = pade_order;
    double* line = delay + 2 * (pade_order + 1);
    double* q2 = line + sections * (m + 2);
    // Value k becomes old[k] + alpha old[k + 1] - alpha new[k - 1]; the line
    // then moves on by one, so position k keeps new[k - 1].
    const lane_pair a2 = {alpha, alpha};
    lane_pair new01 = load_pair(q2) * lane_pair{aa, aa} + a2 * load_pair(line + sections);
    lane_pair new23 = load_pair(q2 + 2) * lane_pair{aa, aa} + a2 * load_pair(line + sections + 2);
    double new4 = aa * q2[4] + alpha * line[sections + 4];
    store_pair(line, load_pair(q2));
    store_pair(line + 2, load_pair(q2 + 2));
    line[4] = q2[4];
    store_pair(line + sections, new01);
    store_pair(line + sections + 2, new23);
    line[sections + 4] = new4;
    lane_pair y01 = {0.0, 0.0}, y23 = {0.0, 0.0};
    double y4 = 0.0;
    lane_pair old01 = load_pair(line + 2 * sections), old23 = load_pair(line + 2 * sections + 2);
    double old4 = line[2 * sections + 4];
    // Value k of every section; the loop takes two per turn.
    auto value = [&](std::size_t k) {
        double* at = line + k * sections;
        const lane_pair next01 = load_pair(at + sections), next23 = load_pair(at + sections + 2);
        const double next4 = at[sections + 4];
        const lane_pair value01 = (old01 + a2 * next01) - a2 * new01;
        const lane_pair value23 = (old23 + a2 * next23) - a2 * new23;
        const double value4 = (old4 + alpha * next4) - alpha * new4;
        const double coefficient = b[k];
        const lane_pair bk = {coefficient, coefficient};
        y01 += value01 * bk;
        y23 += value23 * bk;
        y4 += value4 * coefficient;
        if constexpr (advance) next[k] = coefficient + step[k];
        store_pair(at, new01);
        store_pair(at + 2, new23);
        at[4] = new4;
        new01 = value01;
        new23 = value23;
        new4 = value4;
        old01 = next01;
        old23 = next23;
        old4 = next4;
    };
    std::size_t k = 2;
    for (; k + 1 <= m; k += 2) {
        value(k);
        value(k + 1);
    }
    if (k <= m) value(k);
    double* end = line + (m + 1) * sections;
    store_pair(end, new01);
    store_pair(end + 2, new23);
    end[4] = new4;
    const double y[sections] = {y01[0], y01[1], y23[0], y23[1], y4};
    out = 0.0;
    for (std::size_t i = pade_order; i >= 1; --i) {
        q2[i] = y[i - 1];
        const double v = q2[i] * pade[i];
        x += (i & 1) ? v : -v;
        out += v;
    }
    q2[0] = x;
    return out + x;
}

}  // namespace

double mlsa_filter(double x, const double* b, std::size_t m, double alpha, double* delay) {
    return run_mlsa<false>(x, b, nullptr, nullptr, m, alpha, delay);
}

double vocoder_gaussian(hts_vocoder* v) {
    if (v->gauss_pending) {
        v->gauss_pending = false;
        return v->gauss_r2 * v->gauss_factor;
    }
    double u1, u2, s;
    do {
        v->rnd_next = v->rnd_next * 1103515245u + 12345u;
        u1 = static_cast<double>((v->rnd_next >> 16) & 0x7fff) / 32767.0 * 2.0 - 1.0;
        v->rnd_next = v->rnd_next * 1103515245u + 12345u;
        u2 = static_cast<double>((v->rnd_next >> 16) & 0x7fff) / 32767.0 * 2.0 - 1.0;
        s = u1 * u1 + u2 * u2;
    } while (s > 1.0 || s == 0.0);
    v->gauss_factor = std::sqrt(-2.0 * std::log(s) / s);
    v->gauss_r2 = u2;
    v->gauss_pending = true;
    return u1 * v->gauss_factor;
}

double vocoder_pitch_period(double lf0, std::size_t sampling_rate) {
    const double rate = static_cast<double>(sampling_rate);
    if (lf0 == HTS_LZERO) return 0.0;
    if (lf0 <= 2.995732273553991) return rate / 20.0;
    if (lf0 >= 9.903487552536127) return rate / 20000.0;
    return rate / std::exp(lf0);
}

void vocoder_initialize(hts_vocoder* v, std::size_t m, std::size_t sampling_rate, std::size_t frame_period) {
    *v = hts_vocoder{};
    v->frame_period = frame_period;
    v->sampling_rate = sampling_rate;
    v->order = m;
    v->coefficients.assign(8 * m + 31, 0.0);
}

void vocoder_clear(hts_vocoder* v) {
    if (v) *v = hts_vocoder{};
}

// The energies before and after the change of b share its warped cepstrum:
// only the first two coefficients change on their own, the others all by the
// factor 1 + beta.
void vocoder_postfilter(hts_vocoder* v, double* mc, std::size_t m, double alpha, double beta) {
    if (beta <= 0.0 || m <= 1) return;
    grow(v->postfilter_b, m + 1);
    grow(v->energy_cepstrum, ir_length);
    grow(v->energy_rest, ir_length);
    double* b = v->postfilter_b.data();
    double* c = v->energy_cepstrum.data();
    double* rest = v->energy_rest.data();
    mel_cepstrum_to_mlsa(mc, b, m, alpha);
    make_warp_matrix(v, m, alpha);
    warp_columns(*v, b, 2, m, rest);
    const double* column0 = v->warp_matrix.data();
    const double* column1 = column0 + ir_length;
    for (std::size_t n = 0; n < ir_length; ++n) c[n] = column0[n] * b[0] + column1[n] * b[1] + rest[n];
    const double e1 = impulse_energy(v, c);
    b[1] -= beta * alpha * b[2];
    for (std::size_t k = 2; k <= m; ++k) b[k] *= 1.0 + beta;
    for (std::size_t n = 0; n < ir_length; ++n) c[n] = column0[n] * b[0] + column1[n] * b[1] + (1.0 + beta) * rest[n];
    const double e2 = impulse_energy(v, c);
    b[0] += std::log(e1 / e2) / 2.0;
    mlsa_to_mel_cepstrum(b, mc, m, alpha);
}

ORVANEL_VOCODER_CLONES
void vocoder_synthesize_frame(hts_vocoder* v, std::size_t m, double lf0, double* spectrum, const double* bands,
                              std::size_t band_count, const bandpass_filter_bank& bpf, double alpha, double beta,
                              double volume, const HTS_SampleOutput& out) {
    if (m != v->order || v->coefficients.size() != 8 * m + 31) {  // a new order starts afresh
        v->order = m;
        v->coefficients.assign(8 * m + 31, 0.0);
        v->is_first = true;
    }
    const double p = vocoder_pitch_period(lf0, v->sampling_rate);
    if (v->is_first) {
        v->pitch_point = v->pitch_counter = p;
        v->pitch_step = 0.0;
        // Rings as long as the filters. Without filter arrays every voiced
        // sample is filtered to nothing whatever the length says, which one
        // tap does as well; the length then costs no memory.
        const std::size_t n = bpf.filters.empty() ? std::min<std::size_t>(bpf.length, 1) : bpf.length;
        if (n > 0) {
            v->pulse_ring.assign(2 * n, 0.0);
            v->noise_ring.assign(2 * n, 0.0);
            v->pulse_filter.assign(n, 0.0);
            v->noise_filter.assign(n, 0.0);
            v->ring_position = 0;
        }
        mel_cepstrum_to_mlsa(spectrum, v->c(), m, alpha);
        v->is_first = false;
    }
    const double period = static_cast<double>(v->frame_period);
    if (v->pitch_point != 0.0 && p != 0.0) {
        v->pitch_step = (p - v->pitch_point) / period;
    } else {
        v->pitch_point = v->pitch_counter = p;
        v->pitch_step = 0.0;
    }
    const std::size_t taps = v->pulse_filter.size();
    if (bands && v->pitch_point != 0.0 && taps > 0) {
        for (std::size_t j = 0; j < taps; ++j) v->pulse_filter[j] = v->noise_filter[j] = 0.0;
        const std::size_t filters = std::min<std::size_t>({bpf.count, bpf.filters.size(), band_count});
        for (std::size_t k = 0; k < filters; ++k) {
            const double s = bands[k];
            const auto& f = bpf.filters[k];
            for (std::size_t j = 0; j < taps && j < f.size(); ++j) {
                v->pulse_filter[j] += (1.0 - s) * f[j];
                v->noise_filter[j] += s * f[j];
            }
        }
    }
    vocoder_postfilter(v, spectrum, m, alpha, beta);
    mel_cepstrum_to_mlsa(spectrum, v->cc(), m, alpha);
    double* c = v->c();
    double* cc = v->cc();
    double* cinc = v->cinc();
    for (std::size_t k = 0; k <= m; ++k) cinc[k] = (cc[k] - c[k]) / period;
    double* delay = v->mlsa_delay();
    for (std::size_t i = 0; i < v->frame_period; ++i) {
        double e = excitation(v);
        if (e != 0.0) e *= std::exp(c[0]);
        const double y = volume * run_mlsa<true>(e, c, c, cinc, m, alpha, delay);
        c[0] += cinc[0];
        if (out.owner) out.owner->on_output_sample(to_sample(y));
    }
    v->pitch_point = p;
    for (std::size_t k = 0; k <= m; ++k) c[k] = cc[k];
}

}  // namespace Orvanel
