// A language's phoneme inventory, read from its "phonemes.xml": every element
// under the root element "phonemes" is one phoneme, its attribute "name" gives
// the phoneme's name and every other attribute one of its features.
//
// Built once and only read afterwards; lookups take no lock.
#pragma once

#include <map>
#include <set>
#include <string>
#include <string_view>

namespace Orvanel {

class phoneme {
public:
    const std::string& get_name() const { return name_; }

    // The phoneme's value of a feature of its set ("0" when its element gave
    // none); std::invalid_argument "Unknown phoneme feature" for any other name.
    const std::string& get_feature(const std::string& feature_name) const;

    const std::map<std::string, std::string>& get_features() const { return features_; }

private:
    friend class phoneme_set;

    std::string name_;
    std::map<std::string, std::string> features_;
};

class phoneme_set {
public:
    // Reads the file at path: io::open_error when it cannot be opened,
    // file_format_error "Phoneme set format is incorrect" without a "phonemes"
    // root, rapidxml::parse_error for malformed XML.
    explicit phoneme_set(const std::string& path);

    // The same from the text of a phoneme file.
    static phoneme_set from_text(std::string_view text);

    // std::invalid_argument "Unknown phoneme: " and the name when there is none.
    const phoneme& get_phoneme(const std::string& name) const;

    // Every feature name that occurs on any phoneme, in byte order.
    const std::set<std::string>& get_feature_names() const { return feature_names_; }

    const std::map<std::string, phoneme>& get_phonemes() const { return phonemes_; }

private:
    phoneme_set() = default;
    void build(std::string_view text);

    std::map<std::string, phoneme> phonemes_;
    std::set<std::string> feature_names_;
};

}  // namespace Orvanel
