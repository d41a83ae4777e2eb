// The tree block of a model: named questions (lists of label patterns) and one
// decision tree per emitting state, whose internal nodes ask a question of the
// label and whose leaves name a pdf of the model.
//
// Grammar (tokens of HTS_get_pattern_token):
//   QS name { pattern , pattern ... }
//   {header patterns}[state] leaf
//   {header patterns}[state] { node question no-child yes-child ... }
//
// Nodes live in their tree's vector and refer to each other and to the model's
// questions by position, so a tree has no cycles and is freed without
// recursion. Thread safety: a loaded tree is read-only; any number of threads
// may search it.
#pragma once

#include "synthesis/hts/hts_file.hpp"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Orvanel {

struct HTS_Question {
    std::string name;
    std::vector<std::string> patterns;
};

struct HTS_Node {
    static constexpr std::size_t none = static_cast<std::size_t>(-1);
    std::int32_t index = 0;        // node number from the block; 0 for the root
    std::size_t pdf = 0;           // leaf number (from 1); 0 for an internal node
    std::size_t yes = none;        // positions in the tree's nodes
    std::size_t no = none;
    std::size_t question = none;   // position in the model's questions
};

struct HTS_Tree {
    std::vector<std::string> patterns;  // which labels the tree serves; none: all
    std::vector<HTS_Node> nodes;        // nodes[0] is the root, then in load order
    std::size_t state = 0;              // emitting state, from 2
};

// Token of a tree block: quotes dropped, "," alone, spaces and line feeds
// separate. False when there is no further token.
bool HTS_get_pattern_token(HTS_File* f, std::string& buffer);

void HTS_Question_clear(HTS_Question* question);
bool HTS_Question_load(HTS_Question* question, HTS_File* f);

void HTS_Node_clear(HTS_Node* node);
void HTS_Tree_clear(HTS_Tree* tree);
// Loads a tree body against the model's questions. Besides the grammar, every
// node reachable from the root must end up a leaf or a node with a question;
// a tree that leaves one without either is refused.
bool HTS_Tree_load(HTS_Tree* tree, HTS_File* f, const std::vector<HTS_Question>& questions);

// Parses a tree header token: the state after "[" (0 when the token is no tree
// header) and the header patterns. False for a header whose "{" has no "}".
bool HTS_Tree_parse_header(const std::string& token, std::size_t& state, std::vector<std::string>& patterns);

// The run of decimal digits at the end of a leaf token, 0 when there is none.
std::size_t HTS_leaf_number(const std::string& token);
// A decimal integer the way the block writes node numbers: leading white
// space, a sign, digits up to the first other character; 0 without digits.
std::int64_t HTS_parse_integer(const char* text);

}  // namespace Orvanel
