// Decision-tree files (".dt") for tests, from trees described with small
// builders:
//
//   ask(dt_less, "num_syls", dt_u8(3), leaf(dt_text("short")), leaf(dt_u16(300)))
//   ask_list("name", {dt_text("a"), dt_u8(0)}, leaf(dt_text("in")), leaf(dt_text("out")))
//
// The writer stores what it is given without checking it, so tests can also
// describe malformed files (a node kind of 5, a leaf of value type 2, an empty
// list, a list on an equality question).
#pragma once

#include "support/byte_writer.hpp"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Orvanel::test {

// A value in the file: its type byte (0 text, 1 u8, 3 u16; others are written
// with no data) and its data.
struct dt_operand {
    std::uint8_t type = 0;
    std::string text;
    std::uint16_t number = 0;
};

inline dt_operand dt_text(std::string text) { return {0, std::move(text), 0}; }
inline dt_operand dt_u8(std::uint8_t n) { return {1, {}, n}; }
inline dt_operand dt_u16(std::uint16_t n) { return {3, {}, n}; }
inline dt_operand dt_type(std::uint8_t type) { return {type, {}, 0}; }

enum dt_kind : std::uint8_t { dt_leaf = 0, dt_equal = 1, dt_less = 2, dt_greater = 3, dt_in_list = 4 };

struct dt_node {
    std::uint8_t kind = dt_leaf;
    std::string feature;
    // The leaf's value, or the question's operand unless the question has a list.
    dt_operand operand;
    bool has_list = false;
    std::vector<dt_operand> list;
    std::shared_ptr<const dt_node> yes, no;
};

using dt_tree = std::shared_ptr<const dt_node>;

inline dt_tree leaf(dt_operand v) {
    auto n = std::make_shared<dt_node>();
    n->operand = std::move(v);
    return n;
}

inline dt_tree ask(std::uint8_t kind, std::string feature, dt_operand operand, dt_tree yes, dt_tree no) {
    auto n = std::make_shared<dt_node>();
    n->kind = kind;
    n->feature = std::move(feature);
    n->operand = std::move(operand);
    n->yes = std::move(yes);
    n->no = std::move(no);
    return n;
}

// A question with a list operand (value type 2), of kind 4 unless told otherwise.
inline dt_tree ask_list(std::string feature, std::vector<dt_operand> list, dt_tree yes, dt_tree no,
                        std::uint8_t kind = dt_in_list) {
    auto n = std::make_shared<dt_node>();
    n->kind = kind;
    n->feature = std::move(feature);
    n->has_list = true;
    n->list = std::move(list);
    n->yes = std::move(yes);
    n->no = std::move(no);
    return n;
}

inline void write_dt_operand(byte_writer& out, const dt_operand& v) {
    out.u8(v.type);
    if (v.type == 0) out.str(v.text);
    else if (v.type == 1) out.u8(static_cast<std::uint8_t>(v.number));
    else if (v.type == 3) out.u16(v.number);
}

// The node depth first: the node, its yes subtree, its no subtree.
inline void write_dt_node(byte_writer& out, const dt_node& n) {
    out.u8(n.kind);
    if (n.kind == dt_leaf) {
        write_dt_operand(out, n.operand);
        return;
    }
    out.str(n.feature);
    if (n.has_list) {
        out.u8(2).u8(static_cast<std::uint8_t>(n.list.size()));
        for (const auto& element : n.list) write_dt_operand(out, element);
    } else {
        write_dt_operand(out, n.operand);
    }
    if (n.yes) write_dt_node(out, *n.yes);
    if (n.no) write_dt_node(out, *n.no);
}

inline byte_writer write_dtree(const dt_tree& root) {
    byte_writer out;
    write_dt_node(out, *root);
    return out;
}

}  // namespace Orvanel::test
