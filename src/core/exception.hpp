// The engine's error family. Every class is a runtime error whose only state is
// its message; lookups that find nothing derive from lookup_error so callers can
// tell "absent" from "broken".
#pragma once

#include <stdexcept>
#include <string>

namespace Orvanel {

class exception : public std::runtime_error {
public:
    explicit exception(const std::string& message) : std::runtime_error(message) {}
};

class lookup_error : public exception {
protected:
    explicit lookup_error(const std::string& message) : exception(message) {}
};

class item_not_found : public lookup_error {
public:
    item_not_found() : lookup_error("Item not found") {}
};

class feature_not_found : public lookup_error {
public:
    explicit feature_not_found(const std::string& name) : lookup_error("Feature not found: " + name) {}
};

class relation_not_found : public lookup_error {
public:
    explicit relation_not_found(const std::string& name) : lookup_error("Relation not found: " + name) {}
};

class feature_function_not_found : public lookup_error {
public:
    explicit feature_function_not_found(const std::string& name)
        : lookup_error("Feature function not found: " + name) {}
};

class duplicate_item : public exception {
public:
    duplicate_item() : exception("Item already belongs to this relation") {}
};

// A malformed data file; each reader raises it with its own fixed message.
class file_format_error : public exception {
public:
    explicit file_format_error(const std::string& message) : exception(message) {}
};

namespace io {

class open_error : public exception {
public:
    explicit open_error(const std::string& path) : exception("Unable to open " + path) {}
};

}  // namespace io

}  // namespace Orvanel
