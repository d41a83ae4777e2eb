// What item evaluation asks of an utterance's language: the feature function of
// a name, evaluated on an item. The language library implements it; keeping the
// interface here lets the utterance model stay below that library.
#pragma once

#include <optional>
#include <string_view>

#include "core/value.hpp"

namespace Orvanel {

class item;

class feature_lookup {
public:
    virtual ~feature_lookup() = default;

    // The value of the feature function registered under exactly this name,
    // evaluated on the item; nothing when no function has the name. Whatever the
    // function raises passes through. Called from any thread that may read the
    // utterance; must not change the lookup.
    virtual std::optional<value> eval_feature(std::string_view name, const item& target) const = 0;
};

}  // namespace Orvanel
