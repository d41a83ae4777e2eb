/*
 * Tests the compressed trie of code-point keys, where each node holds a fragment and an optional
 * rule. Inserting splits a node's fragment where two keys diverge and returns the node for the
 * key; sort orders the children with the token marks after all other values and then forbids
 * further inserts; find walks the fragments. The helper shape prints a tree as text so that whole
 * structures can be compared.
 */
#include "language/userdict/trie.hpp"

#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "language/userdict/correction.hpp"

namespace Orvanel {
namespace {

using userdict::code_points;
using userdict::end_of_token_mark;
using userdict::start_of_token_mark;
using userdict::trie;

// Each byte becomes one code point, which suits the ASCII keys used here.
code_points key(const std::string& ascii) { return code_points(ascii.begin(), ascii.end()); }

// The tree as text: every node's fragment, with its children in braces and
// "*" when it holds a rule.
std::string shape(const trie::node& n) {
    std::string out;
    // The marks print as "<" and ">" so that the expected shapes stay readable.
    for (std::uint32_t v : n.fragment) out += v == start_of_token_mark ? '<' : v == end_of_token_mark ? '>' : char(v);
    if (n.rule) out += '*';
    if (!n.children.empty()) {
        out += '{';
        // Comparing with the first child puts a comma before every child but the first.
        for (const auto& child : n.children) out += (child == n.children.front() ? "" : ",") + shape(*child);
        out += '}';
    }
    return out;
}

userdict::rule rule_named(const std::string& text) {
    // A rule of a single substring step, so describe shows the key it was stored under.
    return userdict::rule{{std::make_shared<userdict::substring>(key(text))}};
}

TEST(UserdictTrie, InsertingSplitsAndSharesKeyFragments) {
    struct row {
        std::vector<std::string> keys;  // each node found gets a rule
        std::string shape;
    };
    // The root has an empty fragment; e.g. "abc" and "abd" leave an "ab" node without a rule whose
    // children "c" and "d" hold the rules, and the empty key puts its rule on the root itself.
    const std::vector<row> rows = {
        {{"abc", "abd"}, "{ab{c*,d*}}"},
        {{"abc", "abd", "ab"}, "{ab*{c*,d*}}"},
        {{"abc", "ab"}, "{ab*{c*}}"},
        {{"abc", "abc"}, "{abc*}"},
        {{"", "a"}, "*{a*}"},
        {{"abcd", "ab", "abx", "b"}, "{ab*{cd*,x*},b*}"},
    };
    for (const auto& r : rows) {
        trie tree;
        // insert returns a reference to the node for the whole key, which gets the rule here.
        for (const auto& k : r.keys) tree.insert(key(k)).rule = std::make_unique<userdict::rule>(rule_named(k));
        EXPECT_EQ(shape(tree.get_root()), r.shape);
    }

    // The same key gives the same node; a split keeps the longer key's rule below.
    trie tree;
    trie::node& abc = tree.insert(key("abc"));
    abc.rule = std::make_unique<userdict::rule>(rule_named("abc"));
    EXPECT_EQ(&tree.insert(key("abc")), &abc);
    // Inserting a prefix of "abc" splits that node: the new "ab" node has no rule and its child
    // with fragment "c" keeps the rule of "abc".
    trie::node& ab = tree.insert(key("ab"));
    EXPECT_EQ(&tree.insert(key("ab")), &ab);
    EXPECT_EQ(ab.rule, nullptr);
    EXPECT_EQ(ab.children.at(0)->rule->describe(), "(Substring abc)");
    // The empty key ends at the root.
    EXPECT_EQ(&tree.insert(code_points{}), &tree.get_root());
}

TEST(UserdictTrie, SortingOrdersChildrenWithMarksLastAndClosesTheTree) {
    trie tree;
    for (const code_points& k : std::vector<code_points>{
             {end_of_token_mark}, {'z'}, {start_of_token_mark, 'b'}, {start_of_token_mark, 'a'}, {'a', 'z'}, {'a', 'b'}})
        tree.insert(k).rule = std::make_unique<userdict::rule>();
    // Before sorting, children stay in insertion order: ">", "z", "<", then "a", whose children
    // are "z" then "b".
    EXPECT_EQ(tree.find({'a', 'z'}), tree.get_root().children.at(3)->children.at(0).get());
    tree.sort();
    EXPECT_TRUE(tree.is_sorted());
    // After sorting, letters come in value order, then the start mark, then the end mark, at every
    // level.
    EXPECT_EQ(shape(tree.get_root()), "{a{b*,z*},z*,<{a*,b*},>*}");
    EXPECT_NE(tree.find({start_of_token_mark, 'b'}), nullptr);
    // A key that ends exactly at a node's fragment finds that node even when it holds no rule.
    EXPECT_EQ(tree.find({start_of_token_mark}), tree.get_root().children.at(2).get());
    EXPECT_EQ(tree.find({'a', 'y'}), nullptr);
    // A key that goes past a leaf finds nothing.
    EXPECT_EQ(tree.find({'a', 'b', 'c'}), nullptr);
    try {
        tree.insert(key("q"));
        ADD_FAILURE() << "a sorted tree took a key";
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "Elements cannot be inserted into the trie after it has been sorted");
    }
}

TEST(UserdictTrie, ADeepTreeIsSortedSearchedAndFreed) {
    // Every prefix of a long key: a chain of single-value nodes.
    const code_points longest(3000, 'a');
    trie tree;
    // Inserting the longest key first and then each shorter prefix splits the chain one value at a
    // time, giving 3000 nested nodes.
    for (std::size_t n = longest.size(); n > 0; --n)
        tree.insert(longest.begin(), longest.begin() + static_cast<std::ptrdiff_t>(n)).rule = std::make_unique<userdict::rule>();
    tree.sort();
    // Checks lengths 1, 500, 999 and so on up to 2996, each of which must find a node with its
    // rule.
    for (std::size_t n = 1; n <= longest.size(); n += 499) {
        const trie::node* found = tree.find(code_points(n, 'a'));
        ASSERT_NE(found, nullptr);
        EXPECT_NE(found->rule, nullptr);
    }
}

}  // namespace
}  // namespace Orvanel
