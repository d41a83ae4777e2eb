// The shell's test double: records what would have been opened.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "platform/shell.hpp"

namespace Orvanel::platform {

// Records what would have been opened. open_address applies the same check as
// the real shell.
class fake_shell final : public shell {
public:
    bool open_address(const std::string& address) override;
    bool open_file(const std::string& path) override;
    // True for paths ending in one of the extensions given to add_program_for.
    bool has_program_for(const std::string& path) override;
    void add_program_for(const std::string& extension);

    std::vector<std::string> opened_addresses() const;
    std::vector<std::string> opened_files() const;

private:
    mutable std::mutex mutex_;
    std::vector<std::string> addresses_;
    std::vector<std::string> files_;
    std::vector<std::string> handled_extensions_;
};

}  // namespace Orvanel::platform
