/*
 * Joins Vietnamese syllable tokens into hyphenated words. make_word_items walks the following
 * token groups as long as is_dictionary_word and the '+'-joined key allow. Each accepted token is
 * silenced and merged into the current token's group before the next one is looked up.
 */
#include "languages/vietnamese.hpp"

#include "languages/front_end_files.hpp"

namespace Orvanel {

vietnamese::vietnamese(const vietnamese_info& info, const language_components& components)
    : data_only_language(info, components), info_(&info), tokdict_fst_(load_language_fst(info, "tokdict.fst")) {}

const language_info& vietnamese::get_info() const { return *info_; }

bool vietnamese::is_dictionary_word(const std::string& text) const {
    std::vector<std::string> letters;
    split_into_code_points(text, letters);
    if (const fst* norm = get_normalisation_transducer()) letters = translate_symbols(*norm, letters);
    std::vector<std::string> ignored;
    if (tokdict_fst_.translate(letters.begin(), letters.end(), std::back_inserter(ignored))) return true;
    letters = translate_symbols(get_lower_casing_transducer(), letters);
    return tokdict_fst_.translate(letters.begin(), letters.end(), std::back_inserter(ignored));
}

void vietnamese::make_word_items(item& token, const std::string& text) const {
    if (text.find('-') != std::string::npos) {
        append_word(token, text);
        return;
    }
    std::string joined = text;
    std::string key = text;
    // Once any syllable is a dictionary word, none_known stays false and the key alone decides.
    // Example: with "ha" and "noi" both unknown alone, "ha noi" joins as "ha-noi" even without
    // "ha+noi" in tokdict.fst; if "ha" is known, they join only when "ha+noi" is accepted.
    bool none_known = !is_dictionary_word(text);
    item* next = next_joinable_token(token);
    while (next) {
        if (next->has_feature("lang") && next->get("lang").as<std::string>() != info_->get_name()) break;
        const std::string syllable = next->get_name();
        if (syllable.find('-') != std::string::npos) break;
        key += "+" + syllable;
        none_known = none_known && !is_dictionary_word(syllable);
        if (!is_dictionary_word(key) && !none_known) break;
        joined += "-" + syllable;
        next->set("verbosity", 0u);
        // Taken before the merge removes next. When next's group had more tokens it is null, so
        // joining stops at that group.
        item* following = next_joinable_token(*next);
        merge_token_group(*next);
        next = following;
    }
    append_word(token, joined);
}

item* next_joinable_token(item& token) {
    // Only the last token of its group can join the next group.
    if (token.next()) return nullptr;
    item* group = token.get_parent().next();
    if (!group) return nullptr;
    item& first = group->get_first_child();
    return first.get("pos").as<std::string>() == "word" ? &first : nullptr;
}

void merge_token_group(item& token) {
    item& group = token.get_parent();
    item& previous = group.get_prev();
    token.remove();
    for (const item* c = group.first_child(); c; c = c->next()) {
        item& moved = previous.append_child();
        for (const auto& [name, v] : c->features()) moved.set(name, v);
    }
    group.get_in_relation("Token").remove();
    group.remove();
}

}  // namespace Orvanel
