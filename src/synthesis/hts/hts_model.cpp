/*
 * Loads a voice from one block: a text header in four sections ([GLOBAL], [STREAM], [POSITION],
 * [DATA], in that order), followed by binary data. load_model_set reads the sections in turn,
 * collecting per-stream settings and byte-range texts in stream_header. A block_reader then cuts
 * each range out of the data as its own block and passes it to HTS_Window_load or load_model.
 * load_model runs HTS_Model_load_tree before HTS_Model_load_pdf, because the pdf loader needs the
 * tree count. An optional 16-byte trailer after the furthest range sets the remap fields of the
 * first stream's model, and the public loaders leave an empty set on any failure or exception.
 */
#include "synthesis/hts/hts_model.hpp"

#include "synthesis/hts/hts_error.hpp"

#include <algorithm>
#include <charconv>
#include <cstring>

namespace Orvanel {

// A null model is ignored; otherwise every field returns to its default, including the question
// and tree lists.
void HTS_Model_clear(HTS_Model* model) {
    if (model) *model = HTS_Model{};
}

// Tokens "QS" start a question and any other token is taken as a tree header; ntree counts the
// trees loaded. Without a tree block the model gets ntree 1 and no trees, so HTS_Model_load_pdf
// still reads one pdf count.
bool HTS_Model_load_tree(HTS_Model* model, HTS_File* trees) {
    if (!model) {
        HTS_error(0, "HTS_Model_load_tree: File for trees is not specified.\n");
        return false;
    }
    if (!trees) {
        model->ntree = 1;
        return true;
    }
    model->ntree = 0;
    std::string token;
    // The loop ends at end of file or at the first position where no further token can be read.
    while (!HTS_feof(trees)) {
        if (!HTS_get_pattern_token(trees, token)) break;
        if (token == "QS") {
            HTS_Question question;
            // A failure in any question or tree clears the whole model, so questions or trees
            // loaded before the failure are not kept.
            if (!HTS_Question_load(&question, trees)) {
                HTS_Model_clear(model);
                return false;
            }
            model->question.push_back(std::move(question));
            continue;
        }
        std::size_t state = 0;
        HTS_Tree tree;
        if (!HTS_Tree_parse_header(token, state, tree.patterns)) {
            HTS_Model_clear(model);
            return false;
        }
        // A header whose parsed state is 0 is passed over and no tree body is loaded for it.
        if (state == 0) continue;
        tree.state = state;
        // The tree is given the questions read so far.
        if (!HTS_Tree_load(&tree, trees, model->question)) {
            HTS_Model_clear(model);
            return false;
        }
        model->tree.push_back(std::move(tree));
        ++model->ntree;
    }
    // A block holding only questions ends like the no-block case, with one implicit tree.
    if (model->tree.empty()) model->ntree = 1;
    return true;
}

}  // namespace Orvanel

