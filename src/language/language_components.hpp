// The parts of a loaded language that are built by higher libraries: the HTS
// label builder (labelling) and the user dictionary. The language library only
// knows them through these small interfaces; the front end that constructs a
// language hands in the factories. A factory left empty means the language is
// built without that part.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "language/feature_function.hpp"

namespace Orvanel {

class item;

class language_info;

// The label builder as the language sees it. A language and its front end
// add label features only while the language is being constructed.
class language_label_builder {
public:
    virtual ~language_label_builder() = default;
    // Every label part of the feature's name gets the feature, replacing the
    // one it had; a feature that no part names is not kept.
    virtual void assign_feature(std::shared_ptr<const feature_function> feature) = 0;
    // The five "ext_" features of one extension name: "ext_" + name and its
    // "next_", "prev_", "next_next_" and "prev_prev_" forms, each reading the
    // segment feature "ph_ext_" + name of that segment.
    virtual void define_ext_features(const std::string& name) = 0;
    // Defines the label features of one phonetic flag of "ph.flags".
    virtual void define_phonetic_flag_features(const std::string& flag) = 0;
    // The context label of one segment item.
    virtual std::string make_segment_label(const item& segment) const = 0;
};

// The user dictionary as the language sees it: the language only owns it.
class language_user_dictionary {
public:
    virtual ~language_user_dictionary() = default;
};

struct language_components {
    // Loads the label format from the path of "labelling.xml" and defines the
    // standard label features; its failures end the language's construction.
    std::function<std::unique_ptr<language_label_builder>(const std::string& labelling_path)> load_label_builder;
    // Builds the user dictionary from the language's description; its failures
    // end the language's construction.
    std::function<std::unique_ptr<language_user_dictionary>(const language_info& info)> build_user_dictionary;
};

}  // namespace Orvanel
