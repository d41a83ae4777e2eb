/*
 * Turns a labelling format description into label parts, attaches feature objects to them by name,
 * and writes a segment's label by joining each part's literal text with its feature's printed
 * value. The format has to be loaded before any define_ call, because assign_feature only fills
 * parts that already exist. A feature assigned later replaces an earlier one of the same name.
 * make_segment_label refuses any part that is still without a feature.
 */
#include "labelling/hts_label_builder.hpp"

#include <locale>
#include <map>
#include <sstream>

#include "core/exception.hpp"
#include "core/parsed_xml.hpp"
#include "core/path.hpp"
#include "labelling/hts_feature_undefined.hpp"
#include "labelling/hts_label_features.hpp"

namespace Orvanel {

namespace {

const char* const format_message = "Hts label format description is incorrect";

// A format description nests three levels; deeper documents are refused
// before they are parsed.
constexpr std::size_t max_nesting = 64;

// The standard features in the order of their registration.
constexpr const char* standard_feature_names[] = {
    "none", "prev_prev_name", "prev_name", "name", "next_name", "next_next_name", "pos_in_syl_fw", "pos_in_syl_bw",
    "prev_syl_stress", "prev_syl_accented", "prev_syl_lex_tone", "prev_prev_syl_lex_tone", "prev_syl_length",
    "syl_stress", "syl_accented", "syl_lex_tone", "syl_length", "syl_break", "syl_pos_in_word_fw",
    "syl_pos_in_word_bw", "syl_pos_type", "syl_pos_in_phrase_fw", "rel_syl_in", "rel_syl_out", "syl_pos_in_phrase_bw",
    "num_stressed_syls_in_phrase_before_this_syl", "num_stressed_syls_in_phrase_after_this_syl",
    "num_accented_syls_in_phrase_before_this_syl", "num_accented_syls_in_phrase_after_this_syl",
    "dist_to_prev_stressed_syl_in_phrase", "dist_to_next_stressed_syl_in_phrase",
    "dist_to_prev_accented_syl_in_phrase", "dist_to_next_accented_syl_in_phrase", "syl_vowel", "next_syl_vowel",
    "next_next_syl_vowel", "prev_syl_vowel", "prev_prev_syl_vowel", "next_syl_vowel_in_word",
    "next_next_syl_vowel_in_word", "prev_syl_vowel_in_word", "prev_prev_syl_vowel_in_word", "first_syl_vowel_in_word",
    "last_syl_vowel_in_word", "next_syl_stress", "next_syl_accented", "next_syl_lex_tone", "next_next_syl_lex_tone",
    "next_syl_length", "next_syl_break", "prev_word_gpos", "prev_word_clitic", "num_syls_in_prev_word", "word_gpos",
    "word_clitic", "word_break", "num_syls_in_word", "word_pos_in_phrase_fw", "word_pos_in_phrase_bw",
    "num_content_words_in_phrase_before_this_word", "num_content_words_in_phrase_after_this_word",
    "dist_to_prev_content_word_in_phrase", "dist_to_next_content_word_in_phrase", "next_word_gpos",
    "next_word_clitic", "next_word_break", "num_syls_in_next_word", "num_syls_in_prev_phrase",
    "num_words_in_prev_phrase", "num_syls_in_phrase", "num_words_in_phrase", "phrase_pos_in_utt_fw",
    "phrase_pos_in_utt_bw", "phrase_end_tone", "num_syls_in_next_phrase", "num_words_in_next_phrase",
    "num_syls_in_utt", "num_words_in_utt", "num_phrases_in_utt", "pos_in_word_fw", "pos_in_word_bw",
    "dist_to_prev_stressed_syl_in_word", "dist_to_next_stressed_syl_in_word", "utt_is_question", "utt_type",
    "num_consonants_to_end_of_cluster", "num_consonants_to_start_of_cluster", "num_consonants_to_next_vowel",
    "num_consonants_to_prev_vowel", "num_consonants_in_cluster", "num_intervocalic_consonants",
    "num_vowels_to_start_of_word", "num_vowels_to_end_of_word", "num_vowels_to_start_of_phrase",
    "num_vowels_to_end_of_phrase", "syl_part", "first_gpos_in_phrase", "last_gpos_in_phrase", "prev_syl_coda_length",
    "syl_coda_length", "next_syl_coda_length", "dist_to_prev_round_vowel_in_word"};

// Copies by pointer and size, so the text does not depend on a terminating null.
std::string text_of(const rapidxml::xml_base<>& node) { return std::string(node.value(), node.value_size()); }

}  // namespace

void hts_label_builder::load_format(const std::string& path) { load_format_text(io::read_file(path)); }

void hts_label_builder::load_format_text(std::string_view text) {
    const parsed_xml xml(text, max_nesting, format_message);
    const rapidxml::xml_node<>* root = xml.document().first_node("labelling");
    // A missing root and a root that is not an element give the same error.
    if (!root || root->type() != rapidxml::node_element) throw file_format_error(format_message);
    const rapidxml::xml_node<>* format = root->first_node("format");
    if (!format || format->type() != rapidxml::node_element) throw file_format_error(format_message);
    std::string pending;
    for (const rapidxml::xml_node<>* node = format->first_node(); node; node = node->next_sibling()) {
        if (node->type() == rapidxml::node_data) {
            // Assignment, not appending: a later text node before the same element replaces the
            // earlier one. Text after the last element is dropped, and node kinds other than data
            // and element are skipped. For <format>A<f name="x"/>B</format>, part x gets "A" and
            // "B" is lost.
            pending = text_of(*node);
        } else if (node->type() == rapidxml::node_element) {
            const rapidxml::xml_attribute<>* name = node->first_attribute("name");
            if (!name) throw file_format_error(format_message);
            // The feature starts null and is filled in by assign_feature. After the move, pending
            // is cleared so the next part starts with no text.
            parts_.push_back({text_of(*name), std::move(pending), nullptr});
            pending.clear();
        }
    }
}

void hts_label_builder::assign_feature(std::shared_ptr<const feature_function> feature) {
    // Every part with the name gets the same shared object; a feature whose name no part uses is
    // ignored.
    for (label_part& part : parts_)
        if (part.name == feature->get_name()) part.feature = feature;
}

void hts_label_builder::define_standard_features() {
    // The transparent comparator lets at() look names up by const char* without building a string.
    std::map<std::string, std::shared_ptr<const feature_function>, std::less<>> by_name;
    for (auto* make : {make_phone_and_syllable_features, make_word_phrase_and_utterance_features,
                       make_cluster_and_vowel_count_features})
        for (auto& feature : make()) {
            const std::string name = feature->get_name();
            // emplace keeps the first feature made under a name and drops any later one with the
            // same name.
            by_name.emplace(name, std::move(feature));
        }
    // at throws std::out_of_range for a listed name that no maker produced. Each pointer is moved
    // out because the map is not used again.
    for (const char* name : standard_feature_names) assign_feature(std::move(by_name.at(name)));
}

void hts_label_builder::define_ext_features(const std::string& name) {
    for (auto& feature : make_ext_features(name)) assign_feature(std::move(feature));
}

void hts_label_builder::define_phonetic_flag_features(const std::string& flag) {
    for (auto& feature : make_phonetic_flag_features(flag)) assign_feature(std::move(feature));
}

std::string hts_label_builder::make_segment_label(const item& segment) const {
    std::ostringstream out;
    // The classic locale keeps the global locale's digit grouping and decimal mark out of the
    // numbers in labels.
    out.imbue(std::locale::classic());
    for (const label_part& part : parts_) {
        // Checked while writing, so the error names the first part without a feature and the
        // partial label is discarded.
        if (!part.feature) throw hts_feature_undefined(part.name);
        out << part.text;
        // An empty value prints nothing, so the part contributes only its text.
        part.feature->eval(segment).print(out);
    }
    return out.str();
}

std::unique_ptr<hts_label_builder> load_hts_label_builder(const std::string& labelling_path) {
    auto builder = std::make_unique<hts_label_builder>();
    builder->load_format(labelling_path);
    // Only the standard features; extension and phonetic-flag features are left to the caller to
    // define.
    builder->define_standard_features();
    return builder;
}

}  // namespace Orvanel
