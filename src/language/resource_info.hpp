// The description of an installed resource (a language or a voice): its name
// and folder, its settings, and the heavy resource object itself, created on
// the first request, kept, and created again when the description finds it
// stale.
//
// Threads: resource_info_get_instance may be called from any thread; it holds
// the info's own mutex for the whole check-and-create, so concurrent callers
// get the same object and it is built once. The texts are written by the list
// that registers the info, before the info is shared, and only read afterwards.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "core/settings_registry.hpp"

namespace Orvanel {

template <typename T>
class resource_info;

template <typename T>
std::shared_ptr<T> resource_info_get_instance(resource_info<T>& info);

template <typename T>
class resource_info {
public:
    virtual ~resource_info() = default;
    resource_info(const resource_info&) = delete;
    resource_info& operator=(const resource_info&) = delete;

    // Files the resource's settings in the engine's registry. The base has none.
    virtual void register_settings(settings_registry& registry) { (void)registry; }
    virtual bool is_enabled() const { return true; }
    // Whether a created resource must be dropped and created again. Called by
    // resource_info_get_instance with the info's mutex held.
    virtual bool is_stale() { return false; }
    // Builds a new resource object; what it raises passes to the caller of
    // resource_info_get_instance.
    virtual std::shared_ptr<T> create_instance() = 0;

    const std::string& get_name() const noexcept { return name_; }
    const std::string& get_data_path() const noexcept { return data_path_; }
    // Name "." format "." revision, written by the list that registered the info.
    const std::string& get_version_tag() const noexcept { return version_tag_; }
    void set_version_tag(std::string tag) { version_tag_ = std::move(tag); }

protected:
    resource_info(std::string name, std::string data_path) : name_(std::move(name)), data_path_(std::move(data_path)) {}

    // For a derived constructor that learns the name from the resource's own
    // files; never called once the info is shared.
    void set_name(std::string name) { name_ = std::move(name); }

private:
    friend std::shared_ptr<T> resource_info_get_instance<T>(resource_info<T>& info);

    std::string name_;
    std::string data_path_;
    std::string version_tag_;
    std::shared_ptr<T> instance_;
    std::mutex lock_;
};

// The only way to obtain the resource: the cached object, dropped first when
// the info is stale and created when there is none. A failed creation leaves
// the cache empty, so the next request tries again.
template <typename T>
std::shared_ptr<T> resource_info_get_instance(resource_info<T>& info) {
    std::lock_guard guard(info.lock_);
    if (info.is_stale()) info.instance_.reset();
    if (!info.instance_) info.instance_ = info.create_instance();
    return info.instance_;
}

}  // namespace Orvanel
