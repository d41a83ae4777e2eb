// Tree blocks: tokens, questions, tree headers and tree bodies.
#include "synthesis/hts/hts_model.hpp"
#include "synthesis/hts/hts_tree.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Orvanel {
namespace {

// Checks the parser for voice-model tree blocks, from the pattern tokenizer up to whole blocks of
// questions and trees. Each helper wraps a string as an in-memory file from HTS_fopen_from_data
// and passes it to the tokenizer, the question loader or HTS_Model_load_tree. load_block captures
// stderr around the load so a test can compare the exact warning text. The table-driven tests pair
// inputs with the expected tokens, patterns, header states or load results, and a failed load must
// leave the model with no questions and no trees. The last test builds a chain of 200000 question
// nodes to show that a very deep tree loads.
std::vector<std::string> pattern_tokens(std::string_view data) {
    auto f = HTS_fopen_from_data(data);
    std::vector<std::string> out;
    std::string t;
    while (HTS_get_pattern_token(f.get(), t)) out.push_back(t);
    return out;
}

TEST(HtsTreeBlock, PatternTokens) {
    struct row {
        std::string data;
        std::vector<std::string> expected;
    };
    // Quotes are stripped, and an empty quoted pair only separates tokens. A brace block that is
    // glued to text stays whole, while spaced braces split apart. Unquoted commas and tabs do not
    // split a token, and whitespace alone or a lone quote gives no tokens.
    const std::vector<row> rows = {
        {"QS \"L-a\" {*-a+*,\"*/x:1\"}", {"QS", "L-a", "{*-a+*,\"*/x:1\"}"}},
        {"{ \"*-a\",\"*-b\" }", {"{", "*-a", ",", "*-b", "}"}},
        {"{ a,b }", {"{", "a,b", "}"}},
        {"'it''s' \"two words\"", {"it", "s", "two words"}},
        {"a\tb", {"a\tb"}},
        {"end", {"end"}},
        {"   \n ", {}},
        {"\"", {}},
    };
    for (const auto& r : rows) EXPECT_EQ(pattern_tokens(r.data), r.expected) << r.data;
}

TEST(HtsTreeBlock, QuestionsKeepTheirPatternsInOrder) {
    struct row {
        std::string data;
        bool loads;
        std::string name;
        std::vector<std::string> patterns;
    };
    // A name followed by a closed brace list loads its patterns in order, and a name followed by a
    // plain word loads with none. A cut-off list, or a name with nothing after it, fails and
    // leaves the name and patterns empty.
    const std::vector<row> rows = {
        {"C-a { \"*-a+*\",\"*-b+*\" }", true, "C-a", {"*-a+*", "*-b+*"}},
        {"C-a { *-a+*,*-b+* }", true, "C-a", {"*-a+*,*-b+*"}},
        {"Lone x", true, "Lone", {}},
        {"Cut { \"*-a\" ,", false, "", {}},
        {"Open", false, "", {}},
    };
    for (const auto& r : rows) {
        auto f = HTS_fopen_from_data(r.data);
        HTS_Question q;
        EXPECT_EQ(HTS_Question_load(&q, f.get()), r.loads) << r.data;
        EXPECT_EQ(q.name, r.name) << r.data;
        EXPECT_EQ(q.patterns, r.patterns) << r.data;
    }
}

TEST(HtsTreeBlock, TreeHeaders) {
    struct row {
        std::string token;
        std::size_t state;
        std::vector<std::string> patterns;
    };
    // Each of these tokens parses. A missing, malformed or zero state index gives state 0 with no
    // patterns, overwriting the preset 99. A parenthesised list splits at commas.
    const std::vector<row> rows = {
        {"{*}[2]", 2, {"*"}},
        {"{(*-a+*,*-b+*)}[3]", 3, {"*-a+*", "*-b+*"}},
        {"mcep_s4[4]", 4, {}},
        {"{*}[0]", 0, {}},
        {"{*}[2", 0, {}},
        {"{*}[x2]", 0, {}},
        {"QS", 0, {}},
    };
    for (const auto& r : rows) {
        std::size_t state = 99;
        std::vector<std::string> patterns;
        EXPECT_TRUE(HTS_Tree_parse_header(r.token, state, patterns)) << r.token;
        EXPECT_EQ(state, r.state) << r.token;
        EXPECT_EQ(patterns, r.patterns) << r.token;
    }
    // Only an unclosed pattern list makes parsing fail, and its warning quotes the header.
    std::size_t state = 0;
    std::vector<std::string> patterns;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(HTS_Tree_parse_header("{(*-a+*[2]", state, patterns));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "\nWarning: HTS_Tree_load: Header {(*-a+*[2] has no closing brace.\n");
}

// One load's return value, the model as the load left it, and all stderr text written during the
// call.
struct loaded {
    bool ok;
    HTS_Model model;
    std::string diagnostics;
};

loaded load_block(const std::string& block) {
    loaded l;
    auto f = HTS_fopen_from_data(block);
    testing::internal::CaptureStderr();
    l.ok = HTS_Model_load_tree(&l.model, f.get());
    l.diagnostics = testing::internal::GetCapturedStderr();
    return l;
}

