// The comparison of sample dumps: two dumps are the same only when every
// sample, every sample count and every label position is.
#include "sample_dump.hpp"

#include "support/temp_folder.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace Orvanel;
using Orvanel::test::temp_folder;

// Tests compare_dumps and decode_samples by writing two identical dumps "a" and "b" into a
// temporary folder, changing "b" in one way per case, and checking the exit status, the line of
// case "first" and the closing summary line. pcm_bytes writes each sample low byte first, the
// layout decode_samples reads back. compare captures what compare_dumps prints through a temporary
// file.
std::string pcm_bytes(const std::vector<std::int16_t>& samples) {
    std::string bytes;
    for (std::int16_t s : samples) {
        // The unsigned cast keeps the two's-complement bits, so -1 becomes 0xffff and is written
        // as the bytes 0xff 0xff.
        const auto u = static_cast<std::uint16_t>(s);
        bytes += static_cast<char>(u & 0xff);
        bytes += static_cast<char>(u >> 8);
    }
    return bytes;
}

// Both int16 extremes are here, at positions 3 and 4, so swapping them gives the largest
// difference two samples can have.
const std::vector<std::int16_t> first_samples = {0, 1, -1, 32767, -32768, 1200, -900, 4};
const std::string first_labels = "0 10 0 1600\n10 7 1600 1120\n";
// Most cases leave "second" alone, so their counts in the summary come from "first" only.
const std::vector<std::int16_t> second_samples = {5, 6, 7};
const std::string second_labels = "0 3 0 480\n";

// Writes the two cases "first" and "second" into `folder`.
void write_dump(const temp_folder& root, const std::string& folder) {
    root.write(folder + "/first.pcm", pcm_bytes(first_samples));
    root.write(folder + "/first.labels", first_labels);
    root.write(folder + "/second.pcm", pcm_bytes(second_samples));
    root.write(folder + "/second.labels", second_labels);
}

// The output of compare_dumps and its exit status.
struct run {
    int status;
    std::string text;
};

// compare_dumps writes to a FILE*, so a tmpfile collects the text; rewind is needed because
// writing left the position at the end.
run compare(const std::string& a, const std::string& b) {
    std::FILE* out = std::tmpfile();
    const int status = bench::compare_dumps(a, b, {"first", "second"}, out);
    std::rewind(out);
    std::string text;
    for (int c; (c = std::fgetc(out)) != EOF;) text += static_cast<char>(c);
    std::fclose(out);
    return {status, text};
}

struct tamper_case {
    const char* what;
    // Changes dump "b" in the folder.
    std::function<void(const temp_folder&)> tamper;
    int status;
    std::string first_line;  // the line of case "first"
    std::string summary;
};

// The vector is taken by value, so the shared samples stay intact and nested calls change two
// positions of one copy.
std::vector<std::int16_t> with(std::vector<std::int16_t> samples, std::size_t at, std::int16_t value) {
    samples[at] = value;
    return samples;
}

