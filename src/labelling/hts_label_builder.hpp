// A language's HTS label format: the ordered parts of its "labelling.xml",
// each a literal text followed by the value of one named label feature, and
// the feature objects attached to them. The label of a segment is the parts
// written one after the other.
//
// Threads: the builder is filled while its language is constructed and only
// read afterwards; labels of different utterances may then be built at once.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/item.hpp"
#include "language/feature_function.hpp"
#include "language/language_components.hpp"

namespace Orvanel {

struct label_part {
    std::string name;
    std::string text;
    std::shared_ptr<const feature_function> feature;
};

class hts_label_builder : public language_label_builder {
public:
    // Appends the parts described in the file: io::open_error when it cannot
    // be read, rapidxml::parse_error for malformed XML, file_format_error
    // "Hts label format description is incorrect" for a description without
    // its "labelling" element, its "format" child, or with an element in
    // "format" that has no "name". Parts appended before a failure stay.
    void load_format(const std::string& path);
    // The same from the text of a description.
    void load_format_text(std::string_view text);

    // Every part of the feature's name gets it, replacing the one it had.
    void assign_feature(std::shared_ptr<const feature_function> feature) override;
    // The 102 standard label features.
    void define_standard_features();
    // The five "ext_" features of a front end's extension name.
    void define_ext_features(const std::string& name) override;
    // The sixteen features of one phonetic flag.
    void define_phonetic_flag_features(const std::string& flag) override;

    // The label of a segment's item in "Segment": hts_feature_undefined for a
    // part without a feature; failures of a feature pass through.
    std::string make_segment_label(const item& segment) const override;

    const std::vector<label_part>& get_parts() const noexcept { return parts_; }

private:
    std::vector<label_part> parts_;
};

// A builder with the format of the file and the standard features, as a
// language's label builder factory makes it.
std::unique_ptr<hts_label_builder> load_hts_label_builder(const std::string& labelling_path);

}  // namespace Orvanel
