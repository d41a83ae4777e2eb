// One number sent with every directory request as query key "mrtf" and set to
// 0 once the server has answered. Kept between runs in the encrypted local file
// dir / name + "_r" (a JSON object {"max": number}) of the first package client
// made in the process. Nothing in this program raises the number.
//
// Threads: any thread; the record's mutex is held for the whole of each
// operation, file work included. No operation raises except for failures of
// the mutex or of memory: a bad file leaves the value as it was, failed writes
// are ignored.
#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "pkg/encrypted_file.hpp"
#include "pkg/package_client.hpp"

namespace Orvanel::pkg {

class report_statistic {
public:
    // The process-wide record, made on first use.
    static report_statistic& instance();

    report_statistic() = default;
    report_statistic(const report_statistic&) = delete;
    report_statistic& operator=(const report_statistic&) = delete;

    // Sets the file and loads it the first time; later calls do nothing.
    void load_once(const std::string& folder, const std::string& name, const local_file_key& key);
    // {"mrtf": the value in the general form of 6 significant digits}.
    query_map query_params();
    // The value becomes 0 and is saved.
    void reset();

private:
    void load();
    void save();

    std::mutex mutex_;
    std::string path_;
    std::string key_name_ = "max";
    double value_ = 0;
    std::optional<local_file_key> key_;
};

// The number under key_name in a statistic file's content (a JSON object);
// nothing when the object has no such member. The JSON library's errors when
// the content is not JSON, not an object, or the member is not a number.
std::optional<double> read_statistic(std::string_view content, std::string_view key_name);

// A number in the streams' general form with the classic locale: 0, 2.5, 1.23457e+06.
std::string format_statistic(double value);

}  // namespace Orvanel::pkg
