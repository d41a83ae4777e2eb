/*
 * Reads the tree block of a model. A tokenizer splits the text into pattern tokens. Questions and
 * trees are loaded from those tokens, and tree headers are parsed for their state and label
 * patterns. Each tree is stored as a vector of nodes that refer to children and questions by
 * position. Only a tree in which every reachable node either has a pdf or has a question with both
 * children is accepted. Any failure clears the object being loaded.
 */
#include "synthesis/hts/hts_tree.hpp"

#include "synthesis/hts/hts_error.hpp"

#include <climits>
#include <cstring>
#include <unordered_map>

namespace Orvanel {

std::int64_t HTS_parse_integer(const char* text) {
    while (*text == ' ' || *text == '\t' || *text == '\n' || *text == '\r' || *text == '\f' || *text == '\v') ++text;
    bool negative = false;
    if (*text == '+' || *text == '-') negative = *text++ == '-';
    std::int64_t value = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        // Once the value reaches (INT64_MAX - 9) / 10, any further digit saturates it at
        // INT64_MAX. For example, "-12x" gives -12.
        if (value < (INT64_MAX - 9) / 10) value = value * 10 + (*text - '0');
        else value = INT64_MAX;  // saturate instead of overflowing
    }
    return negative ? -value : value;
}

static std::int32_t to_int32(std::int64_t v) {
    return static_cast<std::int32_t>(v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : v);
}

std::size_t HTS_leaf_number(const std::string& token) {
    std::size_t start = token.size();
    while (start > 0 && token[start - 1] >= '0' && token[start - 1] <= '9') --start;
    std::size_t value = 0;
    for (std::size_t i = start; i < token.size(); ++i) {
        if (value > (SIZE_MAX - 9) / 10) return SIZE_MAX;  // no model has that many pdfs
        value = value * 10 + static_cast<std::size_t>(token[i] - '0');
    }
    return value;
}

bool HTS_get_pattern_token(HTS_File* f, std::string& buffer) {
    buffer.clear();
    if (!f || HTS_feof(f)) return false;
    int c = HTS_fgetc(f);
    // Only spaces and line feeds separate tokens here; tabs become part of a token.
    while (c == ' ' || c == '\n') {
        if (HTS_feof(f)) return false;
        c = HTS_fgetc(f);
    }
    if (c < 0) return false;
    bool squote = false, dquote = false;
    // A token may open with a single quote, then a double quote. The matching closing quote ends
    // the token and is not kept, and an unclosed quote reads to the end of the file.
    if (c == '\'') {
        if (HTS_feof(f)) return false;
        squote = true;
        c = HTS_fgetc(f);
    }
    if (c == '"') {
        if (HTS_feof(f)) return false;
        dquote = true;
        c = HTS_fgetc(f);
    }
    if (c < 0) return false;
    // A comma is a token on its own only when it starts a token. Inside an unquoted token it stays
    // part of the text.
    if (c == ',') {
        buffer.push_back(',');
        return true;
    }
    while (c >= 0) {
        if (squote && c == '\'') break;
        if (dquote && c == '"') break;
        if (!squote && !dquote && (c == ' ' || c == '\n')) break;
        buffer.push_back(static_cast<char>(c));
        c = HTS_fgetc(f);
    }
    return true;
}

void HTS_Question_clear(HTS_Question* question) {
    if (!question) return;
    question->name.clear();
    question->patterns.clear();
}

bool HTS_Question_load(HTS_Question* question, HTS_File* f) {
    if (!question || !f) return false;
    HTS_Question_clear(question);
    std::string token;
    if (!HTS_get_pattern_token(f, token)) return false;
    question->name = token;
    if (!HTS_get_pattern_token(f, token)) {
        HTS_Question_clear(question);
        return false;
    }
    // A question without "{" is accepted with no patterns, and the token after its name is
    // consumed.
    if (token != "{") return true;
    for (;;) {
        if (!HTS_get_pattern_token(f, token)) {
            HTS_Question_clear(question);
            return false;
        }
        question->patterns.push_back(token);
        // The token after each pattern is only checked for "}". Any other token, normally ",",
        // continues the list.
        if (!HTS_get_pattern_token(f, token)) {
            HTS_Question_clear(question);
            return false;
        }
        if (token == "}") return true;
    }
}

void HTS_Node_clear(HTS_Node* node) {
    if (node) *node = HTS_Node{};
}

void HTS_Tree_clear(HTS_Tree* tree) {
    if (!tree) return;
    tree->patterns.clear();
    tree->nodes.clear();
    tree->state = 0;
}

static bool is_node_number(const std::string& token) {
    for (char c : token)
        if (!(c == '-' || (c >= '0' && c <= '9'))) return false;
    return true;
}

// Every node that a search can reach must answer: a leaf, or a question with
// both children.
static bool tree_is_complete(const HTS_Tree& tree) {
    std::vector<std::size_t> pending{0};
    while (!pending.empty()) {
        // This is an iterative depth-first walk from the root. A node with a nonzero pdf is a leaf
        // and ends its branch.
        const HTS_Node& node = tree.nodes[pending.back()];
        pending.pop_back();
        if (node.pdf != 0) continue;
        if (node.question == HTS_Node::none || node.yes == HTS_Node::none || node.no == HTS_Node::none) {
            HTS_error(0, "HTS_Tree_load: Node %d has neither a question nor a pdf.\n", node.index);
            return false;
        }
        pending.push_back(node.no);
        pending.push_back(node.yes);
    }
    return true;
}

