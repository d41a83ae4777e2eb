// Labels, the two pattern matchers and the tree search.
#include "synthesis/hts/hts_error.hpp"
#include "synthesis/hts/hts_label.hpp"

#include "support/voice_data_writer.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Orvanel {
namespace {

using test::leaf_pdf;

TEST(HtsPatterns, FastMatcherOnTheCharacterIndex) {
    const std::string label = "x^a-b+c=d@1_2/A:3_4/B:e-f";
    label_char_index index;
    ASSERT_TRUE(index.build(label));
    struct row {
        std::string pattern;
        bool expected;
    };
    // A piece between two stars is found only when it starts with a character the index holds, so
    // '*a-b*' fails even though the text contains it, while '*^a-*' succeeds. A final piece is
    // checked against the label's end and a leading piece against its start, which is why '*e-f'
    // and 'x^a' match.
    const std::vector<row> rows = {
        {"*", true},        {"**", true},        {"", false},         {"*-b+*", true},     {"*-c+*", false},
        {"*/A:3_*", true},  {"*/B:*", true},     {"*/C:*", false},    {"*x^a*", false},    // a letter not after "/"
        {"*3_4*", false},   // a digit is never indexed
        {"x^a*", true},     {"x^a", true},       {"a^*", false},      {"*e-f", true},      {"*e-g", false},
        {"*b?c*", false},   // "?" is an ordinary character here
        {"*^a-*", true},    {"*a-b*", false},
    };
    for (const auto& r : rows) EXPECT_EQ(match_label_pattern(index, r.pattern), r.expected) << r.pattern;

    // Only the first 1024 characters are indexed.
    const std::string long_label = std::string(1400, 'x') + "-end+";
    // 1400 letters push '-end+' past the 1024 indexed characters, so it is not found, while a
    // prefix still is.
    ASSERT_TRUE(index.build(long_label));
    EXPECT_EQ(index.length, 1024);
    EXPECT_FALSE(match_label_pattern(index, "*-end+*"));
    EXPECT_TRUE(match_label_pattern(index, "xxx*"));
    // An empty label builds no index.
    EXPECT_FALSE(index.build(""));
}

TEST(HtsPatterns, GeneralMatcherCoversTheWholeLabel) {
    struct row {
        std::string label, pattern;
        bool expected;
    };
    // Unlike the fast matcher, this one needs the whole label to match: '?' takes exactly one
    // character, '*' takes any run including none, and a pattern that needs five a's fails on
    // four.
    const std::vector<row> rows = {
        {"abc", "abc", true},     {"abcd", "abc", false},   {"a", "?", true},       {"ab", "?", false},
        {"", "?", false},         {"", "*", true},          {"anything", "*", true}, {"x-a+y", "*-a+*", true},
        {"x-b+y", "*-a+*", false}, {"abcabd", "*ab?", true}, {"abcabd", "a*c", false}, {"aXbYc", "a*b*c", true},
        {"ab", "a**b", true},     {"", "", true},           {"a", "", false},       {"aaaa", "*a*a*a*a*a", false},
    };
    for (const auto& r : rows) EXPECT_EQ(HTS_pattern_match(r.label, r.pattern), r.expected) << r.label << " ~ " << r.pattern;
    // Many stars over a long label still answer at once.
    EXPECT_FALSE(HTS_pattern_match(std::string(3000, 'a'), "*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*b"));
}

TEST(HtsLabels, LoadsNamesAndTimes) {
    HTS_Label labels;
    // 500000 ticks of 100 ns are 0.05 s, which at 24000 Hz and 120 samples per frame is 10 frames.
    // Nothing from the fourth line on is loaded, since that line starts with a space.
    HTS_Label_load_from_fp(&labels, 24000, 120,
                           std::vector<std::string>{"0 500000 x^a-b+c", "500000 1000000 a^b-c+d", "b^c-d+e",
                                                    " c^d-e+f", "never"});
    ASSERT_EQ(HTS_Label_get_size(labels), 3u);
    EXPECT_STREQ(HTS_Label_get_string(labels, 0), "x^a-b+c");
    EXPECT_EQ(HTS_Label_get_string(labels, 3), nullptr);
    EXPECT_EQ(labels.strings[0].start, 0.0);
    EXPECT_DOUBLE_EQ(labels.strings[0].end, 10.0);
    EXPECT_DOUBLE_EQ(labels.strings[1].start, 10.0);
    EXPECT_DOUBLE_EQ(labels.strings[1].end, 20.0);
    EXPECT_DOUBLE_EQ(labels.strings[2].start, 20.0);  // from its predecessor's end
    // The untimed third label starts where the second ended, but its end is unknown and marked -1.
    EXPECT_EQ(labels.strings[2].end, -1.0);
    EXPECT_EQ(labels.strings[2].duration_factor, 1.0);
    ASSERT_NE(HTS_Label_get_index(labels, 2), nullptr);
    EXPECT_EQ(HTS_Label_get_index(labels, 2)->text, "b^c-d+e");

    // Without times the first label starts at 0 and the others stay unknown.
    HTS_Label plain;
    HTS_Label_load_from_fp(&plain, 16000, 80, std::vector<std::string>{"a", "b"});
    EXPECT_EQ(plain.strings[0].start, 0.0);
    EXPECT_EQ(plain.strings[0].end, -1.0);
    EXPECT_EQ(plain.strings[1].start, -1.0);
}

TEST(HtsLabels, FatalReportsBecomeSynthesisErrors) {
    struct row {
        std::vector<std::string> first, second;
        std::string diagnostics;
    };
    // '12 34' holds times but no label text, and a second load into a list that already holds
    // labels is refused; the load turns both fatal reports into synthesis errors.
    const std::vector<row> rows = {
        {{}, {"12 34"}, "\nError: Cannot parse label string\n"},
        {{"a"}, {"b"}, "\nError: HTS_Label_load_from_fp: label list is not initialized.\n"},
    };
    for (const auto& r : rows) {
        HTS_Label labels;
        HTS_Label_load_from_fp(&labels, 16000, 80, r.first);
        testing::internal::CaptureStderr();
        EXPECT_THROW(HTS_Label_load_from_fp(&labels, 16000, 80, r.second), hts_synthesis_error);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), r.diagnostics);
    }
}

