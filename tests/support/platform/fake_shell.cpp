/*
 * Records what test code asks the shell to open. A mutex guards every list, so calls may come from
 * other threads. Addresses must pass is_web_address before they are recorded, files are always
 * accepted, and has_program_for answers from extensions registered earlier.
 */
#include "support/platform/fake_shell.hpp"

namespace Orvanel::platform {

bool fake_shell::open_address(const std::string& address) {
    // A rejected address is neither recorded nor locked for.
    if (!is_web_address(address)) return false;
    std::lock_guard lock(mutex_);
    addresses_.push_back(address);
    return true;
}

bool fake_shell::open_file(const std::string& path) {
    std::lock_guard lock(mutex_);
    files_.push_back(path);
    return true;
}

bool fake_shell::has_program_for(const std::string& path) {
    std::lock_guard lock(mutex_);
    // A plain case-sensitive suffix test: with "zip" registered, "a.gzip" matches too, but "a.ZIP"
    // does not.
    for (const auto& extension : handled_extensions_)
        if (path.size() >= extension.size() && path.compare(path.size() - extension.size(), extension.size(), extension) == 0)
            return true;
    return false;
}

void fake_shell::add_program_for(const std::string& extension) {
    std::lock_guard lock(mutex_);
    handled_extensions_.push_back(extension);
}

// Returns a copy taken under the lock, so the test can read it while other threads keep appending.
std::vector<std::string> fake_shell::opened_addresses() const {
    std::lock_guard lock(mutex_);
    return addresses_;
}

std::vector<std::string> fake_shell::opened_files() const {
    std::lock_guard lock(mutex_);
    return files_;
}

}  // namespace Orvanel::platform
