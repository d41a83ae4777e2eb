// The base language's word transcription (user dictionary, second language,
// English, own rules), the post-g2p rewrite of a whole utterance and the
// stressing of one-syllable words.
#include <array>
#include <iterator>
#include <set>
#include <stdexcept>

#include "core/unicode.hpp"
#include "language/language.hpp"
#include "language/language_info.hpp"
#include "language/language_list.hpp"
#include "language/transcoding.hpp"

namespace Orvanel {

using detail::translate_code_points;
using detail::translate_symbols;

post_g2p_error::post_g2p_error() : language_error("Post-g2p failed") {}

post_g2p_error::post_g2p_error(const item& word)
    : language_error("Post-g2p error: no mapping for " + word.get_name()) {}

std::vector<std::string> language::get_user_dictionary_transcription(const item& word) const {
    // An empty result lets build_word_transcription fall through to the next source.
    if (!x_sampa_ || !word.has_feature("userdict_transcription")) return {};
    return translate_code_points(*x_sampa_, word.get("userdict_transcription").as<std::string>());
}

std::shared_ptr<language> language::get_second_language() const {
    const std::string bilingual = settings_.bilingual.get();
    // Null unless "bilingual" names a language, a vocabulary or English-words transducer exists,
    // and the second-language phone mapping is loaded.
    if (bilingual.empty() || (!vocabulary_ && !english_words_) || !second_language_phone_mapping_) return nullptr;
    const language_list* list = get_info().get_list();
    if (!list) return nullptr;
    const auto found = list->find(bilingual);
    if (found == list->end()) return nullptr;
    return resource_info_get_instance<language>(*found->second);
}

std::shared_ptr<language> language::get_token_language(const item& token) const {
    if (!token.has_feature("lang")) return nullptr;
    auto second = get_second_language();
    // The token's "lang" must equal the second language's name exactly. Any other name gives null,
    // so the word falls back to the later sources.
    if (second && second->get_info().get_name() == token.get("lang").as<std::string>()) return second;
    return nullptr;
}

std::vector<std::string> language::get_foreign_transcription(const item& word) const {
    const item& token = word.get_in_relation("TokStructure").get_parent();
    const auto second = get_token_language(token);
    if (!second) return {};
    if (!second_language_phone_mapping_) throw std::runtime_error("No foreign phone mapping");
    return translate_symbols(*second_language_phone_mapping_, second->transcribe_word(word));
}

std::vector<std::string> language::get_english_transcription(const item& word) const {
    const language_list* list = get_info().get_list();
    // Each missing piece raises std::runtime_error rather than giving an empty result. A word
    // marked "english" under use_pseudo_english therefore fails instead of falling back to the
    // language's own rules.
    if (!list) throw std::runtime_error("English language not loaded");
    const auto found = list->find("English");
    if (found == list->end()) throw std::runtime_error("English language not loaded");
    if (!english_phone_mapping_) throw std::runtime_error("No phone mapping for english");
    const auto english = resource_info_get_instance<language>(*found->second);
    return translate_symbols(*english_phone_mapping_, english->transcribe_word(word));
}

void language::build_word_transcription(item& word) const {
    // Each source is tried only while the previous ones gave no phonemes.
    std::vector<std::string> phonemes = get_user_dictionary_transcription(word);
    if (phonemes.empty()) phonemes = get_foreign_transcription(word);
    if (phonemes.empty()) {
        if (get_info().get_use_pseudo_english().get() && word.has_feature("english"))
            phonemes = get_english_transcription(word);
        else
            phonemes = transcribe_word(word);
    }
    // Each phoneme splits on "_": the first part names the segment and every further part sets
    // "ph_ext_" + part to "1". For example, "a_long" gives a segment "a" with ph_ext_long set. A
    // phoneme with no parts adds no segment.
    for (const std::string& phoneme : phonemes) {
        const utf8_tokenizer parts(phoneme, U'_');
        auto part = parts.begin();
        if (part == parts.end()) continue;
        item& segment = word.append_child();
        segment.set("name", *part);
        for (++part; part != parts.end(); ++part) segment.set("ph_ext_" + *part, "1");
    }
}

void language::apply_post_g2p(utterance& utt) const {
    if (!post_g2p_) return;
    relation& transcription = utt.get_relation("Transcription");
    if (transcription.empty()) return;

    std::vector<std::string> symbols;
    for (const item* word = transcription.head(); word; word = word->next()) {
        // Every word but the first is preceded by a separator: "#" when the word has a predecessor
        // in the Phrase relation, "-" when it has none. Two words "ab" and "cd" of one phrase give
        // a b # c d.
        if (word != transcription.head()) symbols.push_back(word->get_in_relation("Phrase").prev() ? "#" : "-");
        for (const item* segment = word->first_child(); segment; segment = segment->next())
            symbols.push_back(segment->get_name());
    }
    std::vector<std::string> output;
    // A rejected input raises post_g2p_error without a word.
    if (!post_g2p_->translate(symbols.begin(), symbols.end(), std::back_inserter(output))) throw post_g2p_error();

    const std::set<std::string> flags = settings_.ph_flags.get();
    auto cursor = output.begin();
    for (item* word = transcription.head(); word; word = word->next()) {
        if (word != transcription.head()) {
            // The output must hold a separator before each later word; running out names the word
            // that found none.
            if (cursor == output.end()) throw post_g2p_error(*word);
            ++cursor;
        }
        while (item* segment = word->first_child()) segment->remove();
        for (; cursor != output.end() && *cursor != "#" && *cursor != "-"; ++cursor) {
            const std::string& symbol = *cursor;
            // A "_"-prefixed symbol flags the word's last segment so far. For example, "a _long"
            // sets ph_flag_long on "a". A flag that comes first in its word, or that "ph.flags"
            // does not list, raises an error naming the word.
            if (!symbol.empty() && symbol.front() == '_') {
                const std::string flag = symbol.substr(1);
                item* last = word->last_child();
                if (!last || !flags.contains(flag)) throw post_g2p_error(*word);
                last->set("ph_flag_" + flag, "1");
            } else {
                word->append_child().set("name", symbol);
            }
        }
    }

    // Words left without segments leave every relation; all four of their other
    // items are looked up before any is removed, so a word missing from one of
    // them fails without being half removed.
    for (item* word = transcription.head(); word;) {
        // The successor is read before any removal so the walk survives removing the current word.
        item* following = word->next();
        if (!word->first_child()) {
            std::array<item*, 4> others{};
            const std::array<const char*, 4> names{"Phrase", "Word", "Token", "TokStructure"};
            for (std::size_t n = 0; n < names.size(); ++n) others[n] = &word->get_in_relation(names[n]);
            for (item* other : others) other->remove();
            word->remove();
        }
        word = following;
    }
}

void language::stress_monosyllables(utterance& utt) const {
    relation& structure = utt.get_relation("SylStructure");
    for (item* word = structure.head(); word; word = word->next()) {
        item* syllable = word->first_child();
        // Only words with exactly one syllable: the first child is also the last.
        if (!syllable || syllable != word->last_child()) continue;
        // The stress goes on the syllable item, set to "1", once any of its segments has ph_vc
        // "+".
        if (find_item_with_feature(syllable->first_child(), nullptr, "ph_vc", "+"))
            syllable->set("stress", "1");
    }
}

}  // namespace Orvanel