bool HTS_Tree_load(HTS_Tree* tree, HTS_File* f, const std::vector<HTS_Question>& questions) {
    if (!tree || !f) return false;
    std::string token;
    if (!HTS_get_pattern_token(f, token)) {
        HTS_Tree_clear(tree);
        return false;
    }
    tree->nodes.assign(1, HTS_Node{});
    if (token != "{") {
        // A tree whose body is one leaf token has only a root leaf. A token without trailing
        // digits gives pdf 0 and is refused.
        tree->nodes[0].pdf = HTS_leaf_number(token);
        if (!tree_is_complete(*tree)) {
            HTS_Tree_clear(tree);
            return false;
        }
        return true;
    }
    // The newest node of each number: lines refer to the latest node created with it.
    std::unordered_map<std::int32_t, std::size_t> newest{{0, 0}};
    std::unordered_map<std::string, std::size_t> question_by_name;
    // The questions are walked backwards, so the first question loaded with a given name wins.
    for (std::size_t i = questions.size(); i-- > 0;) question_by_name[questions[i].name] = i;

    for (;;) {
        // The end of the tokens ends the body just as "}" does, and the completeness check then
        // decides.
        if (!HTS_get_pattern_token(f, token) || token == "}") break;
        const std::int32_t number = to_int32(HTS_parse_integer(token.c_str()));
        const auto found = newest.find(number);
        if (found == newest.end()) {
            HTS_error(0, "HTS_Tree_load: Cannot find node %d.\n", number);
            HTS_Tree_clear(tree);
            return false;
        }
        const std::size_t node = found->second;
        if (!HTS_get_pattern_token(f, token)) {
            HTS_Tree_clear(tree);
            return false;
        }
        const auto question = question_by_name.find(token);
        if (question == question_by_name.end()) {
            HTS_error(0, "HTS_Tree_load: Cannot find question %s.\n", token.c_str());
            HTS_Tree_clear(tree);
            return false;
        }
        std::string no_token, yes_token;
        if (!HTS_get_pattern_token(f, no_token) || !HTS_get_pattern_token(f, yes_token)) {
            HTS_Tree_clear(tree);
            return false;
        }
        // A node named again on a later line gets a new question and new children. Its earlier
        // children stay in the vector but are no longer reached from it.
        tree->nodes[node].question = question->second;
        for (const std::string* child : {&no_token, &yes_token}) {
            HTS_Node created;
            // A child token made of digits and minus signs is an internal node identified by that
            // number. Any other token is a leaf whose pdf is its trailing digits.
            if (is_node_number(*child)) created.index = to_int32(HTS_parse_integer(child->c_str()));
            else created.pdf = HTS_leaf_number(*child);
            const std::size_t position = tree->nodes.size();
            tree->nodes.push_back(created);
            newest[created.index] = position;
            (child == &no_token ? tree->nodes[node].no : tree->nodes[node].yes) = position;
        }
    }
    if (!tree_is_complete(*tree)) {
        HTS_Tree_clear(tree);
        return false;
    }
    return true;
}

bool HTS_Tree_parse_header(const std::string& token, std::size_t& state, std::vector<std::string>& patterns) {
    state = 0;
    patterns.clear();
    const std::size_t open = token.find('[');
    // A token without "[" followed by "]" is not a tree header: state stays 0 and the call still
    // succeeds.
    if (open == std::string::npos || token.find(']', open + 1) == std::string::npos) return true;
    const std::int64_t s = HTS_parse_integer(token.c_str() + open + 1);
    // Only digits count right after "[": no space or sign before the number.
    if (open + 1 >= token.size() || token[open + 1] < '0' || token[open + 1] > '9' || s <= 0) return true;
    state = static_cast<std::size_t>(s);
    const std::size_t brace = token.find('{');
    if (brace == std::string::npos) return true;
    // The patterns run from the first "{" to the last "}", so nested braces stay inside the text.
    const std::size_t close = token.rfind('}');
    if (close == std::string::npos || close < brace) {
        HTS_error(0, "HTS_Tree_load: Header %s has no closing brace.\n", token.c_str());
        return false;
    }
    std::size_t left = brace + 1;
    std::size_t right = close;
    // Optional parentheses around the list are dropped. For example, "{(a,b)}" gives the patterns
    // a and b.
    if (left < right && token[left] == '(') ++left;
    if (right > left && token[right - 1] == ')') --right;
    const std::string text = token.substr(left, right - left);
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = text.find(',', start);
        if (comma == std::string::npos) {
            // An empty list, or one that ends with a comma, still adds an empty last pattern.
            patterns.push_back(text.substr(start));
            break;
        }
        patterns.push_back(text.substr(start, comma - start));
        start = comma + 1;
    }
    return true;
}

}  // namespace Orvanel
