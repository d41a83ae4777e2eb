/*
 * Holds one window's label list and the decision-tree lookup over it. Each label text is parsed
 * into start, end and name, and each name gets a per-byte index of the positions where a question
 * pattern may begin. The tree search matches question patterns through that index, or with plain
 * wildcard matching when none is given. While alive, tree_search_cache records the chosen leaf per
 * label, state and model slot for the first voice's models. HTS_ModelSet_get_parameter sums every
 * weighted voice's leaf pdf into the mean, variance and MSD outputs.
 */
#include "synthesis/hts/hts_label.hpp"

#include "synthesis/hts/hts_error.hpp"

#include <algorithm>
#include <cstring>

namespace Orvanel {

namespace {

bool is_letter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool is_digit(unsigned char c) { return c >= '0' && c <= '9'; }

}  // namespace

// Keeps at most max_length bytes, so a longer label is matched only on its prefix; -1 means no
// position. An empty label gives false, which the loader treats as fatal.
bool label_char_index::reset(std::string_view label) {
    text.clear();
    length = 0;
    first.fill(-1);
    next_pos.clear();
    if (label.empty()) return false;
    const std::size_t n = std::min<std::size_t>(label.size(), max_length);
    text.assign(label.substr(0, n));
    length = static_cast<std::int16_t>(n);
    next_pos.assign(n, -1);
    return true;
}

bool label_char_index::build(std::string_view label) {
    if (!reset(label)) return false;
    std::array<std::int16_t, 256> last;
    last.fill(-1);
    // Builds a linked list of candidate start positions for each byte: first[c] is the earliest,
    // next_pos[i] the next one after i with the same byte, and -1 ends it.
    for (std::int16_t i = 0; i < length; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[static_cast<std::size_t>(i)]);
        // A letter counts only right after '/', any other non-digit always counts and digits never
        // do; e.g. in "a/Bc-1" positions 1, 2 and 4 are indexed.
        const bool indexed =
            is_letter(c) ? i > 0 && text[static_cast<std::size_t>(i - 1)] == '/' : !is_digit(c);
        if (!indexed) continue;
        if (first[c] == -1) first[c] = i;
        else next_pos[static_cast<std::size_t>(last[c])] = i;
        // last tracks each list's tail so every append takes constant time.
        last[c] = i;
    }
    return true;
}

bool match_label_pattern(const label_char_index& index, std::string_view pattern) {
    // An empty pattern matches nothing; "*" alone matches any label.
    if (pattern.empty()) return false;
    bool leading = false, trailing = false;
    if (pattern.front() == '*') {
        if (pattern.size() == 1) return true;
        pattern.remove_prefix(1);
        leading = true;
    }
    if (pattern.back() == '*') {
        if (pattern.size() == 1) return true;
        pattern.remove_suffix(1);
        trailing = true;
    }
    std::size_t n = pattern.size();
    const std::size_t length = static_cast<std::size_t>(index.length);
    // Compared with the truncated text, so a pattern longer than it never matches.
    if (length < n) return false;
    const char* text = index.text.data();
    if (leading && trailing) {
        // For "/X" with a letter X, matching starts at X: letters are indexed only after '/', so
        // that byte is already known and is dropped from the comparison.
        if (pattern[0] == '/' && n > 1 && is_letter(static_cast<unsigned char>(pattern[1]))) {
            pattern.remove_prefix(1);
            --n;
        }
        const unsigned char c = static_cast<unsigned char>(pattern[0]);
        // Tries only indexed positions holding the pattern's first byte, stopping once fewer than
        // n bytes remain from one.
        for (std::int16_t pos = index.first[c]; pos != -1 && length - static_cast<std::size_t>(pos) >= n;
             pos = index.next_pos[static_cast<std::size_t>(pos)])
            if (std::memcmp(text + pos, pattern.data(), n) == 0) return true;
        return false;
    }
    // Leading star only: the pattern must end the text.
    if (leading) return std::memcmp(text + length - n, pattern.data(), n) == 0;
    // Trailing star or none: the text's first n bytes must equal the pattern.
    return std::memcmp(text, pattern.data(), n) == 0;
}

