// The page side of the web view's bridge and the texts that cross it.
//
// The shim runs at document start in the top frame. It defines a hidden bridge
// object; each bound name becomes a function that returns a promise and posts
// the JSON text {"id", "name", "params"} to the script message handler, params
// being the JSON text of the call's argument array. A resolution settles the
// promise by id.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace Orvanel::platform {

// The name of the script message handler the shim posts to.
inline constexpr char page_message_handler[] = "orvanel";

std::string page_shim_script();
// Defines window[name] as a bound function (name is JSON-escaped).
std::string page_bind_script(const std::string& name);
// Settles call id with the result text (both JSON-escaped into the script).
std::string page_resolve_script(const std::string& id, int status, const std::string& result);

struct page_call {
    std::string id;
    std::string name;
    std::string params;
};

// Reads one posted call; nothing for a message of another shape.
std::optional<page_call> parse_page_call(std::string_view message);

}  // namespace Orvanel::platform