namespace Orvanel {

namespace {

// Block permutations: row r maps position i of a block of eight to
// (a * i + b) mod 8 for an odd a, each row a different permutation.
constexpr std::array<std::array<std::uint32_t, 8>, 30> make_remap_table() {
    std::array<std::array<std::uint32_t, 8>, 30> table{};
    std::size_t row = 0;
    // The rows are built in order (a, b) = (7,0), (3,0), (5,0), (7,1), (3,1), and so on; (1,0) is
    // skipped, and the cap of 30 drops (1,7), the 31st candidate.
    for (std::uint32_t b = 0; b < 8 && row < 30; ++b)
        for (std::uint32_t a : {7u, 3u, 5u, 1u}) {
            if (a == 1 && b == 0) continue;  // not the identity
            if (row == 30) break;
            // Odd a is invertible mod 8, so each row is a permutation; for example a = 7, b = 0
            // gives 0,7,6,5,4,3,2,1.
            for (std::uint32_t i = 0; i < 8; ++i) table[row][i] = (a * i + b) % 8;
            ++row;
        }
    return table;
}

}  // namespace

// Built once from make_remap_table; rows are fixed for the life of the program.
const std::array<std::array<std::uint32_t, 8>, 30> remap_table = make_remap_table();

// remap_row is 1-based: rows 1 to 30 select table rows 0 to 29, and any other value, including 0
// and negatives, falls back to the first row.
const std::array<std::uint32_t, 8>& HTS_remap_row(std::int32_t remap_row) {
    return remap_table[remap_row >= 1 && remap_row <= 30 ? static_cast<std::size_t>(remap_row - 1) : 0];
}

// A mean and a variance for each of vector_length × num_windows components, plus one msd weight;
// for example, 25 × 3 × 2 + 1 = 151 floats for an msd stream.
std::size_t HTS_Model_pdf_length(const HTS_Model& model) {
    return model.vector_length * model.num_windows * 2 + (model.is_msd ? 1 : 0);
}

// States are numbered from 2 and leaves from 1, so state t uses pdf[t − 2]. With a pdf length of
// 151, state 2 leaf 3 starts at float 302 of pdf[0]; out-of-range input gives null.
const float* HTS_Model_get_pdf(const HTS_Model& model, std::size_t t, std::size_t leaf) {
    if (t < 2 || t - 2 >= model.pdf.size() || leaf < 1 || leaf > model.npdf[t - 2]) return nullptr;
    return model.pdf[t - 2].data() + (leaf - 1) * HTS_Model_pdf_length(model);
}

float* HTS_Model_get_pdf_value(HTS_Model& model, std::size_t t, std::size_t leaf, std::size_t position) {
    const float* pdf = HTS_Model_get_pdf(model, t, leaf);
    if (!pdf || position >= HTS_Model_pdf_length(model)) return nullptr;
    // The offset is found through the const pointer and reapplied to the non-const vector, so the
    // returned pointer can be written.
    return model.pdf[t - 2].data() + (pdf - model.pdf[t - 2].data()) + position;
}

static std::uint32_t read_u32_le(const unsigned char* p) {
    // Little-endian regardless of the host byte order.
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

// The largest leaf a tree can reach.
static std::size_t largest_leaf(const HTS_Tree& tree) {
    // A tree without nodes gives 0.
    std::size_t largest = 0;
    for (const HTS_Node& node : tree.nodes) largest = std::max(largest, node.pdf);
    return largest;
}

// Requires ntree from HTS_Model_load_tree. Reads one 32-bit pdf count per state, checks that all
// floats fit, then reads the floats state by state, and finally checks that no tree points past
// its state's pdf count.
bool HTS_Model_load_pdf(HTS_Model* model, HTS_File* pdfs, std::size_t vector_length, std::size_t num_windows,
                        bool is_msd) {
    if (!model || !pdfs || model->ntree == 0) {
        HTS_error(1, "HTS_Model_load_pdf: File for pdfs is not specified.\n");
        return false;
    }
    model->vector_length = vector_length;
    model->num_windows = num_windows;
    model->is_msd = is_msd;
    model->npdf.assign(model->ntree, 0);
    for (std::size_t t = 0; t < model->ntree; ++t) {
        unsigned char bytes[4];
        // A short read leaves the remaining counts at 0, which the next loop reports as an error.
        if (HTS_fread(bytes, 4, 1, pdfs) != 1) break;
        model->npdf[t] = read_u32_le(bytes);
    }
    for (std::size_t t = 0; t < model->ntree; ++t)
        if (model->npdf[t] == 0) {
            // t + 2 gives the state number, matching the numbering of HTS_Model_get_pdf.
            HTS_error(1, "HTS_Model_load_pdf: # of pdfs at %zu-th state should be positive.\n", t + 2);
            return false;
        }
    // The floats must be in the block before anything is allocated for them.
    const std::uint64_t left = pdfs->type == HTS_File::memory && pdfs->position <= pdfs->data.size()
                                   ? pdfs->data.size() - pdfs->position
                                   : UINT64_MAX;
    // Whole floats left in a memory block. Other file types get UINT64_MAX, so for them only
    // overflow is guarded.
    const std::uint64_t per_leaf_limit = left / 4;
    // Bounds vector_length × num_windows × 2 before it is computed. With 250 floats left and 3
    // windows, a vector length of 41 passes (250 / 3 / 2 = 41) and 42 fails.
    bool fits = vector_length <= per_leaf_limit && num_windows <= per_leaf_limit &&
                (num_windows == 0 || vector_length <= per_leaf_limit / num_windows / 2);
    const std::size_t len = fits ? HTS_Model_pdf_length(*model) : 0;
    std::uint64_t floats = 0;
    for (std::size_t t = 0; fits && t < model->ntree; ++t) {
        // The division form keeps npdf × len from overflowing. With 250 floats and len 121, a
        // first state of 2 pdfs uses 242 floats; a second state of 1 pdf then fails because 8 /
        // 121 = 0.
        if (len != 0 && model->npdf[t] > (per_leaf_limit - floats) / len) fits = false;
        else floats += std::uint64_t(model->npdf[t]) * len;
    }
    // An overrun or a zero pdf length clears the model and fails without an error report.
    if (!fits || len == 0) {
        HTS_Model_clear(model);
        return false;
    }
    model->pdf.resize(model->ntree);
    std::vector<unsigned char> bytes;
    for (std::size_t t = 0; t < model->ntree; ++t) {
        const std::size_t count = model->npdf[t] * len;
        bytes.resize(count * 4);
        // A block shorter than the counts promise clears the model.
        if (HTS_fread(bytes.data(), 4, count, pdfs) != count) {
            HTS_Model_clear(model);
            return false;
        }
        auto& values = model->pdf[t];
        values.resize(count);
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint32_t bits = read_u32_le(bytes.data() + 4 * i);
            // Each 32-bit word is copied bit for bit into a float.
            std::memcpy(&values[i], &bits, 4);
        }
    }
    // Only trees actually loaded are checked; the implicit single tree has no nodes to check.
    for (std::size_t t = 0; t < model->tree.size() && t < model->ntree; ++t)
        if (largest_leaf(model->tree[t]) > model->npdf[t]) {
            HTS_error(0, "HTS_Model_load_pdf: Tree %zu refers to pdf %zu of its %zu pdfs.\n", t + 2,
                      largest_leaf(model->tree[t]), model->npdf[t]);
            HTS_Model_clear(model);
            return false;
        }
    return true;
}

void HTS_Window_clear(HTS_Window* window) {
    // A null window is ignored.
    if (window) *window = HTS_Window{};
}

// A real number the way the voice file writes them: leading white space, an
// optional sign, decimal digits with a point and an exponent; 0 without a number.
double HTS_parse_real(const std::string& text, bool* ok) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r')) ++i;
    // std::from_chars accepts a leading minus but not a plus, and it skips no white space, hence
    // both steps before it.
    if (i < text.size() && text[i] == '+') ++i;
    double value = 0.0;
    const auto [end, error] = std::from_chars(text.data() + i, text.data() + text.size(), value);
    // Fails when no character was consumed or when from_chars reports an error, such as a value
    // out of range.
    const bool good = error == std::errc{} && end != text.data() + i;
    if (ok) *ok = good;
    return good ? value : 0.0;
}

