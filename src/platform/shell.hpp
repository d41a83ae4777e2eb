// Opening addresses and files with the program the desktop associates with them.
// Nothing goes through a command line: the address or file is handed to the
// desktop's launcher as one value. Both operations report whether the launch was
// accepted; callers may ignore it. Safe from any thread.
#pragma once

#include <string>
#include <string_view>

namespace Orvanel::platform {

// True for an absolute http or https address with a host and nothing but
// printable, non-space ASCII in it (internationalised addresses arrive
// percent-encoded from the page).
bool is_web_address(std::string_view address);

class shell {
public:
    virtual ~shell() = default;
    // Opens a web address in the default browser; anything that is not
    // is_web_address is refused (false) without being launched.
    virtual bool open_address(const std::string& address) = 0;
    // Opens a local file (absolute path) with its associated program.
    virtual bool open_file(const std::string& path) = 0;
    // True when the desktop has a program of its own for the file's type: an
    // unknown type, or one that only a generic archive or text handler opens,
    // counts as none.
    virtual bool has_program_for(const std::string& path) = 0;
};

// The desktop's launcher through GIO.
class gio_shell final : public shell {
public:
    bool open_address(const std::string& address) override;
    bool open_file(const std::string& path) override;
    bool has_program_for(const std::string& path) override;
};

}  // namespace Orvanel::platform
