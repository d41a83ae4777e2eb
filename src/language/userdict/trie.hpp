// The prefix tree that holds a user dictionary's rules under their keys (the
// values each rule consumes from the token text, boundary marks included).
// Every node but the root carries a non-empty fragment of key on the edge into
// it; a node with a rule stands for the key spelled from the root down to it.
// Children keep their insertion order until the tree is sorted, then ascend by
// their first value (the marks after every code point); a sorted tree refuses
// insertions.
//
// Walks over the tree (sorting, freeing) use explicit stacks, so keys of any
// length and trees of any depth are safe.
//
// Threads: filled and sorted on one thread; a sorted tree may be read from any
// number of threads.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "language/userdict/correction.hpp"

namespace Orvanel::userdict {

class trie {
public:
    struct node {
        code_points fragment;
        std::vector<std::unique_ptr<node>> children;
        std::unique_ptr<userdict::rule> rule;

        // The child whose fragment begins with the value, or null. Children are
        // searched in order; a sorted tree is searched by halving.
        const node* find_child(std::uint32_t first_value, bool sorted) const;
    };

    trie();
    ~trie();
    trie(const trie&) = delete;
    trie& operator=(const trie&) = delete;

    // The node standing for the key, made or split off as needed; the root for
    // an empty key. After sort(): std::logic_error "Elements cannot be inserted
    // into the trie after it has been sorted".
    node& insert(code_points::const_iterator first, code_points::const_iterator last);
    node& insert(const code_points& key) { return insert(key.begin(), key.end()); }

    // Orders every node's children ascending by their first value, deepest
    // nodes first, and closes the tree to insertions.
    void sort();
    bool is_sorted() const noexcept { return sorted_; }

    // The node that stands for exactly the key, or null.
    const node* find(const code_points& key) const;

    const node& get_root() const noexcept { return *root_; }

private:
    std::unique_ptr<node> root_;
    bool sorted_ = false;
};

}  // namespace Orvanel::userdict
