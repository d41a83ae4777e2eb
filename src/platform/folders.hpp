// The application-data folders of the machine and of the current user.
//   common: machine-wide application data, $XDG_DATA_HOME or ~/.local/share
//   user:   the user's roaming application data, $XDG_CONFIG_HOME or ~/.config
// A folder that cannot be found is an empty optional; the caller names the failure.
// The Linux backend reads the environment at each call; safe from any thread as
// long as nobody changes the environment meanwhile.
#pragma once

#include <optional>
#include <string>

namespace Orvanel::platform {

class folders {
public:
    virtual ~folders() = default;
    virtual std::optional<std::string> common_data() const = 0;
    virtual std::optional<std::string> user_data() const = 0;
};

// The XDG base directories. A variable that is unset, empty or not an absolute
// path is ignored, as the XDG rules ask; then $HOME (absolute, not empty) is used.
class xdg_folders final : public folders {
public:
    std::optional<std::string> common_data() const override;
    std::optional<std::string> user_data() const override;
};

}  // namespace Orvanel::platform
