// The parts of a loaded language that are built by higher libraries: the HTS
// label builder (labelling) and the user dictionary. The language library only
// knows them through these small interfaces; the front end that constructs a
// language hands in the factories. A factory left empty means the language is
// built without that part.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace Orvanel {

class item;

class language_info;

// The label builder as the language sees it.
class language_label_builder {
public:
    virtual ~language_label_builder() = default;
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
