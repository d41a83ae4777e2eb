/*
 * Russian front end. Token text is lower-cased, untransliterated and split into words at "."
 * symbols. Each word is transcribed by the first method in an ordered chain that accepts it. The
 * chain runs from explicit spelling and stress marks, through dictionaries and stress rules, down
 * to an unstressed fallback. Four post-lexical passes then run in a fixed order, each reading what
 * the one before left: clitic marking and destressing, vowel reduction, right-to-left voicing
 * assimilation, and a "0" suffix on unstressed vowels.
 */
#include "languages/russian.hpp"

#include <iterator>

#include <utf8.h>

#include "core/exception.hpp"
#include "core/path.hpp"
#include "core/unicode.hpp"
#include "core/utterance.hpp"
#include "languages/front_end_files.hpp"

namespace Orvanel {

namespace {

// Exempt from capitalisation in transcribe_monosyllable.
constexpr std::uint32_t small_yo = 0x451;

std::vector<std::string> letters_of(const std::string& text) {
    std::vector<std::string> letters;
    split_into_code_points(text, letters);
    return letters;
}

// text reads a stored feature through get. evaluated goes through eval, which is also given paths
// such as "p.ph_cpal" or "R:SylStructure.parent.stress".
std::string text(const item& i, const char* name) { return i.get(name).as<std::string>(); }
std::string evaluated(const item& i, const char* spec) { return i.eval(spec).as<std::string>(); }

// Whether the user dictionary gave the word its stress. A word outside the
// token structure has none given.
bool has_given_stress(const item& word) {
    return word.eval("word_stress_pattern", value(stress_pattern())).as<stress_pattern>().kind !=
           stress_pattern::none_given;
}

void make_host(item& word) {
    word.set("clitic", "host");
    word.set("gpos", "content");
}

// A one-consonant host word gets a vowel beside its consonant, in each
// relation the consonant belongs to, and a stressed first syllable.
void give_host_a_vowel(item& word) {
    // Returns early unless the transcription holds exactly one segment and that segment's ph_vc is
    // "-".
    item& consonant = word.get_in_relation("Transcription").get_first_child();
    if (consonant.next() || evaluated(consonant, "ph_vc") != "-") return;
    const std::string& name = consonant.get_name();
    // A lone "s" gets "e" before it, a lone "k" gets "a" after it, and any other lone consonant
    // gets "e" after it.
    const bool before = name == "s";
    item& vowel = before ? consonant.insert_before() : consonant.insert_after();
    vowel.set("name", name == "k" ? "a" : "e");
    // The new vowel is also linked into Segment and SylStructure, on the same side of the
    // consonant's item there, for each relation that contains the consonant.
    for (const char* relation : {"Segment", "SylStructure"}) {
        if (item* beside = consonant.find_in_relation(relation)) {
            if (before)
                beside->insert_before(vowel);
            else
                beside->insert_after(vowel);
        }
    }
    // Reached only when a vowel was added; the word's first SylStructure child gets stress "1".
    word.get_first_child().set("stress", "1");
}

// Inside a word (the vowel has both neighbours): when the previous segment's ph_cpal is not "+", o
// becomes a, and e becomes y only if it is "-". After a "+" segment, e, a and o become i. At a
// word edge only o becomes a, and a final e of a "pro" clitic becomes i.
std::string reduced_vowel(const item& vowel, const std::string& name, const std::string& clitic) {
    if (vowel.prev() && vowel.next()) {
        const std::string c = evaluated(vowel, "p.ph_cpal");
        if (c != "+") {
            if (name == "o") return "a";
            if (name == "e" && c == "-") return "y";
        } else if (name == "e" || name == "a" || name == "o") {
            return "i";
        }
        return name;
    }
    if (name == "o") return "a";
    if (name == "e" && clitic == "pro" && vowel.prev()) return "i";
    return name;
}

}  // namespace

// Seven transducers load through load_language_fst and throw when their file cannot be opened or
// is malformed; stress.fsm is built straight from its joined path.
russian::russian(const russian_info& info, const language_components& components)
    : language(info, components),
      info_(&info),
      clitics_fst_(load_language_fst(info, "clitics.fst")),
      g2p_fst_(load_language_fst(info, "g2p.fst")),
      lseq_fst_(load_language_fst(info, "lseq.fst")),
      untranslit_fst_(load_language_fst(info, "untranslit.fst")),
      split_fst_(load_language_fst(info, "split.fst")),
      dict_fst_(load_language_fst(info, "dict.fst")),
      stress_fst_(load_language_fst(info, "stress.fst")),
      stress_fsm_(path_join(info.get_data_path(), "stress.fsm")) {
    // The rules are only looked for beside their dictionary.
    rulex_dict_fst_ = load_optional_language_fst(info, "rulex_dict.fst");
    if (rulex_dict_fst_) rulex_rules_fst_ = load_optional_language_fst(info, "rulex_rules.fst");
    // stress_marks.fst is optional and is loaded whether or not the rulex pair exists.
    stress_marks_fst_ = load_optional_language_fst(info, "stress_marks.fst");
}

const language_info& russian::get_info() const { return *info_; }

void russian::make_word_items(item& token, const std::string& text) const {
    // Order matters: split.fst sees letters that are already lower-cased and untransliterated, and
    // its "." outputs mark the word boundaries.
    const std::vector<std::string> symbols =
        translate_symbols(split_fst_, untransliterated_letters(get_lower_casing_transducer(), untranslit_fst_, text));
    std::string name;
    // Symbols a b . c give the words "ab" and "c". A leading "." or two "." in a row add an empty
    // word. A trailing "." ends the last word without adding another. No symbols give no word at
    // all.
    for (std::size_t i = 0; i < symbols.size(); ++i) {
        const bool separator = symbols[i] == ".";
        if (!separator) name += symbols[i];
        if (separator || i + 1 == symbols.size()) {
            token.append_child().set("name", name);
            name.clear();
        }
    }
}

std::vector<std::string> russian::transcribe_word(const item& word) const {
    std::vector<std::string> out;
    // The || chain evaluates left to right and stops at the first method that returns true.
    // transcribe_unstressed always returns true, so it ends the chain.
    transcribe_letter_sequence(word, out) || transcribe_with_stress_marks(word, out) ||
        transcribe_from_dictionary(word, out) || transcribe_with_rulex(word, out) ||
        transcribe_with_stress_rules(word, out) || transcribe_monosyllable(word, out) ||
        transcribe_with_stress_automaton(word, out) || transcribe_unstressed(word, out);
    return out;
}

bool russian::transcribe_letter_sequence(const item& word, std::vector<std::string>& out) const {
    if (!word.has_feature("lseq")) return false;
    out = translate_letters(lseq_fst_, word.get_name());
    return true;
}

bool russian::transcribe_with_stress_marks(const item& word, std::vector<std::string>& out) const {
    // Output of stress_marks.fst comes first. Failing that, a word whose stress came from the user
    // dictionary goes through g2p.fst as spelled.
    const std::vector<std::string> letters = letters_of(word.get_name());
    if (stress_marks_fst_ && translate_in_two_steps(*stress_marks_fst_, letters, g2p_fst_, out)) return true;
    if (!has_given_stress(word)) return false;
    out = translate_symbols(g2p_fst_, letters);
    return true;
}

bool russian::transcribe_from_dictionary(const item& word, std::vector<std::string>& out) const {
    const std::vector<std::string> letters = letters_of(word.get_name());
    // dict.fst output is appended straight into out; its accept flag decides whether the chain
    // stops here.
    return dict_fst_.translate(letters.begin(), letters.end(), std::back_inserter(out));
}

bool russian::transcribe_with_rulex(const item& word, std::vector<std::string>& out) const {
    // rulex_rules.fst is loaded only when rulex_dict.fst is, so a missing dictionary skips both
    // steps.
    if (!rulex_dict_fst_) return false;
    const std::vector<std::string> letters = letters_of(word.get_name());
    if (translate_in_two_steps(*rulex_dict_fst_, letters, g2p_fst_, out)) return true;
    // The rules are tried only after the rulex dictionary rejects the letters.
    return rulex_rules_fst_ && translate_in_two_steps(*rulex_rules_fst_, letters, g2p_fst_, out);
}

bool russian::transcribe_with_stress_rules(const item& word, std::vector<std::string>& out) const {
    return translate_in_two_steps(stress_fst_, letters_of(word.get_name()), g2p_fst_, out);
}

bool russian::transcribe_monosyllable(const item& word, std::vector<std::string>& out) const {
    const std::string& name = word.get_name();
    std::vector<std::uint32_t> points;
    utf8::utf8to32(name.begin(), name.end(), std::back_inserter(points));
    // find_vowel returns points.size() when there is no vowel, so the test below requires exactly
    // one. A name with a single vowel at index 1 capitalises points[1]; a name with none or with
    // two falls through.
    const std::size_t vowel = find_vowel(points, 0, points.size(), *info_);
    if (vowel == points.size() || find_vowel(points, vowel + 1, points.size(), *info_) != points.size()) return false;
    if (points[vowel] != small_yo) points[vowel] = to_upper_code_point(points[vowel]);
    // g2p.fst reads the 32-bit code points directly here, and its accept flag is ignored, so the
    // method returns true even when g2p rejects.
    g2p_fst_.translate(points.begin(), points.end(), std::back_inserter(out));
    return true;
}

bool russian::transcribe_with_stress_automaton(const item& word, std::vector<std::string>& out) const {
    // stress.fsm picks the stressed vowel; without a match the word falls through to the
    // unstressed path.
    const auto stressed = stress_by_automaton(stress_fsm_, word.get_name());
    if (!stressed) return false;
    g2p_fst_.translate(stressed->begin(), stressed->end(), std::back_inserter(out));
    return true;
}

bool russian::transcribe_unstressed(const item& word, std::vector<std::string>& out) const {
    // Last resort: always true, with g2p.fst output over the unmarked letters, empty when it
    // rejects them.
    out = translate_letters(g2p_fst_, word.get_name());
    return true;
}

std::size_t find_vowel(const std::vector<std::uint32_t>& text, std::size_t first, std::size_t last,
                       const language_info& info) {
    // Tests membership in the info's vowel set; returns last when no vowel lies in [first, last).
    for (std::size_t i = first; i < last; ++i)
        if (info.vowels.count(text[i])) return i;
    return last;
}

void russian::apply_post_lexical_rules(utterance& utt) const {
    // Reduction reads the stress values mark_clitics sets. The last pass appends "0" to vowel
    // names, and run earlier it would stop reduced_vowel from matching names such as "o".
    mark_clitics(utt);
    reduce_unstressed_vowels(utt);
    assimilate_voicing(utt);
    mark_unstressed_vowels(utt);
}

void russian::mark_clitics(utterance& utt) const {
    for (item* phrase = utt.get_relation("Phrase").head(); phrase; phrase = phrase->next()) {
        item& first = phrase->get_first_child();
        // clitics.fst runs over the phrase's words starting at the first, and its output is
        // written into their "clitic" features.
        clitics_fst_.translate(&first, nullptr, fst::feature_setter("clitic", &first));
        // Spelled-out words, a first word marked "en" and a last word marked "pro" become hosts,
        // overriding what clitics.fst set.
        for (item* word = &first; word; word = word->next())
            if (word->has_feature("lseq")) make_host(*word);
        if (text(first, "clitic") == "en") make_host(first);
        item& last = phrase->get_last_child();
        if (text(last, "clitic") == "pro") make_host(last);
    }
    for (item* word = utt.get_relation("SylStructure").head(); word; word = word->next()) {
        // Words flagged "english" or with user-given stress keep their stress. Any other word not
        // marked "host" has every syllable set to stress "0".
        if (word->has_feature("english") || has_given_stress(*word)) continue;
        if (text(*word, "clitic") == "host") {
            give_host_a_vowel(*word);
        } else {
            for (item* syllable = word->first_child(); syllable; syllable = syllable->next())
                syllable->set("stress", "0");
        }
    }
}

void russian::reduce_unstressed_vowels(utterance& utt) {
    for (item* word = utt.get_relation("SylStructure").head(); word; word = word->next()) {
        // Spelled-out and English words keep their vowels unreduced.
        if (word->has_feature("lseq") || word->has_feature("english")) continue;
        const std::string clitic = text(*word, "clitic");
        for (item* syllable = word->first_child(); syllable; syllable = syllable->next()) {
            // Any stress value other than "0" skips the syllable.
            if (text(*syllable, "stress") != "0") continue;
            item* vowel = syllable->first_child();
            while (vowel && evaluated(*vowel, "ph_vc") != "+") vowel = vowel->next();
            if (!vowel) continue;
            // The Transcription item is renamed, and its neighbours in that relation decide the
            // word-edge case in reduced_vowel.
            item& in_word = vowel->get_in_relation("Transcription");
            const std::string name = in_word.get_name();
            in_word.set("name", reduced_vowel(in_word, name, clitic));
        }
    }
}

void russian::assimilate_voicing(utterance& utt) {
    // Walks Segment from the end so a segment's new name is in place before the segment before it
    // looks at it. Of two paired voiced consonants before a voiceless one, the second devoices
    // first, and the first then sees a voiceless neighbour.
    for (item* v = utt.get_relation("Segment").tail(); v; v = v->prev()) {
        const item* in_word = v->find_in_relation("Transcription");
        if (in_word && in_word->parent() && in_word->parent()->has_feature("english")) continue;
        // ph_vpair is the name the segment takes when it changes; "0" marks a segment with no
        // counterpart, which is left alone.
        const std::string pair = evaluated(*v, "ph_vpair");
        if (pair == "0") continue;
        // Segments whose names start with 'v' are passed over when looking for the following
        // context.
        const item* w = v->next();
        while (w && w->get_name().starts_with('v')) w = w->next();
        // Nothing follows: no context to take the voicing from.
        if (!w) continue;
        bool change;
        // A voiced segment changes before a pause or a voiceless segment. It also changes when it
        // ends its word, the word is not a "pro" clitic, and the next segment has no voicing pair.
        // A voiceless segment changes only before a voiced segment that has a pair.
        if (evaluated(*v, "ph_cvox") == "+") {
            change = w->get_name() == "pau" || evaluated(*w, "ph_cvox") == "-" ||
                     (in_word && !in_word->next() && evaluated(*v, "R:Transcription.parent.clitic") != "pro" &&
                      evaluated(*w, "ph_vpair") == "0");
        } else {
            change = evaluated(*w, "ph_cvox") == "+" && evaluated(*w, "ph_vpair") != "0";
        }
        if (change) v->set("name", pair);
    }
}

void russian::mark_unstressed_vowels(utterance& utt) {
    for (item* segment = utt.get_relation("Segment").head(); segment; segment = segment->next()) {
        // Each vowel in a syllable stressed "0" gets "0" appended; "a" becomes "a0".
        if (evaluated(*segment, "ph_vc") == "+" && evaluated(*segment, "R:SylStructure.parent.stress") == "0")
            segment->set("name", segment->get_name() + "0");
    }
}

}  // namespace Orvanel
