// The folders' test double: fixed answers.
#pragma once

#include <optional>
#include <string>
#include <utility>

#include "platform/folders.hpp"

namespace Orvanel::platform {

// Fixed answers for tests.
class fake_folders final : public folders {
public:
    // Each answer is the value given here; std::nullopt makes a folder look absent.
    fake_folders(std::optional<std::string> common, std::optional<std::string> user)
        : common_(std::move(common)), user_(std::move(user)) {}
    // No lookup is made; the stored value is returned on every call.
    std::optional<std::string> common_data() const override { return common_; }
    std::optional<std::string> user_data() const override { return user_; }

private:
    std::optional<std::string> common_;
    std::optional<std::string> user_;
};

}  // namespace Orvanel::platform