// Each of the first count blocks holds a coefficient count n in 1..1024, then n coefficients.
// Every block is processed even after an error, and any error clears the window and returns false.
bool HTS_Window_load(HTS_Window* window, const std::vector<HTS_File*>& blocks, std::size_t count) {
    constexpr std::int64_t most_coefficients = 1024;
    // Zero windows, or fewer blocks than count, fail before the window is touched.
    if (!window || blocks.size() < count || count == 0) return false;
    HTS_Window_clear(window);
    window->size = count;
    window->l_width.resize(count);
    window->r_width.resize(count);
    window->coefficient.resize(count);
    bool ok = true;
    std::string token;
    for (std::size_t i = 0; i < count; ++i) {
        HTS_File* f = blocks[i];
        std::int64_t n = 1;
        if (!HTS_get_token_from_fp(f, token)) {
            ok = false;
        } else {
            n = HTS_parse_integer(token.c_str());
            if (n < 1 || n > most_coefficients) {
                ok = false;
                // A bad count is replaced by 1 so that the width arithmetic below stays valid
                // while the error is remembered.
                n = 1;
            }
        }
        auto& c = window->coefficient[i];
        // Coefficients a short block does not supply stay 0.0.
        c.assign(static_cast<std::size_t>(n), 0.0);
        for (auto& value : c) {
            if (!HTS_get_token_from_fp(f, token)) {
                ok = false;
                break;
            }
            bool read = false;
            // A token that is not a number gives 0.0.
            value = HTS_parse_real(token, &read);
        }
        const std::int32_t half = static_cast<std::int32_t>(n / 2);
        window->l_width[i] = -half;
        // Odd n is centred (n = 3 gives −1..1); even n reaches one more to the left (n = 4 gives
        // −2..1).
        window->r_width[i] = n % 2 == 0 ? half - 1 : half;
        // The largest reach on either side over all windows.
        window->max_width = std::max<std::size_t>(
            window->max_width, static_cast<std::size_t>(std::max(-window->l_width[i], window->r_width[i])));
    }
    if (!ok) {
        HTS_Window_clear(window);
        return false;
    }
    return true;
}

