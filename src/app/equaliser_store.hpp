// The page's per-voice equaliser settings: "wGetEqs" answers a voice's settings
// from the cache, its file var/voices/<voice>/eqs, or the empty settings;
// "wSetEqs" checks, caches and stores them through tmp/eqs.
//
// Threads: UI thread only; no lock is taken.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>

#include <boost/json/value.hpp>

#include "app/log_function.hpp"
#include "core/equaliser.hpp"

namespace Orvanel::app {

class equaliser_store {
public:
    equaliser_store(std::string var_folder, std::string tmp_folder, log_function log)
        : var_folder_(std::move(var_folder)), tmp_folder_(std::move(tmp_folder)), log_(std::move(log)) {}

    // The request is the JSON text of the call's arguments: [voice, ...] for
    // wGetEqs, [voice, settings, ...] for wSetEqs. A malformed request raises
    // the JSON library's error. get answers the reply's JSON text.
    std::string get_eqs_handler(const std::string& request);
    void set_eqs_handler(const std::string& request);

    boost::json::value get_eqs(const std::string& voice);
    void save_eqs(const std::string& voice, const boost::json::value& settings);
    std::optional<equaliser_settings> load_eqs_file(const std::string& voice) const;
    std::string eqs_path(const std::string& voice) const;

private:
    void log(const std::string& line) const {
        if (log_) log_(line);
    }

    std::string var_folder_;
    std::string tmp_folder_;
    log_function log_;
    std::map<std::string, boost::json::value> eqs_cache_;
};

}  // namespace Orvanel::app
