/*
 * Parses two short text notations into utterance relations for tests. add_tree hands the text to
 * parse_siblings, which advances a shared position and recurses at each "(", using a maker
 * callback for the first item of a level and insert_after for the rest. make_speech_utterance
 * splits on "|", blanks, "-" and "." and links one item per word, syllable and segment into
 * several relations at once. nth and find_named look items up for assertions.
 */
#include "support/utterance_builder.hpp"

#include <stdexcept>


namespace Orvanel::test {

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n'; }

// Parses "a(b c) d" at pos; each name becomes an item made by the given maker.
void parse_siblings(std::string_view text, std::size_t& pos, const std::function<item&()>& make_first,
                    bool nested) {
    // last is the sibling made just before; the first item of a level comes from make_first, each
    // later one from last->insert_after().
    item* last = nullptr;
    while (true) {
        while (pos < text.size() && is_blank(text[pos])) ++pos;
        // Running out of text is allowed only at the top level; inside parentheses it means a
        // missing ")".
        if (pos == text.size()) {
            if (nested) throw std::invalid_argument("unclosed '(' in tree description");
            return;
        }
        // ")" is consumed here so that the caller resumes after it.
        if (text[pos] == ')') {
            if (!nested) throw std::invalid_argument("unbalanced ')' in tree description");
            ++pos;
            return;
        }
        const auto start = pos;
        while (pos < text.size() && !is_blank(text[pos]) && text[pos] != '(' && text[pos] != ')') ++pos;
        // An empty name comes from "(" or ")" where a name should be, e.g. "a (b)": the blank ends
        // "a", then "(" starts no name.
        if (start == pos) throw std::invalid_argument("missing name in tree description");
        item& it = last ? last->insert_after() : make_first();
        it.set("name", std::string(text.substr(start, pos - start)));
        last = &it;
        // A child list must follow its name directly, with no blank in between.
        if (pos < text.size() && text[pos] == '(') {
            ++pos;
            // Children are made with append_child on it, and pos is shared, so after the ")" the
            // loop continues with its next sibling; for "a(b c) d", b is appended under a, c
            // inserted after b, and d inserted after a.
            parse_siblings(text, pos, [&it]() -> item& { return it.append_child(); }, true);
        }
    }
}

// Empty parts are kept: "a||b" gives "a", "", "b", and an empty text gives one empty part.
std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (true) {
        const auto at = text.find(separator, start);
        parts.push_back(text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
        if (at == std::string_view::npos) return parts;
        start = at + 1;
    }
}

// Runs of blanks are skipped, so no empty words are produced.
std::vector<std::string_view> words_of(std::string_view text) {
    std::vector<std::string_view> words;
    std::size_t pos = 0;
    while (pos < text.size()) {
        while (pos < text.size() && is_blank(text[pos])) ++pos;
        const auto start = pos;
        while (pos < text.size() && !is_blank(text[pos])) ++pos;
        if (pos > start) words.push_back(text.substr(start, pos - start));
    }
    return words;
}

}  // namespace

relation& add_tree(utterance& utt, std::string_view relation_name, std::string_view description) {
    relation& r = utt.add_relation(relation_name);
    std::size_t pos = 0;
    parse_siblings(description, pos, [&r]() -> item& { return r.append(); }, false);
    return r;
}

std::unique_ptr<utterance> make_speech_utterance(std::string_view description,
                                                 std::shared_ptr<const feature_lookup> language) {
    auto utt = std::make_unique<utterance>(std::move(language));
    relation& phrases = utt->add_relation("Phrase");
    relation& words = utt->add_relation("Word");
    relation& syllables = utt->add_relation("Syllable");
    relation& segments = utt->add_relation("Segment");
    relation& structure = utt->add_relation("SylStructure");
    relation& transcription = utt->add_relation("Transcription");
    // A phrase with no real words, such as the text after a trailing "|", creates no Phrase item
    // because the item is made only at the first word.
    for (const auto phrase_text : split(description, '|')) {
        item* phrase = nullptr;
        for (const auto word_text : words_of(phrase_text)) {
            // A pause joins no phrase, word or syllable, only the flat Segment relation.
            if (word_text == "pau") {
                segments.append().set("name", "pau");
                continue;
            }
            const auto colon = word_text.find(':');
            // Pauses aside, every word must contain ':'.
            if (colon == std::string_view::npos) throw std::invalid_argument("word without ':' in utterance description");
            if (!phrase) {
                phrase = &phrases.append();
                phrase->set("name", "phrase");
            }
            item& word = words.append();
            word.set("name", std::string(word_text.substr(0, colon)));
            // The same word item is added as the phrase's child and appended to SylStructure and
            // Transcription, so those items share its features.
            phrase->append_child(word);
            item& word_in_structure = structure.append(word);
            item& word_in_transcription = transcription.append(word);
            for (auto syllable_text : split(word_text.substr(colon + 1), '-')) {
                // For "hel:h.e-l'" the syllables are "h.e" with stress "0" and "l" with stress "1"
                // once the quote is removed.
                const bool stressed = syllable_text.ends_with('\'');
                if (stressed) syllable_text.remove_suffix(1);
                item& syllable = syllables.append();
                syllable.set("name", "syl");
                syllable.set("stress", stressed ? "1" : "0");
                item& syllable_in_structure = word_in_structure.append_child(syllable);
                for (const auto segment_text : split(syllable_text, '.')) {
                    // Empty segments are rejected, including the one from an empty syllable in
                    // "w:" or "a:x--y", because split keeps empty parts.
                    if (segment_text.empty()) throw std::invalid_argument("empty segment in utterance description");
                    item& segment = segments.append();
                    segment.set("name", std::string(segment_text));
                    // Each segment sits in Segment and under both its syllable in SylStructure and
                    // its word in Transcription.
                    syllable_in_structure.append_child(segment);
                    word_in_transcription.append_child(segment);
                }
            }
        }
    }
    return utt;
}

item& nth(relation& r, std::size_t n) {
    item* i = r.head();
    // Moves n times along next() from the head, so children are never counted.
    for (; i && n > 0; --n) i = i->next();
    if (!i) throw std::out_of_range("relation " + r.get_name() + " has too few items");
    return *i;
}

item* find_named(relation& r, std::string_view name) {
    item* i = r.head();
    while (i) {
        const auto& v = i->get("name", true);
        // Items whose name is not a string are passed over.
        if (v.is<std::string>() && v.as<std::string>() == name) return i;
        // Pre-order walk: go to the first child, else the next sibling, else climb parents until
        // one has a next sibling; climbing past the top leaves null and ends the loop.
        if (i->first_child()) {
            i = i->first_child();
            continue;
        }
        while (i && !i->next()) i = i->parent();
        if (i) i = i->next();
    }
    return nullptr;
}

}  // namespace Orvanel::test
