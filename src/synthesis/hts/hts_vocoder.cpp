#include "synthesis/hts/hts_vocoder.hpp"

#include <algorithm>
#include <cmath>

namespace Orvanel {

namespace {

constexpr std::size_t pade_order = 5;
constexpr double pade[pade_order + 1] = {1.0, 0.4999391, 0.1107098, 0.01369984, 0.0009564853, 0.00003041721};
constexpr std::size_t ir_length = 96;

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

double mlsa_fir(double x, const double* b, std::size_t m, double a, double aa, double* d) {
    d[0] = x;
    d[1] = aa * d[0] + a * d[1];
    for (std::size_t i = 2; i <= m; ++i) d[i] += a * (d[i + 1] - d[i - 1]);
    double y = 0.0;
    for (std::size_t i = 2; i <= m; ++i) y += d[i] * b[i];
    for (std::size_t i = m + 1; i > 1; --i) d[i] = d[i - 1];
    return y;
}

double excitation(hts_vocoder* v) {
    const std::size_t n = v->pulse_ring.size();
    if (n > 0) {
        const double noise = vocoder_gaussian(v);
        double x;
        const std::size_t pos = v->ring_position;
        if (v->pitch_point == 0.0) {
            v->noise_ring[pos] = noise;
            x = noise;
        } else {
            v->pitch_counter += 1.0;
            double pulse = 0.0;
            if (v->pitch_counter >= v->pitch_point) {
                pulse = std::sqrt(v->pitch_point);
                v->pitch_counter -= v->pitch_point;
            }
            v->pulse_ring[pos] = pulse;
            v->noise_ring[pos] = noise;
            x = 0.0;
            for (std::size_t j = 0; j < n; ++j) {
                const std::size_t at = (pos + 1 + j) % n;
                x += v->pulse_ring[at] * v->pulse_filter[j] + v->noise_ring[at] * v->noise_filter[j];
            }
            v->pitch_point += v->pitch_step;
        }
        v->ring_position = (pos + 1) % n;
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
    grow(v->energy_mc, m + 1);
    grow(v->energy_cepstrum, ir_length);
    grow(v->energy_ir, ir_length);
    double* mc = v->energy_mc.data();
    double* c = v->energy_cepstrum.data();
    double* h = v->energy_ir.data();
    mlsa_to_mel_cepstrum(b, mc, m, alpha);
    freqt(v, mc, m, c, ir_length - 1, -alpha);
    h[0] = std::exp(c[0]);
    for (std::size_t n = 1; n < ir_length; ++n) {
        double d = 0.0;
        for (std::size_t k = 1; k <= n; ++k) d += static_cast<double>(k) * c[k] * h[n - k];
        h[n] = d / static_cast<double>(n);
    }
    double energy = 0.0;
    for (std::size_t n = 0; n < ir_length; ++n) energy += h[n] * h[n];
    return energy;
}

double mlsa_filter(double x, const double* b, std::size_t m, double alpha, double* delay) {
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
    // Stage 2: coefficients 2 .. m through warped FIR filters.
    double* d2 = delay + 2 * (pade_order + 1);
    double* q2 = d2 + pade_order * (m + 2);
    out = 0.0;
    for (std::size_t i = pade_order; i >= 1; --i) {
        q2[i] = mlsa_fir(q2[i - 1], b, m, alpha, aa, d2 + (i - 1) * (m + 2));
        const double v = q2[i] * pade[i];
        x += (i & 1) ? v : -v;
        out += v;
    }
    q2[0] = x;
    return out + x;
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

void vocoder_postfilter(hts_vocoder* v, double* mc, std::size_t m, double alpha, double beta) {
    if (beta <= 0.0 || m <= 1) return;
    grow(v->postfilter_b, m + 1);
    double* b = v->postfilter_b.data();
    mel_cepstrum_to_mlsa(mc, b, m, alpha);
    const double e1 = mlsa_energy(v, b, m, alpha);
    b[1] -= beta * alpha * b[2];
    for (std::size_t k = 2; k <= m; ++k) b[k] *= 1.0 + beta;
    const double e2 = mlsa_energy(v, b, m, alpha);
    b[0] += std::log(e1 / e2) / 2.0;
    mlsa_to_mel_cepstrum(b, mc, m, alpha);
}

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
            v->pulse_ring.assign(n, 0.0);
            v->noise_ring.assign(n, 0.0);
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
        const double y = volume * mlsa_filter(e, c, m, alpha, delay);
        if (out.owner) out.owner->on_output_sample(to_sample(y));
        for (std::size_t k = 0; k <= m; ++k) c[k] += cinc[k];
    }
    v->pitch_point = p;
    for (std::size_t k = 0; k <= m; ++k) c[k] = cc[k];
}

}  // namespace Orvanel
