// Reading and comparing the sample dumps of bench_synthesis_samples. A dump
// is a folder with, per case, "<case>.pcm" (16-bit little-endian samples) and
// "<case>.labels" (one text line of label positions per label). Two dumps are
// the same when every case is in both, has samples, and has the same samples
// and the same label positions: not one sample may differ, by any amount.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace Orvanel::bench {

// The bytes of a file, or nothing when it cannot be opened.
inline std::optional<std::string> read_dump_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The samples of a ".pcm" file's bytes, or nothing when their count is odd.
inline std::optional<std::vector<std::int16_t>> decode_samples(const std::string& bytes) {
    if (bytes.size() % 2 != 0) return std::nullopt;
    std::vector<std::int16_t> samples(bytes.size() / 2);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] =
            static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[2 * i])) |
                                      static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[2 * i + 1])) << 8);
    return samples;
}

// How one case of two dumps compares.
struct case_comparison {
    bool readable = false;  // both dumps have the case's two files, with whole samples
    std::size_t samples_a = 0, samples_b = 0;
    // Sample positions that differ: those of both dumps whose values differ,
    // and every sample of the longer dump past the end of the shorter one.
    std::size_t differing = 0;
    int largest = 0;  // the largest difference at a position of both dumps
    bool positions_equal = false;

    bool same() const { return readable && samples_a > 0 && differing == 0 && positions_equal; }
};

inline case_comparison compare_case(const std::string& a, const std::string& b, const std::string& name) {
    case_comparison c;
    const auto pcm_a = read_dump_file(a + "/" + name + ".pcm"), pcm_b = read_dump_file(b + "/" + name + ".pcm");
    const auto labels_a = read_dump_file(a + "/" + name + ".labels");
    const auto labels_b = read_dump_file(b + "/" + name + ".labels");
    if (!pcm_a || !pcm_b || !labels_a || !labels_b) return c;
    const auto x = decode_samples(*pcm_a), y = decode_samples(*pcm_b);
    if (!x || !y) return c;
    c.readable = true;
    c.samples_a = x->size();
    c.samples_b = y->size();
    const std::size_t common = std::min(x->size(), y->size());
    for (std::size_t i = 0; i < common; ++i) {
        const int d = std::abs(int((*x)[i]) - int((*y)[i]));
        c.largest = std::max(c.largest, d);
        c.differing += d != 0 ? 1 : 0;
    }
    c.differing += std::max(x->size(), y->size()) - common;
    c.positions_equal = *labels_a == *labels_b;
    return c;
}

// Compares the named cases of dumps a and b, printing a line per case and a
// summary to `out`: 0 when every case is the same, 1 otherwise.
inline int compare_dumps(const std::string& a, const std::string& b, const std::vector<std::string>& names,
                         std::FILE* out) {
    std::size_t failing = 0, differing = 0, positions = 0;
    for (const std::string& name : names) {
        const case_comparison c = compare_case(a, b, name);
        failing += c.same() ? 0 : 1;
        if (!c.readable) {
            std::fprintf(out, "%-18s missing or unreadable in a dump  <-- FAILS\n", name.c_str());
            continue;
        }
        differing += c.differing;
        positions += c.positions_equal ? 0 : 1;
        std::fprintf(out, "%-18s samples %zu / %zu, %zu differ (largest difference %d), label positions %s%s\n",
                     name.c_str(), c.samples_a, c.samples_b, c.differing, c.largest,
                     c.positions_equal ? "equal" : "DIFFER", c.same() ? "" : "  <-- FAILS");
    }
    std::fprintf(out, "%zu of %zu cases fail: %zu samples differ, label positions differ in %zu\n", failing,
                 names.size(), differing, positions);
    return failing == 0 ? 0 : 1;
}

}  // namespace Orvanel::bench
