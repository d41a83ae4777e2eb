// A label builder that only records what a language asks of it, one line per
// call in call order: "assign " + the feature's name, "ext " + the extension
// name, "flag " + the phonetic flag. Every label it makes is empty.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "language/language_components.hpp"

namespace Orvanel::test {

class recording_label_builder : public language_label_builder {
public:
    explicit recording_label_builder(std::vector<std::string>& log) : log_(log) {}
    void assign_feature(std::shared_ptr<const feature_function> feature) override {
        log_.push_back("assign " + feature->get_name());
    }
    void define_ext_features(const std::string& name) override { log_.push_back("ext " + name); }
    void define_phonetic_flag_features(const std::string& flag) override { log_.push_back("flag " + flag); }
    std::string make_segment_label(const item&) const override { return {}; }

private:
    std::vector<std::string>& log_;
};

// Components whose label builder records into log and that build no user dictionary.
inline language_components recording_label_components(std::vector<std::string>& log) {
    language_components components;
    components.load_label_builder = [&log](const std::string&) { return std::make_unique<recording_label_builder>(log); };
    return components;
}

}  // namespace Orvanel::test
