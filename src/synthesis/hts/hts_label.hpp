// The label list of one synthesis window, the label patterns of the questions
// and the tree search that picks, for a label and a state, the leaf of a
// model's decision tree and adds its weighted pdf to the caller's vectors.
//
// Two matchers: match_label_pattern works on a label's character index and
// treats a pattern as a prefix, suffix or contains test around its stars (the
// common question form); HTS_pattern_match is a full wildcard match ("*" any
// run, "?" one character) used for tree headers and labels without an index.
//
// Thread safety: the label list, the cache and the models belong to one engine
// record, used by one thread at a time.
#pragma once

#include "synthesis/hts/hts_model.hpp"

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace Orvanel {

// Where each character of a label can start a contains test: a letter right
// after "/", or any character that is neither a letter nor a digit. Bytes
// above 127 count as neither letter nor digit, so labels of any bytes index.
class label_char_index {
public:
    static constexpr std::int16_t max_length = 1024;

    std::string text;          // the first `length` bytes of the label
    std::int16_t length = 0;
    std::array<std::int16_t, 256> first{};
    std::vector<std::int16_t> next_pos;

    label_char_index() { first.fill(-1); }
    bool reset(std::string_view label);
    bool build(std::string_view label);
};

bool match_label_pattern(const label_char_index& index, std::string_view pattern);
bool HTS_pattern_match(std::string_view label, std::string_view pattern);
// Full-string wildcard match: "*" any run (also none), "?" exactly one
// character, every other character itself. Backtracks to the last star only,
// so it takes at most label length × pattern length steps.
bool HTS_match_wildcards(std::string_view label, std::string_view pattern);

struct HTS_LabelString {
    std::string name;
    double start = -1;  // frames; -1 when not given
    double end = -1;
    label_char_index char_index;
    double duration_factor = 1.0;
};

struct HTS_Label {
    std::vector<HTS_LabelString> strings;  // in window order
    std::size_t committed_before = 0;
};

void HTS_Label_clear(HTS_Label* label);
std::size_t HTS_Label_get_size(const HTS_Label& label);
// Appends the labels of texts (the list must be empty: a fatal report
// otherwise). A text that carries times is "start end name" in units of
// 100 ns. Fatal reports raise hts_synthesis_error.
void HTS_Label_load_from_fp(HTS_Label* label, std::size_t sampling_frequency, std::size_t frame_period,
                            const std::string* const* texts, std::size_t count);
void HTS_Label_load_from_fp(HTS_Label* label, std::size_t sampling_frequency, std::size_t frame_period,
                            const std::vector<std::string>& texts);
void HTS_Label_check_time(HTS_Label* label);
const char* HTS_Label_get_string(const HTS_Label& label, std::size_t position);
const label_char_index* HTS_Label_get_index(const HTS_Label& label, std::size_t position);

// Leaves already found in one utterance, per label text, state and model slot
// (slot 0 the duration model, 1 + k stream k). Constructing one attaches it to
// the models of the first voice; destroying it detaches it.
class tree_search_cache {
public:
    explicit tree_search_cache(HTS_ModelSet& ms);
    ~tree_search_cache();
    tree_search_cache(const tree_search_cache&) = delete;
    tree_search_cache& operator=(const tree_search_cache&) = delete;

    std::size_t get(const std::string& label, std::size_t state, std::size_t slot) const;
    void put(const std::string& label, std::size_t state, std::size_t slot, std::size_t leaf);

private:
    bool covers(std::size_t state, std::size_t slot) const {
        return state >= 2 && state - 2 < states_ && slot < slots_;
    }
    HTS_ModelSet& ms_;
    std::size_t states_;
    std::size_t slots_;
    std::map<std::string, std::vector<std::size_t>> entries_;
};

// The leaf of tree for label (the tree's root when it has one node).
std::size_t HTS_Tree_search_node(const HTS_Model& model, const HTS_Tree& tree, std::string_view label,
                                 const label_char_index* index);

void add_model_parameters(const HTS_Model& model, std::size_t state, const std::string& label,
                          const label_char_index* index, double* mean, double* variance, double* msd, double weight);

void HTS_ModelSet_get_parameter(const HTS_ModelSet& ms, std::size_t stream, std::size_t state,
                                const std::string& label, const label_char_index* index,
                                const std::vector<std::vector<double>>& weights, double* mean, double* variance,
                                double* msd);

}  // namespace Orvanel
