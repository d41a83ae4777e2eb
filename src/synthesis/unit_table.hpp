// A voice's table of units: label texts for which the voice stores its own
// state durations and spectrum statistics, used in place of what the decision
// trees give when a whole utterance is made of units.
//
// Files in the model folder: "units.lab" (the unit label texts, separated by
// white space) and "units.data" (little-endian: a u32 version 0, then per
// unit and per state the duration mean, 3L spectrum means, the duration
// variance and 3L spectrum variances, all 32-bit reals; L is the vector
// length of the model's spectrum stream). There is no count: the records
// follow each other until "units.lab" has no further word.
#pragma once

#include "synthesis/hts/hts_label.hpp"
#include "synthesis/hts/hts_model.hpp"
#include "synthesis/hts/hts_sstream.hpp"

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace Orvanel {

struct unit_state {
    std::uint64_t duration = 0;  // frames: the stored mean rounded, halves away from zero
    float duration_variance = 0;
    std::vector<double> spectrum_means;      // 3L values, in the state sequence's order
    std::vector<double> spectrum_variances;  // 3L values; a stored 0 reads as 1e-7
};

struct unit_entry {
    std::string name;
    std::vector<unit_state> states;  // one per state of a label
};

using unit_table = std::map<std::string, unit_entry>;

// Reads "units.lab" and "units.data" of the folder; the model gives the number
// of states per label and the spectrum vector length, so it is loaded first.
// Throws file_format_error for unreadable or truncated files and a version
// other than 0, and std::invalid_argument "Empty path component" for an
// empty folder.
unit_table load_unit_table(const std::string& folder, const HTS_ModelSet& ms);
// The same from the two files' contents; an empty "units.data" stands for a
// missing one and an empty "units.lab" for a missing one.
unit_table load_unit_table_from_bytes(std::string_view lab_text, std::string_view data_bytes, const HTS_ModelSet& ms);

// Puts the table's durations and spectrum statistics into the state sequence
// of the window whose labels are `label`: a label found in the table gets its
// states' durations (except within the first nstate - 1 states of the
// window, which keep theirs) and spectrum means and variances; other labels
// keep what the models gave. The total frame count is summed again.
void apply_unit_overrides(const unit_table& table, const HTS_Label& label, HTS_SStreamSet* sss);

}  // namespace Orvanel
