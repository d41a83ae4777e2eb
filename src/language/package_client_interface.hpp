// What the language descriptions need of the package client, and how they reach
// the client of the current engine without depending on the libraries above
// this one: the package client implements package_client_interface, and the
// engine holder registers a provider that answers the current engine's client.
//
// Threads: every function here may be called from any thread. The provider is
// called without any lock of this file held; it may take the engine holder's
// mutex, and the interface's operations may take the client's own mutex.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace Orvanel {

// One dictionary that the package directory publishes for a language.
struct published_dictionary {
    std::uint64_t version = 0;
    // Every "-!-" in it stands for a line break.
    std::string text;
};

// What the package directory says about one language's dictionaries.
struct published_language {
    std::optional<published_dictionary> system_dictionary;
    std::optional<published_dictionary> user_dictionary;
};

class package_client_interface {
public:
    virtual ~package_client_interface() = default;

    // The record of the language named exactly so in the client's package
    // directory; nothing when the client holds no directory or the directory
    // does not list the language.
    virtual std::optional<published_language> find_language(const std::string& name) const = 0;

    // Where the client keeps the downloaded dictionary of a language; kind is
    // "system" or "user".
    virtual std::string dictionary_path(const std::string& language_name, const std::string& kind) const = 0;
};

// Answers the package client of the current engine, or nothing.
using package_client_provider = std::function<std::shared_ptr<package_client_interface>()>;

// Installs the provider and returns the one it replaces (tests put theirs back).
package_client_provider set_package_client_provider(package_client_provider provider);

// The current engine's package client; nothing when no provider is installed,
// there is no engine or the engine has no client.
std::shared_ptr<package_client_interface> current_package_client();

}  // namespace Orvanel
