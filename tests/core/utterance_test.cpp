/*
 * Tests the utterance model: relations hold ordered lists and trees of items, and items in
 * different relations can share one set of features. It also covers path following, feature spec
 * splitting and feature evaluation through an item's own features and its language's functions.
 * The helpers at the top read links in both directions, so every name comparison also checks the
 * next, previous, parent and last-child links. Test data comes from the support builders
 * make_speech_utterance and add_tree, and error_of turns failures into message text for
 * comparison. language_fixture supplies feature functions that throw chosen exception types, to
 * show which failures eval with a default absorbs.
 */
#include "core/utterance.hpp"

#include <cmath>
#include <functional>
#include <optional>
#include <stdexcept>
#include <vector>

#include <gtest/gtest.h>

#include "core/exception.hpp"
#include "support/utterance_builder.hpp"

namespace Orvanel {
namespace {

using test::add_tree;
using test::feature_table;
using test::find_named;
using test::make_speech_utterance;
using test::nth;

// The names of the top-level items of a relation, read both ways, so that every
// next and previous link is checked.
std::vector<std::string> names_of(const item* first) {
    std::vector<std::string> names;
    const item* last = nullptr;
    for (const item* i = first; i; i = i->next()) {
        // Each item's previous link must point to the item visited before it; for the first item
        // that is null.
        if (i->prev() != last) ADD_FAILURE() << "broken previous link at " << i->get_name();
        names.push_back(i->get_name());
        last = i;
    }
    return names;
}

std::vector<std::string> names(const relation& r) {
    auto forward = names_of(r.head());
    std::vector<std::string> backward;
    // Walks tail to head, inserting at the front, so the result comes out in head-to-tail order
    // and equals the forward list only if both ends and all links agree.
    for (const item* i = r.tail(); i; i = i->prev()) backward.insert(backward.begin(), i->get_name());
    EXPECT_EQ(forward, backward) << "head and tail disagree in " << r.get_name();
    return forward;
}

std::vector<std::string> child_names(const item& parent) {
    std::vector<std::string> names = names_of(parent.first_child());
    // Every child must point back to the parent passed in.
    for (const item* c = parent.first_child(); c; c = c->next()) EXPECT_EQ(c->parent(), &parent);
    // The last child must end the next chain and carry the last name read forward; with no last
    // child there must also be no first child.
    if (parent.last_child()) {
        EXPECT_EQ(parent.last_child()->next(), nullptr);
        EXPECT_EQ(parent.last_child()->get_name(), names.back());
    } else {
        EXPECT_EQ(parent.first_child(), nullptr);
    }
    return names;
}

// Runs f and returns what() of any std::exception it throws, or "no error", so tests compare exact
// messages; other exception types pass through.
template <class F>
std::string error_of(F&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "no error";
}

TEST(Relation, LinksNewItemsInPlace) {
    utterance utt;
    relation& r = utt.add_relation("Word");
    EXPECT_TRUE(r.empty());
    // Adding an existing name returns the existing relation, not a second one.
    EXPECT_EQ(&utt.add_relation("Word"), &r);
    EXPECT_EQ(&utt.get_relation("Word"), &r);

    // Builds the list out of order: append b, append d, prepend a, c after b, e after the tail and
    // 0 before the head, giving 0 a b c d e.
    item& b = r.append();
    b.set("name", "b");
    r.append().set("name", "d");
    r.prepend().set("name", "a");
    b.insert_after().set("name", "c");
    r.tail()->insert_after().set("name", "e");
    r.head()->insert_before().set("name", "0");
    EXPECT_EQ(names(r), (std::vector<std::string>{"0", "a", "b", "c", "d", "e"}));
    EXPECT_EQ(&b.get_relation(), &r);
    EXPECT_EQ(&b.get_utterance(), &utt);

    // Children go in the same way: b2, b1 before it, b4 appended, b3 before b4, b5 after b4;
    // inserting after the last child must move last_child to b5.
    b.append_child().set("name", "b2");
    b.first_child()->insert_before().set("name", "b1");
    b.append_child().set("name", "b4");
    b.last_child()->insert_before().set("name", "b3");
    b.last_child()->insert_after().set("name", "b5");
    EXPECT_EQ(child_names(b), (std::vector<std::string>{"b1", "b2", "b3", "b4", "b5"}));
    // Children do not appear in the relation's top-level list.
    EXPECT_EQ(names(r), (std::vector<std::string>{"0", "a", "b", "c", "d", "e"}));
    // Children belong to the same relation as their parent.
    EXPECT_EQ(b.get_first_child().get_relation().get_name(), "Word");
}

TEST(Relation, ItemsOfOneThingShareFeatures) {
    utterance utt;
    relation& words = utt.add_relation("Word");
    relation& phrases = utt.add_relation("Phrase");
    item& word = words.append();
    item& phrase = phrases.append();
    // append_child with an item adds a Phrase item sharing that word's features, so a set through
    // either item is seen through the other.
    item& in_phrase = phrase.append_child(word);
    in_phrase.set("name", "hello");
    EXPECT_EQ(word.get_name(), "hello");
    word.set("name", "bye");
    EXPECT_EQ(in_phrase.get_name(), "bye");
    EXPECT_EQ(&word.get_in_relation("Phrase"), &in_phrase);
    EXPECT_EQ(&in_phrase.get_in_relation("Word"), &word);
    // get_in_relation throws when the shared features have no item in the named relation;
    // find_in_relation returns null instead.
    EXPECT_EQ(error_of([&] { phrase.get_in_relation("Word"); }), "Item not found");
    EXPECT_EQ(phrase.find_in_relation("Word"), nullptr);
}

TEST(Relation, InsertingWithAnotherItemSharesItsThing) {
    utterance utt;
    relation& words = utt.add_relation("Word");
    relation& other = utt.add_relation("Other");
    item& a = words.append();
    item& b = words.append();
    item& anchor = other.append();
    // insert_before and insert_after with an item add items sharing that item's features, so names
    // set on before and after show up on a and b in Word.
    item& before = anchor.insert_before(a);
    item& after = anchor.insert_after(b);
    before.set("name", "a");
    after.set("name", "b");
    anchor.set("name", "anchor");
    EXPECT_EQ(names(other), (std::vector<std::string>{"a", "anchor", "b"}));
    EXPECT_EQ(a.get_name(), "a");
    EXPECT_EQ(&b.get_in_relation("Other"), &after);
}

TEST(SpeechUtterance, BuilderShapes) {
    // Checks the relations the builder makes from its notation, as the segment, word and phrase
    // lists below show.
    auto utt = make_speech_utterance("pau one:w.a-n' | two:t.u pau");
    EXPECT_EQ(names(utt->get_relation("Segment")), (std::vector<std::string>{"pau", "w", "a", "n", "t", "u", "pau"}));
    EXPECT_EQ(names(utt->get_relation("Word")), (std::vector<std::string>{"one", "two"}));
    EXPECT_EQ(names(utt->get_relation("Phrase")), (std::vector<std::string>{"phrase", "phrase"}));
    const item& pause = *utt->get_relation("Segment").head();
    // Pause segments get no SylStructure item.
    EXPECT_EQ(pause.find_in_relation("SylStructure"), nullptr);
    // Index 3 is the "n" of "one", counting from the leading pause.
    const item& n = nth(utt->get_relation("Segment"), 3);
    EXPECT_EQ(n.eval("R:SylStructure.parent.stress").as<std::string>(), "1");
    EXPECT_EQ(n.eval("R:SylStructure.parent.parent.R:Word.n.name").as<std::string>(), "two");
    EXPECT_EQ(n.eval("R:Transcription.parent.daughter1.name").as<std::string>(), "w");
    // The first syllable has no previous syllable, so the path finds no item and the given default
    // is returned.
    EXPECT_EQ(n.eval("R:SylStructure.parent.R:Syllable.p.daughter1.name", value("x")).as<std::string>(), "x");
    EXPECT_EQ(child_names(nth(utt->get_relation("SylStructure"), 0)), (std::vector<std::string>{"syl", "syl"}));
}

TEST(Relation, DuplicateItemChangesNothing) {
    utterance utt;
    relation& words = utt.add_relation("Word");
    relation& other = utt.add_relation("Other");
    item& a = words.append();
    a.set("name", "a");
    item& b = a.insert_after();
    b.set("name", "b");
    item& a_other = other.append(a);

    // Each attempt would put a second item with the same features into a relation that already
    // holds them.
    const std::vector<std::function<void()>> attempts = {
        [&] { words.append(a); },       [&] { words.prepend(b); },      [&] { b.insert_after(a); },
        [&] { b.insert_before(a); },    [&] { a.append_child(b); },     [&] { a_other.insert_after(a); },
        [&] { other.prepend(a_other); },
    };
    for (const auto& attempt : attempts) {
        EXPECT_EQ(error_of(attempt), "Item already belongs to this relation");
    }
    // The thrown type is duplicate_item, not only the message.
    EXPECT_THROW(words.append(a), duplicate_item);
    // After every failed attempt the lists, a's children and the existing Other item are
    // unchanged.
    EXPECT_EQ(names(words), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(a.first_child(), nullptr);
    EXPECT_EQ(names(other), (std::vector<std::string>{"a"}));
    EXPECT_EQ(&a.get_in_relation("Other"), &a_other);
}

TEST(Relation, RemoveUnlinksAndForgetsChildren) {
    utterance utt;
    // In the tree notation, names in parentheses are the children of the name before them, so a
    // has a1, a2 and a3, and a2 has x and y.
    relation& tree = add_tree(utt, "Tree", "a(a1 a2(x y) a3) b c");
    relation& flat = utt.add_relation("Flat");
    item& x_flat = flat.append(*find_named(tree, "x"));
    item& a2_flat = flat.append(*find_named(tree, "a2"));

    // Removing the first and then the last child moves first_child and last_child to the remaining
    // children.
    find_named(tree, "a1")->remove();
    EXPECT_EQ(child_names(nth(tree, 0)), (std::vector<std::string>{"a2", "a3"}));
    find_named(tree, "a3")->remove();
    EXPECT_EQ(child_names(nth(tree, 0)), (std::vector<std::string>{"a2"}));

    // Removing a also removes a2, x and y, so their Flat counterparts lose their Tree items but
    // keep their features.
    nth(tree, 0).remove();
    EXPECT_EQ(names(tree), (std::vector<std::string>{"b", "c"}));
    EXPECT_EQ(x_flat.find_in_relation("Tree"), nullptr);
    EXPECT_EQ(a2_flat.find_in_relation("Tree"), nullptr);
    EXPECT_EQ(x_flat.get_name(), "x");

    tree.tail()->remove();
    tree.head()->remove();
    // After both ends are removed the relation is empty and both head and tail are null.
    EXPECT_TRUE(tree.empty());
    EXPECT_EQ(tree.tail(), nullptr);

    // The freed place can take the thing again.
    tree.append(x_flat);
    EXPECT_EQ(names(tree), (std::vector<std::string>{"x"}));
}

// Builds a 200000-deep chain of children and a 200000-long list; freeing either by recursion over
// links could exhaust the stack. The Long relation is freed when utt goes out of scope.
TEST(Relation, DeepAndLongStructuresAreFreedWithoutRecursion) {
    utterance utt;
    relation& r = utt.add_relation("Deep");
    item* at = &r.append();
    for (int i = 0; i < 200000; ++i) at = &at->append_child();
    relation& flat = utt.add_relation("Long");
    for (int i = 0; i < 200000; ++i) flat.append();
    r.head()->remove();
    EXPECT_TRUE(r.empty());
}

TEST(Utterance, RelationsByExactName) {
    utterance utt;
    // A default-built utterance has type "s".
    EXPECT_EQ(utt.get_type(), "s");
    utt.add_relation("Word");
    // Relation names match exactly, with case; get_relation throws lookup_error with the name in
    // the message, while find_relation returns null.
    EXPECT_EQ(error_of([&] { utt.get_relation("word"); }), "Relation not found: word");
    EXPECT_THROW(utt.get_relation("Words"), lookup_error);
    EXPECT_EQ(utt.find_relation("Segment"), nullptr);
    EXPECT_TRUE(utt.has_relation("Word"));
}

TEST(Utterance, SpeakingRateFactor) {
    utterance utt;
    // Zero, negative and other finite factors are stored as given.
    EXPECT_EQ(utt.get_rate_factor(), 0.0);  // none asked for
    for (double factor : {0.5, 2.0, 0.0, -1.0}) {
        utt.set_rate_factor(factor);
        EXPECT_EQ(utt.get_rate_factor(), factor);
    }
    utt.set_rate_factor(1.25);
    // NaN and both infinities are refused, and the factor set before is kept.
    for (double bad : {std::nan(""), HUGE_VAL, -HUGE_VAL}) {
        EXPECT_EQ(error_of([&] { utt.set_rate_factor(bad); }), "Invalid speaking rate factor");
        EXPECT_EQ(utt.get_rate_factor(), 1.25);
    }
}

TEST(Item, RealFeatures) {
    utterance utt;
    item& segment = utt.add_relation("Segment").append();
    // A double stored as a feature reads back unchanged through both get and eval.
    segment.set("dur_mod", 2.0);
    EXPECT_EQ(segment.get("dur_mod").as<double>(), 2.0);
    EXPECT_EQ(segment.eval("dur_mod").as<double>(), 2.0);
}

TEST(Item, OwnFeatures) {
    utterance utt;
    item& i = utt.add_relation("R").append();
    EXPECT_FALSE(i.has_feature("name"));
    // get names the missing feature in its error, as get_name does for "name"; get with true
    // returns an empty value instead of throwing.
    EXPECT_EQ(error_of([&] { i.get("stress"); }), "Feature not found: stress");
    EXPECT_EQ(error_of([&] { i.get_name(); }), "Feature not found: name");
    EXPECT_TRUE(i.get("stress", true).empty());

    i.set("name", 3u);
    // get_name requires a string value; a stored unsigned raises std::bad_cast.
    EXPECT_THROW(i.get_name(), std::bad_cast);
    i.set("name", "abc");
    EXPECT_EQ(i.get_name(), "abc");
    i.set("stress_pattern", stress_pattern{1, 4, 0});
    EXPECT_EQ(i.get("stress_pattern").as<stress_pattern>().from_start, 4u);

    // A value read by reference stays valid while other features come and go.
    const value& held = i.get("name");
    for (unsigned n = 0; n < 1000; ++n) i.set("f" + std::to_string(n), n);
    EXPECT_EQ(held.as<std::string>(), "abc");
}

struct path_row {
    std::string start;
    std::string path;
    std::string expected;  // item name, "-" for none, or the error text
    // Expected relation of the result; only rows reaching Flat change it.
    std::string relation = "Tree";
};

TEST(ItemPath, EveryComponent) {
    utterance utt;
    // Flat holds a2's features, so R:Flat from a2 finds an item and from any other item finds
    // none.
    relation& tree = add_tree(utt, "Tree", "a(a1 a2 a3) b(b1) c");
    relation& flat = utt.add_relation("Flat");
    flat.append(*find_named(tree, "a2"));
    const std::string invalid = "Invalid item path specification";
    const std::string comp = "Invalid item path component: ";
    // "nn" and "pp" step two places, "daughtern" picks the last child, and "first" and "last" move
    // to the ends of the current sibling list. Errors are only raised for components the walk
    // reaches: from c, "n" finds nothing, so "nonsense" and "..p" are never checked, while from a
    // or b they throw. A single trailing dot is accepted.
    const path_row rows[] = {
        {"a", "n", "b"},
        {"c", "n", "-"},
        {"b", "p", "a"},
        {"a", "p", "-"},
        {"a", "nn", "c"},
        {"b", "nn", "-"},
        {"c", "nn", "-"},
        {"c", "pp", "a"},
        {"b", "pp", "-"},
        {"a2", "parent", "a"},
        {"a", "parent", "-"},
        {"a", "daughter1", "a1"},
        {"a", "daughter2", "a2"},
        {"b", "daughter2", "-"},
        {"c", "daughter2", "-"},
        {"a", "daughtern", "a3"},
        {"c", "daughtern", "-"},
        {"a3", "first", "a1"},
        {"a1", "first", "a1"},
        {"b", "first", "a"},
        {"a", "first", "a"},
        {"a1", "last", "a3"},
        {"a", "last", "c"},
        {"a2", "R:Flat", "a2", "Flat"},
        {"a1", "R:Flat", "-"},
        {"a2", "R:Flat.R:Tree.p", "a1"},
        {"a", "daughter1.n.parent.n", "b"},
        {"a", "n.n", "c"},
        {"b", "n.n", "-"},
        {"a", "n.", "b"},
        {"c", "n.nonsense", "-"},
        {"b", "n.nonsense", comp + "n.nonsense"},
        {"a", "", invalid},
        {"a", ".n", invalid},
        {"a", "n..p", invalid},
        {"c", "n..p", "-"},
        {"a", "R:", comp + "R:"},
        {"a", "p.R:", "-"},
        {"a", "x", comp + "x"},
        {"a", "nnn", comp + "nnn"},
        {"a", "daughter", comp + "daughter"},
        {"a", "daughter3", comp + "daughter3"},
        {"a", "daughter11", comp + "daughter11"},
        {"a", "n.parents", comp + "n.parents"},
        {"a", "Parent", comp + "Parent"},
        {"a", "r:Flat", comp + "r:Flat"},
    };
    // Path errors come as std::invalid_argument, whose text is compared; a missing item is a null
    // result, shown as "-".
    for (const auto& row : rows) {
        SCOPED_TRACE(row.start + " / " + row.path);
        const item* start = find_named(tree, row.start);
        ASSERT_NE(start, nullptr);
        std::string got;
        const item* result = nullptr;
        try {
            result = follow_path(*start, row.path);
            got = result ? result->get_name() : "-";
        } catch (const std::invalid_argument& e) {
            got = e.what();
        }
        EXPECT_EQ(got, row.expected);
        // A found item must belong to the relation the row expects.
        if (result) {
            EXPECT_EQ(result->get_relation().get_name(), row.relation);
        }
    }
}

TEST(FeatureSpec, Split) {
    using parts = std::pair<std::string_view, std::string_view>;
    // The spec is split at its last dot into path and feature name, so "n..name" keeps "n." as its
    // path. An empty name, a leading dot or a lone dot is refused.
    EXPECT_EQ(split_feature_spec("stress"), (parts{"", "stress"}));
    EXPECT_EQ(split_feature_spec("R:SylStructure.parent.stress"), (parts{"R:SylStructure.parent", "stress"}));
    EXPECT_EQ(split_feature_spec("n..name"), (parts{"n.", "name"}));
    for (const char* bad : {"stress.", ".stress", ".", "n.p."}) {
        EXPECT_EQ(error_of([&] { split_feature_spec(bad); }), "Invalid feature specification") << bad;
    }
}

struct language_fixture {
    language_fixture() {
        // Each function returns a fixed value or throws a chosen exception type; the table is kept
        // in the fixture beside the utterance built with it.
        auto table = std::make_shared<feature_table>();
        table->add("kind", [](const item& i) { return value("kind of " + i.get_name()); })
            .add("lookup_fails", [](const item&) -> value { throw feature_not_found("x"); })
            .add("symbol_fails", [](const item&) -> value { throw relation_not_found("Nowhere"); })
            .add("breaks", [](const item&) -> value { throw std::runtime_error("broken"); })
            .add("bad_argument", [](const item&) -> value { throw std::invalid_argument("bad"); })
            .add("stress", [](const item&) { return value("from function"); })
            .add("number", [](const item&) { return value(5u); });
        language = table;
        utt = make_speech_utterance("one:w.a-n' two:t.u | three:th.r.i'", language);
    }
    std::shared_ptr<feature_table> language;
    std::unique_ptr<utterance> utt;
    item& word(std::size_t n) { return nth(utt->get_relation("Word"), n); }
    item& segment(std::size_t n) { return nth(utt->get_relation("Segment"), n); }
};

TEST(ItemEval, WithoutDefault) {
    language_fixture f;
    // Starts from the SylStructure item of segment 0, which is the w of "one".
    const item& w = f.segment(0).get_in_relation("SylStructure");  // "w" in the first syllable of "one"
    struct row {
        const item* start;
        std::string spec;
        std::string expected;
    };
    const item& two = f.word(1);
    // Own features are read where present; "kind" comes from the language function, which reads
    // the item's name. Without a default, a missing item, function or feature propagates as an
    // error, and the path is checked only as far as the walk goes.
    const row rows[] = {
        {&w, "name", "w"},
        {&w, "parent.stress", "0"},
        {&w, "parent.n.stress", "1"},
        {&w, "parent.parent.name", "one"},
        {&w, "parent.parent.R:Word.n.name", "two"},
        {&w, "R:Segment.n.n.name", "n"},
        {&w, "parent.parent.R:Phrase.parent.name", "phrase"},
        {&w, "kind", "kind of w"},
        {&w, "parent.kind", "kind of syl"},
        {&two, "n.name", "three"},
        {&two, "n.n.name", "Item not found"},
        {&two, "daughter1.name", "Item not found"},
        {&two, "missing", "Feature function not found: missing"},
        {&two, "R:Phrase.parent.missing", "Feature function not found: missing"},
        {&two, "lookup_fails", "Feature not found: x"},
        {&two, "breaks", "broken"},
        {&two, "stress.", "Invalid feature specification"},
        {&two, ".stress", "Invalid feature specification"},
        {&two, "n..name", "three"},
        {&two, ".n.name", "Invalid item path specification"},
        {&two, "n.bogus.name", "Invalid item path component: n.bogus"},
        {&two, "R:.name", "Invalid item path component: R:"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.spec);
        // A successful eval is thrown back as a runtime_error carrying its string, so results and
        // error messages are compared the same way.
        EXPECT_EQ(error_of([&] {
                      const value v = r.start->eval(r.spec);
                      throw std::runtime_error(v.as<std::string>());
                  }),
                  r.expected);
    }
    // These rows fail with distinct exception types, not only with distinct messages.
    EXPECT_THROW(two.eval("n.n.name"), item_not_found);
    EXPECT_THROW(two.eval("missing"), feature_function_not_found);
    EXPECT_EQ(two.eval("number").as<unsigned>(), 5u);
}

TEST(ItemEval, OwnFeatureComesFirstAndEmptyCountsAsAbsent) {
    language_fixture f;
    item& w = f.word(0);
    // With no own "stress" the function's value is used; an own value takes priority, even over a
    // given default.
    EXPECT_EQ(w.eval("stress").as<std::string>(), "from function");
    w.set("stress", "own");
    EXPECT_EQ(w.eval("stress").as<std::string>(), "own");
    EXPECT_EQ(w.eval("stress", value("default")).as<std::string>(), "own");
    // An empty own value counts as absent, so eval falls back to the function, or reports the
    // function missing.
    w.set("stress", value());
    EXPECT_EQ(w.eval("stress").as<std::string>(), "from function");
    w.set("missing", value());
    EXPECT_EQ(error_of([&] { w.eval("missing"); }), "Feature function not found: missing");
}

TEST(ItemEval, WithDefault) {
    language_fixture f;
    const item& two = f.word(1);
    const value x("x");
    struct row {
        std::string spec;
        std::string expected;
    };
    // The default covers a missing item, relation, feature or function, and functions throwing
    // feature_not_found or relation_not_found. Other exceptions from functions propagate, and
    // malformed specs still throw.
    const row rows[] = {
        {"n.name", "three"},
        {"n.n.name", "x"},
        {"R:Nowhere.name", "x"},
        {"missing", "x"},
        {"lookup_fails", "x"},
        {"symbol_fails", "x"},
        {"kind", "kind of two"},
        {"breaks", "broken"},
        {"bad_argument", "bad"},
        {"stress.", "Invalid feature specification"},
        {"n..p.name", "Invalid item path specification"},
        {"nonsense.name", "Invalid item path component: nonsense"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.spec);
        EXPECT_EQ(error_of([&] { throw std::runtime_error(two.eval(r.spec, x).as<std::string>()); }), r.expected);
    }
    // An empty default is returned as it is.
    EXPECT_TRUE(two.eval("n.n.name", value()).empty());
    EXPECT_EQ(two.eval("missing", value(9u)).as<unsigned>(), 9u);
}

TEST(ItemEval, FunctionsComeFromTheLanguageOfTheStartingItem) {
    auto first = std::make_shared<feature_table>();
    first->add("who", [](const item&) { return value("first"); });
    auto second = std::make_shared<feature_table>();
    second->add("who", [](const item& i) { return value("second on " + i.get_name()); });
    // Each utterance gets its own table; in_b shares in_a's features.
    utterance a(first);
    utterance b(second);
    item& in_a = a.add_relation("A").append();
    item& in_b = b.add_relation("B").append(in_a);
    in_b.set("name", "shared");
    // Functions come from the language of the item eval starts from: starting at in_a, "who" uses
    // the first table although it is read on the B item.
    EXPECT_EQ(in_a.eval("R:B.who").as<std::string>(), "first");
    EXPECT_EQ(in_b.eval("who").as<std::string>(), "second on shared");

    // An utterance built without a table has no functions: eval throws without a default and
    // returns the default with one.
    utterance silent;
    item& lone = silent.add_relation("R").append();
    EXPECT_EQ(error_of([&] { lone.eval("who"); }), "Feature function not found: who");
    EXPECT_EQ(lone.eval("who", value("d")).as<std::string>(), "d");
}

TEST(ItemsWithFeature, CountAndFind) {
    language_fixture f;
    utterance& utt = *f.utt;
    // Builds the list in the fixture's utterance, so the "number" function is available below.
    relation& r = add_tree(utt, "Letters", "a b a c a");
    item* first = r.head();
    item* fourth = &nth(r, 3);
    // The walk follows next links from the first item and stops before the end item, or at the
    // list's end when end is null: with end at index 3, only indices 0 to 2 count, giving two a's.
    EXPECT_EQ(count_items_with_feature(first, nullptr, "name", "a"), 3u);
    EXPECT_EQ(count_items_with_feature(first, fourth, "name", "a"), 2u);
    EXPECT_EQ(count_items_with_feature(first, first, "name", "a"), 0u);
    // The next names of indices 0, 1 and 2 are b, a and c, so one matches.
    EXPECT_EQ(count_items_with_feature(first, fourth, "n.name", "a"), 1u);
    EXPECT_EQ(find_item_with_feature(first, nullptr, "name", "c"), fourth);
    EXPECT_EQ(find_item_with_feature(first->next(), nullptr, "name", "a"), &nth(r, 2));
    // find returns the end item when nothing matches before it, and null when end is null.
    EXPECT_EQ(find_item_with_feature(first, fourth, "name", "c"), fourth);
    EXPECT_EQ(find_item_with_feature(first, nullptr, "name", "z"), nullptr);
    EXPECT_EQ(find_item_with_feature(first, &nth(r, 1), "name", "z"), &nth(r, 1));
    // "number" yields an unsigned, and comparing it with a string raises std::bad_cast.
    EXPECT_THROW(count_items_with_feature(first, nullptr, "number", "5"), std::bad_cast);
    EXPECT_THROW(find_item_with_feature(first, nullptr, "n.name.", "a"), std::invalid_argument);
    // The walk evaluates without default: the last item has no next.
    EXPECT_THROW(find_item_with_feature(first, nullptr, "n.name", "z"), item_not_found);
}

}  // namespace
}  // namespace Orvanel
