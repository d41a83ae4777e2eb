/*
 * Opens web addresses and local files through GIO's default-application launcher, and guesses from
 * a file's name whether a dedicated program exists for it. open_address launches only what
 * is_web_address accepts, and open_file turns the path into a file URI first. A launch error is
 * freed and shows only as a false result.
 */
#include "platform/shell.hpp"

#include <gio/gio.h>

#include <memory>

namespace Orvanel::platform {

namespace {

// Only ASCII letters are folded, so "HTTPS" equals "https"; every other byte must match exactly.
bool ascii_iequal(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

struct uri_deleter {
    // Lets unique_ptr release the parsed GUri on every return path of is_web_address.
    void operator()(GUri* uri) const { g_uri_unref(uri); }
};

bool launch_uri(const char* uri) {
    GError* error = nullptr;
    gboolean launched = g_app_info_launch_default_for_uri(uri, nullptr, &error);
    if (error != nullptr) g_error_free(error);
    return launched == TRUE;
}

}  // namespace

bool is_web_address(std::string_view address) {
    if (address.empty()) return false;
    for (unsigned char c : address)
        if (c <= 0x20 || c >= 0x7f) return false;
    std::string text(address);
    std::unique_ptr<GUri, uri_deleter> uri(g_uri_parse(text.c_str(), G_URI_FLAGS_NONE, nullptr));
    if (!uri) return false;
    const char* scheme = g_uri_get_scheme(uri.get());
    const char* host = g_uri_get_host(uri.get());
    // An address without a host, such as "http:foo", is refused even when its scheme is http.
    if (scheme == nullptr || host == nullptr || host[0] == '\0') return false;
    return ascii_iequal(scheme, "http") || ascii_iequal(scheme, "https");
}

bool gio_shell::open_address(const std::string& address) {
    if (!is_web_address(address)) return false;
    return launch_uri(address.c_str());
}

bool gio_shell::open_file(const std::string& path) {
    GError* error = nullptr;
    // The conversion fails, and false is returned, for a path that is not absolute.
    gchar* uri = g_filename_to_uri(path.c_str(), nullptr, &error);
    if (uri == nullptr) {
        if (error != nullptr) g_error_free(error);
        return false;
    }
    bool launched = launch_uri(uri);
    g_free(uri);
    return launched;
}

bool gio_shell::has_program_for(const std::string& path) {
    gboolean uncertain = FALSE;
    // Only the file name is used for the guess, because no file data is passed.
    gchar* type = g_content_type_guess(path.c_str(), nullptr, 0, &uncertain);
    if (type == nullptr) return false;
    bool found = false;
    // Types every desktop opens with a generic handler say nothing about the file.
    static const char* const generic[] = {"application/octet-stream", "application/zip", "text/plain",
                                          "application/x-zerosize"};
    // Unknown types and the listed generic types count as having no program, even when the desktop
    // has a default handler for them.
    bool is_generic = g_content_type_is_unknown(type);
    for (const char* g : generic) is_generic = is_generic || g_content_type_equals(type, g);
    if (!is_generic) {
        // The returned application is only tested for existence and then released.
        if (GAppInfo* app = g_app_info_get_default_for_type(type, FALSE)) {
            found = true;
            g_object_unref(app);
        }
    }
    g_free(type);
    return found;
}

}  // namespace Orvanel::platform
