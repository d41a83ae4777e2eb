/*
 * Implements the questions and the walk of a decision tree, and loads a tree from its binary form.
 * The loader reads nodes in pre-order: a kind byte, then for a leaf a typed value, and for an
 * internal node a feature name, a typed question, the yes subtree and the no subtree. A walk
 * starts at the root and asks each internal node's question of the feature value it names until it
 * reaches a leaf.
 */
#include "core/dtree.hpp"

#include "core/binary_reader.hpp"
#include "core/item.hpp"
#include "core/path.hpp"

namespace Orvanel {

namespace dtree {

bool less::check(const value& v) const {
    // An empty value counts as 0, so it passes only when n_ is above 0.
    if (v.empty()) return n_ > 0;
    return v.as<unsigned int>() < n_;
}

bool grater::check(const value& v) const {
    if (v.empty()) return false;
    return v.as<unsigned int>() > n_;
}

bool str_equal::check(const value& v) const {
    if (v.empty()) return false;
    return v.as<std::string>() == text_;
}

bool num_equal::check(const value& v) const {
    // A text value is compared with n's decimal digits, so num_equal(5) accepts "5" but not "05".
    if (v.empty()) return n_ == 0;
    if (v.is<std::string>()) return v.as<std::string>() == text_;
    return v.as<unsigned int>() == n_;
}

bool in_list::check(const value& v) const {
    // Stops at the first element that holds; later elements are not asked.
    for (const auto& element : elements_)
        if (element->check(v)) return true;
    return false;
}

value item_features::eval(const std::string& name) const { return item_.eval(name, value()); }

const node* internal_node::get_next_node(const features& f) const {
    // The feature is evaluated afresh at each visit and nothing is stored in the node, which keeps
    // concurrent walks independent.
    return question_->check(f.eval(feature_name_)) ? yes_.get() : no_.get();
}

const value& walk(const node& root, const features& f) {
    const node* current = &root;
    while (!current->is_leaf()) current = current->get_next_node(f);
    return *current->get_value();
}

}  // namespace dtree

namespace {

using namespace dtree;

const char* const format_message = "Incorrect format of the decision tree file";

// Codes as stored in the file; read_node refuses any kind byte above list_kind.
enum node_kind : std::uint8_t { leaf_kind = 0, equal_kind = 1, less_kind = 2, greater_kind = 3, list_kind = 4 };
enum value_type : std::uint8_t { text_type = 0, u8_type = 1, list_type = 2, u16_type = 3 };

// A number operand of the given type; any other type is malformed.
std::uint32_t read_number(binary_reader& in, std::uint8_t type) {
    if (type == u8_type) return in.u8();
    if (type == u16_type) return in.u16();
    // fail is [[noreturn]], so no return follows; a text or list type here, such as a less
    // question with a text operand, is refused.
    in.fail();
}

// A text or number operand that an equality question or a list element compares with.
std::unique_ptr<condition> read_equality(binary_reader& in, std::uint8_t type) {
    if (type == text_type) return std::make_unique<str_equal>(in.str());
    return std::make_unique<num_equal>(read_number(in, type));
}

std::unique_ptr<condition> read_list(binary_reader& in) {
    const std::uint8_t count = in.u8();
    // An empty list is refused; a one-byte count caps a list at 255 elements, which bounds the
    // reserve before any element is read.
    if (count == 0) in.fail();
    std::vector<std::shared_ptr<const condition>> elements;
    elements.reserve(count);
    for (unsigned i = 0; i < count; ++i) {
        const std::uint8_t type = in.u8();
        // Elements may only be equality operands; nested lists are refused.
        if (type == list_type) in.fail();
        elements.push_back(read_equality(in, type));
    }
    return std::make_unique<in_list>(std::move(elements));
}

std::unique_ptr<condition> read_question(binary_reader& in, std::uint8_t kind) {
    const std::uint8_t type = in.u8();
    switch (kind) {
        case equal_kind:
            if (type == list_type) in.fail();
            return read_equality(in, type);
        case less_kind:
            return std::make_unique<less>(read_number(in, type));
        case greater_kind:
            return std::make_unique<grater>(read_number(in, type));
        // Only list_kind reaches this case, because read_node has already handled leaves and
        // refused kinds above 4.
        default:
            if (type != list_type) in.fail();
            return read_list(in);
    }
}

// A node and, for an internal node, its yes subtree and then its no subtree.
std::unique_ptr<node> read_node(binary_reader& in, std::size_t depth) {
    // The root is level 1, so a chain of 1000 levels loads and a 1001st fails, which bounds the
    // recursion.
    if (depth > max_depth) in.fail();
    const std::uint8_t kind = in.u8();
    if (kind == leaf_kind) {
        const std::uint8_t type = in.u8();
        // Any type other than text falls through to read_number, which refuses the list type.
        if (type == text_type) return std::make_unique<leaf_node>(value(in.str()));
        return std::make_unique<leaf_node>(value(static_cast<unsigned int>(read_number(in, type))));
    }
    if (kind > list_kind) in.fail();
    std::string feature_name = in.str();
    auto question = read_question(in, kind);
    // The yes subtree is read whole before the no subtree, matching the pre-order layout.
    auto yes = read_node(in, depth + 1);
    auto no = read_node(in, depth + 1);
    return std::make_unique<internal_node>(std::move(feature_name), std::move(question), std::move(yes),
                                           std::move(no));
}

}  // namespace

std::unique_ptr<dtree::node> load_dtree_from_bytes(std::string_view bytes) {
    binary_reader in(bytes, format_message);
    return read_node(in, 1);
}

// The whole file is read into memory first and then parsed as bytes.
std::unique_ptr<dtree::node> load_dtree(const std::string& path) { return load_dtree_from_bytes(io::read_file(path)); }

}  // namespace Orvanel
