// The loaded form of one language: every data file of its folder that the text
// analysis needs, its own settings from "language.conf", its phoneme set, its
// feature functions, and the operations that turn a token into words, a word
// into segments and an utterance into its final transcription. Each language
// front end derives from it; a language is only ever made by its description
// (language_info::create_instance) and shared from then on.
//
// Threads: the constructors (this one, then the front end's) run on the thread
// that first asks the description for the language, under the description's
// lock. A finished language is read-only: any number of threads may use it at
// once; its operations change only the items and utterances they are given.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/bool_property.hpp"
#include "core/dtree.hpp"
#include "core/feature_lookup.hpp"
#include "core/fst.hpp"
#include "core/item.hpp"
#include "core/phoneme_set.hpp"
#include "core/string_property.hpp"
#include "core/stringset_property.hpp"
#include "core/utterance.hpp"
#include "language/feature_function.hpp"
#include "language/language_components.hpp"
#include "language/language_error.hpp"

namespace Orvanel {

class language_info;

// The nine settings a language reads from its "language.conf".
struct language_settings {
    bool_property tok_eos{"tok.eos", false};
    bool_property tok_sent{"tok.sent", false};
    stringset_property ph_flags{"ph.flags"};
    bool_property g2p_case{"g2p.case", false};
    string_property punct_eos{"punct.eos"};
    string_property bilingual{"bilingual"};
    bool_property default_language{"default_language", true};
    stringset_property spell_tags{"spell.tags"};
    stringset_property prosody_tags{"prosody.tags"};
};

class language : public feature_lookup {
public:
    using feature_function_map = std::map<std::string, std::shared_ptr<const feature_function>, std::less<>>;

    language(const language&) = delete;
    language& operator=(const language&) = delete;
    ~language() override;

    // The description the language was created from.
    virtual const language_info& get_info() const = 0;

    // Appends the word item or items for the text under the token; the base
    // appends one word (append_word).
    virtual void make_word_items(item& token, const std::string& text) const;
    // Appends the word of a letter-by-letter reading and marks it "lseq".
    virtual void make_letter_sequence_items(item& token, const std::string& text) const;
    // The word's phonemes by the language's own letter-to-sound rules.
    virtual std::vector<std::string> transcribe_word(const item& word) const = 0;
    // Spells one character (with the token's spelling tags) through "spell.fst";
    // one new child of the token per output symbol. False, nothing appended,
    // when the transducer rejects it.
    virtual bool make_character_items(item& token, const std::string& text) const;
    // Appends the word's segments as its children (user dictionary, second
    // language, English, or the language's own rules, in this order).
    virtual void build_word_transcription(item& word) const;
    // Base: nothing.
    virtual void apply_post_lexical_rules(utterance& utt) const;
    // Base: nothing.
    virtual void make_number_symbol_items(item& token, const std::string& symbol,
                                          const std::string& symbol_class) const;
    // Base: nothing.
    virtual void postprocess_word(item& word) const;
    // Base: nothing.
    virtual void rewrite_phrase_words(utterance& utt) const;
    // Runs "pg2p.fst" over the phonemes of the whole utterance and rebuilds every
    // word's segments from its output; nothing without that transducer.
    virtual void apply_post_g2p(utterance& utt) const;

    // The common step of the word operations: a new last child of the token with
    // "name" (lower-cased) and "cname" (normalised) set from the text.
    void append_word(item& token, const std::string& text) const;

    std::vector<std::string> get_user_dictionary_transcription(const item& word) const;
    // The "bilingual" language when this language can read its words (it has a
    // vocabulary or English-words transducer and the second-language phone
    // mapping) and the list finds it enabled; may create it now.
    std::shared_ptr<language> get_second_language() const;
    std::shared_ptr<language> get_token_language(const item& token) const;
    std::vector<std::string> get_foreign_transcription(const item& word) const;
    std::vector<std::string> get_english_transcription(const item& word) const;
    // Stresses every one-syllable word of "SylStructure" that has a vowel.
    void stress_monosyllables(utterance& utt) const;

    // Item evaluation's fall-back: the function registered under the name.
    std::optional<value> eval_feature(std::string_view name, const item& target) const override;
    const feature_function_map& get_feature_functions() const noexcept { return feature_functions_; }
    const feature_function* find_feature_function(std::string_view name) const;