// One stream of one value per leaf: the mean is the leaf's number, the
// variance ten times it.
HTS_ModelSet leaf_numbered_set(const std::string& trees, std::size_t leaves, std::array<std::int32_t, 4> trailer) {
    // Leaf l of tree t gets mean 100·t + l, so tree 1's fourth leaf reads back as 104.
    test::voice_data v;
    v.duration.pdfs = {{leaf_pdf({4}, {1})}};
    test::voice_stream s;
    s.name = "MCP";
    s.model.trees = trees;
    std::size_t tree_count = 0;
    // Counting '[' finds the trees; at least one pdf block is written even when there are none.
    for (std::size_t at = trees.find('['); at != std::string::npos; at = trees.find('[', at + 1)) ++tree_count;
    for (std::size_t t = 0; t < std::max<std::size_t>(tree_count, 1); ++t) {
        s.model.pdfs.emplace_back();
        for (std::size_t l = 1; l <= leaves; ++l)
            s.model.pdfs.back().push_back(leaf_pdf({float(100 * t + l)}, {float(10 * l)}));
    }
    v.streams = {s};
    // A zero row writes no trailer at all.
    if (trailer[0] != 0) v.trailer = trailer;
    HTS_ModelSet ms;
    EXPECT_TRUE(HTS_ModelSet_load_from_data(&ms, test::write_voice_data(v)));
    return ms;
}

double mean_for(const HTS_ModelSet& ms, const std::string& label, std::size_t state = 2) {
    label_char_index index;
    index.build(label);
    double mean = 0, variance = 0;
    // Reads stream 0 at the given state for the label, with one voice at weight 1.
    HTS_ModelSet_get_parameter(ms, 0, state, label, &index, {{1.0}}, &mean, &variance, nullptr);
    return mean;
}

