/*
 * Builds the English front end. Each word's code points go to the first source that accepts them,
 * with letter-to-sound rules as the fallback. The post-lexical pass runs three steps in a fixed
 * order, the last walking two decision trees per syllable. A question-intonation feature function
 * is registered at construction, and number symbols get spoken words.
 */
#include "languages/english.hpp"

#include <iterator>

#include <utf8.h>

#include "core/path.hpp"
#include "core/unicode.hpp"
#include "core/utterance.hpp"
#include "languages/front_end_files.hpp"

namespace Orvanel {

namespace {

std::string evaluated(const item& i, const char* spec) { return i.eval(spec).as<std::string>(); }

lts_rules load_rules(const language_info& info) {
    lts_rules rules;
    read_lts_rules(path_join(info.get_data_path(), "cmulex.lts"), rules);
    return rules;
}

// The word's last segment in "Segment".
item& last_segment(item& word) { return word.get_last_child().get_in_relation("Segment"); }

}  // namespace

english::english(const english_info& info, const language_components& components)
    : language(info, components),
      info_(&info),
      cmulex_fst_(load_language_fst(info, "cmulex.fst")),
      cmulex_lts_(load_rules(info)),
      lseq_fst_(load_language_fst(info, "lseq.fst")),
      accents_dt_(load_dtree(path_join(info.get_data_path(), "accents.dt"))),
      tones_dt_(load_dtree(path_join(info.get_data_path(), "tones.dt"))) {
    // Registering here makes "syl_in_question" available to any feature lookup made through this
    // language, including the trees' features.
    register_feature_function(std::make_shared<feat_syl_in_question>());
    g2p_fst_ = load_optional_language_fst(info, "g2p.fst");
}

const language_info& english::get_info() const { return *info_; }

void english::make_number_symbol_items(item& token, const std::string& symbol, const std::string& symbol_class) const {
    const char* word = nullptr;
    // Unknown classes, and symbols such as "," as a decimal separator, fall through with word
    // null, so no child is added.
    if (symbol_class == "dsep") {
        if (symbol == ".") word = "point";
    } else if (symbol_class == "sign") {
        if (symbol == "%")
            word = "percent";
        else if (symbol == "+")
            word = "plus";
        else if (symbol == "-")
            word = "minus";
    }
    if (word) token.append_child().set("name", word);
}

std::vector<std::string> english::transcribe_word(const item& word) const {
    const std::string& name = word.get_name();
    std::vector<std::uint32_t> points;
    // The name is decoded to UTF-32 because every source consumes code points.
    utf8::utf8to32(name.begin(), name.end(), std::back_inserter(points));
    std::vector<std::string> out;
    if (word.has_feature("lseq")) {
        // The spelled reading is returned whether the transducer accepts or not.
        lseq_fst_.translate(points.begin(), points.end(), std::back_inserter(out));
        return out;
    }
    if (g2p_fst_ && g2p_fst_->translate(points.begin(), points.end(), std::back_inserter(out))) return out;
    if (cmulex_fst_.translate(points.begin(), points.end(), std::back_inserter(out))) return out;
    // Only when neither transducer accepts do the letter-to-sound rules supply the phonemes.
    cmulex_lts_.apply(points, out);
    return out;
}

void english::apply_post_lexical_rules(utterance& utt) const {
    correct_articles(utt);
    expand_contractions(utt);
    assign_accents_and_tones(utt);
}

void english::correct_articles(utterance& utt) {
    for (item* word = utt.get_relation("Transcription").head(); word; word = word->next()) {
        const std::string name = word->get_name();
        item& s = last_segment(*word);
        if (name == "the") {
            // "n.ph_vc" "+" means the segment after the word's last one is a vowel.
            if (evaluated(s, "n.ph_vc") == "+") s.set("name", "iy");
        } else if (name == "a") {
            if (!word->get_in_relation("Phrase").next() || word->has_feature("lseq")) {
                s.set("name", "ey");
                // The stress goes on the syllable that holds the last segment, its parent in
                // "SylStructure".
                s.get_in_relation("SylStructure").get_parent().set("stress", "1");
                word->set("gpos", "content");
            }
        }
    }
}

void english::expand_contractions(utterance& utt) {
    for (item* word = utt.get_relation("Transcription").head(); word; word = word->next()) {
        const std::string name = word->get_name();
        const bool s_contraction = name == "'s";
        if (!s_contraction && name != "'d" && name != "'ll" && name != "'ve") continue;
        item& s = last_segment(*word);
        bool insert = !s_contraction;
        if (s_contraction) {
            const std::string type = evaluated(s, "p.ph_ctype");
            // Example: after a segment with "ph_ctype" "f" and "ph_cplace" "a", "'s" gets "ax";
            // after "ph_ctype" "s" it gets none. "'d", "'ll" and "'ve" always get it.
            if (type == "f" || type == "a") {
                const std::string place = evaluated(s, "p.ph_cplace");
                insert = place == "a" || place == "p";
            }
        }
        if (insert) {
            // The new vowel is created in "Segment" before s, then placed before s in the other
            // two relations, so it sits in the same word and syllable.
            item& vowel = s.insert_before();
            vowel.set("name", "ax");
            for (const char* relation : {"Transcription", "SylStructure"})
                s.get_in_relation(relation).insert_before(vowel);
        }
        // When "ax" was inserted, the "p." paths now look at it rather than at the sibilant.
        if (s_contraction && (evaluated(s, "p.ph_vc") == "+" || evaluated(s, "p.ph_cvox") == "+")) s.set("name", "z");
    }
}

void english::assign_accents_and_tones(utterance& utt) const {
    for (item* syllable = utt.get_relation("Syllable").head(); syllable; syllable = syllable->next()) {
        // The features are built once and shared by both tree walks.
        const dtree::item_features features(*syllable);
        const value& accent = dtree::walk(*accents_dt_, features);
        // Any accent other than "NONE" counts as accented.
        syllable->set("accented", accent.as<std::string>() == "NONE" ? "0" : "1");
        // The end tone is stored as the tree gives it.
        syllable->set("endtone", dtree::walk(*tones_dt_, features));
    }
}

value feat_syl_in_question::eval(const item& syllable) const {
    // The break level comes as a number from the standard feature, or as text.
    const value brk = syllable.eval("syl_break");
    const bool phrase_end = brk.is<std::string>()
                                ? (brk.as<std::string>() == "3" || brk.as<std::string>() == "4")
                                : (brk.as<unsigned>() == 3 || brk.as<unsigned>() == 4);
    if (!phrase_end) return value("0");
    const item& word = syllable.get_in_relation("SylStructure").get_parent();
    const item& token = word.get_in_relation("TokStructure").get_parent();
    token.get_parent();  // a token outside a token group is an error
    // The search runs along the following tokens to the end of their list.
    if (!find_item_with_feature(token.next(), nullptr, "name", "?")) return value("0");
    // The utterance's first word, the head of "Word", decides whether the question is exempt.
    const item& first = *word.get_in_relation("Word").get_relation().head();
    const std::string& name = first.get_name();
    const std::string& gpos = first.get("gpos").as<std::string>();
    return value(gpos == "wp" || name == "why" || name == "which" ? "0" : "1");
}

}  // namespace Orvanel
