/*
 * Stores code-point keys in a radix tree: each node holds a fragment of the key, its children as
 * owned pointers and a rule, and a key's node is the one where the concatenated fragments from the
 * root spell it exactly. insert walks the tree, splitting a node where the key diverges
 * mid-fragment, and returns the node for the key so the caller can set its rule. sort orders every
 * child list by first code point, after which insert throws and find_child switches to binary
 * search. The destructor and sort use explicit stacks, so depth never costs native stack frames.
 */
#include "language/userdict/trie.hpp"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace Orvanel::userdict {

namespace {

// A new node takes the fragment from position on, the children and the rule;
// the node keeps the fragment before position and the new node as only child.
void split_node(trie::node& n, std::size_t position) {
    // Example: a node "abcd" split at 2 keeps "ab" and gets one child "cd", which takes the old
    // children and rule.
    auto tail = std::make_unique<trie::node>();
    tail->fragment.assign(n.fragment.begin() + static_cast<std::ptrdiff_t>(position), n.fragment.end());
    tail->children = std::move(n.children);
    tail->rule = std::move(n.rule);
    n.fragment.resize(position);
    n.children.clear();
    n.children.push_back(std::move(tail));
}

}  // namespace

// The binary search is correct only after sort; among one node's children first code points are
// distinct, because insert follows an existing child rather than adding a second one with the same
// first value.
const trie::node* trie::node::find_child(std::uint32_t first_value, bool sorted) const {
    if (sorted) {
        const auto found = std::lower_bound(children.begin(), children.end(), first_value,
                                            [](const std::unique_ptr<node>& child, std::uint32_t value) {
                                                return child->fragment.front() < value;
                                            });
        return found != children.end() && (*found)->fragment.front() == first_value ? found->get() : nullptr;
    }
    for (const auto& child : children)
        if (child->fragment.front() == first_value) return child.get();
    return nullptr;
}

trie::trie() : root_(std::make_unique<node>()) {}

trie::~trie() {
    // Frees node by node, so that a deep tree does not nest destructor calls.
    std::vector<std::unique_ptr<node>> pending;
    pending.push_back(std::move(root_));
    while (!pending.empty()) {
        // current is destroyed at the end of each iteration, after its children have been moved
        // out, so no destructor recurses.
        std::unique_ptr<node> current = std::move(pending.back());
        pending.pop_back();
        for (auto& child : current->children) pending.push_back(std::move(child));
    }
}

// An empty key returns the root, and an existing key returns its existing node. Example: with
// "abc" stored, inserting "abx" splits "abc" into "ab" and "c" and adds "x" under "ab"; inserting
// "ab" splits the same way and returns the "ab" node.
trie::node& trie::insert(code_points::const_iterator first, code_points::const_iterator last) {
    if (sorted_) throw std::logic_error("Elements cannot be inserted into the trie after it has been sorted");
    node* current = root_.get();
    auto i = first;
    for (;;) {
        // Only the root has an empty fragment, so this matching is skipped for the root alone.
        if (!current->fragment.empty()) {
            std::size_t matched = 0;
            while (i != last && matched < current->fragment.size() && *i == current->fragment[matched]) {
                ++i;
                ++matched;
            }
            if (matched < current->fragment.size()) {
                split_node(*current, matched);
                if (i == last) return *current;
                break;
            }
        }
        if (i == last) return *current;
        node* next = nullptr;
        for (const auto& child : current->children) {
            if (child->fragment.front() == *i) {
                next = child.get();
                break;
            }
        }
        if (!next) break;
        current = next;
    }
    // Both breaks happen with i != last, so the new fragment is never empty, which the front()
    // calls elsewhere rely on.
    auto fresh = std::make_unique<node>();
    fresh->fragment.assign(i, last);
    node& made = *fresh;
    current->children.push_back(std::move(fresh));
    return made;
}

void trie::sort() {
    // Post-order with an explicit stack: a node's children are ordered once
    // every subtree below them has been.
    std::vector<std::pair<node*, bool>> pending{{root_.get(), false}};
    while (!pending.empty()) {
        // The reference stays valid only until the next emplace_back, which is why current is
        // copied into parent before children are pushed.
        auto& [current, expanded] = pending.back();
        if (!expanded) {
            expanded = true;
            node* parent = current;
            for (auto& child : parent->children) pending.emplace_back(child.get(), false);
            continue;
        }
        std::sort(current->children.begin(), current->children.end(),
                  [](const std::unique_ptr<node>& a, const std::unique_ptr<node>& b) {
                      return a->fragment.front() < b->fragment.front();
                  });
        pending.pop_back();
    }
    sorted_ = true;
}

// Only an exact path matches: with only "abc" stored, "ab" gives null, because the key ends inside
// a fragment; an empty key gives the root.
const trie::node* trie::find(const code_points& key) const {
    const node* current = root_.get();
    std::size_t i = 0;
    while (i < key.size()) {
        const node* child = current->find_child(key[i], sorted_);
        if (!child || key.size() - i < child->fragment.size() ||
            !std::equal(child->fragment.begin(), child->fragment.end(), key.begin() + static_cast<std::ptrdiff_t>(i)))
            return nullptr;
        i += child->fragment.size();
        current = child;
    }
    return current;
}

}  // namespace Orvanel::userdict
