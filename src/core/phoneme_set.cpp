/*
 * Builds a phoneme set from the text of phonemes.xml in two passes over the element children of
 * the root. The first pass collects every attribute name other than "name" as a feature. The
 * second gives each phoneme every feature set to "0", then overwrites the ones its own attributes
 * carry. Reading from a file and reading from text both go through build.
 */
#include "core/phoneme_set.hpp"

#include "core/exception.hpp"
#include "core/parsed_xml.hpp"
#include "core/path.hpp"

#include <stdexcept>

namespace Orvanel {

namespace {

const char* const format_message = "Phoneme set format is incorrect";

// A phoneme file nests two levels; deeper documents are refused before parsing.
constexpr std::size_t max_nesting = 64;

std::string name_of(const rapidxml::xml_base<>& node) { return std::string(node.name(), node.name_size()); }
std::string value_of(const rapidxml::xml_base<>& node) { return std::string(node.value(), node.value_size()); }

}  // namespace

const std::string& phoneme::get_feature(const std::string& feature_name) const {
    const auto found = features_.find(feature_name);
    if (found == features_.end()) throw std::invalid_argument("Unknown phoneme feature");
    return found->second;
}

phoneme_set::phoneme_set(const std::string& path) { build(io::read_file(path)); }

phoneme_set phoneme_set::from_text(std::string_view text) {
    phoneme_set set;
    set.build(text);
    return set;
}

void phoneme_set::build(std::string_view text) {
    const parsed_xml xml(text, max_nesting, format_message);
    const rapidxml::xml_node<>* root = xml.document().first_node("phonemes");
    if (!root || root->type() != rapidxml::node_element) throw file_format_error(format_message);

    for (auto* element = root->first_node(); element; element = element->next_sibling()) {
        // Children that are not elements, such as text, are skipped in both passes.
        if (element->type() != rapidxml::node_element) continue;
        for (auto* attribute = element->first_attribute(); attribute; attribute = attribute->next_attribute()) {
            std::string name = name_of(*attribute);
            if (name != "name") feature_names_.insert(std::move(name));
        }
    }

    for (auto* element = root->first_node(); element; element = element->next_sibling()) {
        if (element->type() != rapidxml::node_element) continue;
        phoneme p;
        // Defaults come first, so a phoneme without an attribute that others carry still reports
        // it. With features {stress, voiced}, <p name="a" voiced="1"/> gives stress "0" and voiced
        // "1".
        for (const auto& feature : feature_names_) p.features_.emplace(feature, "0");
        for (auto* attribute = element->first_attribute(); attribute; attribute = attribute->next_attribute()) {
            const std::string name = name_of(*attribute);
            if (name == "name")
                p.name_ = value_of(*attribute);
            else
                p.features_[name] = value_of(*attribute);
        }
        std::string key = p.name_;
        // emplace keeps the first phoneme when two share a name. An element without a "name"
        // attribute is stored under the empty name.
        phonemes_.emplace(std::move(key), std::move(p));
    }
}

const phoneme& phoneme_set::get_phoneme(const std::string& name) const {
    const auto found = phonemes_.find(name);
    if (found == phonemes_.end()) throw std::invalid_argument("Unknown phoneme: " + name);
    return found->second;
}

}  // namespace Orvanel
