// An event logger that keeps every line it is given, for tests that check what
// was logged. Safe to call from several threads.
#pragma once

#include <algorithm>
#include <mutex>
#include <string>
#include <tuple>
#include <vector>

#include "core/event_logger.hpp"

namespace Orvanel::test {

class recording_logger : public event_logger {
public:
    using line = std::tuple<std::string, int, std::string>;

    void log(const std::string& tag, int level, const std::string& message) override {
        std::lock_guard guard(mutex_);
        lines_.emplace_back(tag, level, message);
    }

    std::vector<line> lines() const {
        std::lock_guard guard(mutex_);
        return lines_;
    }

    // Whether a line with exactly this tag, level and message was logged.
    bool has(const std::string& tag, int level, const std::string& message) const {
        std::lock_guard guard(mutex_);
        return std::find(lines_.begin(), lines_.end(), line(tag, level, message)) != lines_.end();
    }

    // How many messages start with the prefix.
    std::size_t count_starting(const std::string& prefix) const {
        std::lock_guard guard(mutex_);
        return static_cast<std::size_t>(std::count_if(lines_.begin(), lines_.end(), [&](const line& l) {
            return std::get<2>(l).compare(0, prefix.size(), prefix) == 0;
        }));
    }

private:
    mutable std::mutex mutex_;
    std::vector<line> lines_;
};

}  // namespace Orvanel::test