void HTS_ModelSet_clear(HTS_ModelSet* ms) {
    if (ms) *ms = HTS_ModelSet{};
}

namespace {

// A line shorter than the key compares unequal, without throwing.
bool starts_with(const std::string& line, std::string_view key) { return line.compare(0, key.size(), key) == 0; }

// "KEY[name]:value" → name and value; false when the line is not of that form.
bool stream_key(const std::string& line, std::string_view key, std::string& name, std::string& value) {
    if (!starts_with(line, key)) return false;
    const std::size_t close = line.find(']', key.size() + 1);
    if (close == std::string::npos || close + 1 >= line.size() || line[close + 1] != ':') return false;
    name = line.substr(key.size(), close - key.size());
    value = line.substr(close + 2);
    return true;
}

// present is false when the text has no digits.
struct byte_range {
    bool present = false;
    std::uint64_t start = 0, end = 0;
};

// Reads decimal digits from i, leaving i after them; the value saturates at UINT64_MAX instead of
// wrapping, and any tells whether a digit was seen.
std::uint64_t parse_offset(const std::string& text, std::size_t& i, bool& any) {
    std::uint64_t v = 0;
    any = false;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        any = true;
        v = v > (UINT64_MAX - 9) / 10 ? UINT64_MAX : v * 10 + std::uint64_t(text[i] - '0');
    }
    return v;
}

// "s-e", dashes before s skipped.
byte_range parse_range(const std::string& text) {
    byte_range r;
    std::size_t i = 0;
    while (i < text.size() && text[i] == '-') ++i;
    bool any = false;
    r.start = parse_offset(text, i, any);
    if (!any) return r;
    r.present = true;
    if (i < text.size() && text[i] == '-') ++i;
    r.end = parse_offset(text, i, any);
    return r;
}

// "a,,b" gives {"a","b"} when skipping empties and {"a","","b"} otherwise; an empty text gives one
// empty piece, or none when skipping.
std::vector<std::string> split_commas(const std::string& text, bool skip_empty) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = text.find(',', start);
        std::string piece = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        if (!skip_empty || !piece.empty()) out.push_back(std::move(piece));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return out;
}

