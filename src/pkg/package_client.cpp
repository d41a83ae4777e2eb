/*
 * Makes and serves package clients through a process-wide registry keyed by root, subdir and name,
 * so every caller with those three gets the same client. Construction creates the data folder and
 * loads the reported-string and statistic records under the local file key. It then loads the
 * cached directory from the encrypted data file or, when there is none, from the older plain file,
 * which it converts and rewrites encrypted. Cache reads hold the data lock shared and writes hold
 * it exclusive. state_mutex_ guards directory_, and handles_mutex_ guards the lazily made locks
 * and the key.
 */
#include "pkg/package_client.hpp"

#include <cerrno>
#include <mutex>
#include <shared_mutex>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>

#include <boost/date_time/posix_time/posix_time_types.hpp>
#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

#include "core/json_access.hpp"
#include "core/path.hpp"
#include "pkg/language_dictionaries.hpp"
#include "pkg/report_statistic.hpp"
#include "pkg/reported_string_set.hpp"
#include "synthesis/engine.hpp"

namespace Orvanel::pkg {

namespace {

// The deepest nesting that parsing accepts for a cached directory; deeper text fails to parse and
// counts as no cache.
constexpr int max_json_depth = 32;

// An unset variable gives an empty address.
std::string environment_address() {
    const char* given = std::getenv(data_server_address_variable);
    return given ? given : "";
}

// Creates path and its missing parents, never open to others for writing
// (the process's umask may take away more).
void make_folders(const std::string& path) {
    if (path.empty()) return;
    // Calls mkdir for every prefix that ends before a separator and for the whole path: "/a/b"
    // makes "/a" and then "/a/b". Starting at 1 keeps a leading separator from giving an empty
    // name, and mkdir errors are ignored.
    for (std::size_t pos = 1; pos <= path.size(); ++pos) {
        if (pos != path.size() && path[pos] != path_separator) continue;
        const std::string prefix = path.substr(0, pos);
        ::mkdir(prefix.c_str(), 0755);  // an existing folder is kept as it is
    }
}

// Once made, a client lives for the whole process, because the map keeps a shared_ptr to each.
struct registry {
    std::mutex mutex;
    std::map<std::string, std::shared_ptr<package_client>> clients;
};

registry& client_registry() {
    static registry r;
    return r;
}

}  // namespace

// Current UTC time to the second; any failure of the clock conversion becomes this single
// runtime_error.
directory_time current_utc_time() {
    try {
        return boost::posix_time::second_clock::universal_time();
    } catch (const std::exception&) {
        throw std::runtime_error("could not convert calendar time to UTC time");
    }
}

// Every path derives from dir_ and name. With name "x" the data file is x_data, the old plain file
// x, the temporary x_data.new and the lock files x_data1.lock and x_data2.lock. These initialisers
// rely on root_, dir_ and data_path_ being declared before the members that read them.
package_client::package_client(std::string root, const std::string& subdir, std::string name, std::string app_id,
                               std::string engine_version)
    : root_(std::move(root)),
      dir_(root_.empty() ? subdir : path_join(root_, subdir)),
      data_path_(path_join(dir_, name + "_data")),
      old_path_(path_join(dir_, name)),
      new_path_(data_path_ + ".new"),
      data_lock_path_(data_path_ + "1.lock"),
      server_lock_path_(data_path_ + "2.lock"),
      name_(std::move(name)),
      app_id_(std::move(app_id)),
      engine_version_(std::move(engine_version)),
      data_server_address_("data_server_address", environment_address()) {
    share_data_folder();
    try {
        const auto& file_key = key();
        reported_string_set::instance().load_once(dir_, name_, file_key);
        report_statistic::instance().load_once(dir_, name_, file_key);
    } catch (const std::exception&) {
        // No key (the folder could not be made): the records stay unloaded.
    }
    // The encrypted data file wins; the old plain file is read only when there is no data file,
    // and it is converted when it reads well.
    std::optional<char> status;
    if (is_regular_file(data_path_)) {
        if (auto directory = read_cached_directory(true, status)) {
            // upgrade_time comes from the document's own "upgrade_time" field and stays empty
            // without one.
            directory->upgrade_time = cached_upgrade_time(*directory);
            directory_ = std::move(directory);
        }
    } else if (is_regular_file(old_path_)) {
        if (auto directory = read_cached_directory(false, status)) {
            convert_old_directory(*directory);
            directory_ = std::move(directory);
        }
    }
}

package_client::~package_client() = default;

// Sets ttl to the default and upgrade_time to now, and moves timestamp forward to now only when it
// is older. Both the parsed fields and the JSON document change, so the rewritten file matches the
// record: a timestamp an hour old becomes now.
void package_client::convert_old_directory(package_directory& directory) {
    auto& document = directory.document.as_object();
    document["ttl"] = default_directory_ttl;
    directory.ttl = default_directory_ttl;
    const directory_time now = current_utc_time();
    directory.upgrade_time = now;
    document["upgrade_time"] = format_directory_time(now);
    if (directory.timestamp < now) {
        directory.timestamp = now;
        document["timestamp"] = format_directory_time(now);
    }
    try {
        write_cached_directory(directory.document);
    } catch (const std::exception&) {
        // The old file stays: the conversion runs again at the next start.
    }
}

void package_client::share_data_folder() noexcept {
    // An existing folder means nothing is made; otherwise root and then dir are made, each with
    // its missing parents.
    if (is_directory(dir_)) return;
    make_folders(root_);
    make_folders(dir_);
}

file_lock& package_client::data_lock() {
    std::lock_guard guard(handles_mutex_);
    // Lock files are opened on first use under handles_mutex_, so two threads cannot both open
    // one. A failed open throws and leaves the handle empty, so the next call tries again.
    if (!dir_data_lock_) dir_data_lock_ = std::make_unique<file_lock>(data_lock_path_);
    return *dir_data_lock_;
}

file_lock& package_client::server_lock() {
    std::lock_guard guard(handles_mutex_);
    if (!dir_server_lock_) dir_server_lock_ = std::make_unique<file_lock>(server_lock_path_);
    return *dir_server_lock_;
}

const local_file_key& package_client::key() {
    std::lock_guard guard(handles_mutex_);
    // Loaded once per client. A malformed variable throws and leaves key_ empty, so each later
    // call tries again.
    if (!key_) key_ = load_local_file_key();
    return *key_;
}

std::optional<published_language> package_client::find_language(const std::string& language_name) const {
    std::lock_guard guard(state_mutex_);
    if (!directory_) return std::nullopt;
    return find_published_language(*directory_, language_name);
}

std::string package_client::dictionary_path(const std::string& language_name, const std::string& kind) const {
    return pkg::dictionary_path(dir_, name_, language_name, kind);
}

// Copies under the lock and adds "localTtl" outside it, so the stored directory is not changed. A
// copy with an upgrade_time gets 0, others get the seconds left before timestamp + ttl, and a
// "localTtl" already present is kept.
std::optional<package_directory> package_client::get_directory() const {
    std::optional<package_directory> copy;
    {
        std::lock_guard guard(state_mutex_);
        copy = directory_;
    }
    if (!copy) return copy;
    auto& document = copy->document.as_object();
    if (!document.contains("localTtl"))
        document["localTtl"] = copy->upgrade_time ? std::int64_t{0} : compute_local_ttl(copy->document);
    return copy;
}

void package_client::store_directory(package_directory directory) {
    std::lock_guard guard(state_mutex_);
    directory_ = std::move(directory);
}

std::optional<package_directory> package_client::read_cached_directory(bool use_data_file,
                                                                       std::optional<char>& status) {
    // status steps through '3' (file present), '1' (lock held) and '2' (plain file opened) and is
    // reset on success. Every failure returns nothing and leaves status at the last step reached.
    const std::string& path = use_data_file ? data_path_ : old_path_;
    if (!is_regular_file(path)) return std::nullopt;
    status = '3';
    file_lock* lock = nullptr;
    try {
        // A lock file that cannot be opened counts as no cache rather than an error.
        lock = &data_lock();
    } catch (const file_lock_error&) {
        return std::nullopt;
    }
    // The shared hold keeps out write_cached_directory's exclusive hold, from this process or
    // another one, for the whole read.
    std::shared_lock hold(*lock);
    status = '1';
    try {
        std::string content;
        if (use_data_file) {
            content = read_encrypted_file(path, key());
        } else {
            std::ifstream in(path, std::ios::binary);
            if (!in) return std::nullopt;
            status = '2';
            content.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        auto directory = read_directory_cache_text(content);
        if (directory) status.reset();
        return directory;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// Parse errors and reader exceptions both give nothing; this never throws.
std::optional<package_directory> read_directory_cache_text(std::string_view content) {
    boost::json::parse_options options;
    options.max_depth = max_json_depth;
    boost::system::error_code error;
    const auto document = boost::json::parse(content, error, {}, options);
    if (error) return std::nullopt;
    try {
        return read_directory_json(document);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::optional<directory_time> cached_upgrade_time(const package_directory& directory) {
    const auto* time = json_find(json_as_object(directory.document), "upgrade_time");
    if (!time) return std::nullopt;
    return parse_directory_time(std::string(json_as_string(*time)));
}

void package_client::write_cached_directory(const boost::json::value& document) {
    // The document is serialised before the lock is taken, so the exclusive hold covers only the
    // file write.
    const std::string text = boost::json::serialize(document);
    std::lock_guard hold(data_lock());
    // Written to new_path, synced and renamed over data_path.
    write_encrypted_file(text, data_path_, key());
}

std::shared_ptr<package_client> get_package_client(const std::string& root, const std::string& subdir,
                                                   const std::string& name, const std::string& app_id,
                                                   const std::string& engine_version) {
    // Root "r", subdir "s" and name "n" give the key "r\s\n"; the backslash only separates the
    // parts inside the key.
    const std::string key = root + "\\" + subdir + "\\" + name;
    auto& r = client_registry();
    // The mutex stays held while a client is built, so two threads asking for one key get one
    // client; a slow first build delays every other lookup.
    std::lock_guard guard(r.mutex);
    if (auto found = r.clients.find(key); found != r.clients.end()) return found->second;
    auto client = std::make_shared<package_client>(root, subdir, name, app_id, engine_version);
    r.clients.emplace(key, client);
    return client;
}

// Gives the seconds left until timestamp + ttl, or 0 once that time has passed or when a field is
// missing or unreadable; without "ttl" the default applies. For example, timestamp 10:00:00, ttl
// 3600 and now 10:20:00 give 2400.
std::int64_t compute_local_ttl(const boost::json::value& document, const directory_time& now) noexcept {
    try {
        const auto* object = document.if_object();
        if (!object) return 0;
        const auto* stamp = object->if_contains("timestamp");
        if (!stamp || !stamp->is_string()) return 0;
        const directory_time timestamp = parse_directory_time(std::string(stamp->get_string()));
        std::int64_t ttl = default_directory_ttl;
        if (const auto* given = object->if_contains("ttl")) {
            // to_number throws when the value is no number that fits int32 exactly; the catch
            // below turns that into 0.
            auto exact = given->to_number<std::int32_t>();
            ttl = exact;
        }
        const directory_time expiry = timestamp + boost::posix_time::seconds(ttl);
        if (!(now < expiry)) return 0;
        return (expiry - now).total_seconds();
    } catch (...) {
        return 0;
    }
}

std::int64_t compute_local_ttl(const boost::json::value& document) noexcept {
    try {
        return compute_local_ttl(document, current_utc_time());
    } catch (...) {
        return 0;
    }
}

// Registers the registry lookup as the factory, so clients made through the interface are the same
// shared objects that get_package_client returns.
void install_package_client_factory() {
    set_package_client_factory([](const std::string& root, const std::string& subdir, const std::string& name,
                                  const std::string& app_id,
                                  const std::string& version) -> std::shared_ptr<package_client_interface> {
        return get_package_client(root, subdir, name, app_id, version);
    });
}

}  // namespace Orvanel::pkg
