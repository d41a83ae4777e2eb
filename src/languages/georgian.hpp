// The Georgian language: words go through "g2p.fst" letter by letter, and two
// label features mark the consonants of a harmonic cluster (a stop, fricative
// or affricate of a front place followed by a velar or uvular consonant of the
// same voicing and glottalisation).
#pragma once

#include <string>
#include <vector>

#include "core/fst.hpp"
#include "language/feature_function.hpp"
#include "language/language.hpp"
#include "languages/georgian_info.hpp"

namespace Orvanel {

class georgian : public language {
public:
    // Hands the two cluster features to the label builder, which attaches them
    // to the label parts of their names and owns them.
    explicit georgian(const georgian_info& info, const language_components& components = {});

    const language_info& get_info() const override;
    // g2p.fst over the code points of "name"; empty when it rejects them.
    std::vector<std::string> transcribe_word(const item& word) const override;

private:
    const georgian_info* info_;
    fst g2p_fst_;
};

bool can_begin_harmonic_cluster(const item& segment);
bool can_end_harmonic_cluster(const item& segment);
// Equal "ph_cvox" and equal "ph_cglot".
bool same_phonation(const item& first, const item& second);

// "x" when the segment cannot begin a cluster, "1" when it begins one with the
// next segment of "Transcription", else "0".
class hts_initial_in_harmonic_cluster : public feature_function {
public:
    hts_initial_in_harmonic_cluster() : feature_function("initial_in_harmonic_cluster") {}
    value eval(const item& segment) const override;
};

// "x" when the segment cannot end a cluster, "1" when it ends one with the
// previous segment of "Transcription", else "0".
class hts_final_in_harmonic_cluster : public feature_function {
public:
    hts_final_in_harmonic_cluster() : feature_function("final_in_harmonic_cluster") {}
    value eval(const item& segment) const override;
};

}  // namespace Orvanel
