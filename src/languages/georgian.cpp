/*
 * Transcribes Georgian words through g2p.fst and adds two label features for harmonic clusters.
 * The constructor gives the feature objects to the label builder when one can be extended. When
 * asked about a segment, each feature first tests the segment's own consonant class. It then moves
 * to the segment's "Transcription" item and tests that item's neighbour, checking it can close or
 * open the cluster and has the same phonation.
 */
#include "languages/georgian.hpp"

#include <memory>

#include "languages/front_end_files.hpp"

namespace Orvanel {

namespace {

std::string text_feature(const item& segment, const char* name) { return segment.eval(name).as<std::string>(); }

// Exact string comparison against each choice in turn; an empty list gives false.
bool is_one_of(const std::string& text, std::initializer_list<const char*> choices) {
    for (const char* c : choices)
        if (text == c) return true;
    return false;
}

}  // namespace

georgian::georgian(const georgian_info& info, const language_components& components)
    : language(info, components), info_(&info), g2p_fst_(load_language_fst(info, "g2p.fst")) {
    // label_builder_to_extend may return null. The cluster features are then never registered, and
    // the labels carry neither of them.
    if (language_label_builder* labels = label_builder_to_extend()) {
        labels->assign_feature(std::make_shared<hts_initial_in_harmonic_cluster>());
        labels->assign_feature(std::make_shared<hts_final_in_harmonic_cluster>());
    }
}

const language_info& georgian::get_info() const { return *info_; }

std::vector<std::string> georgian::transcribe_word(const item& word) const {
    return translate_letters(g2p_fst_, word.get_name());
}

bool can_begin_harmonic_cluster(const item& segment) {
    // Both parts must hold: ph_ctype is one of s, f or a, and ph_cplace is one of b, a or p.
    return is_one_of(text_feature(segment, "ph_ctype"), {"s", "f", "a"}) &&
           is_one_of(text_feature(segment, "ph_cplace"), {"b", "a", "p"});
}

bool can_end_harmonic_cluster(const item& segment) {
    return is_one_of(text_feature(segment, "ph_cplace"), {"v", "u"});
}

bool same_phonation(const item& first, const item& second) {
    return text_feature(first, "ph_cvox") == text_feature(second, "ph_cvox") &&
           text_feature(first, "ph_cglot") == text_feature(second, "ph_cglot");
}

value hts_initial_in_harmonic_cluster::eval(const item& segment) const {
    if (!can_begin_harmonic_cluster(segment)) return value("x");
    // The neighbour is taken in the Transcription relation. When t has no next item there, the
    // result is "0", not "x".
    const item& t = segment.get_in_relation("Transcription");
    const item* next = t.next();
    // A beginning segment followed by one with ph_cplace "v" and equal ph_cvox and ph_cglot gives
    // "1". The same pair with a different ph_cglot gives "0".
    return value(next && can_end_harmonic_cluster(*next) && same_phonation(t, *next) ? "1" : "0");
}

value hts_final_in_harmonic_cluster::eval(const item& segment) const {
    if (!can_end_harmonic_cluster(segment)) return value("x");
    const item& t = segment.get_in_relation("Transcription");
    // Mirrors the initial feature from the other side: the previous Transcription item must be
    // able to begin a cluster, and phonation is compared in the same order (earlier item first).
    const item* prev = t.prev();
    return value(prev && can_begin_harmonic_cluster(*prev) && same_phonation(*prev, t) ? "1" : "0");
}

}  // namespace Orvanel
