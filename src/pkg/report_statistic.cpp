/*
 * Keeps the process-wide statistic, loads and saves it as an encrypted JSON object, and renders it
 * as the "mrtf" query value. load_once fixes the file and key on the first call only. The public
 * operations take mutex_, and the private load and save rely on their caller already holding it.
 */
#include "pkg/report_statistic.hpp"

#include <locale>
#include <sstream>

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

#include "core/json_access.hpp"
#include "core/path.hpp"

namespace Orvanel::pkg {

// The classic locale keeps "." as the decimal point whatever the global locale is, and the default
// precision of 6 gives forms such as 1.23457e+06.
std::string format_statistic(double value) {
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out << value;
    return out.str();
}

report_statistic& report_statistic::instance() {
    static report_statistic record;
    return record;
}

void report_statistic::load_once(const std::string& folder, const std::string& name, const local_file_key& key) {
    std::lock_guard guard(mutex_);
    // A non-empty path marks the record as loaded, so the folders of later clients are ignored.
    if (!path_.empty()) return;
    path_ = path_join(folder, name + "_r");
    key_ = key;
    load();
}

void report_statistic::load() {
    if (path_.empty() || !key_) return;
    try {
        // read_statistic raises on bad content; the catch below keeps the previous value.
        if (const auto value = read_statistic(read_encrypted_file(path_, *key_), key_name_)) value_ = *value;
    } catch (const std::exception&) {
        // The value stays as it was.
    }
}

std::optional<double> read_statistic(std::string_view content, std::string_view key_name) {
    boost::json::error_code error;
    const auto value = boost::json::parse(content, error);
    if (error) throw json_error(error);
    const auto* member = json_find(json_as_object(value), key_name);
    if (!member) return std::nullopt;
    const double number = member->to_number<double>(error);
    if (error) throw json_error(error);
    return number;
}

// Runs under the mutex held by reset and writes {"max": value}; any failure is swallowed.
void report_statistic::save() {
    if (path_.empty() || !key_) return;
    try {
        boost::json::object object;
        object[key_name_] = value_;
        write_encrypted_file(boost::json::serialize(object), path_, *key_);
    } catch (const std::exception&) {
    }
}

query_map report_statistic::query_params() {
    std::lock_guard guard(mutex_);
    return {{"mrtf", format_statistic(value_)}};
}

void report_statistic::reset() {
    std::lock_guard guard(mutex_);
    value_ = 0;
    save();
}

}  // namespace Orvanel::pkg