// '*' takes any run and '?' any one byte; after a mismatch the last star's run grows by one byte
// and matching resumes. E.g. "abxbc" against "a*bc" retries until the star covers "bx".
bool HTS_match_wildcards(std::string_view s, std::string_view p) {
    std::size_t i = 0, j = 0;
    std::size_t star = std::string_view::npos, resume = 0;
    while (i < s.size()) {
        if (j < p.size() && p[j] == '*') {
            star = j++;
            resume = i;
        } else if (j < p.size() && (p[j] == '?' || p[j] == s[i])) {
            ++i;
            ++j;
        } else if (star != std::string_view::npos) {
            j = star + 1;
            i = ++resume;
        } else {
            return false;
        }
    }
    while (j < p.size() && p[j] == '*') ++j;
    // Stars left in the pattern match the empty rest of the label.
    return j == p.size();
}

bool HTS_pattern_match(std::string_view label, std::string_view pattern) {
    std::size_t stars = 0, questions = 0;
    for (char c : pattern) {
        if (c == '*') ++stars;
        else if (c == '?') ++questions;
    }
    // The "*text*" form without '?' becomes a plain substring search.
    if (stars == 2 && questions == 0 && pattern.size() >= 2 && pattern.front() == '*' && pattern.back() == '*')
        return label.find(pattern.substr(1, pattern.size() - 2)) != std::string_view::npos;
    return HTS_match_wildcards(label, pattern);
}

void HTS_Label_clear(HTS_Label* label) {
    if (!label) return;
    label->strings.clear();
    label->committed_before = 0;
}

std::size_t HTS_Label_get_size(const HTS_Label& label) { return label.strings.size(); }

namespace {

bool is_graph(unsigned char c) { return c > ' ' && c < 127; }

bool reads_as_integer(const std::string& s) {
    std::size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\n' || s[i] == '\r' || s[i] == '\f' || s[i] == '\v'))
        ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    return i < s.size() && is_digit(static_cast<unsigned char>(s[i]));
}

std::vector<std::string> split_blanks(const std::string& s) {
    std::vector<std::string> out;
    std::size_t i = 0;
    while (out.size() < 3) {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\n')) ++i;
        if (i >= s.size()) break;
        const std::size_t start = i;
        while (i < s.size() && s[i] != ' ' && s[i] != '\t' && s[i] != '\n') ++i;
        out.push_back(s.substr(start, i - start));
    }
    return out;
}

void load_labels(HTS_Label* label, std::size_t sampling_frequency, std::size_t frame_period,
                 const std::string* const* texts, std::size_t count) {
    // The list must be empty, i.e. refreshed since the last window, or the load is fatal.
    if (!label || !label->strings.empty()) HTS_error(1, "HTS_Label_load_from_fp: label list is not initialized.\n");
    // Label times are in 100 ns units and rate turns them into frames; e.g. 48000 Hz with a
    // 240-sample frame period gives 2e-5, so 500000 (50 ms) becomes 10 frames.
    const double rate = static_cast<double>(sampling_frequency) / (static_cast<double>(frame_period) * 1e+7);
    for (std::size_t i = 0; i < count; ++i) {
        const std::string& text = *texts[i];
        // Loading stops at the first empty text or one starting with a blank or control byte;
        // later texts are ignored.
        if (text.empty() || !is_graph(static_cast<unsigned char>(text[0]))) break;
        label->strings.emplace_back();
        HTS_LabelString& l = label->strings.back();
        // A text that begins with a signed integer is read as start, end and name; any other text
        // is taken whole as the name.
        if (reads_as_integer(text)) {
            // Only the first three blank-separated tokens count, so a name with a blank is cut
            // there. A missing time reads as 0 and a missing name as empty, which fails the index
            // build below.
            const auto tokens = split_blanks(text);
            l.start = (tokens.size() > 0 ? HTS_parse_real(tokens[0]) : 0.0) * rate;
            l.end = (tokens.size() > 1 ? HTS_parse_real(tokens[1]) : 0.0) * rate;
            l.name = tokens.size() > 2 ? tokens[2] : std::string();
        } else {
            l.name = text;
        }
        l.duration_factor = 1.0;
        // Only an empty name fails the build, and that is fatal.
        if (!l.char_index.build(l.name)) HTS_error(1, "Cannot parse label string\n");
    }
    // Runs after every text is loaded because it compares neighbouring labels.
    HTS_Label_check_time(label);
}

}  // namespace

void HTS_Label_load_from_fp(HTS_Label* label, std::size_t sampling_frequency, std::size_t frame_period,
                            const std::string* const* texts, std::size_t count) {
    try {
        load_labels(label, sampling_frequency, frame_period, texts, count);
    } catch (const hts_fatal_report&) {
        // Every fatal report while loading reaches the caller as hts_synthesis_error.
        throw hts_synthesis_error();
    }
}