TEST(HtsTreeSearch, WalksTheTreeOfTheStateThatServesTheLabel) {
    const HTS_ModelSet ms = leaf_numbered_set(
        "QS \"C-a\" { \"*-a+*\" }\n"
        "QS \"R-b\" { \"*+b/*\",\"*+b\" }\n"
        "{*}[2]\n{\n0 \"C-a\" \"-1\" \"m_1\"\n-1 \"R-b\" \"m_3\" \"m_2\"\n}\n"
        "{(*-z+*)}[3] \"m_4\"\n"
        "{*}[3] \"m_5\"\n",
        5, {0, 0, 0, 0});
    struct row {
        std::string label;
        std::size_t state;
        double mean;
    };
    // For state 2, node 0 asks C-a: yes gives m_1, no goes to node -1, whose R-b question picks
    // m_2 on yes and m_3 on no. For state 3 the first tree whose pattern matches wins: '-z+' gives
    // tree 1's leaf 4, mean 104, and anything else gives tree 2's leaf 5, mean 205.
    const std::vector<row> rows = {
        {"x-a+b", 2, 1}, {"x-c+b", 2, 2}, {"x-c+d", 2, 3}, {"x-z+b", 3, 104}, {"x-y+b", 3, 205},
        {"x-y+b", 4, 2},  // no tree of state 4: the first tree
    };
    for (const auto& r : rows) EXPECT_EQ(mean_for(ms, r.label, r.state), r.mean) << r.label << " " << r.state;

    // Weights scale and add; the variance follows the same leaf.
    label_char_index index;
    index.build("x-c+b");
    double mean = 0, variance = 0;
    // Each call adds weight × leaf: 0.5 plus 0.25 of leaf 2 gives mean 1.5 and variance 15. The
    // second call works without an index too.
    add_model_parameters(ms.stream[0][0], 2, "x-c+b", &index, &mean, &variance, nullptr, 0.5);
    add_model_parameters(ms.stream[0][0], 2, "x-c+b", nullptr, &mean, &variance, nullptr, 0.25);
    EXPECT_DOUBLE_EQ(mean, 0.75 * 2);
    EXPECT_DOUBLE_EQ(variance, 0.75 * 20);
}

TEST(HtsTreeSearch, LeafRemapPermutesCompleteBlocksOnly) {
    // Leaves 1 to 8 form one complete block, permuted by the row's table, so leaf 3 becomes entry
    // 2 plus one. Leaf 9 is alone in the last block and stays put. A second trailer value of 0
    // turns remapping off.
    for (std::int32_t row : {1, 7, 30, 31}) {
        const HTS_ModelSet three = leaf_numbered_set("{*}[2] m_3\n", 9, {row, 1, 0, 0});
        EXPECT_EQ(mean_for(three, "a"), HTS_remap_row(row)[2] + 1.0) << row;
        const HTS_ModelSet nine = leaf_numbered_set("{*}[2] m_9\n", 9, {row, 1, 0, 0});
        EXPECT_EQ(mean_for(nine, "a"), 9.0) << row;  // the last block holds one leaf
        const HTS_ModelSet off = leaf_numbered_set("{*}[2] m_3\n", 9, {row, 0, 0, 0});
        EXPECT_EQ(mean_for(off, "a"), 3.0) << row;
    }
}

TEST(HtsTreeSearch, TheCacheRemembersLeavesForOneUtterance) {
    HTS_ModelSet ms = leaf_numbered_set("{*}[2] m_3\n{*}[3] m_2\n", 9, {5, 1, 0, 0});
    const double remapped = HTS_remap_row(5)[2] + 1.0;
    {
        // Constructing the cache attaches it to the set's models, and leaving the scope detaches
        // it again.
        tree_search_cache cache(ms);
        EXPECT_EQ(ms.stream[0][0].cache, &cache);
        EXPECT_EQ(ms.stream[0][0].cache_slot, 1u);
        EXPECT_EQ(ms.duration[0].cache, &cache);
        EXPECT_EQ(mean_for(ms, "a"), remapped);
        EXPECT_EQ(cache.get("a", 2, 1), 3u);  // stored before the remap
        EXPECT_EQ(cache.get("a", 3, 1), 0u);
        // The tree now points elsewhere, but the cached leaf for 'a' still wins.
        ms.stream[0][0].tree[0].nodes[0].pdf = 4;
        EXPECT_EQ(mean_for(ms, "a"), remapped);  // the cached leaf, remapped again
        // 'b' was never cached, so the changed tree is walked and its leaf 4 is remapped.
        EXPECT_EQ(mean_for(ms, "b"), HTS_remap_row(5)[3] + 1.0);
        EXPECT_EQ(cache.get("a", 7, 1), 0u);  // beyond the model's states: not cached
        cache.put("a", 7, 1, 9);
    }
    EXPECT_EQ(ms.stream[0][0].cache, nullptr);
    EXPECT_EQ(ms.stream[0][0].cache_slot, 0u);
    EXPECT_EQ(ms.duration[0].cache, nullptr);
    // Without the cache, 'a' also follows the changed tree.
    EXPECT_EQ(mean_for(ms, "a"), HTS_remap_row(5)[3] + 1.0);
}

}  // namespace
}  // namespace Orvanel
