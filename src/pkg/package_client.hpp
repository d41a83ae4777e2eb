// The engine's link to the data server: a data folder with the cached package
// directory (an encrypted local file), two lock files shared by every process
// that uses the same folder and base name, the downloaded language
// dictionaries, and the directory request. One client exists per (root,
// subdir, name) in a process; get_package_client makes or finds it and keeps
// it until the process ends.
//
// Threads: every operation may be called from any thread. The state mutex is
// held only to copy the directory out or to store a new one. The cache is read
// under dir_data_lock shared and written under it exclusively; a directory
// request holds dir_server_lock exclusively from its cache re-read to its
// acknowledgement. Those two lock the files for other processes and, through
// file_lock's own mutex, for the other threads of this one.
//
// The data server's address carries a user name and a password: it is never
// logged, shown or put into an error message. It has no built-in value: the
// setting data_server_address starts from the environment variable
// ORVANEL_KESTRA_DATA_SERVER_ADDRESS, and a request without one is refused.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include <boost/json/value.hpp>

#include "core/string_property.hpp"
#include "language/package_client_interface.hpp"
#include "pkg/encrypted_file.hpp"
#include "pkg/file_lock.hpp"
#include "pkg/package_directory.hpp"

namespace Orvanel::pkg {

inline constexpr char data_server_address_variable[] = "ORVANEL_KESTRA_DATA_SERVER_ADDRESS";

// Query keys to values, in byte-wise key order.
using query_map = std::map<std::string, std::string>;

class package_client : public package_client_interface {
public:
    // Makes the data folder when missing, loads the used voices and the
    // statistic once per process, and reads the cache (converting an older,
    // unencrypted one). A lock file that cannot be taken, or a cached
    // "upgrade_time" that is no time, raises; a missing or unreadable cache
    // only leaves the directory empty.
    package_client(std::string root, const std::string& subdir, std::string name, std::string app_id,
                   std::string engine_version);
    ~package_client() override;
    package_client(const package_client&) = delete;
    package_client& operator=(const package_client&) = delete;

    std::optional<published_language> find_language(const std::string& language_name) const override;
    // dir / name + "-dict-" + language + "-" + kind; "Invalid dictionary file
    // name" (std::invalid_argument) when that is no plain file name.
    std::string dictionary_path(const std::string& language_name, const std::string& kind) const override;

    // A copy of the directory whose document carries "localTtl" (0 while the
    // directory carries an upgrade time; a "localTtl" of the document itself is
    // kept); nothing when the client has no directory.
    std::optional<package_directory> get_directory() const;

    // Reads the cache (data file) or the older unencrypted file under
    // dir_data_lock shared. status (none on entry) becomes '3' when the lock
    // file cannot be opened, '1' when the file cannot be read, decrypted,
    // parsed or accepted, '2' when the old file was read but not accepted, and
    // stays none when there is no file or it was accepted. file_lock_error when
    // the lock cannot be taken.
    std::optional<package_directory> read_cached_directory(bool use_data_file, std::optional<char>& status);
    // Replaces the cache under dir_data_lock exclusive; the errors of
    // file_lock and write_encrypted_file propagate.
    void write_cached_directory(const boost::json::value& document);

    // The round trip to the data server (directory_request.cpp).
    std::optional<package_directory> do_get_dir_from_server(const query_map& extra = {});

    const std::string& get_root() const noexcept { return root_; }
    const std::string& get_dir() const noexcept { return dir_; }
    const std::string& get_name() const noexcept { return name_; }
    const std::string& get_data_path() const noexcept { return data_path_; }
    const std::string& get_old_path() const noexcept { return old_path_; }
    const std::string& get_app_id() const noexcept { return app_id_; }
    const std::string& get_engine_version() const noexcept { return engine_version_; }
    string_property& get_data_server_address() noexcept { return data_server_address_; }

private:
    void share_data_folder() noexcept;
    void convert_old_directory(package_directory& directory);
    file_lock& data_lock();
    file_lock& server_lock();
    const local_file_key& key();
    void store_directory(package_directory directory);

    std::string root_;
    std::string dir_;
    std::string data_path_;
    std::string old_path_;
    std::string new_path_;
    std::string data_lock_path_;
    std::string server_lock_path_;
    std::string name_;
    std::string app_id_;
    std::string engine_version_;
    // Guards the lazy opening of the two lock handles and of the key.
    std::mutex handles_mutex_;
    std::unique_ptr<file_lock> dir_data_lock_;
    std::unique_ptr<file_lock> dir_server_lock_;
    std::optional<local_file_key> key_;
    mutable std::mutex state_mutex_;
    std::optional<package_directory> directory_;
    string_property data_server_address_;
};

// The directory of a cache file's content (JSON text, nesting depth at most
// 32); nothing when the text is not JSON or not a directory.
std::optional<package_directory> read_directory_cache_text(std::string_view content);

// The cached directory's "upgrade_time", when its document has one. A member
// that is not a string raises the JSON library's error, a text that is no time
// the time parser's.
std::optional<directory_time> cached_upgrade_time(const package_directory& directory);

// The registry's client for (root, subdir, name), made when absent; the app id
// and version of a later call are ignored. A construction failure leaves the
// registry unchanged and propagates.
std::shared_ptr<package_client> get_package_client(const std::string& root, const std::string& subdir,
                                                   const std::string& name, const std::string& app_id,
                                                   const std::string& engine_version);

// Seconds from now until "timestamp" + "ttl" (86400 without one); 0 once
// expired or when the document has no readable time or "ttl".
std::int64_t compute_local_ttl(const boost::json::value& document) noexcept;
std::int64_t compute_local_ttl(const boost::json::value& document, const directory_time& now) noexcept;

// The current time in UTC, whole seconds.
directory_time current_utc_time();

// Makes engines build their package client through get_package_client. Call it
// once before building an engine whose parameters name a package client (the
// library registers nothing by itself, so that linking it in changes nothing).
void install_package_client_factory();

}  // namespace Orvanel::pkg
