// Builds test utterances from short, readable descriptions.
//
// add_tree: one relation from nested item names, e.g. "a(b c(d)) e": top-level
// items a and e, a with children b and c, c with child d. Every item gets its
// "name" feature.
//
// make_speech_utterance: the usual relations of an analysed text from phrases
// of words of syllables of segments, e.g. "hel:h.e-l'  o:o | yes:j.e.s'":
//   "|" ends a phrase, blanks end a word, "word:" names the word, "-" ends a
//   syllable, "." ends a segment, a trailing "'" marks the syllable stressed.
// It fills "Phrase" (phrases with their words as children), "Word", "Syllable",
// "Segment" (flat, in order), "SylStructure" (word > syllable > segment) and
// "Transcription" (word > segment), the items of one thing sharing their
// features. Words get "name"; syllables "name" = "syl" and "stress" = "1" or
// "0"; segments "name"; phrase items "name" = "phrase". The word "pau" adds a
// pause: a segment named "pau" in "Segment" alone, as the text analysis makes one.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/feature_lookup.hpp"
#include "core/utterance.hpp"

namespace Orvanel::test {

// Adds the described items at the end of the relation; returns the relation.
relation& add_tree(utterance& utt, std::string_view relation_name, std::string_view description);

std::unique_ptr<utterance> make_speech_utterance(std::string_view description,
                                                 std::shared_ptr<const feature_lookup> language = nullptr);

// The n-th top-level item of a relation (counting from 0); std::out_of_range
// when there is none.
item& nth(relation& r, std::size_t n);
// The first item of a relation, depth first, whose own "name" is the text.
item* find_named(relation& r, std::string_view name);

// A language stand-in: feature functions by exact name.
class feature_table : public feature_lookup {
public:
    using function = std::function<value(const item&)>;
    feature_table& add(std::string name, function f) {
        functions_[std::move(name)] = std::move(f);
        return *this;
    }
    std::optional<value> eval_feature(std::string_view name, const item& target) const override {
        const auto it = functions_.find(name);
        if (it == functions_.end()) return std::nullopt;
        return it->second(target);
    }

private:
    std::map<std::string, function, std::less<>> functions_;
};

}  // namespace Orvanel::test
