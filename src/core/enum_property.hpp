// Enumerated settings named by words. The word table maps every accepted word
// (compared with unicode_iless, so case does not matter) to its value; the name
// table maps each value to the first word added for it, which is what to_json
// writes. Both tables are filled by the constructor of the subclass or of the
// owning group and never change afterwards, so they are read without the lock.
#pragma once

#include <map>
#include <stdexcept>
#include <string>

#include <utf8.h>

#include "core/property.hpp"
#include "core/unicode.hpp"

namespace Orvanel {

template <typename T>
class enum_property : public property<T> {
public:
    enum_property(std::string name, T default_value) : property<T>(std::move(name), default_value) {}

    // A word already in the table keeps its first value; a value keeps the
    // first non-empty word added for it as its name.
    void add_name(const std::string& word, T value) {
        words_.emplace(word, value);
        auto& name = names_[value];
        if (name.empty()) name = word;
    }

    // The whole text, untrimmed, looked up without regard to case.
    bool set_from_string(const std::string& text) override {
        if (!utf8::is_valid(text.begin(), text.end())) return false;
        auto found = words_.find(text);
        if (found == words_.end()) return false;
        return this->set_value(found->second);
    }

    // The name of the effective value; std::out_of_range when it has none.
    boost::json::value to_json() const override {
        auto found = names_.find(this->get());
        if (found == names_.end()) throw std::out_of_range("invalid map<K, T> key");
        return boost::json::value(found->second);
    }

    // Only a JSON string, read as a word.
    bool set_from_json(const boost::json::value& value) override { return this->set_from_json_string(value); }

    const std::map<std::string, T, unicode_iless_compare>& get_words() const noexcept { return words_; }
    const std::map<T, std::string>& get_names() const noexcept { return names_; }

private:
    std::map<std::string, T, unicode_iless_compare> words_;
    std::map<T, std::string> names_;
};

// An enumerated setting over one of the engine's C-style enumerations.
template <typename T>
class c_enum_property : public enum_property<T> {
public:
    c_enum_property(std::string name, T default_value) : enum_property<T>(std::move(name), default_value) {}
};

}  // namespace Orvanel
