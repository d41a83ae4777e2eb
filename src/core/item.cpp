/*
 * Implements item creation, linking, removal, navigation by path and feature evaluation. Items of
 * one relation form doubly linked sibling chains under a parent. At each end of a chain the link
 * is kept in the parent's first or last child, or, at top level, in the relation's head or tail,
 * and every link and unlink step updates whichever of these applies. make registers a new item in
 * the shared data's relations map before it is linked, and unlink_and_free removes that entry
 * again before deleting. eval splits a spec into path and name, walks the path with follow_path
 * and step, and then uses the stored feature or the language's feature function.
 */
#include "core/item.hpp"

#include <stdexcept>

#include "core/exception.hpp"
#include "core/utterance.hpp"

namespace Orvanel {

namespace {

// Lives for the whole program, so the reference that a tolerant get returns for an absent feature
// never dangles.
const value empty_value;

[[noreturn]] void invalid_path() { throw std::invalid_argument("Invalid item path specification"); }

[[noreturn]] void invalid_component(std::string_view path) {
    throw std::invalid_argument("Invalid item path component: " + std::string(path));
}

// One component of an item path; the whole path is given for the message.
const item* step(const item& current, std::string_view component, std::string_view path) {
    // Short components are matched by length first. A one- or two-character component other than
    // n, p, nn or pp is rejected here, so "R:" with no relation name never reaches the prefix test
    // below.
    switch (component.size()) {
    case 1:
        if (component[0] == 'n') return current.next();
        if (component[0] == 'p') return current.prev();
        invalid_component(path);
    case 2:
        // Gives null rather than dereferencing when the first step already leads nowhere.
        if (component == "nn") return current.next() ? current.next()->next() : nullptr;
        if (component == "pp") return current.prev() ? current.prev()->prev() : nullptr;
        invalid_component(path);
    default:
        break;
    }
    if (component.starts_with("R:")) return current.find_in_relation(component.substr(2));
    if (component == "parent") return current.parent();
    // Accepts daughter1, daughter2 and daughtern; daughter2 is null when there is no first child
    // or the first child has no next sibling.
    if (component.size() == 9 && component.starts_with("daughter")) {
        switch (component[8]) {
        case '1':
            return current.first_child();
        case '2':
            return current.first_child() ? current.first_child()->next() : nullptr;
        case 'n':
            return current.last_child();
        default:
            invalid_component(path);
        }
    }
    // For a top-level item, the relation's head and tail take the place of the parent's first and
    // last child.
    if (component == "first") return current.parent() ? current.parent()->first_child() : current.get_relation().head();
    if (component == "last") return current.parent() ? current.parent()->last_child() : current.get_relation().tail();
    // Any other word, such as "parents" or "firsts", is rejected with the whole path in the
    // message.
    invalid_component(path);
}

}  // namespace

// Private, so every item comes through make and is registered in its data's relations map.
item::item(relation& owner, std::shared_ptr<shared_data> data) : data_(std::move(data)), relation_(&owner) {}

utterance& item::get_utterance() { return relation_->get_utterance(); }
const utterance& item::get_utterance() const { return relation_->get_utterance(); }

item* item::find_in_relation(std::string_view relation_name) {
    const auto it = data_->relations.find(relation_name);
    return it == data_->relations.end() ? nullptr : it->second;
}

const item* item::find_in_relation(std::string_view relation_name) const {
    return const_cast<item*>(this)->find_in_relation(relation_name);
}

std::unique_ptr<item> item::make(relation& owner, std::shared_ptr<shared_data> data) {
    // Checked before anything is allocated, so on failure neither the data nor the relation
    // changes.
    if (data->relations.contains(owner.get_name())) throw duplicate_item();
    std::unique_ptr<item> fresh(new item(owner, std::move(data)));
    // The map stores a raw pointer; the unique_ptr keeps ownership until one of the link functions
    // releases it.
    fresh->data_->relations.emplace(owner.get_name(), fresh.get());
    return fresh;
}

item& item::link_after(std::unique_ptr<item> fresh) {
    // From here on the item is owned by the linked structure and is freed only by the delete in
    // unlink_and_free.
    item* n = fresh.release();
    n->parent_ = parent_;
    n->prev_ = this;
    n->next_ = next_;
    // Without a next sibling, the new item becomes the end of whichever chain this item ends: its
    // parent's children or the relation's top level.
    if (next_) {
        next_->prev_ = n;
    } else if (parent_) {
        parent_->last_child_ = n;
    } else {
        relation_->tail_ = n;
    }
    next_ = n;
    return *n;
}

item& item::link_before(std::unique_ptr<item> fresh) {
    item* n = fresh.release();
    n->parent_ = parent_;
    n->next_ = this;
    n->prev_ = prev_;
    if (prev_) {
        prev_->next_ = n;
    } else if (parent_) {
        parent_->first_child_ = n;
    } else {
        relation_->head_ = n;
    }
    prev_ = n;
    return *n;
}

item& item::link_as_last_child(std::unique_ptr<item> fresh) {
    // With existing children this is linking after the last child; link_after then copies parent_
    // and moves last_child_. Otherwise the new item is both the first and the last child.
    if (last_child_) return last_child_->link_after(std::move(fresh));
    item* n = fresh.release();
    n->parent_ = this;
    first_child_ = last_child_ = n;
    return *n;
}

// Forms without an argument start from empty data. Forms with another item share its data, so e.g.
// insert_after(*this) always raises duplicate_item, because this thing is already in this
// relation.
item& item::insert_after() { return link_after(make(*relation_, std::make_shared<shared_data>())); }
item& item::insert_after(item& other) { return link_after(make(*relation_, other.data_)); }
item& item::insert_before() { return link_before(make(*relation_, std::make_shared<shared_data>())); }
item& item::insert_before(item& other) { return link_before(make(*relation_, other.data_)); }
item& item::append_child() { return link_as_last_child(make(*relation_, std::make_shared<shared_data>())); }
item& item::append_child(item& other) { return link_as_last_child(make(*relation_, other.data_)); }

void item::unlink_and_free() {
    // Drops the registration first, so the shared data never keeps a pointer to the freed item.
    // The data itself lives on while items in other relations still hold it.
    data_->relations.erase(relation_->get_name());
    if (prev_) {
        prev_->next_ = next_;
    } else if (parent_) {
        parent_->first_child_ = next_;
    } else {
        relation_->head_ = next_;
    }
    if (next_) {
        next_->prev_ = prev_;
    } else if (parent_) {
        parent_->last_child_ = prev_;
    } else {
        relation_->tail_ = prev_;
    }
    // After this nothing may touch the item; remove reads the parent before calling.
    delete this;
}

void item::remove() {
    // Children first, depth first, without recursion: descend to a leaf, free it,
    // go on with its parent's next first child.
    item* current = this;
    // For A with children B (which has child C) and D: descend to C and free it, back to B, which
    // now has no child, so free it; back to A, descend to D and free it. A then has no children,
    // so the loop stops.
    while (true) {
        while (current->first_child_) current = current->first_child_;
        if (current == this) break;
        // Read before the free, because the item is deleted by it.
        item* up = current->parent_;
        current->unlink_and_free();
        current = up;
    }
    unlink_and_free();
}

bool item::has_feature(std::string_view name) const { return data_->features.contains(name); }

const value& item::get(std::string_view name, bool tolerant) const {
    const auto it = data_->features.find(name);
    if (it != data_->features.end()) return it->second;
    if (tolerant) return empty_value;
    throw feature_not_found(std::string(name));
}

const std::string& item::get_name() const { return get("name").as<std::string>(); }

// Assigning in place keeps the map node, so references to this and other features stay valid; a
// name is copied only when it is new.
void item::set(std::string_view name, value v) {
    const auto it = data_->features.find(name);
    if (it != data_->features.end()) {
        it->second = std::move(v);
    } else {
        data_->features.emplace(std::string(name), std::move(v));
    }
}

value item::eval(std::string_view spec) const {
    const auto [path, name] = split_feature_spec(spec);
    const item* target = this;
    if (!path.empty()) {
        target = follow_path(*this, path);
        if (!target) throw item_not_found();
    }
    const auto it = target->data_->features.find(name);
    // A stored but empty value counts as absent, so the feature function runs instead. The
    // language always comes from this item's utterance.
    if (it != target->data_->features.end() && !it->second.empty()) return it->second;
    const auto& language = get_utterance().get_language();
    if (language) {
        if (auto result = language->eval_feature(name, *target)) return std::move(*result);
    }
    throw feature_function_not_found(std::string(name));
}

// Only lookup_error from the function is caught here. A malformed spec or path still raises
// std::invalid_argument, and other errors of the function pass through.
value item::eval(std::string_view spec, const value& default_value) const {
    const auto [path, name] = split_feature_spec(spec);
    const item* target = this;
    if (!path.empty()) {
        target = follow_path(*this, path);
        if (!target) return default_value;
    }
    const auto it = target->data_->features.find(name);
    if (it != target->data_->features.end() && !it->second.empty()) return it->second;
    const auto& language = get_utterance().get_language();
    if (!language) return default_value;
    try {
        if (auto result = language->eval_feature(name, *target)) return std::move(*result);
    } catch (const lookup_error&) {
    }
    return default_value;
}

std::pair<std::string_view, std::string_view> split_feature_spec(std::string_view spec) {
    // The last full stop splits the spec: "R:SylStructure.parent.stress" gives the path
    // "R:SylStructure.parent" and the name "stress".
    const auto dot = spec.rfind('.');
    if (dot == std::string_view::npos) return {std::string_view(), spec};
    if (dot == 0 || dot + 1 == spec.size()) throw std::invalid_argument("Invalid feature specification");
    return {spec.substr(0, dot), spec.substr(dot + 1)};
}

const item* follow_path(const item& start, std::string_view path) {
    if (path.empty()) invalid_path();
    const item* current = &start;
    std::size_t pos = 0;
    // The walk stops at the first null. From a first item, "p.xyz" returns null without checking
    // "xyz".
    while (current) {
        const auto dot = path.find('.', pos);
        const auto component = path.substr(pos, dot == std::string_view::npos ? std::string_view::npos : dot - pos);
        if (component.empty()) invalid_path();
        current = step(*current, component, path);
        // A single trailing full stop ends the walk without producing an empty component.
        if (dot == std::string_view::npos || dot + 1 == path.size()) break;
        pos = dot + 1;
    }
    return current;
}

item* follow_path(item& start, std::string_view path) {
    return const_cast<item*>(follow_path(static_cast<const item&>(start), path));
}

const item* find_item_with_feature(const item* first, const item* last, std::string_view spec, std::string_view text) {
    // A null first gives no iterations and returns last. Every item is evaluated without a
    // default, so errors of eval pass through.
    for (const item* i = first; i && i != last; i = i->next()) {
        if (i->eval(spec).as<std::string>() == text) return i;
    }
    return last;
}

item* find_item_with_feature(item* first, item* last, std::string_view spec, std::string_view text) {
    return const_cast<item*>(
        find_item_with_feature(static_cast<const item*>(first), static_cast<const item*>(last), spec, text));
}

// Walks the same range and uses the same test as find_item_with_feature, but counts every match.
std::size_t count_items_with_feature(const item* first, const item* last, std::string_view spec, std::string_view text) {
    std::size_t count = 0;
    for (const item* i = first; i && i != last; i = i->next()) {
        if (i->eval(spec).as<std::string>() == text) ++count;
    }
    return count;
}

}  // namespace Orvanel
