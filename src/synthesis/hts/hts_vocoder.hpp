// The mixed-excitation vocoder: a mel-cepstral synthesis filter (MLSA, with
// the fifth-order Pade approximation of the exponential) driven by a pulse
// train and Gaussian noise, each shaped by the band-pass filters weighted by
// the frame's band noise levels, after a mel-cepstral postfilter. It always
// works on mel-cepstra (gamma 0).
//
// The vocoder's state (coefficients, pitch, excitation rings, noise
// generator) runs on across frames, so consecutive windows join without a
// break. Nothing is allocated per sample.
//
// Thread safety: one vocoder is used by one thread at a time.
#pragma once

#include "synthesis/hts/hts_engine.hpp"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Orvanel {

constexpr double HTS_LZERO = -1e10;  // log zero: an unvoiced frame or an undefined value

struct hts_vocoder {
    bool is_first = true;
    std::size_t frame_period = 0;
    std::size_t sampling_rate = 0;
    double pitch_point = 0.0;    // pitch period (samples) at the current sample
    double pitch_counter = 0.0;  // towards the next pulse
    double pitch_step = 0.0;     // change of the period per sample
    // The excitation rings hold each of their N values twice, at i and i + N,
    // so that the N values from ring_position + 1 on lie side by side.
    std::vector<double> pulse_ring, noise_ring, pulse_filter, noise_filter;
    std::size_t ring_position = 0;
    std::uint32_t rnd_next = 1;
    bool gauss_pending = false;
    double gauss_r2 = 0.0;
    double gauss_factor = 0.0;
    std::size_t order = 0;
    // c, cc and cinc (order + 1 each) and the two MLSA stages' delays (5 order + 28).
    std::vector<double> coefficients;
    // The linear map from MLSA coefficients to the first 96 coefficients of
    // the cepstrum they warp to (column j: the cepstrum of b = unit vector j),
    // made for warp_order and warp_alpha; it grows only for larger orders.
    std::vector<double> warp_matrix;
    std::size_t warp_order = 0;
    double warp_alpha = 0.0;
    bool has_warp = false;
    // Work buffers of the postfilter and its energy, grown only for larger orders.
    std::vector<double> postfilter_b, energy_cepstrum, energy_rest, energy_shaped, energy_sum, energy_ir, freqt_g,
        freqt_d;

    double* c() { return coefficients.data(); }
    double* cc() { return coefficients.data() + order + 1; }
    double* cinc() { return coefficients.data() + 2 * (order + 1); }
    double* mlsa_delay() { return coefficients.data() + 3 * (order + 1); }
};

void vocoder_initialize(hts_vocoder* v, std::size_t m, std::size_t sampling_rate, std::size_t frame_period);
// Makes frame_period samples for one frame and hands each to out.owner.
// spectrum holds m + 1 mel-cepstral coefficients and is changed in place by
// the postfilter; bands (band_count levels in [0, 1]) may be null.
void vocoder_synthesize_frame(hts_vocoder* v, std::size_t m, double lf0, double* spectrum, const double* bands,
                              std::size_t band_count, const bandpass_filter_bank& bpf, double alpha, double beta,
                              double volume, const HTS_SampleOutput& out);
void vocoder_clear(hts_vocoder* v);
void vocoder_postfilter(hts_vocoder* v, double* mc, std::size_t m, double alpha, double beta);

// The filter algebra, for the vocoder and its tests.
// b[m] = mc[m], b[k] = mc[k] - alpha b[k + 1].
void mel_cepstrum_to_mlsa(const double* mc, double* b, std::size_t m, double alpha);
// mc[m] = b[m], mc[k] = b[k] + alpha b[k + 1].
void mlsa_to_mel_cepstrum(const double* b, double* mc, std::size_t m, double alpha);
// Energy of the first 96 samples of the impulse response of MLSA coefficients b.
double mlsa_energy(hts_vocoder* v, const double* b, std::size_t m, double alpha);
// One sample through the two-stage MLSA filter; delay holds 5 m + 28 values,
// zeroed before the first sample.
double mlsa_filter(double x, const double* b, std::size_t m, double alpha, double* delay);
// The next value of the vocoder's Gaussian noise generator.
double vocoder_gaussian(hts_vocoder* v);
// The pitch period in samples for a log-F0 (0 for an unvoiced frame).
double vocoder_pitch_period(double lf0, std::size_t sampling_rate);

}  // namespace Orvanel
