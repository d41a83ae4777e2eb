/*
 * Links items into relations and keeps an utterance's relations by name. New items come from
 * item::make, either with fresh shared_data or sharing another item's data_, and are linked after
 * the tail or before the head. An empty relation takes its first item through link_first, which
 * sets both ends. Relations are made only by add_relation and found by string_view through the
 * map's transparent std::less<>.
 */
#include "core/utterance.hpp"

#include "core/exception.hpp"

#include <cmath>
#include <stdexcept>

namespace Orvanel {

// Items are removed before the relation's members go away.
relation::~relation() { clear(); }

void relation::clear() {
    while (tail_) tail_->remove();
}

item& relation::link_first(std::unique_ptr<item> fresh) {
    // Ownership passes to the linked list; the one item is both head and tail.
    item* n = fresh.release();
    head_ = tail_ = n;
    return *n;
}

item& relation::append() {
    auto fresh = item::make(*this, std::make_shared<item::shared_data>());
    // A null tail_ means the relation is empty.
    return tail_ ? tail_->link_after(std::move(fresh)) : link_first(std::move(fresh));
}

item& relation::append(item& other) {
    // Sharing data_ makes both items see the same features.
    auto fresh = item::make(*this, other.data_);
    return tail_ ? tail_->link_after(std::move(fresh)) : link_first(std::move(fresh));
}

item& relation::prepend() {
    auto fresh = item::make(*this, std::make_shared<item::shared_data>());
    return head_ ? head_->link_before(std::move(fresh)) : link_first(std::move(fresh));
}

item& relation::prepend(item& other) {
    auto fresh = item::make(*this, other.data_);
    return head_ ? head_->link_before(std::move(fresh)) : link_first(std::move(fresh));
}

utterance::utterance(std::shared_ptr<const feature_lookup> language, std::string type)
    : language_(std::move(language)), type_(std::move(type)) {}

utterance::~utterance() = default;

void utterance::set_rate_factor(double factor) {
    if (!std::isfinite(factor)) throw std::invalid_argument("Invalid speaking rate factor");
    rate_factor_ = factor;
}

relation& utterance::add_relation(std::string_view name) {
    auto it = relations_.find(name);
    if (it == relations_.end()) {
        // The relation constructor is private to the friend utterance, so std::make_unique cannot
        // reach it.
        std::unique_ptr<relation> fresh(new relation(*this, std::string(name)));
        // An existing relation is returned as it is, never replaced or cleared.
        it = relations_.emplace(std::string(name), std::move(fresh)).first;
    }
    return *it->second;
}

relation* utterance::find_relation(std::string_view name) {
    const auto it = relations_.find(name);
    return it == relations_.end() ? nullptr : it->second.get();
}

const relation* utterance::find_relation(std::string_view name) const {
    // The const overload reuses the non-const lookup, which changes nothing.
    return const_cast<utterance*>(this)->find_relation(name);
}

relation& utterance::get_relation(std::string_view name) {
    if (auto* r = find_relation(name)) return *r;
    throw relation_not_found(std::string(name));
}

const relation& utterance::get_relation(std::string_view name) const {
    return const_cast<utterance*>(this)->get_relation(name);
}

}  // namespace Orvanel
