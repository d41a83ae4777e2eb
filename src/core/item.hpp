// One node of an utterance. Items that stand for one thing (a word, a syllable,
// a segment) in several relations share one feature store, so a feature set
// through any of them is seen through all.
//
// Items are owned by their relation: they are made only through the creation
// operations here and in `relation`, and freed by `remove` or with their
// relation. Navigation returns plain pointers (null at the ends) or, in the
// get_ forms, references that raise item_not_found.
//
// No locks: evaluation only reads, but whoever inserts, removes or sets features
// must have the utterance to itself.
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "core/exception.hpp"
#include "core/value.hpp"

namespace Orvanel {

class relation;
class utterance;

class item {
public:
    struct shared_data {
        // Feature values by name, ordered byte-wise. Nodes of the map keep their
        // place while other features are set, so a reference to one value stays
        // valid until that feature itself is replaced or the thing is released.
        std::map<std::string, value, std::less<>> features;
        // The item of this thing in each relation that holds one.
        std::map<std::string, item*, std::less<>> relations;
    };

    item(const item&) = delete;
    item& operator=(const item&) = delete;

    // Neighbours, or null.
    item* next() { return next_; }
    const item* next() const { return next_; }
    item* prev() { return prev_; }
    const item* prev() const { return prev_; }
    item* parent() { return parent_; }
    const item* parent() const { return parent_; }
    item* first_child() { return first_child_; }
    const item* first_child() const { return first_child_; }
    item* last_child() { return last_child_; }
    const item* last_child() const { return last_child_; }

    // The same neighbours; item_not_found when there is none.
    item& get_next() { return deref(next_); }
    const item& get_next() const { return deref(next_); }
    item& get_prev() { return deref(prev_); }
    const item& get_prev() const { return deref(prev_); }
    item& get_parent() { return deref(parent_); }
    const item& get_parent() const { return deref(parent_); }
    item& get_first_child() { return deref(first_child_); }
    const item& get_first_child() const { return deref(first_child_); }
    item& get_last_child() { return deref(last_child_); }
    const item& get_last_child() const { return deref(last_child_); }

    relation& get_relation() { return *relation_; }
    const relation& get_relation() const { return *relation_; }
    utterance& get_utterance();
    const utterance& get_utterance() const;

    // This thing's item in the named relation: null, or item_not_found, when the
    // thing is not in it.
    item* find_in_relation(std::string_view relation_name);
    const item* find_in_relation(std::string_view relation_name) const;
    item& get_in_relation(std::string_view relation_name) { return deref(find_in_relation(relation_name)); }
    const item& get_in_relation(std::string_view relation_name) const { return deref(find_in_relation(relation_name)); }

    // New items next to or under this one, in the same relation. The forms with
    // another item share that item's features; they raise duplicate_item, and
    // change nothing, when that thing already has an item in this relation.
    item& insert_after();
    item& insert_after(item& other);
    item& insert_before();
    item& insert_before(item& other);
    item& append_child();
    item& append_child(item& other);

    // Removes this item with all its children from the relation and frees them;
    // the item must not be used afterwards.
    void remove();

    bool has_feature(std::string_view name) const;
    // Every stored feature of this thing, by name.
    const std::map<std::string, value, std::less<>>& features() const { return data_->features; }
    // The stored value. An absent name gives a shared empty value when tolerant,
    // else raises feature_not_found.
    const value& get(std::string_view name, bool tolerant = false) const;
    // The own feature "name" as text: feature_not_found or std::bad_cast.
    const std::string& get_name() const;
    // Stores the value under the name, replacing an older one.
    void set(std::string_view name, value v);

    // The feature at the end of a feature path such as
    // "R:SylStructure.parent.stress": the target's own non-empty feature, else
    // the utterance language's feature function of that name evaluated on the
    // target. Raises std::invalid_argument for a malformed path,
    // item_not_found when the path leads nowhere, feature_function_not_found when
    // no function has the name; errors of the function pass through.
    value eval(std::string_view spec) const;
    // As above, but a copy of the default when the path leads nowhere, when no
    // function has the name, or when the function raises a lookup_error.
    value eval(std::string_view spec, const value& default_value) const;

private:
    friend class relation;

    item(relation& owner, std::shared_ptr<shared_data> data);

    template <class T>
    static T& deref(T* p);

    // A new item of this relation on the given data, registered in the data's
    // relations map; duplicate_item before anything is made.
    static std::unique_ptr<item> make(relation& owner, std::shared_ptr<shared_data> data);
    // Links a new item right after / before this one, under the same parent.
    item& link_after(std::unique_ptr<item> fresh);
    item& link_before(std::unique_ptr<item> fresh);
    item& link_as_last_child(std::unique_ptr<item> fresh);
    // Unlinks and frees this item alone (it has no children any more).
    void unlink_and_free();

    std::shared_ptr<shared_data> data_;
    relation* relation_;
    item* next_ = nullptr;
    item* prev_ = nullptr;
    item* parent_ = nullptr;
    item* first_child_ = nullptr;
    item* last_child_ = nullptr;
};

// Splits a feature path at its last full stop into (path, name); no
// full stop gives an empty path. A full stop at either end raises
// std::invalid_argument "Invalid feature specification".
std::pair<std::string_view, std::string_view> split_feature_spec(std::string_view spec);

// Walks an item path such as "R:SylStructure.parent.n" from an item; null when a
// step leads nowhere (the rest is then not examined). A malformed path raises
// std::invalid_argument: "Invalid item path specification", or "Invalid item
// path component: " followed by the whole path.
const item* follow_path(const item& start, std::string_view path);
item* follow_path(item& start, std::string_view path);

// From first along next links up to, not including, last (or the end of the
// chain): how many items evaluate the feature path, without default, to
// exactly the text; and the first such item, or last when none does. A result
// that is not text raises std::bad_cast.
std::size_t count_items_with_feature(const item* first, const item* last, std::string_view spec, std::string_view text);
const item* find_item_with_feature(const item* first, const item* last, std::string_view spec, std::string_view text);
item* find_item_with_feature(item* first, item* last, std::string_view spec, std::string_view text);

template <class T>
T& item::deref(T* p) {
    if (!p) throw item_not_found();
    return *p;
}

}  // namespace Orvanel
