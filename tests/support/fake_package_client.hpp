// A package client for tests: its package directory is a map the test fills
// (or none at all), and its dictionary files live under /cache/dicts.
#pragma once

#include <map>
#include <optional>
#include <string>

#include "language/package_client_interface.hpp"

namespace Orvanel::test {

class fake_package_client : public package_client_interface {
public:
    std::optional<published_language> find_language(const std::string& name) const override {
        if (!directory) return std::nullopt;
        auto found = directory->find(name);
        if (found == directory->end()) return std::nullopt;
        return found->second;
    }
    std::string dictionary_path(const std::string& language_name, const std::string& kind) const override {
        return "/cache/dicts/test-dict-" + language_name + "-" + kind;
    }

    // Language name -> record; none: the client holds no directory.
    std::optional<std::map<std::string, published_language>> directory;
};

}  // namespace Orvanel::test
