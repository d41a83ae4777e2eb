// The Russian language. A token splits into words where "split.fst" writes
// "."; a word's stress comes from the first of eight sources that takes it
// (letter sequence, stress marks or a given stress pattern, the pronunciation
// dictionary, the optional rule-based dictionary and its rules, the stress
// transducer, the one-vowel rule, the stress automaton, none); the stressed
// vowel reaches "g2p.fst" as its capital. After syllabification four passes
// mark clitics, reduce unstressed vowels, assimilate voicing and mark the
// unstressed vowels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/fsm.hpp"
#include "core/fst.hpp"
#include "language/language.hpp"
#include "languages/russian_info.hpp"

namespace Orvanel {

class russian : public language {
public:
    explicit russian(const russian_info& info, const language_components& components = {});

    const language_info& get_info() const override;
    void make_word_items(item& token, const std::string& text) const override;
    std::vector<std::string> transcribe_word(const item& word) const override;
    // mark_clitics, reduce_unstressed_vowels, assimilate_voicing and
    // mark_unstressed_vowels, in this order.
    void apply_post_lexical_rules(utterance& utt) const override;

    // The eight transcription steps; each answers whether it took the word.
    bool transcribe_letter_sequence(const item& word, std::vector<std::string>& out) const;
    bool transcribe_with_stress_marks(const item& word, std::vector<std::string>& out) const;
    bool transcribe_from_dictionary(const item& word, std::vector<std::string>& out) const;
    bool transcribe_with_rulex(const item& word, std::vector<std::string>& out) const;
    bool transcribe_with_stress_rules(const item& word, std::vector<std::string>& out) const;
    bool transcribe_monosyllable(const item& word, std::vector<std::string>& out) const;
    bool transcribe_with_stress_automaton(const item& word, std::vector<std::string>& out) const;
    bool transcribe_unstressed(const item& word, std::vector<std::string>& out) const;

    // Tags the words of every phrase through "clitics.fst", unstresses the
    // clitics and gives one-consonant hosts a vowel and a stress.
    void mark_clitics(utterance& utt) const;
    // Unstressed o, e and a by the preceding consonant and the word's ends.
    static void reduce_unstressed_vowels(utterance& utt);
    // Paired consonants take the voicing of the consonant that follows,
    // right to left.
    static void assimilate_voicing(utterance& utt);
    // Appends "0" to the vowels of unstressed syllables.
    static void mark_unstressed_vowels(utterance& utt);

private:
    const russian_info* info_;
    fst clitics_fst_;
    fst g2p_fst_;
    fst lseq_fst_;
    fst untranslit_fst_;
    fst split_fst_;
    fst dict_fst_;
    fst stress_fst_;
    fsm stress_fsm_;
    std::unique_ptr<fst> rulex_dict_fst_;
    std::unique_ptr<fst> rulex_rules_fst_;
    std::unique_ptr<fst> stress_marks_fst_;
};

// The first position from first up to last whose code point is a vowel of the
// language; last when there is none.
std::size_t find_vowel(const std::vector<std::uint32_t>& text, std::size_t first, std::size_t last,
                       const language_info& info);

}  // namespace Orvanel
