/*
 * Transcribes words and rewrites phrases purely through transducers loaded from the language's
 * folder, with each optional file enabling one step. A word goes through letters, an optional
 * letter rewrite, then a chain of lookups where the first one that accepts wins. Phrase rewriting
 * splits each phrase into runs of consecutive word-token words and renames every run in one
 * transducer pass.
 */
#include "languages/data_only_language.hpp"

#include <iterator>
#include <stdexcept>

#include "core/unicode.hpp"
#include "core/utterance.hpp"
#include "languages/front_end_files.hpp"

namespace Orvanel {

data_only_language::data_only_language(const data_only_language_info& info, const language_components& components)
    : language(info, components),
      info_(&info),
      g2p_fst_(load_language_fst(info, "g2p.fst")),
      lseq_fst_(load_language_fst(info, "lseq.fst")),
      g2g_fst_(load_optional_language_fst(info, "g2g.fst")),
      lex_fst_(load_optional_language_fst(info, "lex.fst")),
      gg2g_fst_(load_optional_language_fst(info, "gg2g.fst")),
      csplit_fst_(load_optional_language_fst(info, "csplit.fst")),
      // The splitter's second half is looked for only beside its first.
      cg2p_fst_(csplit_fst_ ? load_optional_language_fst(info, "cg2p.fst") : nullptr),
      sl_lex_fst_(load_optional_language_fst(info, "sl_lex.fst")) {}

const language_info& data_only_language::get_info() const { return *info_; }

std::vector<std::string> data_only_language::transcribe_word(const item& word) const {
    const std::string& name = word.get_name();
    if (word.has_feature("lseq")) return translate_letters(lseq_fst_, name);

    std::string text = name;
    // With "g2p.case" set, "cname" is used when present, and the name otherwise.
    if (get_settings().g2p_case.get()) text = word.eval("cname", value(name)).as<std::string>();
    std::vector<std::string> letters;
    split_into_code_points(text, letters);

    if (g2g_fst_) {
        const item& token = word.get_in_relation("TokStructure").get_parent();
        // Userdict tokens and non-word tokens keep their letters as written; a rejected rewrite
        // also keeps the original letters.
        if (token.get("pos").as<std::string>() == "word" && !token.has_feature("userdict")) {
            std::vector<std::string> rewritten;
            if (g2g_fst_->translate(letters.begin(), letters.end(), std::back_inserter(rewritten)))
                letters = std::move(rewritten);
        }
    }
    std::vector<std::string> phonemes;
    // Clearing first means a rejected attempt leaves no phonemes behind for the next source.
    const auto accepts = [&](const fst& transducer, const std::vector<std::string>& input) {
        phonemes.clear();
        return transducer.translate(input.begin(), input.end(), std::back_inserter(phonemes));
    };
    if (lex_fst_) {
        if (accepts(*lex_fst_, letters)) return phonemes;
        // Compound splitting is tried only when lex.fst exists and rejects the word, while
        // sl_lex.fst below is tried whether or not lex.fst exists.
        if (csplit_fst_ && cg2p_fst_) {
            std::vector<std::string> parts;
            if (csplit_fst_->translate(letters.begin(), letters.end(), std::back_inserter(parts)) &&
                accepts(*cg2p_fst_, parts))
                return phonemes;
        }
    }
    if (sl_lex_fst_ && accepts(*sl_lex_fst_, letters)) return phonemes;
    // g2p.fst is the last resort, and its result is returned whether it accepts or not.
    accepts(g2p_fst_, letters);
    return phonemes;
}

void data_only_language::rewrite_phrase_words(utterance& utt) const {
    if (!gg2g_fst_) return;
    for (item* phrase = utt.get_relation("Phrase").head(); phrase; phrase = phrase->next()) {
        // With a null end the search runs to the end of the phrase; the casts are needed because
        // the search returns const items.
        item* word = const_cast<item*>(find_word_token_word(phrase->first_child(), nullptr));
        while (word) {
            item* end = word;
            while (end && is_word_token(*end)) end = end->next();
            std::vector<std::string> names;
            // Example: for phrase items A, B (word tokens), C (not one), D (word token), the first
            // run is A and B with end at C, and the next search from C finds D.
            gg2g_fst_->translate(word, end, std::back_inserter(names));
            auto name = names.begin();
            // Names beyond the run's length are dropped; the words already renamed keep their new
            // names when the mismatch is thrown.
            for (item* w = word; w != end; w = w->next()) {
                if (name == names.end()) throw std::runtime_error("Gg2g word count mismatch");
                w->set("name", std::move(*name++));
            }
            // end itself fails is_word_token, so the search skips it.
            word = end ? const_cast<item*>(find_word_token_word(end, nullptr)) : nullptr;
        }
    }
}

bool is_word_token(const item& word) {
    return word.get_in_relation("TokStructure").get_parent().get("pos").as<std::string>() == "word";
}

const item* find_word_token_word(const item* first, const item* end) {
    for (const item* i = first; i && i != end; i = i->next())
        if (is_word_token(*i)) return i;
    // A null first also yields end.
    return end;
}

}  // namespace Orvanel