// The settings come from [STREAM] and the range texts from [POSITION]; the optionals tell a
// missing line from an empty value.
struct stream_header {
    std::int64_t vector_length = 0;
    bool is_msd = false;
    std::int64_t num_windows = 0;
    bool use_gv = false;
    std::optional<std::string> win, pdf, tree, gv_pdf, gv_tree;
};

// Ranges are relative to data_start, the first byte after the "[DATA]" line.
class block_reader {
public:
    block_reader(HTS_File* fp, std::uint64_t data_start) : fp_(fp), data_start_(data_start) {}

    // The bytes of a range text, or none; every range read counts for the trailer.
    HTS_File_ptr take(const std::optional<std::string>& text) {
        if (!text) return nullptr;
        const byte_range r = parse_range(*text);
        if (!r.present) return nullptr;
        largest_end_ = std::max(largest_end_, r.end);
        // Rejects reversed ranges and offsets whose sum with data_start would pass INT64_MAX; a
        // reversed range still counts for largest_end_, which is updated above.
        if (r.end < r.start || r.start > INT64_MAX - data_start_) return nullptr;
        if (!HTS_fseek(fp_, static_cast<std::int64_t>(data_start_ + r.start), HTS_seek::set)) return nullptr;
        // The inclusive length end − start + 1 would overflow for the widest range, so that case
        // gives no block.
        HTS_File_ptr block = r.end - r.start == UINT64_MAX ? nullptr : HTS_fopen_from_fp(fp_, r.end - r.start + 1);
        // Returning to data_start makes each take independent of the ones before it.
        HTS_fseek(fp_, static_cast<std::int64_t>(data_start_), HTS_seek::set);
        return block;
    }

    std::uint64_t largest_end() const { return largest_end_; }

private:
    HTS_File* fp_;
    std::uint64_t data_start_;
    std::uint64_t largest_end_ = 0;
};

// A missing pdf block fails; a missing tree block is allowed and yields one implicit tree.
bool load_model(HTS_Model& model, HTS_File* pdf, HTS_File* tree, std::size_t vector_length, std::size_t windows,
                bool is_msd) {
    HTS_Model_clear(&model);
    if (!pdf) return false;
    if (!HTS_Model_load_tree(&model, tree)) return false;
    return HTS_Model_load_pdf(&model, pdf, vector_length, windows, is_msd);
}

