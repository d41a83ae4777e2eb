// Relations and utterances. An utterance owns its relations by name; a relation
// owns its items. Both are made only through the utterance (add_relation) and
// are neither copied nor moved, so the back references of items stay valid for
// the utterance's whole life.
//
// No locks: whoever changes an utterance must have it to itself.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "core/feature_lookup.hpp"
#include "core/item.hpp"

namespace Orvanel {

// What the utterance model asks of the voice that is to speak an utterance.
// The voice (Orvanel::voice) implements it.
class utterance_voice {
public:
    virtual ~utterance_voice() = default;
    // Whether the voice lists this utterance type among its extra types.
    virtual bool lists_utterance_type(const std::string& type) const = 0;
};

class relation {
public:
    relation(const relation&) = delete;
    relation& operator=(const relation&) = delete;
    ~relation();

    const std::string& get_name() const { return name_; }
    utterance& get_utterance() { return *utterance_; }
    const utterance& get_utterance() const { return *utterance_; }

    // First and last top-level items, null when the relation is empty.
    item* head() { return head_; }
    const item* head() const { return head_; }
    item* tail() { return tail_; }
    const item* tail() const { return tail_; }
    bool empty() const { return !head_; }

    // A new last or first top-level item, with fresh features or sharing
    // another item's (duplicate_item when that thing is already in this relation).
    item& append();
    item& append(item& other);
    item& prepend();
    item& prepend(item& other);

    // Removes every item.
    void clear();

private:
    friend class item;
    friend class utterance;

    relation(utterance& owner, std::string name) : name_(std::move(name)), utterance_(&owner) {}

    item& link_first(std::unique_ptr<item> fresh);

    std::string name_;
    utterance* utterance_;
    item* head_ = nullptr;
    item* tail_ = nullptr;
};

class utterance {
public:
    // The language answers the feature names that items do not carry (none:
    // every such name is not found). The plain type is "s".
    explicit utterance(std::shared_ptr<const feature_lookup> language = nullptr, std::string type = "s");
    utterance(const utterance&) = delete;
    utterance& operator=(const utterance&) = delete;
    ~utterance();

    // The relation of this name, made empty when it does not exist yet.
    relation& add_relation(std::string_view name);
    // relation_not_found, or null, when there is no relation of this name.
    relation& get_relation(std::string_view name);
    const relation& get_relation(std::string_view name) const;
    relation* find_relation(std::string_view name);
    const relation* find_relation(std::string_view name) const;
    bool has_relation(std::string_view name) const { return find_relation(name) != nullptr; }

    const std::shared_ptr<const feature_lookup>& get_language() const { return language_; }
    const std::shared_ptr<const utterance_voice>& get_voice() const { return voice_; }
    void set_voice(std::shared_ptr<const utterance_voice> voice) { voice_ = std::move(voice); }
    // The speaking-rate factor: above 0 it asks synthesis for that rate (0.5
    // speaks half as fast), 0 (the start) or below asks for none.
    // std::invalid_argument "Invalid speaking rate factor" for NaN or infinity,
    // leaving the factor unchanged.
    double get_rate_factor() const { return rate_factor_; }
    void set_rate_factor(double factor);
    const std::string& get_type() const { return type_; }
    void set_type(std::string type) { type_ = std::move(type); }
    // An optional reference that a caller may attach to the utterance; the
    // analysis only asks whether one is there.
    const std::shared_ptr<const void>& get_aux_ref() const { return aux_ref_; }
    void set_aux_ref(std::shared_ptr<const void> ref) { aux_ref_ = std::move(ref); }

private:
    std::shared_ptr<const feature_lookup> language_;
    std::shared_ptr<const utterance_voice> voice_;
    std::shared_ptr<const void> aux_ref_;
    std::map<std::string, std::unique_ptr<relation>, std::less<>> relations_;
    std::string type_;
    double rate_factor_ = 0.0;
};

}  // namespace Orvanel
