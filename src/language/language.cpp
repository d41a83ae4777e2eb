/*
 * Builds a language from its data directory. The required data files are loaded in the member
 * initialisers, so a load that throws there ends construction. The constructor body then applies
 * language.conf to the settings, loads the optional transducers and trees where their files open,
 * and reads the two message templates from msg.fst. Last, it registers the feature functions:
 * first the standard ones, then, when a label builder exists, the features of each phonetic flag
 * listed in the settings. Features are looked up by exact name in a table of shared functions, and
 * several virtual operations do nothing in this base.
 */
#include "language/language.hpp"

#include <array>
#include <iterator>

#include "core/path.hpp"
#include "core/settings_registry.hpp"
#include "language/language_info.hpp"

namespace Orvanel {

namespace {

std::string data_file(const language_info& info, const char* name) { return path_join(info.get_data_path(), name); }

// An optional data file: absent exactly when it cannot be opened; a file that
// opens but is malformed fails the construction.
template <class Loader>
auto load_optional(Loader load) -> decltype(load()) {
    // Only io::open_error is caught; a parse error or any other exception passes through and fails
    // the constructor.
    try {
        return load();
    } catch (const io::open_error&) {
        return nullptr;
    }
}

std::unique_ptr<fst> optional_fst(const language_info& info, const char* name) {
    const std::string path = data_file(info, name);
    return load_optional([&] { return std::make_unique<fst>(path); });
}

std::unique_ptr<dtree::node> optional_dtree(const language_info& info, const char* name) {
    const std::string path = data_file(info, name);
    return load_optional([&] { return load_dtree(path); });
}

// Runs the two symbols kind and placeholder through the message transducer and collects its output
// strings in order. An empty result means the transducer produced nothing for that input.
std::vector<std::string> message_template(const fst& messages, const char* kind, const char* placeholder) {
    const std::array<std::string, 2> input{kind, placeholder};
    std::vector<std::string> result;
    messages.translate(input.begin(), input.end(), std::back_inserter(result));
    return result;
}

}  // namespace

// The initialisers run in the order the members are declared, which this list is expected to
// follow; each required file throws out of construction if it cannot be loaded.
language::language(const language_info& info, const language_components& components)
    : phonemes_(data_file(info, "phonemes.xml")),
      label_builder_(components.load_label_builder ? components.load_label_builder(data_file(info, "labelling.xml"))
                                                   : nullptr),
      tokenizer_(data_file(info, "tok.fst")),
      key_(data_file(info, "key.fst")),
      numbers_(data_file(info, "numbers.fst")),
      part_of_speech_(data_file(info, "gpos.fst")),
      phrasing_(load_dtree(data_file(info, "phrasing.dt"))),
      syllabification_(data_file(info, "syl.fst")),
      user_dictionary_(components.build_user_dictionary ? components.build_user_dictionary(info) : nullptr),
      spelling_(data_file(info, "spell.fst")),
      lower_casing_(data_file(info, "downcase.fst")) {
    {
        // The settings live in a registry of their own only while the file is
        // applied; they are not part of the engine's registry.
        settings_registry registry;
        // Each setting is a member of settings_ registered by reference, so the file writes
        // straight into this language's settings.
        for (abstract_property* setting :
             std::initializer_list<abstract_property*>{&settings_.tok_eos, &settings_.tok_sent, &settings_.ph_flags,
                                                       &settings_.g2p_case, &settings_.punct_eos, &settings_.bilingual,
                                                       &settings_.default_language, &settings_.spell_tags,
                                                       &settings_.prosody_tags})
            registry.register_setting(*setting);
        // This must run before the phonetic flag features are defined, because ph_flags gets its
        // value here.
        registry.load_settings_file(data_file(info, "language.conf"));
    }

    english_phone_mapping_ = optional_fst(info, "english_phone_mapping.fst");
    second_language_phone_mapping_ = optional_fst(info, "sl_phone_mapping.fst");
    emoji_ = optional_fst(info, "emoji.fst");
    question_ = optional_fst(info, "qst.fst");
    post_g2p_ = optional_fst(info, "pg2p.fst");
    normalisation_ = optional_fst(info, "norm.fst");
    pitch_modification_tree_ = optional_dtree(info, "pitch-mod.dt");
    duration_modification_tree_ = optional_dtree(info, "dur-mod.dt");
    accent_tree_ = optional_dtree(info, "accented.dt");
    vocabulary_ = optional_fst(info, "vocab.fst");
    english_words_ = optional_fst(info, "enwords.fst");
    x_sampa_ = optional_fst(info, "x-sampa.fst");

    {
        // The message transducer is needed only to build the templates and is released at the end
        // of this block.
        const fst messages(data_file(info, "msg.fst"));
        capital_message_ = message_template(messages, "capital", "%c");
        character_message_ = message_template(messages, "character", "%d");
    }

    code_point_names_ = {{9, "tab"}, {10, "nl"}, {13, "cr"}, {32, "sp"}, {160, "nbsp"}};

    // The standard features are registered first, so a flag feature registered later under the
    // same name would replace one of them.
    register_standard_features();

    // Without a label builder, no phonetic flag features are defined, even when ph_flags lists
    // some.
    if (label_builder_)
        for (const std::string& flag : settings_.ph_flags.get()) label_builder_->define_phonetic_flag_features(flag);
}

language::~language() = default;

void language::register_feature_function(std::shared_ptr<const feature_function> function) {
    const std::string name = function->get_name();
    // A function whose name is already present replaces the earlier entry, so the last
    // registration under a name wins.
    feature_functions_.insert_or_assign(name, std::move(function));
}

// The returned pointer is owned by the table. It stays valid while the language lives and the name
// is not registered again.
const feature_function* language::find_feature_function(std::string_view name) const {
    const auto found = feature_functions_.find(name);
    return found == feature_functions_.end() ? nullptr : found->second.get();
}

// An unknown name gives no value rather than throwing; exceptions from the function's own eval
// pass through to the caller.
std::optional<value> language::eval_feature(std::string_view name, const item& target) const {
    const feature_function* function = find_feature_function(name);
    if (!function) return std::nullopt;
    return function->eval(target);
}

// The operations whose base does nothing.

void language::apply_post_lexical_rules(utterance&) const {}

void language::make_number_symbol_items(item&, const std::string&, const std::string&) const {}

void language::postprocess_word(item&) const {}

void language::rewrite_phrase_words(utterance&) const {}

}  // namespace Orvanel