bool load_model_set(HTS_ModelSet& ms, HTS_File* fp) {
    std::string line;
    // The first line must be exactly "[GLOBAL]".
    if (!HTS_get_line_from_fp(fp, line) || line != "[GLOBAL]") return false;

    std::int64_t sampling_frequency = 0, frame_period = 0, num_states = 0, num_streams = 0;
    std::optional<std::string> gv_off_text;
    bool reached = false;
    while (HTS_get_line_from_fp(fp, line)) {
        if (line == "[STREAM]") {
            reached = true;
            break;
        }
        auto value = [&](std::string_view key) { return line.substr(key.size()); };
        if (starts_with(line, "HTS_VOICE_VERSION:")) ms.hts_voice_version = value("HTS_VOICE_VERSION:");
        else if (starts_with(line, "SAMPLING_FREQUENCY:"))
            sampling_frequency = HTS_parse_integer(value("SAMPLING_FREQUENCY:").c_str());
        else if (starts_with(line, "FRAME_PERIOD:")) frame_period = HTS_parse_integer(value("FRAME_PERIOD:").c_str());
        else if (starts_with(line, "NUM_STATES:")) num_states = HTS_parse_integer(value("NUM_STATES:").c_str());
        else if (starts_with(line, "NUM_STREAMS:")) num_streams = HTS_parse_integer(value("NUM_STREAMS:").c_str());
        else if (starts_with(line, "STREAM_TYPE:")) ms.stream_type = value("STREAM_TYPE:");
        else if (starts_with(line, "FULLCONTEXT_FORMAT:")) ms.fullcontext_format = value("FULLCONTEXT_FORMAT:");
        else if (starts_with(line, "FULLCONTEXT_VERSION:")) ms.fullcontext_version = value("FULLCONTEXT_VERSION:");
        else if (starts_with(line, "GV_OFF_CONTEXT:")) gv_off_text = value("GV_OFF_CONTEXT:");
        else if (!starts_with(line, "COMMENT:")) HTS_error(0, "HTS_ModelSet_load: Unknown option %s.\n", line.c_str());
    }
    if (!reached) return false;
    if (sampling_frequency <= 0 || frame_period <= 0 || num_states <= 0 || num_streams <= 0) {
        HTS_error(0, "HTS_ModelSet_load: Sampling frequency, frame period, states and streams must be positive.\n");
        return false;
    }
    // Empty names are dropped. Names beyond num_streams match no stream, so their lines are
    // skipped without a report; for example, "MCP,LF0,LPF" with NUM_STREAMS 2 ignores LPF.
    const std::vector<std::string> names = ms.stream_type ? split_commas(*ms.stream_type, true)
                                                          : std::vector<std::string>{};
    if (names.size() < static_cast<std::uint64_t>(num_streams)) return false;
    ms.sampling_frequency = static_cast<std::size_t>(sampling_frequency);
    ms.frame_period = static_cast<std::size_t>(frame_period);
    ms.num_states = static_cast<std::size_t>(num_states);
    ms.num_streams = static_cast<std::size_t>(num_streams);
    const std::size_t n = ms.num_streams;

    auto stream_of = [&](const std::string& name) -> std::optional<std::size_t> {
        for (std::size_t k = 0; k < n; ++k)
            if (names[k] == name) return k;
        return std::nullopt;
    };

    std::vector<stream_header> streams(n);
    ms.option.assign(n, std::nullopt);
    reached = false;
    while (HTS_get_line_from_fp(fp, line)) {
        if (line == "[POSITION]") {
            reached = true;
            break;
        }
        std::string name, value;
        bool known = false;
        for (std::string_view key : {"VECTOR_LENGTH[", "IS_MSD[", "NUM_WINDOWS[", "USE_GV[", "OPTION["}) {
            if (!starts_with(line, key)) continue;
            known = true;
            // known is already set, so a malformed line or an unknown stream name is skipped
            // without a report.
            if (!stream_key(line, key, name, value)) break;
            const auto k = stream_of(name);
            if (!k) break;
            stream_header& s = streams[*k];
            if (key == "VECTOR_LENGTH[") s.vector_length = HTS_parse_integer(value.c_str());
            else if (key == "IS_MSD[") s.is_msd = !value.empty() && value[0] == '1';
            else if (key == "NUM_WINDOWS[") s.num_windows = HTS_parse_integer(value.c_str());
            else if (key == "USE_GV[") s.use_gv = !value.empty() && value[0] == '1';
            else ms.option[*k] = value;
            break;
        }
        if (!known) HTS_error(0, "HTS_ModelSet_load: Unknown option %s.\n", line.c_str());
    }
    if (!reached) return false;

    std::optional<std::string> duration_pdf, duration_tree;
    reached = false;
    while (HTS_get_line_from_fp(fp, line)) {
        if (line == "[DATA]") {
            reached = true;
            break;
        }
        if (starts_with(line, "DURATION_PDF:")) {
            // 13 and 14 are the lengths of "DURATION_PDF:" and "DURATION_TREE:".
            duration_pdf = line.substr(13);
            continue;
        }
        if (starts_with(line, "DURATION_TREE:")) {
            duration_tree = line.substr(14);
            continue;
        }
        std::string name, value;
        bool known = false;
        for (std::string_view key : {"STREAM_WIN[", "STREAM_PDF[", "STREAM_TREE[", "GV_PDF[", "GV_TREE["}) {
            if (!starts_with(line, key)) continue;
            known = true;
            if (!stream_key(line, key, name, value)) break;
            const auto k = stream_of(name);
            if (!k) break;
            stream_header& s = streams[*k];
            (key == "STREAM_WIN[" ? s.win : key == "STREAM_PDF[" ? s.pdf : key == "STREAM_TREE[" ? s.tree
             : key == "GV_PDF["   ? s.gv_pdf
                                  : s.gv_tree) = value;
            break;
        }
        if (!known) HTS_error(0, "HTS_ModelSet_load: Unknown option %s.\n", line.c_str());
    }
    // The duration pdf, and for each stream the pdf, windows, a positive vector length and window
    // count, and at least num_windows window ranges are required; trees and GV entries are
    // optional.
    if (!reached || !duration_pdf) return false;
    for (const stream_header& s : streams) {
        if (!s.pdf || !s.win || s.vector_length <= 0 || s.num_windows <= 0) return false;
        if (split_commas(*s.win, false).size() < static_cast<std::uint64_t>(s.num_windows)) return false;
    }

    // The set holds one voice, at index 0.
    ms.duration.resize(1);
    ms.window.resize(n);
    ms.stream.assign(1, std::vector<HTS_Model>(n));
    ms.gv.assign(1, std::vector<HTS_Model>(n));
    const std::uint64_t data_start = HTS_ftell(fp);
    block_reader blocks(fp, data_start);

    {
        HTS_File_ptr pdf = blocks.take(duration_pdf);
        HTS_File_ptr tree = blocks.take(duration_tree);
        // Duration pdfs have one component per state, one window and no msd weight.
        if (!load_model(ms.duration[0], pdf.get(), tree.get(), ms.num_states, 1, false)) return false;
    }
    for (std::size_t k = 0; k < n; ++k) {
        const stream_header& s = streams[k];
        const auto ranges = split_commas(*s.win, false);
        // owned keeps each block alive while files passes the raw pointers; a range that cannot be
        // taken puts a null in files.
        std::vector<HTS_File_ptr> owned;
        std::vector<HTS_File*> files;
        for (std::int64_t w = 0; w < s.num_windows; ++w) {
            // Index w stays within ranges because of the count check before loading.
            owned.push_back(blocks.take(ranges[static_cast<std::size_t>(w)]));
            files.push_back(owned.back().get());
        }
        if (!HTS_Window_load(&ms.window[k], files, files.size())) return false;
    }
    for (std::size_t k = 0; k < n; ++k) {
        const stream_header& s = streams[k];
        HTS_File_ptr pdf = blocks.take(s.pdf);
        HTS_File_ptr tree = blocks.take(s.tree);
        if (!load_model(ms.stream[0][k], pdf.get(), tree.get(), static_cast<std::size_t>(s.vector_length),
                        static_cast<std::size_t>(s.num_windows), s.is_msd))
            return false;
    }
    for (std::size_t k = 0; k < n; ++k) {
        const stream_header& s = streams[k];
        // Both GV ranges are taken even when USE_GV is off, so that unused GV blocks still count
        // towards the trailer position.
        HTS_File_ptr pdf = blocks.take(s.gv_pdf);
        HTS_File_ptr tree = blocks.take(s.gv_tree);
        if (s.use_gv &&
            !load_model(ms.gv[0][k], pdf.get(), tree.get(), static_cast<std::size_t>(s.vector_length), 1, false))
            return false;
    }

    // The remap trailer right after the last block.
    HTS_Model& first = ms.stream[0][0];
    // The trailer starts at the byte after the furthest range end. If the seek fails or no bytes
    // follow, the remap fields keep their defaults.
    if (blocks.largest_end() < INT64_MAX - data_start &&
        HTS_fseek(fp, static_cast<std::int64_t>(data_start + blocks.largest_end() + 1), HTS_seek::set)) {
        unsigned char bytes[16];
        // Bytes after the data must be a whole trailer.
        const std::size_t read = HTS_fread(bytes, 1, 16, fp);
        if (read > 0) {
            // A partial trailer fails the load.
            if (read < 16) return false;
            first.remap_row = static_cast<std::int32_t>(read_u32_le(bytes));
            first.remap_leaves = static_cast<std::int32_t>(read_u32_le(bytes + 4));
            first.remap_vector = static_cast<std::int32_t>(read_u32_le(bytes + 8));
            first.remap_vector_start = static_cast<std::int32_t>(read_u32_le(bytes + 12));
            // A row of 0 or below fails, so the fallback in HTS_remap_row is reached only for rows
            // above 30.
            if (first.remap_row <= 0) return false;
            if (first.remap_vector_start < 0) {
                HTS_error(0, "HTS_ModelSet_load: The first remapped component should not be negative.\n");
                return false;
            }
        }
    }

    if (gv_off_text) {
        // The context text is wrapped as a question named "GV-Off" so that the question loader can
        // parse it.
        auto text = HTS_fopen_from_data("GV-Off { " + *gv_off_text + " }");
        HTS_Question question;
        if (!HTS_Question_load(&question, text.get())) return false;
        ms.gv_off_context = std::move(question);
    }
    return true;
}

}  // namespace

