// Binary decision trees read from ".dt" files. Each internal node asks one
// question about one feature value and passes to its yes child or its no child;
// each leaf holds the answer, a text or a number.
//
// A loaded tree is never changed; walks keep their state locally, so any
// number of threads may walk one tree at once.
#pragma once

#include "core/value.hpp"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Orvanel {

class item;

namespace dtree {

// A question about one value. Numbers compare unsigned; a value of a kind the
// question cannot compare raises std::bad_cast.
class condition {
public:
    virtual ~condition() = default;
    virtual bool check(const value& v) const = 0;
};

// v < n; an empty value counts as 0.
class less final : public condition {
public:
    explicit less(std::uint32_t n) : n_(n) {}
    bool check(const value& v) const override;

private:
    std::uint32_t n_;
};

// v > n; never for an empty value.
class grater final : public condition {
public:
    explicit grater(std::uint32_t n) : n_(n) {}
    bool check(const value& v) const override;

private:
    std::uint32_t n_;
};

// A text equal byte for byte; never for an empty value.
class str_equal final : public condition {
public:
    explicit str_equal(std::string text) : text_(std::move(text)) {}
    bool check(const value& v) const override;

private:
    std::string text_;
};

// The number n, or a text that is n's decimal digits; an empty value counts as 0.
class num_equal final : public condition {
public:
    explicit num_equal(std::uint32_t n) : n_(n), text_(std::to_string(n)) {}
    bool check(const value& v) const override;

private:
    std::uint32_t n_;
    std::string text_;
};

// Holds when any of its questions holds, asked in order.
class in_list final : public condition {
public:
    explicit in_list(std::vector<std::shared_ptr<const condition>> elements) : elements_(std::move(elements)) {}
    bool check(const value& v) const override;

private:
    std::vector<std::shared_ptr<const condition>> elements_;
};

// Where a walk gets its feature values from.
class features {
public:
    virtual ~features() = default;
    virtual value eval(const std::string& name) const = 0;
};

// The features of one item (not owned): a name is a feature path, and
// anything that cannot be found (a path leading nowhere, a name that is neither a
// feature nor a feature function, a function failing with a lookup_error) is an
// empty value. Malformed feature paths raise std::invalid_argument.
class item_features final : public features {
public:
    explicit item_features(const item& target) : item_(target) {}
    value eval(const std::string& name) const override;

private:
    const item& item_;
};

class node {
public:
    virtual ~node() = default;
    // The child the question leads to; null for a leaf.
    virtual const node* get_next_node(const features&) const { return nullptr; }
    // The leaf's value; null for an internal node.
    virtual const value* get_value() const { return nullptr; }
    virtual bool is_leaf() const { return false; }
};

class leaf_node final : public node {
public:
    explicit leaf_node(value v) : value_(std::move(v)) {}
    const value* get_value() const override { return &value_; }
    bool is_leaf() const override { return true; }

private:
    value value_;
};

class internal_node final : public node {
public:
    internal_node(std::string feature_name, std::unique_ptr<const condition> question, std::unique_ptr<const node> yes,
                  std::unique_ptr<const node> no)
        : feature_name_(std::move(feature_name)),
          question_(std::move(question)),
          yes_(std::move(yes)),
          no_(std::move(no)) {}
    const node* get_next_node(const features& f) const override;

private:
    std::string feature_name_;
    std::unique_ptr<const condition> question_;
    std::unique_ptr<const node> yes_;
    std::unique_ptr<const node> no_;
};

// The deepest tree a file may hold, counting the root as level 1. Reading and
// destroying a tree recurse once per level.
constexpr std::size_t max_depth = 1000;

// The leaf a walk from root ends at, and its value.
const value& walk(const node& root, const features& f);

}  // namespace dtree

// Reads a tree from the file at path: io::open_error when it cannot be opened,
// file_format_error "Incorrect format of the decision tree file" when it is
// malformed or deeper than dtree::max_depth.
std::unique_ptr<dtree::node> load_dtree(const std::string& path);

// The same from the bytes of a ".dt" file.
std::unique_ptr<dtree::node> load_dtree_from_bytes(std::string_view bytes);

}  // namespace Orvanel
