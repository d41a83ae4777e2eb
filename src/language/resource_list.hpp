// The catalogue of installed resources of one kind (languages or voices): the
// registered infos by name, matched without regard to case and iterated in that
// order; second names (aliases) of entries; and the (format, revision) of the
// folder each name came from, which decides between several folders of one
// resource.
//
// Threads: filled by the constructor of the derived list; afterwards only read,
// from any thread, without a lock.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "core/unicode.hpp"

namespace Orvanel {

// A folder's (format, revision); compared format first.
using resource_version = std::pair<std::uint32_t, std::uint32_t>;

template <typename Info>
class resource_list {
public:
    using resource_map = std::map<std::string, std::shared_ptr<Info>, unicode_iless_compare>;
    using const_iterator = typename resource_map::const_iterator;

    virtual ~resource_list() = default;
    resource_list(const resource_list&) = delete;
    resource_list& operator=(const resource_list&) = delete;

    // True when no folder of exactly this name was registered, or the
    // registered one is older than the given version.
    bool is_newer(const std::string& name, const resource_version& version) const {
        auto found = versions_.find(name);
        return found == versions_.end() || found->second < version;
    }

    // The entry named so (an alias first becomes its registered name; the name
    // is then matched without regard to case), or end() when there is none or
    // its info is not enabled.
    const_iterator find(const std::string& name) const {
        auto alias = aliases_.find(name);
        auto found = resources_.find(alias == aliases_.end() ? name : alias->second);
        if (found == resources_.end() || !found->second->is_enabled()) return resources_.end();
        return found;
    }
    // The same lookup under the name the voice code uses.
    const_iterator find_enabled(const std::string& name) const { return find(name); }

    const_iterator begin() const { return resources_.begin(); }
    const_iterator end() const { return resources_.end(); }
    std::size_t size() const { return resources_.size(); }
    bool empty() const { return resources_.empty(); }

    const resource_map& get_resources() const noexcept { return resources_; }
    const std::map<std::string, std::string>& get_aliases() const noexcept { return aliases_; }
    const std::map<std::string, resource_version>& get_versions() const noexcept { return versions_; }

protected:
    resource_list() = default;

    // Files the info under its own name, unless a folder of that exact name
    // with an equal or newer version is registered already. An entry whose
    // name compares equal without regard to case gets the new info and keeps
    // its key. A non-empty alias is mapped to the info's name. True when filed.
    bool add_resource(std::shared_ptr<Info> info, const resource_version& version, const std::string& alias = {}) {
        const std::string name = info->get_name();
        if (!is_newer(name, version)) return false;
        resources_[name] = std::move(info);
        versions_[name] = version;
        if (!alias.empty()) aliases_[alias] = name;
        return true;
    }

private:
    resource_map resources_;
    std::map<std::string, std::string> aliases_;
    std::map<std::string, resource_version> versions_;
};

// The first position at or after pos whose info is enabled, or end.
template <typename Iterator>
Iterator next_enabled_resource(Iterator pos, Iterator end) {
    while (pos != end && !pos->second->is_enabled()) ++pos;
    return pos;
}

}  // namespace Orvanel