TEST(HtsTreeBlock, LoadsQuestionsAndTreesOfAModel) {
    // Node lines give index, question, then the no-child and yes-child. A quoted negative number
    // names a node, and a word such as dur_s2_3 is a leaf with pdf 3. The second tree is a bare
    // leaf with no braces.
    const auto l = load_block(
        "QS \"C-a\" { \"*-a+*\" }\n"
        "QS \"L-b\" { \"*^b-*\",\"b^*\" }\n"
        "{*}[2]\n"
        "{\n"
        "0 \"C-a\" \"-1\" \"dur_s2_1\"\n"
        "-1 \"L-b\" \"dur_s2_3\" \"dur_s2_2\"\n"
        "}\n"
        "{*}[3] \"dur_s3_1\"");
    ASSERT_TRUE(l.ok) << l.diagnostics;
    ASSERT_EQ(l.model.ntree, 2u);
    ASSERT_EQ(l.model.question.size(), 2u);
    EXPECT_EQ(l.model.question[1].patterns, (std::vector<std::string>{"*^b-*", "b^*"}));
    const HTS_Tree& t = l.model.tree[0];
    EXPECT_EQ(t.state, 2u);
    // Node 0 is the root, and yes and no are indices into nodes.
    const HTS_Node& root = t.nodes[0];
    EXPECT_EQ(root.question, 0u);
    EXPECT_EQ(t.nodes[root.yes].pdf, 1u);
    const HTS_Node& inner = t.nodes[root.no];
    EXPECT_EQ(inner.index, -1);
    EXPECT_EQ(inner.question, 1u);
    EXPECT_EQ(t.nodes[inner.no].pdf, 3u);
    EXPECT_EQ(t.nodes[inner.yes].pdf, 2u);
    EXPECT_EQ(l.model.tree[1].nodes.size(), 1u);
    EXPECT_EQ(l.model.tree[1].nodes[0].pdf, 1u);
}

TEST(HtsTreeBlock, BadBlocksFailWithTheirWarning) {
    struct row {
        std::string block;
        bool ok;
        std::size_t ntree;
        std::string diagnostics;
    };
    // Blocks without a tree still load with ntree 1, and words before a header are skipped. An
    // unclosed body fails with no warning.
    const std::vector<row> rows = {
        {"QS a { \"x\" }\nQS b { \"y\" }", true, 1, ""},
        {"", true, 1, ""},
        {"{*}[2]\n{\n0 nope -1 l_1\n}", false, 0, "\nWarning: HTS_Tree_load: Cannot find question nope.\n"},
        {"QS q { \"x\" }\n{*}[2]\n{\n-3 q l_1 l_2\n}", false, 0, "\nWarning: HTS_Tree_load: Cannot find node -3.\n"},
        {"QS q { \"x\" }\n{*}[2]\n{\n0 q l_1", false, 0, ""},
        // A child that no line defines, and a leaf without a number, leave a node
        // that a search could not answer.
        {"QS q { \"x\" }\n{*}[2]\n{\n0 q -1 l_1\n}", false, 0,
         "\nWarning: HTS_Tree_load: Node -1 has neither a question nor a pdf.\n"},
        {"{*}[2] leaf", false, 0, "\nWarning: HTS_Tree_load: Node 0 has neither a question nor a pdf.\n"},
        {"{*}[2] {\n}", false, 0, "\nWarning: HTS_Tree_load: Node 0 has neither a question nor a pdf.\n"},
        {"{(*-a[2] l_1", false, 0, "\nWarning: HTS_Tree_load: Header {(*-a[2] has no closing brace.\n"},
        {"ignored words {*}[2] l_7", true, 1, ""},
    };
    for (const auto& r : rows) {
        const auto l = load_block(r.block);
        EXPECT_EQ(l.ok, r.ok) << r.block;
        EXPECT_EQ(l.model.ntree, r.ntree) << r.block;
        EXPECT_EQ(l.diagnostics, r.diagnostics) << r.block;
        // A failed load discards every question and tree read before the failure.
        if (!r.ok) {
            EXPECT_TRUE(l.model.question.empty());
            EXPECT_TRUE(l.model.tree.empty());
        }
    }
}

TEST(HtsTreeBlock, ALongChainOfNodesLoadsWithoutRecursion) {
    // Line i has its no-child at node -(i+1) and its yes-child at leaf l_(i+1), and the last node
    // has two leaves. That makes depth+1 question nodes and depth+2 leaves, 2*depth+3 in all.
    std::string block = "QS q { \"x\" }\n{*}[2]\n{\n";
    const int depth = 200000;
    for (int i = 0; i < depth; ++i)
        block += std::to_string(-i) + " q " + std::to_string(-i - 1) + " l_" + std::to_string(i + 1) + "\n";
    block += std::to_string(-depth) + " q l_1 l_2\n}\n";
    const auto l = load_block(block);
    ASSERT_TRUE(l.ok) << l.diagnostics;
    EXPECT_EQ(l.model.tree[0].nodes.size(), 2u * depth + 3);
}

}  // namespace
}  // namespace Orvanel
