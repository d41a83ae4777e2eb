// Equalisers: the user-facing option records exchanged as JSON with the page and
// the per-voice equaliser files, and the run-time biquad cascade through which
// output samples pass.
//
// The records are plain values; convert them with boost::json::value_to and
// boost::json::value_from (or the equaliser_settings_* functions). A missing key
// or a value of the wrong kind raises boost::system::system_error carrying the
// JSON library's error code; try_value_to reports the same code without throwing.
//
// An equaliser keeps the history of the signal it filters, so one instance
// serves one stream of samples on one thread at a time.
#pragma once

#include <boost/json/conversion.hpp>
#include <boost/json/system_error.hpp>
#include <boost/json/value.hpp>

#include <cstddef>
#include <map>
#include <string>
#include <vector>

namespace Orvanel {

struct eq_option_t {
    std::string id = "none";
    std::string name;
    std::vector<double> filters;
    double gain = 1.0;
};

// Reads {"id": text, "name": text, "filters": [numbers], "gain": number (optional)};
// other keys are ignored.
boost::json::result<eq_option_t> tag_invoke(boost::json::try_value_to_tag<eq_option_t>,
                                            const boost::json::value& json);
// Writes the keys in the order "id", "name", "gain", "filters".
void tag_invoke(boost::json::value_from_tag, boost::json::value& json, const eq_option_t& option);

struct equaliser_settings {
    // Options by name; the display order is kept apart and need not name the same options.
    std::map<std::string, eq_option_t> options;
    std::vector<std::string> order;
};

boost::json::result<equaliser_settings> tag_invoke(boost::json::try_value_to_tag<equaliser_settings>,
                                                   const boost::json::value& json);
void tag_invoke(boost::json::value_from_tag, boost::json::value& json, const equaliser_settings& settings);

// {"options": {name: option, ...}, "order": [names]}; both keys are required.
// Of two members with the same name in "options" the first is kept.
equaliser_settings equaliser_settings_from_json(const boost::json::value& json);
// "options" first, then "order".
boost::json::value equaliser_settings_to_json(const equaliser_settings& settings);

// The coefficients of one second-order section, normalised so that a0 = 1:
// y[n] = b0 x[n] + b1 x[n-1] + b2 x[n-2] - a1 y[n-1] - a2 y[n-2].
struct biquad_coefficients {
    double b0 = 1.0;
    double b1 = 0.0;
    double b2 = 0.0;
    double a1 = 0.0;
    double a2 = 0.0;
};

// A cascade of biquad sections followed by an output gain. Each section reads the
// previous section's output (the first reads the input); the histories start at
// zero and persist from call to call.
class equaliser {
public:
    equaliser(const std::vector<biquad_coefficients>& sections, double gain);

    // Builds the cascade an option describes: its filters are taken five at a time
    // as b0, b1, b2, a1, a2 of one section each, in order, and its gain is the
    // output gain. std::invalid_argument when the count is not a multiple of five.
    explicit equaliser(const eq_option_t& option);

    // Copies carry the history with them and filter on independently.
    equaliser(const equaliser& other);
    equaliser& operator=(const equaliser& other);
    equaliser(equaliser&& other) noexcept;
    equaliser& operator=(equaliser&& other) noexcept;
    ~equaliser() = default;

    // Filters one sample; allocates nothing.
    double process(double x);

    std::size_t section_count() const { return sections_.size(); }
    double gain() const { return gain_; }

private:
    struct section {
        double b0, b1, b2, a1, a2;
        const double* in0 = nullptr;
        const double* in1 = nullptr;
        const double* in2 = nullptr;
        double y0 = 0.0, y1 = 0.0, y2 = 0.0;
    };

    // Points every section's inputs at the values that feed it.
    void wire();

    double x0_ = 0.0, x1_ = 0.0, x2_ = 0.0;
    std::vector<section> sections_;
    double gain_ = 1.0;
};

}  // namespace Orvanel
