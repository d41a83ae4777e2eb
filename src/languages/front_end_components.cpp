/*
 * Builds one set of language components as a function-local static on the first call and returns
 * it by reference, so every caller shares the same object.
 */
#include "languages/front_end_components.hpp"

#include "labelling/hts_label_builder.hpp"
#include "language/userdict/dictionary.hpp"

namespace Orvanel {

const language_components& front_end_components() {
    static const language_components components{
        [](const std::string& labelling_path) -> std::unique_ptr<language_label_builder> {
            return load_hts_label_builder(labelling_path);
        },
        [](const language_info& info) { return userdict::build_dictionary(info); },
    };
    return components;
}

}  // namespace Orvanel
