// The model set of one voice, read from its "voice.data": the header values,
// the dynamic windows of every stream, and one model per duration, stream and
// global variance (GV), each made of decision trees and the pdfs at their
// leaves.
//
// The file is a text header of four sections ("[GLOBAL]", "[STREAM]",
// "[POSITION]", "[DATA]"), then the data blocks whose byte ranges the
// "[POSITION]" section gives, then an optional 16-byte remap trailer. Loading
// validates what it reads: counts must fit their blocks, every tree's leaves
// must name pdfs of the model, header values must be usable.
//
// Thread safety: a loaded model set is read by one engine record at a time;
// the tree-search cache pointer is the only thing synthesis changes.
#pragma once

#include "synthesis/hts/hts_file.hpp"
#include "synthesis/hts/hts_tree.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Orvanel {

class tree_search_cache;

struct HTS_Model {
    std::size_t vector_length = 0;
    std::size_t num_windows = 0;
    bool is_msd = false;
    std::size_t ntree = 0;
    std::vector<std::size_t> npdf;          // npdf[t - 2]: leaves of tree t
    std::vector<std::vector<float>> pdf;    // pdf[t - 2][(leaf - 1) * len + j]
    std::vector<HTS_Tree> tree;
    std::vector<HTS_Question> question;
    tree_search_cache* cache = nullptr;
    std::size_t cache_slot = 0;
    std::int32_t remap_row = 0;
    std::int32_t remap_leaves = 0;
    std::int32_t remap_vector = 0;
    std::int32_t remap_vector_start = 0;
};

// Floats per leaf: means and variances of every window, plus the voiced weight
// of an MSD stream.
std::size_t HTS_Model_pdf_length(const HTS_Model& model);
// The pdf of leaf (from 1) of tree t (from 2), or null when there is none.
const float* HTS_Model_get_pdf(const HTS_Model& model, std::size_t t, std::size_t leaf);
// One value of a pdf (tree from 2, leaf from 1, position from 0), or null
// outside the pdf table; for patching a model in place.
float* HTS_Model_get_pdf_value(HTS_Model& model, std::size_t t, std::size_t leaf, std::size_t position);

struct HTS_Window {
    std::size_t size = 0;
    std::vector<std::int32_t> l_width;
    std::vector<std::int32_t> r_width;
    std::vector<std::vector<double>> coefficient;  // from l_width to r_width
    std::size_t max_width = 0;
};

// Coefficient of window i at shift (l_width[i] <= shift <= r_width[i]).
inline double HTS_Window_coefficient(const HTS_Window& w, std::size_t i, std::int32_t shift) {
    return w.coefficient[i][static_cast<std::size_t>(shift - w.l_width[i])];
}

struct HTS_ModelSet {
    std::optional<std::string> hts_voice_version;
    std::size_t sampling_frequency = 0;
    std::size_t frame_period = 0;
    std::size_t num_voices = 0;
    std::size_t num_states = 0;
    std::size_t num_streams = 0;
    std::optional<std::string> stream_type;
    std::optional<std::string> fullcontext_format;
    std::optional<std::string> fullcontext_version;
    std::optional<HTS_Question> gv_off_context;
    std::vector<std::optional<std::string>> option;
    std::vector<HTS_Model> duration;           // one per voice
    std::vector<HTS_Window> window;            // one per stream
    std::vector<std::vector<HTS_Model>> stream;  // [voice][stream]
    std::vector<std::vector<HTS_Model>> gv;      // [voice][stream]; vector length 0 without GV
};

// Rows 1 to 30 of the block permutation of remapped voice files: row r gives,
// for each position of a block of eight, the position that holds its data.
extern const std::array<std::array<std::uint32_t, 8>, 30> remap_table;
// The row for a remap_row value; values below 1 or above 30 select row 1.
const std::array<std::uint32_t, 8>& HTS_remap_row(std::int32_t remap_row);

void HTS_Model_clear(HTS_Model* model);
bool HTS_Model_load_tree(HTS_Model* model, HTS_File* trees);
bool HTS_Model_load_pdf(HTS_Model* model, HTS_File* pdfs, std::size_t vector_length, std::size_t num_windows,
                        bool is_msd);

// A real number as the voice file writes it (leading white space, a sign);
// 0 and *ok false when the text holds none.
double HTS_parse_real(const std::string& text, bool* ok = nullptr);

void HTS_Window_clear(HTS_Window* window);
bool HTS_Window_load(HTS_Window* window, const std::vector<HTS_File*>& blocks, std::size_t count);

void HTS_ModelSet_clear(HTS_ModelSet* ms);
// Reads the first path only. False on any failure, after a warning.
bool HTS_ModelSet_load(HTS_ModelSet* ms, const std::vector<std::string>& paths);
// The same over a voice file held in memory.
bool HTS_ModelSet_load_from_data(HTS_ModelSet* ms, std::string_view data);
bool HTS_ModelSet_load_from_fp(HTS_ModelSet* ms, HTS_File* fp);

std::size_t HTS_ModelSet_get_vector_length(const HTS_ModelSet& ms, std::size_t stream);
bool HTS_ModelSet_is_msd(const HTS_ModelSet& ms, std::size_t stream);
bool HTS_ModelSet_use_gv(const HTS_ModelSet& ms, std::size_t stream);
std::size_t HTS_ModelSet_get_window_size(const HTS_ModelSet& ms, std::size_t stream);
const char* HTS_ModelSet_get_option(const HTS_ModelSet& ms, std::size_t stream);

}  // namespace Orvanel