void HTS_Label_load_from_fp(HTS_Label* label, std::size_t sampling_frequency, std::size_t frame_period,
                            const std::vector<std::string>& texts) {
    // The pointers refer into texts, which must outlive the call.
    std::vector<const std::string*> pointers;
    for (const auto& t : texts) pointers.push_back(&t);
    HTS_Label_load_from_fp(label, sampling_frequency, frame_period, pointers.data(), pointers.size());
}

void HTS_Label_check_time(HTS_Label* label) {
    if (!label || label->strings.empty()) return;
    auto& s = label->strings;
    // The first label always starts at frame 0.
    s[0].start = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (i + 1 < s.size()) {
            HTS_LabelString& next = s[i + 1];
            // A negative time is unknown: an unknown end takes the next start, and an unknown next
            // start takes this end; e.g. end -5 before start 12 becomes 12.
            if (s[i].end < 0.0 && next.start >= 0.0) s[i].end = next.start;
            else if (s[i].end >= 0.0 && next.start < 0.0) next.start = s[i].end;
        }
        // Times still unknown are stored as exactly -1.
        if (s[i].start < 0.0) s[i].start = -1.0;
        if (s[i].end < 0.0) s[i].end = -1.0;
    }
}

const char* HTS_Label_get_string(const HTS_Label& label, std::size_t position) {
    // A position past the end gives null.
    return position < label.strings.size() ? label.strings[position].name.c_str() : nullptr;
}

const label_char_index* HTS_Label_get_index(const HTS_Label& label, std::size_t position) {
    return position < label.strings.size() ? &label.strings[position].char_index : nullptr;
}

// Links itself to the first voice's duration model (slot 0) and each of its stream models (slot k
// + 1), which add_model_parameters then consults; other voices' models stay unlinked. It refers to
// ms, so it must be destroyed before ms.
tree_search_cache::tree_search_cache(HTS_ModelSet& ms)
    : ms_(ms), states_(ms.num_states), slots_(ms.num_streams + 1) {
    if (!ms_.duration.empty()) {
        ms_.duration[0].cache = this;
        ms_.duration[0].cache_slot = 0;
    }
    if (!ms_.stream.empty())
        for (std::size_t k = 0; k < ms_.stream[0].size(); ++k) {
            ms_.stream[0][k].cache = this;
            ms_.stream[0][k].cache_slot = k + 1;
        }
}

// Unlinks those models so none keeps a pointer to a destroyed cache.
tree_search_cache::~tree_search_cache() {
    if (!ms_.duration.empty()) ms_.duration[0].cache = nullptr;
    if (!ms_.stream.empty())
        for (HTS_Model& m : ms_.stream[0]) {
            m.cache = nullptr;
            m.cache_slot = 0;
        }
}

// 0 means nothing cached, since a tree search always yields a leaf of at least 1. States start at
// 2, so state s and slot k sit at (s - 2) * slots + k; e.g. state 3, slot 1 with 4 slots gives 5.
std::size_t tree_search_cache::get(const std::string& label, std::size_t state, std::size_t slot) const {
    if (!covers(state, slot)) return 0;
    const auto found = entries_.find(label);
    return found == entries_.end() ? 0 : found->second[(state - 2) * slots_ + slot];
}

void tree_search_cache::put(const std::string& label, std::size_t state, std::size_t slot, std::size_t leaf) {
    if (!covers(state, slot)) return;
    auto& entry = entries_[label];
    // A label's entry is allocated at its first put, with every state and slot at 0.
    if (entry.empty()) entry.assign(states_ * slots_, 0);
    entry[(state - 2) * slots_ + slot] = leaf;
}

// Uses the indexed matcher when an index is given, otherwise wildcard matching on the raw text;
// any matching pattern answers yes.
static bool question_matches(const HTS_Question& q, std::string_view label, const label_char_index* index) {
    for (const std::string& p : q.patterns)
        if (index ? match_label_pattern(*index, p) : HTS_pattern_match(label, p)) return true;
    return false;
}

