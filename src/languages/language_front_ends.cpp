/*
 * Builds the table the language list uses to choose a front end. Each built-in entry keys a
 * creator by language name and format number. The data-only creator is held apart from the keyed
 * entries. Each call makes new creator objects, so two results never share a creator.
 */
#include "languages/language_front_ends.hpp"

#include "languages/brazilian_portuguese_info.hpp"
#include "languages/data_only_language_info.hpp"
#include "languages/english_info.hpp"
#include "languages/esperanto_info.hpp"
#include "languages/georgian_info.hpp"
#include "languages/kyrgyz_info.hpp"
#include "languages/macedonian_info.hpp"
#include "languages/russian_info.hpp"
#include "languages/tatar_info.hpp"
#include "languages/ukrainian_info.hpp"
#include "languages/vietnamese_info.hpp"

namespace Orvanel {

namespace {

// Pairs the (name, format) key with a new shared concrete_creator for the given info type. The key
// is only a lookup tag; the creator alone decides which info class is built.
template <typename Info>
std::pair<language_list::creator_key, std::shared_ptr<language_list::creator>> front_end(const char* name,
                                                                                         std::uint32_t format) {
    return {{name, format}, std::make_shared<language_list::concrete_creator<Info>>()};
}

}  // namespace

language_list::front_ends language_front_ends() {
    language_list::front_ends result;
    // Russian and English are keyed with format 2 and every other language with format 1. A name
    // with the wrong format number therefore does not find its entry.
    result.built_in = {
        front_end<russian_info>("Russian", 2),       front_end<english_info>("English", 2),
        front_end<esperanto_info>("Esperanto", 1),   front_end<georgian_info>("Georgian", 1),
        front_end<ukrainian_info>("Ukrainian", 1),   front_end<kyrgyz_info>("Kyrgyz", 1),
        front_end<tatar_info>("Tatar", 1),           front_end<brazilian_portuguese_info>("Brazilian-Portuguese", 1),
        front_end<macedonian_info>("Macedonian", 1), front_end<vietnamese_info>("Vietnamese", 1),
    };
    // The data-only creator sits outside built_in, so it has no name or format key of its own.
    result.data_only = std::make_shared<language_list::concrete_creator<data_only_language_info>>();
    return result;
}

}  // namespace Orvanel
