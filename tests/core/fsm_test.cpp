/*
 * Tests the Aho-Corasick automaton class fsm. Patterns are built into node tables by a test
 * helper, written as bytes, and loaded back through fsm::from_bytes or a file path. Matching must
 * give leftmost, longest, non-overlapping matches as (start, length, value). This is checked
 * against table rows and against a brute-force search on random inputs. Other tests fix the order
 * of input checks, the file oddities the loader tolerates, and the malformed or cut files it must
 * refuse with one shared message.
 */
#include "core/fsm.hpp"

#include "core/exception.hpp"
#include "support/fsm_writer.hpp"
#include "support/temp_folder.hpp"

#include <functional>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

namespace Orvanel {
namespace {

using test::build_fsm;
using test::fsm_node_description;
using test::fsm_pattern;
using test::write_fsm;

// Every loader refusal below must carry this exact text, whatever the fault in the file.
const std::string load_error = "Error while loading an Aho-Corasick automaton from a file";

// Widens each char32_t into the uint32_t sequence that match takes.
std::vector<std::uint32_t> code_points(const std::u32string& text) { return {text.begin(), text.end()}; }

// Goes through the full write-then-parse path, so every matching test also exercises the loader.
fsm automaton_of(const std::vector<fsm_pattern>& patterns) {
    return fsm::from_bytes(write_fsm(build_fsm(patterns)).bytes());
}

// (start, length, value) of every match.
using found = std::vector<std::tuple<std::size_t, int, int>>;

// match yields (start, output) pairs; only the output's length and value are kept next to the
// start.
found matches_of(const fsm& automaton, const std::u32string& input) {
    found result;
    for (const auto& [start, out] : automaton.match(code_points(input)))
        result.emplace_back(start, out.length, out.value);
    return result;
}

TEST(Fsm, MatchesLongestPatternsLeftToRightWithoutOverlap) {
    struct row {
        std::string what;
        std::vector<fsm_pattern> patterns;
        std::u32string input;
        found expected;
    };
    // In "ushers", "she" covers positions 1 to 3, so "he" and "hers", which start at 2, lie inside
    // it and are skipped. In "xbaa", "ba" wins at 1 and the lone "a" at 3 follows.
    const row rows[] = {
        {"no transition from the root", {{U"ab", 1}}, U"x", {}},
        {"single pattern twice", {{U"ab", 1}}, U"abxab", {{0, 2, 1}, {3, 2, 1}}},
        {"same start, the longer wins", {{U"ab", 1}, {U"abcd", 2}}, U"abcde", {{0, 4, 2}}},
        {"the next match starts after the longer one", {{U"ab", 1}, {U"abcd", 2}, {U"de", 3}}, U"abcdde",
         {{0, 4, 2}, {4, 2, 3}}},
        {"a pattern inside an earlier match is skipped", {{U"ab", 1}, {U"abcd", 2}, {U"de", 3}}, U"abcde",
         {{0, 4, 2}}},
        {"leftmost start wins over overlaps", {{U"abc", 1}, {U"bcd", 2}}, U"abcd", {{0, 3, 1}}},
        {"failure links find later patterns", {{U"he", 1}, {U"she", 2}, {U"his", 3}, {U"hers", 4}}, U"ushers",
         {{1, 3, 2}}},
        {"output links report suffixes", {{U"a", 1}, {U"ba", 2}, {U"cba", 3}}, U"xbaa", {{1, 2, 2}, {3, 1, 1}}},
        {"prefix of a pattern does not match", {{U"abc", 1}}, U"abab", {}},
        {"code points above one byte", {{U"#\u043c\u043e", 7}, {U"\u043b\u043e#", 9}}, U"#\u043c\u043e\u043b\u043e#",
         {{0, 3, 7}, {3, 3, 9}}},
        {"symbols above the basic plane", {{U"\U0001F600\U0001F600", 5}}, U"a\U0001F600\U0001F600\U0001F600",
         {{1, 2, 5}}},
        {"a repeated pattern keeps its later value", {{U"ab", 1}, {U"ab", 2}}, U"ab", {{0, 2, 2}}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        EXPECT_EQ(matches_of(automaton_of(r.patterns), r.input), r.expected);
    }
}

// The same answer worked out from the patterns alone: at each position take the
// longest pattern starting there, then skip what it covers.
found naive_matches(const std::vector<fsm_pattern>& patterns, const std::u32string& input) {
    // Works left to right: p moves past a whole match or by one symbol, so matches never overlap.
    found result;
    for (std::size_t p = 0; p < input.size();) {
        const fsm_pattern* best = nullptr;
        // The >= lets a later pattern of equal length replace an earlier one, the same rule the
        // automaton keeps for repeated patterns.
        for (const auto& pattern : patterns)
            if (input.compare(p, pattern.text.size(), pattern.text) == 0 &&
                (!best || pattern.text.size() >= best->text.size()))
                best = &pattern;
        // Example: patterns {ab, abcd} on "abcde" give abcd at 0; then p becomes 4 and "e" matches
        // nothing.
        if (!best) {
            ++p;
            continue;
        }
        result.emplace_back(p, static_cast<int>(best->text.size()), best->value);
        p += best->text.size();
    }
    return result;
}

TEST(Fsm, AgreesWithAPatternByPatternSearch) {
    // A fixed seed keeps every round reproducible, so a failing round can be rerun.
    std::mt19937 random(20261216);
    auto text_of = [&](std::size_t max_length) {
        std::u32string text;
        const std::size_t length = 1 + random() % max_length;
        // Only a, b and c are drawn, so random patterns and inputs overlap often.
        for (std::size_t i = 0; i < length; ++i) text += static_cast<char32_t>(U'a' + random() % 3);
        return text;
    };
    for (int round = 0; round < 200; ++round) {
        std::vector<fsm_pattern> patterns;
        const int count = 1 + static_cast<int>(random() % 6);
        for (int i = 0; i < count; ++i) {
            // Values run from 1 to count (at most 6), so each fits in a byte and tells the
            // patterns apart.
            fsm_pattern pattern{text_of(4), static_cast<std::uint8_t>(i + 1)};
            // A repeated pattern keeps the later value in the automaton too.
            std::erase_if(patterns, [&](const fsm_pattern& p) { return p.text == pattern.text; });
            patterns.push_back(pattern);
        }
        // Input lengths run from 1 to 20 symbols, and pattern lengths from 1 to 4.
        const std::u32string input = text_of(20);
        SCOPED_TRACE(testing::Message() << "round " << round);
        EXPECT_EQ(matches_of(automaton_of(patterns), input), naive_matches(patterns, input));
    }
}

// An empty input gives invalid_argument even on an unloaded automaton, so the empty check runs
// before the loaded check. A non-empty input on an unloaded one gives logic_error.
TEST(Fsm, InputErrorsComeBeforeTheLoadedCheck) {
    const fsm unloaded;
    EXPECT_FALSE(unloaded.loaded());
    try {
        unloaded.match({});
        ADD_FAILURE() << "empty input accepted";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "Empty input");
    }
    try {
        unloaded.match(code_points(U"a"));
        ADD_FAILURE() << "unloaded automaton matched";
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "The fsm should be built before matching");
    }
    const fsm loaded = automaton_of({{U"a", 1}});
    EXPECT_TRUE(loaded.loaded());
    // A loaded automaton still refuses an empty input.
    EXPECT_THROW(loaded.match({}), std::invalid_argument);
}

TEST(Fsm, LoadsFromAFile) {
    test::temp_folder folder;
    // write returns the path of the file it created, which the fsm constructor then reads.
    const std::string path = folder.write("stress.fsm", write_fsm(build_fsm({{U"ab", 3}})).bytes());
    const fsm automaton(path);
    // In "xab" the only match is "ab" at 1, with length 2 and value 3.
    EXPECT_EQ(matches_of(automaton, U"xab"), (found{{1, 2, 3}}));
    try {
        fsm missing(folder / "missing.fsm");
        ADD_FAILURE() << "missing file loaded";
    } catch (const io::open_error& e) {
        // The open_error message carries the exact path that was given.
        EXPECT_EQ(e.what(), "Unable to open " + (folder / "missing.fsm"));
    }
}

// The nodes of the automaton for "ab" (value 1) and "b" (value 2):
// 0 root -a-> 1 -b-> 2, 0 -b-> 3; node 2 fails to 3 and links its output to it.
std::vector<fsm_node_description> small_nodes() { return build_fsm({{U"ab", 1}, {U"b", 2}}); }

// Every tolerated change must leave the result on "abb" unchanged: "ab" at 0 with value 1, then
// "b" at 2 with value 2.
TEST(Fsm, AcceptsWhatTheFormatAllows) {
    struct row {
        std::string what;
        std::function<std::string()> bytes;
    };
    const row rows[] = {
        {"bytes after the last node are ignored", [] { return write_fsm(small_nodes()).raw("junk").bytes(); }},
        {"the root's failure link is never used",
         [] {
             auto nodes = small_nodes();
             nodes[0].failure = 0xFFFFFFFF;
             return write_fsm(nodes).bytes();
         }},
        {"a node no edge reaches may link anywhere in range",
         [] {
             auto nodes = small_nodes();
             // Appended as node 4; no transition leads into it.
             nodes.push_back({{{U'z', 1}}, 2, 3, 9, 9});
             return write_fsm(nodes).bytes();
         }},
        {"equal symbols stand together",
         [] {
             auto nodes = small_nodes();
             // Node 1 now has two edges on 'b', to nodes 2 and 0, stored next to each other.
             nodes[1].transitions.push_back({U'b', 0});
             return write_fsm(nodes).bytes();
         }},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        const fsm automaton = fsm::from_bytes(r.bytes());
        EXPECT_EQ(matches_of(automaton, U"abb"), (found{{0, 2, 1}, {2, 1, 2}}));
    }
}

TEST(Fsm, RefusesMalformedFiles) {
    struct row {
        std::string what;
        std::function<std::string()> bytes;
    };
    // Builds a row generator that applies one edit to the small automaton's nodes before writing
    // them.
    auto changed = [](std::function<void(std::vector<fsm_node_description>&)> change) {
        return [change] {
            auto nodes = small_nodes();
            change(nodes);
            return write_fsm(nodes).bytes();
        };
    };
    // With four nodes (0 root, 1 after a, 2 after ab, 3 after b), index 4 is the first one out of
    // range. Node 2 has depth 2 and nodes 1 and 3 have depth 1, which the depth rows rely on.
    const row rows[] = {
        {"empty file", [] { return std::string(); }},
        {"node count of 0", [] { return test::byte_writer().u32(0).bytes(); }},
        {"node count cut", [] { return test::byte_writer().u16(0).bytes(); }},
        {"more nodes than bytes", [] { return test::byte_writer().u32(0xFFFFFFFF).raw(std::string(64, '\0')).bytes(); }},
        {"cut inside a transition", [] { return write_fsm(small_nodes()).truncate(37).bytes(); }},
        {"cut before the output value", [] { return write_fsm(small_nodes()).truncate(1).bytes(); }},
        {"more transitions than bytes",
         [] { return test::byte_writer().u32(1).u8(255).raw(std::string(40, '\0')).bytes(); }},
        {"transition target out of range", changed([](auto& n) { n[1].transitions[0].second = 4; })},
        {"failure link out of range", changed([](auto& n) { n[2].failure = 4; })},
        {"failure link to itself", changed([](auto& n) { n[2].failure = 2; })},
        {"failure link to a deeper node", changed([](auto& n) { n[3].failure = 2; })},
        {"failure link to an unreached node",
         changed([](auto& n) {
             // The appended node 4 has no edge into it, so node 2's failure link points at a node
             // the root cannot reach.
             n.push_back({});
             n[2].failure = 4;
         })},
        {"output link out of range", changed([](auto& n) { n[2].output_link = 7; })},
        {"output link to a node without output", changed([](auto& n) { n[2].output_link = 1; })},
        {"output link to a node as deep", changed([](auto& n) {
             // Node 1 gets an output so that the only fault left is depth: nodes 1 and 3 both sit
             // one symbol below the root.
             n[1].output_length = 1;
             n[3].output_link = 1;
         })},
        {"output link on the root", changed([](auto& n) { n[0].output_link = 3; })},
        {"output longer than its node's depth", changed([](auto& n) { n[3].output_length = 2; })},
        {"transitions out of order", changed([](auto& n) { std::swap(n[0].transitions[0], n[0].transitions[1]); })},
        {"unreached node's target out of range", changed([](auto& n) { n.push_back({{{U'z', 9}}, 0, 0, 0, 0}); })},
        {"unreached node's failure out of range", changed([](auto& n) { n.push_back({{}, 9, 0, 0, 0}); })},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        try {
            (void)fsm::from_bytes(r.bytes());
            ADD_FAILURE() << "accepted";
        } catch (const file_format_error& e) {
            // Every fault gives file_format_error with the same message. Any other exception type
            // escapes this handler and fails the test.
            EXPECT_EQ(e.what(), load_error);
        }
    }
}

// Every proper prefix of a valid file, from empty up to one byte short, must be refused, so no cut
// point leaves a loadable automaton.
TEST(Fsm, EveryCutOfAFileIsRefused) {
    const std::string whole = write_fsm(build_fsm({{U"abc", 1}, {U"bc", 2}, {U"c", 3}})).bytes();
    for (std::size_t length = 0; length < whole.size(); ++length) {
        SCOPED_TRACE(length);
        EXPECT_THROW((void)fsm::from_bytes(whole.substr(0, length)), file_format_error);
    }
    // "bc" and "c" lie inside the "abc" match at 0, so only that match is reported.
    EXPECT_EQ(matches_of(fsm::from_bytes(whole), U"abc"), (found{{0, 3, 1}}));
}

}  // namespace
}  // namespace Orvanel
