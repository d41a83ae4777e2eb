// A number kept within a range: unsigned 32-bit or real. Every candidate is
// clamped into [minimum, maximum], so any number is accepted (a real NaN is not).
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <type_traits>

#include "core/number_text.hpp"
#include "core/property.hpp"

namespace Orvanel {

template <typename T>
class numeric_property : public property<T> {
    static_assert(std::is_same_v<T, std::uint32_t> || std::is_same_v<T, double>,
                  "numeric settings hold unsigned 32-bit or real numbers");

public:
    // "Invalid range" (std::invalid_argument) unless minimum <= default <= maximum.
    numeric_property(std::string name, T default_value, T minimum, T maximum)
        : property<T>(std::move(name), default_value), minimum_(minimum), maximum_(maximum) {
        if (!(minimum <= default_value && default_value <= maximum)) throw std::invalid_argument("Invalid range");
    }

    T get_minimum() const noexcept { return minimum_; }
    T get_maximum() const noexcept { return maximum_; }

    // A number at the start of the text (leading white space skipped, the rest
    // ignored); an unsigned setting refuses a minus sign and numbers above 2^32-1.
    bool set_from_string(const std::string& text) override {
        if constexpr (std::is_same_v<T, double>) {
            auto number = read_real_number(text);
            return number && this->set_value(*number);
        } else {
            auto number = read_unsigned_number(text);
            if (!number || *number > std::numeric_limits<std::uint32_t>::max()) return false;
            return this->set_value(static_cast<std::uint32_t>(*number));
        }
    }

    boost::json::value to_json() const override {
        if constexpr (std::is_same_v<T, double>)
            return boost::json::value(this->get());
        else
            return boost::json::value(static_cast<std::uint64_t>(this->get()));
    }

    // Real: any JSON number. Unsigned: a JSON integer in [0, 2^32-1] or a JSON
    // double holding such an integer. Anything else (strings too) is refused.
    bool set_from_json(const boost::json::value& value) override {
        try {
            if constexpr (std::is_same_v<T, double>) {
                if (!value.is_number()) return false;
                return this->set_value(value.to_number<double>());
            } else {
                constexpr auto top = std::numeric_limits<std::uint32_t>::max();
                if (value.is_int64()) {
                    auto n = value.get_int64();
                    return n >= 0 && static_cast<std::uint64_t>(n) <= top && this->set_value(static_cast<T>(n));
                }
                if (value.is_uint64()) {
                    auto n = value.get_uint64();
                    return n <= top && this->set_value(static_cast<T>(n));
                }
                if (value.is_double()) {
                    double d = value.get_double();
                    return d >= 0 && d <= top && std::floor(d) == d && this->set_value(static_cast<T>(d));
                }
                return false;
            }
        } catch (const std::exception&) {
            return false;
        }
    }

    bool check_value(const T& candidate, T& out) const override {
        if constexpr (std::is_same_v<T, double>) {
            if (std::isnan(candidate)) return false;
        }
        out = candidate < minimum_ ? minimum_ : (maximum_ < candidate ? maximum_ : candidate);
        return true;
    }

private:
    const T minimum_;
    const T maximum_;
};

}  // namespace Orvanel