TEST(SampleDumpCompare, AnyDifferenceFails) {
    // The name is padded to 18 columns by the "%-18s" of compare_dumps.
    const std::string same_first = "first              samples 8 / 8, 0 differ (largest difference 0), label positions equal";
    const std::vector<tamper_case> cases = {
        {"nothing changed", [](const temp_folder&) {}, 0, same_first,
         "0 of 2 cases fail: 0 samples differ, label positions differ in 0"},
        {"one sample off by one",
         [](const temp_folder& f) { f.write("b/first.pcm", pcm_bytes(with(first_samples, 5, 1201))); }, 1,
         "first              samples 8 / 8, 1 differ (largest difference 1), label positions equal  <-- FAILS",
         "1 of 2 cases fail: 1 samples differ, label positions differ in 0"},
        {"the extremes swapped",
         [](const temp_folder& f) {
             // |32767 - (-32768)| = 65535, which fits the int difference though not an int16; two
             // positions differ.
             f.write("b/first.pcm", pcm_bytes(with(with(first_samples, 3, -32768), 4, 32767)));
         },
         1, "first              samples 8 / 8, 2 differ (largest difference 65535), label positions equal  <-- FAILS",
         "1 of 2 cases fail: 2 samples differ, label positions differ in 0"},
        {"one sample short",
         [](const temp_folder& f) {
             // The 7 common positions match, so largest stays 0 while the one extra sample of "a"
             // counts as differing.
             f.write("b/first.pcm", pcm_bytes(std::vector<std::int16_t>(first_samples.begin(), first_samples.end() - 1)));
         },
         1, "first              samples 8 / 7, 1 differ (largest difference 0), label positions equal  <-- FAILS",
         "1 of 2 cases fail: 1 samples differ, label positions differ in 0"},
        {"two samples more",
         [](const temp_folder& f) {
             auto longer = first_samples;
             longer.push_back(0);
             longer.push_back(0);
             f.write("b/first.pcm", pcm_bytes(longer));
         },
         1, "first              samples 8 / 10, 2 differ (largest difference 0), label positions equal  <-- FAILS",
         "1 of 2 cases fail: 2 samples differ, label positions differ in 0"},
        {"a label position moved",
         [](const temp_folder& f) { f.write("b/first.labels", "0 10 0 1600\n10 7 1601 1120\n"); }, 1,
         "first              samples 8 / 8, 0 differ (largest difference 0), label positions DIFFER  <-- FAILS",
         "1 of 2 cases fail: 0 samples differ, label positions differ in 1"},
        {"a label missing",
         [](const temp_folder& f) { f.write("b/first.labels", "0 10 0 1600\n"); }, 1,
         "first              samples 8 / 8, 0 differ (largest difference 0), label positions DIFFER  <-- FAILS",
         "1 of 2 cases fail: 0 samples differ, label positions differ in 1"},
        {"samples missing",
         [](const temp_folder& f) { std::filesystem::remove(f / "b/first.pcm"); }, 1,
         "first              missing or unreadable in a dump  <-- FAILS",
         "1 of 2 cases fail: 0 samples differ, label positions differ in 0"},
        {"label positions missing",
         [](const temp_folder& f) { std::filesystem::remove(f / "b/first.labels"); }, 1,
         "first              missing or unreadable in a dump  <-- FAILS",
         "1 of 2 cases fail: 0 samples differ, label positions differ in 0"},
        {"half a sample",
         [](const temp_folder& f) { f.write("b/first.pcm", pcm_bytes(first_samples) + "x"); }, 1,
         "first              missing or unreadable in a dump  <-- FAILS",
         "1 of 2 cases fail: 0 samples differ, label positions differ in 0"},
        {"no samples in either",
         [](const temp_folder& f) {
             // Empty files decode to zero samples and are readable, yet same() needs samples_a >
             // 0, so the case fails with nothing differing.
             f.write("a/first.pcm", "");
             f.write("b/first.pcm", "");
         },
         1, "first              samples 0 / 0, 0 differ (largest difference 0), label positions equal  <-- FAILS",
         "1 of 2 cases fail: 0 samples differ, label positions differ in 0"},
        {"both cases differ",
         [](const temp_folder& f) {
             f.write("b/first.pcm", pcm_bytes(with(first_samples, 0, -3)));
             f.write("b/second.pcm", pcm_bytes(with(second_samples, 2, 8)));
             f.write("b/second.labels", "0 3 0 481\n");
         },
         1, "first              samples 8 / 8, 1 differ (largest difference 3), label positions equal  <-- FAILS",
         "2 of 2 cases fail: 2 samples differ, label positions differ in 1"},
    };
    // Each case gets a fresh folder, so one case's tampering never reaches the next.
    for (const tamper_case& c : cases) {
        temp_folder folder;
        write_dump(folder, "a");
        write_dump(folder, "b");
        c.tamper(folder);
        const run result = compare(folder / "a", folder / "b");
        EXPECT_EQ(result.status, c.status) << c.what;
        const std::size_t end = result.text.find('\n');
        EXPECT_EQ(result.text.substr(0, end), c.first_line) << c.what;
        // Searching back from size() - 2 skips the final newline and finds the end of the line
        // before it, so last + 1 is where the summary starts.
        const std::size_t last = result.text.rfind('\n', result.text.size() - 2);
        EXPECT_EQ(result.text.substr(last + 1), c.summary + "\n") << c.what;
        // The result does not depend on which dump comes first.
        EXPECT_EQ(compare(folder / "b", folder / "a").status, c.status) << c.what;
    }
}

// An absent folder makes every read_dump_file fail, so every case is unreadable and the status is
// 1 in either order.
TEST(SampleDumpCompare, AMissingDumpFails) {
    temp_folder folder;
    write_dump(folder, "a");
    EXPECT_EQ(compare(folder / "a", folder / "absent").status, 1);
    EXPECT_EQ(compare(folder / "absent", folder / "a").status, 1);
}

TEST(SampleDumpCompare, DecodesLittleEndianSamples) {
    // The length is passed because the embedded zero bytes would end a plain C string; the pairs
    // 01 00, ff ff, 00 80, ff 7f decode as 1, -1, -32768 and 32767.
    const auto samples = bench::decode_samples(std::string("\x01\x00\xff\xff\x00\x80\xff\x7f", 8));
    ASSERT_TRUE(samples);
    EXPECT_EQ(*samples, (std::vector<std::int16_t>{1, -1, -32768, 32767}));
    // A lone byte is an odd count, so no samples are returned.
    EXPECT_FALSE(bench::decode_samples(std::string("\x01", 1)));
}

}  // namespace
