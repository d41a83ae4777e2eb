#include "pkg/curl.hpp"

#include <cstdlib>
#include <cstring>
#include <mutex>

#include <openssl/ssl.h>
#include <openssl/x509_vfy.h>

namespace Orvanel {

const char* const curl_user_agent = "Orvanel";

namespace {

constexpr const char* ca_file_variable = "ORVANEL_KESTRA_CA_FILE";
constexpr long max_redirects = 30;

// Attaches an error buffer to a handle for the life of one operation and detaches
// it on every way out, so that no handle keeps pointing at a dead buffer.
class error_buffer_scope {
public:
    explicit error_buffer_scope(CURL* handle) : handle_(handle) {
        std::memset(buffer_, 0, sizeof buffer_);
        curl_easy_setopt(handle_, CURLOPT_ERRORBUFFER, buffer_);
    }
    ~error_buffer_scope() { curl_easy_setopt(handle_, CURLOPT_ERRORBUFFER, static_cast<char*>(nullptr)); }
    error_buffer_scope(const error_buffer_scope&) = delete;
    error_buffer_scope& operator=(const error_buffer_scope&) = delete;

    curl_error_context context() const { return {handle_, buffer_}; }

private:
    CURL* handle_;
    char buffer_[CURL_ERROR_SIZE];
};

template <typename T>
void set_option(const curl_error_context& context, CURLoption option, T value) {
    curl_check(context, curl_easy_setopt(context.handle, option, value));
}

bool starts_with_plain_http(const std::string& address) {
    static const char prefix[] = "http://";
    if (address.size() < sizeof prefix - 1) return false;
    for (std::size_t i = 0; i < sizeof prefix - 1; ++i) {
        char c = address[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i]) return false;
    }
    return true;
}

// Adds the certificates of the extra CA file to the store that OpenSSL builds from
// the system's certificates; the file is read when the connection is set up.
CURLcode add_ca_file(CURL*, void* ssl_context, void* file) {
    X509_STORE* store = SSL_CTX_get_cert_store(static_cast<SSL_CTX*>(ssl_context));
    if (!store || X509_STORE_load_file(store, static_cast<const std::string*>(file)->c_str()) != 1)
        return CURLE_SSL_CACERT_BADFILE;
    return CURLE_OK;
}

std::size_t write_adapter(char* data, std::size_t size, std::size_t count, void* user) {
    const std::size_t n = size * count;
    if (n == 0) return 0;
    auto* sink = static_cast<curl_byte_sink*>(user);
    try {
        if (sink && *sink && (*sink)(data, n)) return n;
    } catch (...) {
        // An exception never crosses libcurl; it aborts the transfer like false.
    }
    return 0;
}

std::size_t refuse_writes(char*, std::size_t, std::size_t, void*) { return 0; }

int progress_adapter(void* user, curl_off_t download_total, curl_off_t download_now, curl_off_t, curl_off_t) {
    auto* progress = static_cast<curl_progress_function*>(user);
    try {
        if ((*progress)(static_cast<double>(download_total), static_cast<double>(download_now))) return 0;
    } catch (...) {
        // Treated like an answer of false.
    }
    return -1;
}

curl_handle make_handle(bool allow_plain_http) {
    curl_global_setup();
    CURL* raw = curl_easy_init();
    if (!raw) throw std::runtime_error("Cannot create curl easy handle");

    // The extra CA file's name lives as long as the handle: the deleter owns it.
    std::shared_ptr<std::string> ca_file;
    if (const char* value = std::getenv(ca_file_variable); value && *value)
        ca_file = std::make_shared<std::string>(value);
    curl_handle handle(raw, [ca_file](CURL* h) { curl_easy_cleanup(h); });

    error_buffer_scope scope(raw);
    const curl_error_context context = scope.context();
    set_option(context, CURLOPT_FAILONERROR, 1L);
    set_option(context, CURLOPT_FOLLOWLOCATION, 1L);
    set_option(context, CURLOPT_USERAGENT, curl_user_agent);
    set_option(context, CURLOPT_CONNECTTIMEOUT, 10L);
    set_option(context, CURLOPT_LOW_SPEED_LIMIT, 1024L);
    set_option(context, CURLOPT_LOW_SPEED_TIME, 60L);
    set_option(context, CURLOPT_ACCEPT_ENCODING, "");

    // libcurl of this generation follows redirects without limit; a loop must end.
    set_option(context, CURLOPT_MAXREDIRS, max_redirects);
    const char* protocols = allow_plain_http ? "http,https" : "https";
    set_option(context, CURLOPT_PROTOCOLS_STR, protocols);
    set_option(context, CURLOPT_REDIR_PROTOCOLS_STR, protocols);
    if (ca_file) {
        set_option(context, CURLOPT_SSL_CTX_FUNCTION, &add_ca_file);
        set_option(context, CURLOPT_SSL_CTX_DATA, static_cast<void*>(ca_file.get()));
    }
    return handle;
}

}  // namespace

const curl_global_marker& curl_global_setup() {
    static const curl_global_marker marker = [] {
        curl_global_init(CURL_GLOBAL_ALL);
        std::atexit(curl_global_cleanup);
        return curl_global_marker{};
    }();
    return marker;
}

curl_handle make_curl_handle() { return make_handle(false); }

curl_handle make_curl_handle(const std::string& configured_address) {
    return make_handle(starts_with_plain_http(configured_address));
}

void curl_get(const curl_handle& handle, const std::string& address, curl_byte_sink sink,
              curl_progress_function progress) {
    CURL* h = handle.get();
    error_buffer_scope scope(h);
    const curl_error_context context = scope.context();

    // Whatever happens, the handle keeps no pointer into this call's frame.
    struct callbacks_reset {
        CURL* h;
        ~callbacks_reset() {
            curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &refuse_writes);
            curl_easy_setopt(h, CURLOPT_WRITEDATA, static_cast<void*>(nullptr));
            curl_easy_setopt(h, CURLOPT_NOPROGRESS, 1L);
            curl_easy_setopt(h, CURLOPT_XFERINFODATA, static_cast<void*>(nullptr));
        }
    } reset{h};

    set_option(context, CURLOPT_URL, address.c_str());
    set_option(context, CURLOPT_WRITEFUNCTION, &write_adapter);
    set_option(context, CURLOPT_WRITEDATA, static_cast<void*>(&sink));
    if (progress) {
        set_option(context, CURLOPT_NOPROGRESS, 0L);
        set_option(context, CURLOPT_XFERINFOFUNCTION, &progress_adapter);
        set_option(context, CURLOPT_XFERINFODATA, static_cast<void*>(&progress));
    } else {
        set_option(context, CURLOPT_NOPROGRESS, 1L);
    }
    curl_check(context, curl_easy_perform(h));
}

void curl_check(const curl_error_context& context, CURLcode code) {
    if (code == CURLE_OK) return;
    if (context.buffer && context.buffer[0] != '\0') throw curl::exception(code, context.buffer);
    throw curl::exception(code, curl_easy_strerror(code));
}

}  // namespace Orvanel
