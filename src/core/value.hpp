// Feature values: the typed data that items carry, feature functions return and
// decision trees test. A value owns at most one container; copies are deep.
// Values carry no locks: a value may be read from several threads at once, but
// whoever changes one must have it to itself.
#pragma once

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>

namespace Orvanel {

// A word's stress: whether any was given, and the stressed syllables counted
// from the start (bit n-1 for syllable n) and from the end (bit m-1 for the
// m-th syllable from the end, 1 being the last).
struct stress_pattern {
    static constexpr std::uint32_t none_given = 0;
    static constexpr std::uint32_t stressed_given = 1;
    static constexpr std::uint32_t unstressed = 2;

    std::uint32_t kind = none_given;
    std::uint32_t from_start = 0;
    std::uint32_t from_end = 0;

    // Marks syllable n stressed: 1..32 from the start, -32..-1 from the end; any
    // other number changes nothing.
    void set(int n);

    bool operator==(const stress_pattern&) const = default;
};

// Writes the pattern as "kind:from_start:from_end", the masks in hexadecimal.
std::ostream& operator<<(std::ostream& out, const stress_pattern& p);

class value {
public:
    class container {
    public:
        virtual ~container() = default;
        virtual std::unique_ptr<container> clone() const = 0;
        virtual std::ostream& print(std::ostream& out) const = 0;
    };

    template <class T>
    class concrete_container final : public container {
    public:
        explicit concrete_container(T data) : data_(std::move(data)) {}
        std::unique_ptr<container> clone() const override { return std::make_unique<concrete_container>(data_); }
        std::ostream& print(std::ostream& out) const override { return out << data_; }
        const T& data() const { return data_; }

    private:
        T data_;
    };

    value() = default;
    value(const std::string& text) : c_(std::make_unique<concrete_container<std::string>>(text)) {}
    value(std::string&& text) : c_(std::make_unique<concrete_container<std::string>>(std::move(text))) {}
    value(const char* text) : value(std::string(text)) {}
    value(std::string_view text) : value(std::string(text)) {}
    value(unsigned int n) : c_(std::make_unique<concrete_container<unsigned int>>(n)) {}
    value(bool b) : c_(std::make_unique<concrete_container<bool>>(b)) {}
    // A real number, such as a segment's duration factor "dur_mod"; it prints
    // as the stream prints a double.
    value(double d) : c_(std::make_unique<concrete_container<double>>(d)) {}
    value(const stress_pattern& p) : c_(std::make_unique<concrete_container<stress_pattern>>(p)) {}
    // Any other type (a signed or narrower number, a float, a character) would
    // silently become something else; it must be converted by the caller.
    template <class T>
    value(T) = delete;

    value(const value& other) : c_(other.c_ ? other.c_->clone() : nullptr) {}
    value(value&&) noexcept = default;
    value& operator=(const value& other) {
        auto copy = other.c_ ? other.c_->clone() : nullptr;
        c_ = std::move(copy);
        return *this;
    }
    value& operator=(value&&) noexcept = default;
    ~value() = default;

    bool empty() const { return !c_; }

    template <class T>
    bool is() const {
        if (!c_) return false;
        const container& c = *c_;
        return typeid(c) == typeid(concrete_container<T>);
    }

    // The data as T; std::bad_cast when the value holds another type or nothing.
    template <class T>
    const T& as() const {
        if (!is<T>()) throw std::bad_cast();
        return static_cast<const concrete_container<T>&>(*c_).data();
    }

    // Prints the data; an empty value prints nothing.
    std::ostream& print(std::ostream& out) const { return c_ ? c_->print(out) : out; }

private:
    std::unique_ptr<container> c_;
};

inline std::ostream& operator<<(std::ostream& out, const value& v) { return v.print(out); }

}  // namespace Orvanel