bool HTS_ModelSet_load_from_fp(HTS_ModelSet* ms, HTS_File* fp) {
    if (!ms) return false;
    // The set is cleared before any check, so a failure leaves it empty.
    HTS_ModelSet_clear(ms);
    if (!fp) return false;
    ms->num_voices = 1;
    try {
        if (load_model_set(*ms, fp)) return true;
    } catch (...) {
        HTS_ModelSet_clear(ms);
        throw;
    }
    HTS_ModelSet_clear(ms);
    return false;
}

bool HTS_ModelSet_load_from_data(HTS_ModelSet* ms, std::string_view data) {
    auto fp = HTS_fopen_from_data(data);
    return HTS_ModelSet_load_from_fp(ms, fp.get());
}

// Only the first path is opened; any further paths are not read.
bool HTS_ModelSet_load(HTS_ModelSet* ms, const std::vector<std::string>& paths) {
    if (!ms) return false;
    HTS_ModelSet_clear(ms);
    if (paths.empty()) return false;
    auto fp = HTS_fopen(paths[0]);
    if (!fp) return false;
    return HTS_ModelSet_load_from_fp(ms, fp.get());
}

std::size_t HTS_ModelSet_get_vector_length(const HTS_ModelSet& ms, std::size_t stream) {
    // Each accessor reads the first voice and returns 0, false or null for a stream out of range.
    return ms.stream.empty() || stream >= ms.stream[0].size() ? 0 : ms.stream[0][stream].vector_length;
}

bool HTS_ModelSet_is_msd(const HTS_ModelSet& ms, std::size_t stream) {
    return !ms.stream.empty() && stream < ms.stream[0].size() && ms.stream[0][stream].is_msd;
}

bool HTS_ModelSet_use_gv(const HTS_ModelSet& ms, std::size_t stream) {
    // Judged by the GV model's vector length, because the USE_GV flag is not kept in the set.
    return !ms.gv.empty() && stream < ms.gv[0].size() && ms.gv[0][stream].vector_length > 0;
}

std::size_t HTS_ModelSet_get_window_size(const HTS_ModelSet& ms, std::size_t stream) {
    return stream < ms.window.size() ? ms.window[stream].size : 0;
}

const char* HTS_ModelSet_get_option(const HTS_ModelSet& ms, std::size_t stream) {
    // Null when the stream had no OPTION line; the pointer stays valid only while the set's option
    // string is unchanged.
    return stream < ms.option.size() && ms.option[stream] ? ms.option[stream]->c_str() : nullptr;
}

}  // namespace Orvanel
