/*
 * Tests decision trees: how each condition kind compares against feature values, how walking a
 * loaded tree follows the answers to its leaf, how item features evaluate names over an utterance,
 * and how the loader refuses malformed or too-deep files. Trees are described with test builders,
 * written to bytes, loaded with load_dtree_from_bytes and walked with dtree::walk. The walk asks
 * its features source one question per inner node it passes until it reaches a leaf value.
 * Malformed input ends in file_format_error with one fixed message.
 */
#include "core/dtree.hpp"

#include "core/exception.hpp"
#include "core/utterance.hpp"
#include "support/dtree_writer.hpp"
#include "support/temp_folder.hpp"
#include "support/utterance_builder.hpp"

#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <typeinfo>

#include <gtest/gtest.h>

namespace Orvanel {
namespace {

using namespace test;

const std::string format_error = "Incorrect format of the decision tree file";

// The third outcome records that the condition threw std::bad_cast because the value's kind cannot
// be compared.
enum outcome { no, yes, bad_cast };

outcome ask_condition(const dtree::condition& c, const value& v) {
    try {
        return c.check(v) ? yes : no;
    } catch (const std::bad_cast&) {
        return bad_cast;
    }
}

// less and grater treat an empty value as 0 and throw on text or booleans. str_equal is
// case-sensitive and throws on numbers. num_equal accepts the number or its exact decimal digits,
// so "07" fails. in_list tries its elements in order and stops at the first that holds.
TEST(DtreeConditions, AnswerAsTheirKindsCompare) {
    using namespace dtree;
    auto list = [](std::vector<std::shared_ptr<const condition>> elements) {
        return std::make_shared<in_list>(std::move(elements));
    };
    struct row {
        std::string what;
        std::shared_ptr<const condition> question;
        value v;
        outcome expected;
    };
    // An empty value meets this list through num_equal(0); asked about 5, str_equal("a") throws
    // before num_equal is tried.
    const auto text_or_zero = list({std::make_shared<str_equal>("a"), std::make_shared<num_equal>(0)});
    const row rows[] = {
        {"less, empty counts as 0", std::make_shared<less>(3), value(), yes},
        {"less, smaller", std::make_shared<less>(3), value(2u), yes},
        {"less, equal", std::make_shared<less>(3), value(3u), no},
        {"less 0, empty", std::make_shared<less>(0), value(), no},
        {"less 0, zero", std::make_shared<less>(0), value(0u), no},
        {"less, text", std::make_shared<less>(3), value("2"), bad_cast},
        {"less, boolean", std::make_shared<less>(3), value(true), bad_cast},
        {"greater, empty", std::make_shared<grater>(0), value(), no},
        {"greater 65535, equal", std::make_shared<grater>(65535), value(65535u), no},
        {"greater 65535, above", std::make_shared<grater>(65535), value(65536u), yes},
        {"greater, text", std::make_shared<grater>(1), value("9"), bad_cast},
        {"text, same", std::make_shared<str_equal>("n"), value("n"), yes},
        {"text, other case", std::make_shared<str_equal>("n"), value("N"), no},
        {"text, empty", std::make_shared<str_equal>(""), value(), no},
        {"text, number", std::make_shared<str_equal>("1"), value(1u), bad_cast},
        {"number, same", std::make_shared<num_equal>(7), value(7u), yes},
        {"number, its digits", std::make_shared<num_equal>(7), value("7"), yes},
        {"number, leading zero", std::make_shared<num_equal>(7), value("07"), no},
        {"number, other", std::make_shared<num_equal>(7), value(8u), no},
        {"number, empty", std::make_shared<num_equal>(7), value(), no},
        {"number 0, empty", std::make_shared<num_equal>(0), value(), yes},
        {"number, boolean", std::make_shared<num_equal>(1), value(true), bad_cast},
        {"list, empty meets its 0", text_or_zero, value(), yes},
        {"list, text element", text_or_zero, value("a"), yes},
        {"list, digits of its number", text_or_zero, value("0"), yes},
        {"list, none holds", text_or_zero, value("b"), no},
        {"list, text element asked about a number", text_or_zero, value(5u), bad_cast},
        {"list, stops at the first that holds",
         list({std::make_shared<num_equal>(5), std::make_shared<str_equal>("a")}), value(5u), yes},
        {"list without a number element, empty", list({std::make_shared<str_equal>("a")}), value(), no},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        EXPECT_EQ(ask_condition(*r.question, r.v), r.expected);
    }
}

// Features from a table; a name the table lacks is an empty value. Counts the
// questions asked.
class table_features : public dtree::features {
public:
    // Missing names give an empty value; asked is mutable because eval is const.
    explicit table_features(std::map<std::string, value> values) : values_(std::move(values)) {}
    value eval(const std::string& name) const override {
        ++asked;
        const auto found = values_.find(name);
        return found == values_.end() ? value() : found->second;
    }
    mutable int asked = 0;

private:
    std::map<std::string, value> values_;
};

// Non-text leaves are read as unsigned int, so u8 and u16 leaves print alike.
std::string answer_text(const value& v) {
    if (v.is<std::string>()) return "text " + v.as<std::string>();
    return "number " + std::to_string(v.as<unsigned int>());
}

TEST(Dtree, WalksToTheLeafTheQuestionsLeadTo) {
    // num_syls below 3 leads to "short", otherwise to 300.
    const dt_tree syllables = ask(dt_less, "num_syls", dt_u8(3), leaf(dt_text("short")), leaf(dt_u16(300)));
    // pos "n" goes to the syllable question; otherwise pos in ("v", 1000) gives 1; otherwise
    // R:Word.n.len above 65535 gives "long" and anything else "other". So the first two branches
    // ask two questions and the last one three.
    const dt_tree by_pos = ask(dt_equal, "pos", dt_text("n"), syllables,
                               ask_list("pos", {dt_text("v"), dt_u16(1000)}, leaf(dt_u8(1)),
                                        ask(dt_greater, "R:Word.n.len", dt_u16(65535), leaf(dt_text("long")),
                                            leaf(dt_text("other")))));
    struct row {
        std::string what;
        dt_tree tree;
        std::map<std::string, value> features;
        std::string expected;
        int questions;
    };
    const row rows[] = {
        {"a lone leaf asks nothing", leaf(dt_text("only")), {}, "text only", 0},
        {"a lone number leaf", leaf(dt_u16(65535)), {}, "number 65535", 0},
        {"yes branch of yes branch", by_pos, {{"pos", value("n")}, {"num_syls", value(2u)}}, "text short", 2},
        {"no branch of yes branch", by_pos, {{"pos", value("n")}, {"num_syls", value(3u)}}, "number 300", 2},
        {"missing feature counts as 0 for less", by_pos, {{"pos", value("n")}}, "text short", 2},
        {"list, text element", by_pos, {{"pos", value("v")}}, "number 1", 2},
        {"list, number element against digits", by_pos, {{"pos", value("1000")}}, "number 1", 2},
        {"greater holds", by_pos, {{"pos", value("x")}, {"R:Word.n.len", value(65536u)}}, "text long", 3},
        {"greater fails on a missing feature", by_pos, {{"pos", value("x")}}, "text other", 3},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        // Each row goes through the writer and the loader, so both formats and the walk are
        // checked together.
        const auto root = load_dtree_from_bytes(write_dtree(r.tree).bytes());
        const table_features f(r.features);
        EXPECT_EQ(answer_text(dtree::walk(*root, f)), r.expected);
        EXPECT_EQ(f.asked, r.questions);
    }
}

// less asked about text throws bad_cast out of walk instead of choosing a branch.
TEST(Dtree, AQuestionThatCannotCompareStopsTheWalk) {
    const auto root =
        load_dtree_from_bytes(write_dtree(ask(dt_less, "pos", dt_u8(1), leaf(dt_u8(1)), leaf(dt_u8(2)))).bytes());
    const table_features f({{"pos", value("n")}});
    EXPECT_THROW(dtree::walk(*root, f), std::bad_cast);
}

// Names may be relation paths, the item's own features or registered functions. A
// feature_not_found thrown by a function yields an empty value, while any other exception passes
// through. Malformed paths throw invalid_argument.
TEST(Dtree, ItemFeaturesFollowPathsAndTurnLookupFailuresIntoEmptyValues) {
    auto language = std::make_shared<feature_table>();
    language->add("num_phones", [](const item& i) {
        unsigned n = 0;
        for (const item* c = i.first_child(); c; c = c->next()) ++n;
        return value(n);
    });
    language->add("broken", [](const item&) -> value { throw feature_not_found("anything"); });
    language->add("failing", [](const item&) -> value { throw std::runtime_error("real failure"); });
    auto utt = make_speech_utterance("hello:h.e-l.o' | yes:j.e.s'", language);
    // The first child of the first SylStructure item, which has more than one child, so num_phones
    // > 1 holds.
    const item& first_syllable = nth(utt->get_relation("SylStructure"), 0).get_first_child();

    struct row {
        std::string what;
        dt_tree tree;
        std::string expected;
    };
    const row rows[] = {
        {"a path to another relation",
         ask(dt_equal, "R:SylStructure.parent.name", dt_text("hello"), leaf(dt_text("yes")), leaf(dt_text("no"))),
         "text yes"},
        {"an own feature", ask(dt_equal, "stress", dt_text("0"), leaf(dt_text("yes")), leaf(dt_text("no"))), "text yes"},
        {"a feature function", ask(dt_greater, "num_phones", dt_u8(1), leaf(dt_text("yes")), leaf(dt_text("no"))),
         "text yes"},
        {"a path leading nowhere is empty",
         ask(dt_equal, "n.n.n.name", dt_u8(0), leaf(dt_text("empty")), leaf(dt_text("found"))), "text empty"},
        {"an unknown name is empty",
         ask(dt_equal, "nonexistent", dt_text(""), leaf(dt_text("found")), leaf(dt_text("empty"))), "text empty"},
        {"a lookup failure is empty",
         ask(dt_less, "broken", dt_u8(1), leaf(dt_text("empty")), leaf(dt_text("found"))), "text empty"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        const auto root = load_dtree_from_bytes(write_dtree(r.tree).bytes());
        EXPECT_EQ(answer_text(dtree::walk(*root, dtree::item_features(first_syllable))), r.expected);
    }

    auto walk_with = [&](const std::string& feature) {
        const auto root = load_dtree_from_bytes(
            write_dtree(ask(dt_equal, feature, dt_u8(0), leaf(dt_u8(1)), leaf(dt_u8(2)))).bytes());
        dtree::walk(*root, dtree::item_features(first_syllable));
    };
    // Only feature_not_found is turned into an empty value; runtime_error reaches the caller.
    EXPECT_THROW(walk_with("failing"), std::runtime_error);
    // A trailing dot and an unknown path step are errors rather than empty values.
    EXPECT_THROW(walk_with("stress."), std::invalid_argument);
    EXPECT_THROW(walk_with("n.nonsense.name"), std::invalid_argument);
}

// A chain of `depth` levels: less questions whose yes child goes one deeper and
// whose no child is a leaf, ending in a leaf.
std::string chain_of_depth(std::size_t depth) {
    // Written in prefix order: depth - 1 less nodes on the empty name, each comparing against 1 of
    // value type 1, then the innermost leaf 42, then the no leaves of 0 unwinding outward. A depth
    // of 1 is a lone leaf.
    byte_writer out;
    for (std::size_t i = 1; i < depth; ++i) out.u8(dt_less).str("").u8(1).u8(1);
    out.u8(dt_leaf).u8(1).u8(42);
    for (std::size_t i = 1; i < depth; ++i) out.u8(dt_leaf).u8(1).u8(0);
    return out.bytes();
}

TEST(Dtree, RefusesMalformedFiles) {
    const dt_tree good = ask(dt_equal, "f", dt_text("a"), leaf(dt_u8(1)), leaf(dt_u8(2)));
    struct row {
        std::string what;
        std::string bytes;
    };
    // The rows cover unknown node kinds, value types not allowed for a node kind, a list of zero
    // elements, a nested list or a bad element type, cuts and missing children, a string past the
    // end, and chains deeper than dtree::max_depth. The chain of 200000 levels must end in the
    // same error as the one just over the limit.
    const row rows[] = {
        {"empty file", ""},
        {"node kind 5", write_dtree(ask(5, "f", dt_u8(1), leaf(dt_u8(1)), leaf(dt_u8(2)))).bytes()},
        {"node kind 255 as the root", byte_writer().u8(255).bytes()},
        {"leaf of value type 2", write_dtree(leaf(dt_type(2))).bytes()},
        {"leaf of value type 4", write_dtree(leaf(dt_type(4))).bytes()},
        {"equal node with a list", write_dtree(ask_list("f", {dt_u8(1)}, leaf(dt_u8(1)), leaf(dt_u8(2)), dt_equal)).bytes()},
        {"equal node of value type 7", write_dtree(ask(dt_equal, "f", dt_type(7), leaf(dt_u8(1)), leaf(dt_u8(2)))).bytes()},
        {"less node of value type 0", write_dtree(ask(dt_less, "f", dt_text("x"), leaf(dt_u8(1)), leaf(dt_u8(2)))).bytes()},
        {"greater node with a list",
         write_dtree(ask_list("f", {dt_u8(1)}, leaf(dt_u8(1)), leaf(dt_u8(2)), dt_greater)).bytes()},
        {"list node of value type 1", write_dtree(ask(dt_in_list, "f", dt_u8(1), leaf(dt_u8(1)), leaf(dt_u8(2)))).bytes()},
        {"list of count 0", write_dtree(ask_list("f", {}, leaf(dt_u8(1)), leaf(dt_u8(2)))).bytes()},
        {"nested list", write_dtree(ask_list("f", {dt_type(2)}, leaf(dt_u8(1)), leaf(dt_u8(2)))).bytes()},
        {"list element of value type 9", write_dtree(ask_list("f", {dt_type(9)}, leaf(dt_u8(1)), leaf(dt_u8(2)))).bytes()},
        {"cut inside the no subtree", write_dtree(good).truncate(1).bytes()},
        {"no subtree missing", write_dtree(ask(dt_equal, "f", dt_text("a"), leaf(dt_u8(1)), nullptr)).bytes()},
        {"a string longer than the file", byte_writer().u8(dt_leaf).u8(0).u8(10).raw("abc").bytes()},
        {"deeper than allowed", chain_of_depth(dtree::max_depth + 1)},
        {"far deeper than allowed", chain_of_depth(200000)},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        try {
            (void)load_dtree_from_bytes(r.bytes);
            ADD_FAILURE() << "accepted";
        } catch (const file_format_error& e) {
            EXPECT_EQ(e.what(), format_error);
        }
    }
}

// Every proper prefix of a valid file must be refused, while bytes after a complete tree are
// ignored.
TEST(Dtree, EveryCutOfAFileIsRefused) {
    const std::string whole =
        write_dtree(ask(dt_equal, "pos", dt_text("n"), leaf(dt_text("noun")),
                        ask_list("len", {dt_u8(1), dt_u16(2), dt_text("3")}, leaf(dt_u16(7)), leaf(dt_u8(8)))))
            .bytes();
    for (std::size_t length = 0; length < whole.size(); ++length) {
        SCOPED_TRACE(length);
        EXPECT_THROW((void)load_dtree_from_bytes(whole.substr(0, length)), file_format_error);
    }
    const table_features f({{"len", value("3")}});
    // pos is missing, so str_equal("n") fails. "3" then fails num_equal 1 and num_equal 2, matches
    // the text element and leads to 7.
    EXPECT_EQ(answer_text(dtree::walk(*load_dtree_from_bytes(whole + "trailing"), f)), "number 7");
}

// The deepest allowed chain must both load and walk.
TEST(Dtree, TheDeepestAllowedTreeLoadsAndWalks) {
    const auto root = load_dtree_from_bytes(chain_of_depth(dtree::max_depth));
    // less 1 holds for an empty value, so every question leads one level deeper.
    const table_features empty({});
    EXPECT_EQ(answer_text(dtree::walk(*root, empty)), "number 42");
    // One question per less node: max_depth - 1 of them.
    EXPECT_EQ(empty.asked, static_cast<int>(dtree::max_depth) - 1);
    const table_features five({{"", value(5u)}});
    // With 5 on the empty name, the first less 1 fails and its no leaf gives 0.
    EXPECT_EQ(answer_text(dtree::walk(*root, five)), "number 0");
}

TEST(Dtree, LoadsFromAFile) {
    temp_folder folder;
    const auto root = load_dtree(folder.write("phrasing.dt", write_dtree(leaf(dt_text("BB"))).bytes()));
    ASSERT_TRUE(root->is_leaf());
    EXPECT_EQ(root->get_value()->as<std::string>(), "BB");
    // A leaf has no next node, whatever the features.
    EXPECT_EQ(root->get_next_node(table_features({})), nullptr);
    try {
        (void)load_dtree(folder / "missing.dt");
        ADD_FAILURE() << "loaded";
    } catch (const io::open_error& e) {
        EXPECT_EQ(e.what(), "Unable to open " + (folder / "missing.dt"));
    }
}

}  // namespace
}  // namespace Orvanel