    const phoneme_set& get_phoneme_set() const noexcept { return phonemes_; }
    // Null when no label builder factory was handed in.
    const language_label_builder* get_label_builder() const noexcept { return label_builder_.get(); }
    // Null when no user-dictionary factory was handed in.
    const language_user_dictionary* get_user_dictionary() const noexcept { return user_dictionary_.get(); }
    const language_settings& get_settings() const noexcept { return settings_; }

    const fst& get_tokenizer() const noexcept { return tokenizer_; }
    const fst& get_key_transducer() const noexcept { return key_; }
    const fst& get_numbers_transducer() const noexcept { return numbers_; }
    const fst& get_part_of_speech_transducer() const noexcept { return part_of_speech_; }
    const dtree::node& get_phrasing_tree() const noexcept { return *phrasing_; }
    const fst& get_syllabification_transducer() const noexcept { return syllabification_; }
    const std::vector<std::string>& get_capital_letter_message() const noexcept { return capital_message_; }
    const std::vector<std::string>& get_character_message() const noexcept { return character_message_; }
    const std::map<std::uint32_t, std::string>& get_code_point_names() const noexcept { return code_point_names_; }
    const fst& get_spelling_transducer() const noexcept { return spelling_; }
    const fst& get_lower_casing_transducer() const noexcept { return lower_casing_; }
    // The optional members: null when the language folder has no such file.
    const fst* get_english_phone_mapping() const noexcept { return english_phone_mapping_.get(); }
    const fst* get_emoji_transducer() const noexcept { return emoji_.get(); }
    const fst* get_question_transducer() const noexcept { return question_.get(); }
    const dtree::node* get_accent_tree() const noexcept { return accent_tree_.get(); }
    const dtree::node* get_pitch_modification_tree() const noexcept { return pitch_modification_tree_.get(); }
    const dtree::node* get_duration_modification_tree() const noexcept { return duration_modification_tree_.get(); }
    const fst* get_normalisation_transducer() const noexcept { return normalisation_.get(); }
    const fst* get_post_g2p_transducer() const noexcept { return post_g2p_.get(); }
    const fst* get_vocabulary_transducer() const noexcept { return vocabulary_.get(); }
    const fst* get_second_language_phone_mapping() const noexcept { return second_language_phone_mapping_.get(); }
    const fst* get_english_words_transducer() const noexcept { return english_words_.get(); }
    const fst* get_x_sampa_transducer() const noexcept { return x_sampa_.get(); }

protected:
    // Loads the files of the info's data folder. A required file that cannot be
    // opened raises io::open_error, a malformed one file_format_error (or the
    // XML parser's error); an optional file is absent exactly when it cannot be
    // opened. An empty data path raises "Empty path component".
    explicit language(const language_info& info, const language_components& components = {});

    // Files the function under its name, replacing one filed there before. Only
    // while the language is being constructed.
    void register_feature_function(std::shared_ptr<const feature_function> function);
    // The language-independent functions; run once by the constructor.
    void register_standard_features();
    // The label builder for a front end's own label features while the
    // language is being constructed; null without one.
    language_label_builder* label_builder_to_extend() noexcept { return label_builder_.get(); }

private:
    feature_function_map feature_functions_;
    phoneme_set phonemes_;
    std::unique_ptr<language_label_builder> label_builder_;
    fst tokenizer_;
    fst key_;
    fst numbers_;
    fst part_of_speech_;
    std::unique_ptr<dtree::node> phrasing_;
    fst syllabification_;
    std::vector<std::string> capital_message_;
    std::vector<std::string> character_message_;
    std::map<std::uint32_t, std::string> code_point_names_;
    std::unique_ptr<fst> english_phone_mapping_;
    std::unique_ptr<fst> emoji_;
    std::unique_ptr<fst> question_;
    std::unique_ptr<dtree::node> accent_tree_;
    std::unique_ptr<dtree::node> pitch_modification_tree_;
    std::unique_ptr<dtree::node> duration_modification_tree_;
    std::unique_ptr<language_user_dictionary> user_dictionary_;
    fst spelling_;
    fst lower_casing_;
    std::unique_ptr<fst> normalisation_;
    std::unique_ptr<fst> post_g2p_;
    std::unique_ptr<fst> vocabulary_;
    std::unique_ptr<fst> second_language_phone_mapping_;
    std::unique_ptr<fst> english_words_;
    std::unique_ptr<fst> x_sampa_;
    language_settings settings_;
};

}  // namespace Orvanel
