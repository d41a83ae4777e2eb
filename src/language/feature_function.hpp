// A named feature of an utterance item, computed on demand. Every language
// keeps a table of these by exact name; item evaluation falls back on that
// table for the names an item does not carry itself.
//
// Functions hold no mutable state: eval only reads the utterance, so one
// function may be evaluated from any number of threads that read utterances.
#pragma once

#include <string>
#include <utility>

#include "core/value.hpp"

namespace Orvanel {

class item;

class feature_function {
public:
    virtual ~feature_function() = default;
    feature_function(const feature_function&) = delete;
    feature_function& operator=(const feature_function&) = delete;

    // The name the function is registered and found under.
    const std::string& get_name() const noexcept { return name_; }

    // The feature's value for the item, as a new value; failures are exceptions.
    virtual value eval(const item& target) const = 0;

protected:
    explicit feature_function(std::string name) : name_(std::move(name)) {}

private:
    std::string name_;
};

}  // namespace Orvanel
