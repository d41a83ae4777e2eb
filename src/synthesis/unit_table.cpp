/*
 * Reads a voice's unit table from a label-text stream and a little-endian binary stream, sized by
 * the loaded model's state count and spectrum vector length, and writes entries into a window's
 * state sequence. Both loaders feed the same reader. apply_unit_overrides walks the window's
 * labels in order, one block of nstate states each.
 */
#include "synthesis/unit_table.hpp"

#include "core/exception.hpp"
#include "core/path.hpp"

#include <cmath>
#include <cstring>
#include <fstream>
#include <numeric>
#include <sstream>

namespace Orvanel {
namespace {

// Reads one little-endian 32-bit word; false at the end of the file.
bool read_u32(std::istream& in, std::uint32_t* value) {
    unsigned char b[4];
    if (!in.read(reinterpret_cast<char*>(b), 4)) return false;
    *value = std::uint32_t(b[0]) | std::uint32_t(b[1]) << 8 | std::uint32_t(b[2]) << 16 | std::uint32_t(b[3]) << 24;
    return true;
}

float read_float(std::istream& in, const char* message) {
    std::uint32_t bits;
    if (!read_u32(in, &bits)) throw file_format_error(message);
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

void read_floats(std::istream& in, std::size_t count, std::vector<double>* out, const char* message,
                 bool zero_is_tiny) {
    out->resize(count);
    for (auto& v : *out) {
        v = read_float(in, message);
        if (zero_is_tiny && v == 0) v = 1e-7;
    }
}

unit_table read_unit_table(std::istream& lab, std::istream& data, const HTS_ModelSet& ms) {
    std::uint32_t version;
    if (!read_u32(data, &version)) throw file_format_error("Can't read the version number");
    if (version != 0) throw file_format_error("Unsupported format version");
    const std::size_t states = ms.num_states;
    // Example: a spectrum vector length of 25 gives 75 means and 75 variances per state.
    const std::size_t width = 3 * HTS_ModelSet_get_vector_length(ms, 0);
    unit_table table;
    std::string word;
    // Each word consumes one full record from the data stream. A repeated word reads its own
    // record and replaces the earlier entry. Data after the last word's record is ignored.
    while (lab >> word) {
        unit_entry entry;
        entry.name = word;
        entry.states.resize(states);
        for (auto& s : entry.states) {
            // Negative, huge and not-a-number means are held to what a state
            // sequence can take.
            const double mean = read_float(data, "Error reading duration mean");
            // Example: a mean of 2.5 gives 3, -4 gives 0, and not-a-number gives 0 because fmax
            // returns the other operand.
            s.duration = static_cast<std::uint64_t>(
                std::llround(std::fmin(std::fmax(mean, 0.0), double(HTS_max_state_frames))));
            read_floats(data, width, &s.spectrum_means, "Error reading mgc mean", false);
            s.duration_variance = read_float(data, "Error reading duration variance");
            read_floats(data, width, &s.spectrum_variances, "Error reading mgc variance", true);
        }
        table[word] = std::move(entry);
    }
    return table;
}

}  // namespace

unit_table load_unit_table(const std::string& folder, const HTS_ModelSet& ms) {
    const std::string lab_path = path_join(folder, "units.lab");
    const std::string data_path = path_join(folder, "units.data");
    // A file that cannot be opened shows as a failing first read.
    std::ifstream lab(lab_path);
    std::ifstream data(data_path, std::ios::binary);
    return read_unit_table(lab, data, ms);
}

unit_table load_unit_table_from_bytes(std::string_view lab_text, std::string_view data_bytes, const HTS_ModelSet& ms) {
    std::istringstream lab{std::string(lab_text)};
    std::istringstream data{std::string(data_bytes)};
    return read_unit_table(lab, data, ms);
}

void apply_unit_overrides(const unit_table& table, const HTS_Label& label, HTS_SStreamSet* sss) {
    const std::size_t states = sss->nstate;
    std::size_t k0 = 0;
    for (const auto& l : label.strings) {
        const auto found = table.find(l.name);
        if (found != table.end()) {
            for (std::size_t i = 0; i < states; ++i) {
                const std::size_t j = k0 + i;
                const unit_state& u = found->second.states.at(i);
                // Example with 5 states: window slots 0 to 3 keep the model's durations and slot 4
                // onward takes the table's.
                if (j + 1 >= states) sss->duration.at(j) = static_cast<std::size_t>(u.duration);
                // Only the first stream changes. at() throws std::out_of_range when the table's
                // vectors are longer than the stream's or the window has fewer slots than labels
                // times states.
                if (!u.spectrum_means.empty() && !sss->sstream.empty()) {
                    auto& mean = sss->sstream[0].mean.at(j);
                    auto& vari = sss->sstream[0].vari.at(j);
                    for (std::size_t t = 0; t < u.spectrum_means.size(); ++t) {
                        mean.at(t) = u.spectrum_means[t];
                        vari.at(t) = u.spectrum_variances.at(t);
                    }
                }
            }
        }
        // Labels not in the table still advance by one block of states, so later labels stay
        // aligned.
        k0 += states;
    }
    sss->total_frame = std::accumulate(sss->duration.begin(), sss->duration.end(), std::size_t{0});
}

}  // namespace Orvanel
