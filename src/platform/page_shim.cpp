/*
 * Builds the JavaScript texts that run the page side of the bridge, and reads the messages the
 * page posts back. page_shim_script installs the bridge once per page, page_bind_script asks it to
 * define one function per bound name, and page_resolve_script settles one pending promise. Every
 * value placed in a script is serialised as a JSON string literal, so quotes and backslashes in it
 * stay inside the literal. parse_page_call accepts only an object whose id, name and params are
 * all strings.
 */
#include "platform/page_shim.hpp"

#include <boost/json.hpp>

namespace Orvanel::platform {

namespace json = boost::json;

// The shim returns at once when the bridge already exists, so running it twice keeps the first
// bridge and its pending calls. Ids join a random per-page prefix to a counter, giving "prefix-1",
// "prefix-2", and so on. If the arguments cannot be stringified, or postMessage throws, the
// promise is rejected at once and its id is never left in pending.
std::string page_shim_script() {
    // The bridge object is neither writable nor configurable, so the page cannot
    // swap it for one of its own; the pending calls live in its closure.
    return R"js((function () {
  if (window.__orvanel_bridge) return;
  var handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers[)js" +
           json::serialize(json::string(page_message_handler)) + R"js(];
  var pending = Object.create(null);
  var prefix = Math.random().toString(36).slice(2) + "-";
  var next = 0;
  var bridge = Object.freeze({
    define: function (name) {
      window[name] = function () {
        var args = Array.prototype.slice.call(arguments);
        return new Promise(function (resolve, reject) {
          var params;
          try { params = JSON.stringify(args); } catch (e) { reject(e); return; }
          var id = prefix + (++next);
          pending[id] = { resolve: resolve, reject: reject };
          try {
            handler.postMessage(JSON.stringify({ id: id, name: name, params: params }));
          } catch (e) { delete pending[id]; reject(e); }
        });
      };
    },
    resolve: function (id, status, result) {
      var call = pending[id];
      if (!call) return;
      delete pending[id];
      var value;
      if (result !== "") {
        try { value = JSON.parse(result); } catch (e) { call.reject(e); return; }
      }
      if (status === 0) call.resolve(value); else call.reject(value);
    }
  });
  Object.defineProperty(window, "__orvanel_bridge", { value: bridge, writable: false, configurable: false });
})();
)js";
}

// The guard makes the script do nothing, rather than throw, in a page where the shim has not run.
std::string page_bind_script(const std::string& name) {
    return "window.__orvanel_bridge && window.__orvanel_bridge.define(" + json::serialize(json::string(name)) + ");\n";
}

// The result reaches the page as a string, which the bridge parses itself. For example, id "p-3",
// status 0 and result "[1]" give resolve("p-3", 0, "[1]"), and the promise resolves with [1].
std::string page_resolve_script(const std::string& id, int status, const std::string& result) {
    return "window.__orvanel_bridge && window.__orvanel_bridge.resolve(" + json::serialize(json::string(id)) + ", " +
           std::to_string(status) + ", " + json::serialize(json::string(result)) + ");";
}

std::optional<page_call> parse_page_call(std::string_view message) {
    json::error_code ec;
    json::value value = json::parse(message, ec);
    // Text that is not valid JSON yields nothing.
    if (ec) return std::nullopt;
    const json::object* object = value.if_object();
    if (object == nullptr) return std::nullopt;
    const json::value* id = object->if_contains("id");
    const json::value* name = object->if_contains("name");
    const json::value* params = object->if_contains("params");
    // All three fields must be strings; params stays the unparsed JSON text of the argument array,
    // as the shim sends it.
    if (id == nullptr || name == nullptr || params == nullptr || !id->is_string() || !name->is_string() ||
        !params->is_string())
        return std::nullopt;
    return page_call{std::string(id->get_string()), std::string(name->get_string()),
                     std::string(params->get_string())};
}

}  // namespace Orvanel::platform