// Walks from node 0 along yes or no branches and returns the first reached node with a nonzero
// pdf. The walk also stops at a node without a question, a question index past the model's list or
// a branch past the node list. That node's pdf is then used if nonzero; otherwise a warning is
// printed and 1 returned, as for an empty tree.
std::size_t HTS_Tree_search_node(const HTS_Model& model, const HTS_Tree& tree, std::string_view label,
                                 const label_char_index* index) {
    if (tree.nodes.empty()) {
        HTS_error(0, "HTS_Tree_search_node: Cannot find node.\n");
        return 1;
    }
    const HTS_Node* node = &tree.nodes[0];
    while (node->question != HTS_Node::none && node->question < model.question.size()) {
        const std::size_t next =
            question_matches(model.question[node->question], label, index) ? node->yes : node->no;
        if (next >= tree.nodes.size()) break;
        node = &tree.nodes[next];
        if (node->pdf != 0) return node->pdf;
    }
    if (node->pdf != 0) return node->pdf;
    HTS_error(0, "HTS_Tree_search_node: Cannot find node.\n");
    return 1;
}

void add_model_parameters(const HTS_Model& model, std::size_t state, const std::string& label,
                          const label_char_index* index, double* mean, double* variance, double* msd, double weight) {
    // A pdf holds len means, then len variances, then one MSD weight for MSD models.
    const std::size_t len = model.vector_length * model.num_windows;
    // Trees are numbered from 2 like states: with no tree serving the state the first tree is
    // searched, and a model without trees uses leaf 1.
    std::size_t t = 2, leaf = 1;
    if (!model.tree.empty()) {
        bool found = false;
        for (std::size_t i = 0; i < model.tree.size() && !found; ++i) {
            const HTS_Tree& tree = model.tree[i];
            if (tree.state != state) continue;
            // A tree serves the label when it has no patterns or one of them matches; the first
            // serving tree for the state wins.
            bool serves = tree.patterns.empty();
            for (std::size_t p = 0; p < tree.patterns.size() && !serves; ++p)
                serves = HTS_pattern_match(label, tree.patterns[p]);
            if (serves) {
                t = i + 2;
                found = true;
            }
        }
        // Keyed by label, state and the model's slot; a miss searches the chosen tree and stores
        // its leaf.
        leaf = model.cache ? model.cache->get(label, state, model.cache_slot) : 0;
        if (leaf == 0) {
            leaf = HTS_Tree_search_node(model, model.tree[t - 2], label, index);
            if (model.cache) model.cache->put(label, state, model.cache_slot, leaf);
        }
    }
    // Leaves form blocks of 8, and in a full block, where the tree has at least 8 b + 8 pdfs, the
    // remap row permutes the leaf's offset. E.g. leaf 11 gives b = 1 and offset 2; with 16 or more
    // pdfs it becomes 8 + row[2] + 1.
    if (model.remap_row > 0 && model.remap_leaves != 0 && t - 2 < model.npdf.size()) {
        const std::size_t b = (leaf - 1) / 8;
        if (model.npdf[t - 2] >= 8 * b + 8) leaf = 8 * b + HTS_remap_row(model.remap_row)[(leaf - 1) - 8 * b] + 1;
    }
    const float* v = HTS_Model_get_pdf(model, t, leaf);
    if (!v) return;  // a model without pdfs adds nothing
    // Adds to the outputs, so each voice's weighted pdf is summed rather than overwriting the
    // last.
    for (std::size_t j = 0; j < len; ++j) {
        mean[j] += weight * v[j];
        variance[j] += weight * v[len + j];
    }
    if (msd && model.is_msd) *msd += weight * v[2 * len];
}

void HTS_ModelSet_get_parameter(const HTS_ModelSet& ms, std::size_t stream, std::size_t state,
                                const std::string& label, const label_char_index* index,
                                const std::vector<std::vector<double>>& weights, double* mean, double* variance,
                                double* msd) {
    // A stream past the first voice's streams returns with the outputs untouched.
    if (ms.stream.empty() || stream >= ms.stream[0].size()) return;
    const std::size_t len = ms.stream[0][stream].vector_length * ms.stream[0][stream].num_windows;
    // Output length comes from the first voice's stream; the outputs start at zero and each
    // weighted voice adds to them.
    for (std::size_t j = 0; j < len; ++j) mean[j] = variance[j] = 0.0;
    if (msd) *msd = 0.0;
    // Voices past the weights list, those whose list lacks this stream, and those weighted 0 are
    // skipped.
    for (std::size_t v = 0; v < ms.stream.size() && v < weights.size(); ++v)
        if (stream < weights[v].size() && weights[v][stream] != 0.0)
            add_model_parameters(ms.stream[v][stream], state, label, index, mean, variance, msd, weights[v][stream]);
}

}  // namespace Orvanel
