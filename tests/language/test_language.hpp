// A language over a fixture folder for the language tests: its description is
// a plain language_info, and its own letter-to-sound rule reads the word's
// "phones_" + language name feature, else its "test_phones" feature (phoneme
// strings separated by blanks), or else spells the word's "name" one code point
// per phoneme.
#pragma once

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/unicode.hpp"
#include "language/language.hpp"
#include "language/language_info.hpp"
#include "support/language_files.hpp"
#include "support/temp_folder.hpp"

namespace Orvanel::test {

class test_language;

class test_language_info : public language_info {
public:
    test_language_info(const std::string& name, const std::string& data_path,
                       const std::string& userdict_path = "/nowhere/dicts")
        : language_info(name, data_path, userdict_path) {}
    unsigned get_ms_language_id() const override { return 0; }
    std::shared_ptr<language> create_instance() override;
};

class test_language : public language {
public:
    explicit test_language(const language_info& info, const language_components& components = {})
        : language(info, components), info_(info) {}

    const language_info& get_info() const override { return info_; }

    std::vector<std::string> transcribe_word(const item& word) const override {
        std::vector<std::string> phonemes;
        const std::string own = "phones_" + info_.get_name();
        const char* feature = word.has_feature(own)             ? own.c_str()
                              : word.has_feature("test_phones") ? "test_phones"
                                                                : nullptr;
        if (feature) {
            std::istringstream in(word.get(feature).as<std::string>());
            for (std::string p; in >> p;) phonemes.push_back(p);
        } else {
            split_into_code_points(word.get_name(), phonemes);
        }
        return phonemes;
    }

    using language::register_feature_function;

private:
    const language_info& info_;
};

inline std::shared_ptr<language> test_language_info::create_instance() {
    return std::make_shared<test_language>(*this);
}

// The "name" of every child of the item, in order.
inline std::vector<std::string> child_names(const item& parent) {
    std::vector<std::string> names;
    for (const item* c = parent.first_child(); c; c = c->next()) names.push_back(c->get_name());
    return names;
}

// A test language over its own temporary folder holding the given files.
struct loaded_language {
    explicit loaded_language(const language_file_set& files)
        : info("Test", write_language_files(folder.path(), files)), lang(std::make_shared<test_language>(info)) {}
    temp_folder folder;
    test_language_info info;
    std::shared_ptr<test_language> lang;
};

}  // namespace Orvanel::test
