// Typed settings. A setting has a name, a default and a current value, knows
// whether it was set explicitly, may fall back on another setting of the same
// type, and can be set from text or JSON and written as JSON.
//
// Effective value: the own value when set, else the fall-back's effective
// value, else the default.
//
// Threads: any thread may read or set a setting once it has a lock (the
// recursive mutex of the first registry that registered it). A setting without
// a lock is not synchronised. Locks are always taken from a setting towards its
// fall-back. Name, exported flag, lock and fall-back are written by the owner
// and the registry while the owners are being built, never concurrently with use.
#pragma once

#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include <boost/json/value.hpp>

namespace Orvanel {

class abstract_property {
public:
    virtual ~abstract_property() = default;
    abstract_property(const abstract_property&) = delete;
    abstract_property& operator=(const abstract_property&) = delete;

    // Parses the text into a value and stores it; false when the text is rejected.
    virtual bool set_from_string(const std::string& text) = 0;
    // Current value back to the default; set flag cleared.
    virtual void reset() = 0;
    // Whether the setting holds an explicitly set value, optionally looking
    // through the fall-back chain.
    virtual bool is_set(bool recursive) const = 0;
    // The effective value as JSON.
    virtual boost::json::value to_json() const = 0;
    // Converts and stores a JSON value; false when it is rejected. Never throws
    // for a rejected or unconvertible value.
    virtual bool set_from_json(const boost::json::value& value) = 0;

    const std::string& get_name() const noexcept { return name_; }
    bool is_exported() const noexcept { return exported_; }
    void set_exported(bool exported) noexcept { exported_ = exported; }
    const std::shared_ptr<std::recursive_mutex>& get_lock() const noexcept { return lock_; }
    void set_lock(std::shared_ptr<std::recursive_mutex> lock) noexcept { lock_ = std::move(lock); }

protected:
    explicit abstract_property(std::string name) : name_(std::move(name)) {}

    // set_from_json of the kinds that read a JSON string as their text: any
    // other JSON kind, and any error while parsing or storing, gives false.
    bool set_from_json_string(const boost::json::value& value) {
        try {
            return value.is_string() && set_from_string(std::string(value.get_string()));
        } catch (const std::exception&) {
            return false;
        }
    }

private:
    std::shared_ptr<std::recursive_mutex> lock_;
    std::string name_;
    bool exported_ = false;
};

// Holds a setting's mutex, when it has one, for the life of the guard.
class settings_lock {
public:
    explicit settings_lock(const abstract_property& setting) : mutex_(setting.get_lock()) {
        if (mutex_) mutex_->lock();
    }
    ~settings_lock() {
        if (mutex_) mutex_->unlock();
    }
    settings_lock(const settings_lock&) = delete;
    settings_lock& operator=(const settings_lock&) = delete;

private:
    std::shared_ptr<std::recursive_mutex> mutex_;
};

template <typename T>
class property : public abstract_property {
public:
    using value_type = T;

    property(std::string name, T default_value)
        : abstract_property(std::move(name)), default_value_(default_value), value_(std::move(default_value)) {}

    // The effective value (a copy).
    T get() const {
        settings_lock lock(*this);
        if (set_) return value_;
        if (fallback_) return fallback_->get();
        return get_default();
    }

    T get_default() const {
        settings_lock lock(*this);
        return default_value_;
    }

    // Stores the candidate through this setting's check, or the fall-back's
    // check when this one rejects it. The value always lands in this setting.
    bool set_value(const T& candidate) {
        settings_lock lock(*this);
        T out{};
        if (check_value(candidate, out) || (fallback_ && fallback_->check_value(candidate, out))) {
            value_ = std::move(out);
            set_ = true;
            return true;
        }
        return false;
    }

    void reset() override {
        settings_lock lock(*this);
        value_ = get_default();
        set_ = false;
    }

    bool is_set(bool recursive) const override {
        settings_lock lock(*this);
        if (set_) return true;
        return recursive && fallback_ && fallback_->is_set(true);
    }

    // Validates a candidate and writes the value to store into out. Called with
    // this setting's lock held when it checks its own candidates; it takes no lock.
    virtual bool check_value(const T& candidate, T& out) const {
        out = candidate;
        return true;
    }

    property* get_fallback() const noexcept { return fallback_; }
    // Not owned; the chain must be finite and without cycles.
    void set_fallback(property* fallback) noexcept { fallback_ = fallback; }

private:
    const T default_value_;
    T value_;
    bool set_ = false;
    property* fallback_ = nullptr;
};

}  // namespace Orvanel
