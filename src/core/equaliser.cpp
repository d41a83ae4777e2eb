/*
 * Converts equaliser options and settings to and from JSON, and runs a cascade of biquad sections
 * over samples. The flat filters list of an option is cut into groups of five coefficients, one
 * group per section. Each section holds raw pointers to the outputs of the section before it, and
 * the first section reads the input history, so every copy, move or rebuild of the sections must
 * be followed by wire(). process pushes one sample through all sections, then shifts every
 * history.
 */
#include "core/equaliser.hpp"

#include <boost/json/value_from.hpp>
#include <boost/json/value_to.hpp>

#include <stdexcept>
#include <utility>

namespace Orvanel {

namespace json = boost::json;

namespace {

// Wraps a Boost.JSON error enumerator as the error_code carried by a failed result.
json::error_code conversion_error(json::error e) { return json::make_error_code(e); }

}  // namespace

json::result<eq_option_t> tag_invoke(json::try_value_to_tag<eq_option_t>, const json::value& value) {
    const json::object* object = value.if_object();
    if (!object) return conversion_error(json::error::not_object);

    eq_option_t option;
    const json::value* id = object->if_contains("id");
    const json::value* name = object->if_contains("name");
    const json::value* filters = object->if_contains("filters");
    // id, name and filters are all required; if any is missing, the whole conversion fails with
    // not_found.
    if (!id || !name || !filters) return conversion_error(json::error::not_found);

    auto id_text = json::try_value_to<std::string>(*id);
    if (!id_text) return id_text.error();
    option.id = std::move(*id_text);

    auto name_text = json::try_value_to<std::string>(*name);
    if (!name_text) return name_text.error();
    option.name = std::move(*name_text);

    auto coefficients = json::try_value_to<std::vector<double>>(*filters);
    if (!coefficients) return coefficients.error();
    option.filters = std::move(*coefficients);

    // gain is optional; when it is absent the option keeps the gain that a default eq_option_t
    // holds.
    if (const json::value* gain = object->if_contains("gain")) {
        auto number = json::try_value_to<double>(*gain);
        if (!number) return number.error();
        option.gain = *number;
    }
    return option;
}

void tag_invoke(json::value_from_tag, json::value& value, const eq_option_t& option) {
    // The object and the array use the target value's storage, so the parts of the result share
    // one memory resource.
    json::object object(value.storage());
    object.emplace("id", option.id);
    object.emplace("name", option.name);
    object.emplace("gain", option.gain);
    json::array filters(value.storage());
    filters.reserve(option.filters.size());
    for (double coefficient : option.filters) filters.emplace_back(coefficient);
    object.emplace("filters", std::move(filters));
    // gain is always written, even though it is optional on reading; the filters keep their order.
    value = std::move(object);
}

json::result<equaliser_settings> tag_invoke(json::try_value_to_tag<equaliser_settings>, const json::value& value) {
    const json::object* object = value.if_object();
    if (!object) return conversion_error(json::error::not_object);

    const json::value* options = object->if_contains("options");
    const json::value* order = object->if_contains("order");
    if (!options || !order) return conversion_error(json::error::not_found);

    const json::object* members = options->if_object();
    if (!members) return conversion_error(json::error::not_object);

    equaliser_settings settings;
    // An option that fails to convert fails the whole settings; each member key becomes the
    // option's name in the map.
    for (const auto& member : *members) {
        auto option = json::try_value_to<eq_option_t>(member.value());
        if (!option) return option.error();
        settings.options.emplace(std::string(member.key()), std::move(*option));
    }

    // order is taken as given; its names are not checked against the options here.
    auto names = json::try_value_to<std::vector<std::string>>(*order);
    if (!names) return names.error();
    settings.order = std::move(*names);
    return settings;
}

void tag_invoke(json::value_from_tag, json::value& value, const equaliser_settings& settings) {
    json::object options(value.storage());
    for (const auto& [name, option] : settings.options) options.emplace(name, json::value_from(option, value.storage()));
    json::array order(value.storage());
    order.reserve(settings.order.size());
    for (const auto& name : settings.order) order.emplace_back(name);

    json::object object(value.storage());
    object.emplace("options", std::move(options));
    object.emplace("order", std::move(order));
    value = std::move(object);
}

equaliser_settings equaliser_settings_from_json(const json::value& value) {
    // Unlike the try_value_to overloads above, value_to turns a failed conversion into a thrown
    // exception.
    return json::value_to<equaliser_settings>(value);
}

json::value equaliser_settings_to_json(const equaliser_settings& settings) { return json::value_from(settings); }

namespace {

std::vector<biquad_coefficients> sections_of(const eq_option_t& option) {
    // For example, 10 coefficients give two sections and 7 raise invalid_argument; an empty list
    // gives no sections.
    if (option.filters.size() % 5 != 0)
        throw std::invalid_argument("Equaliser filters must come in groups of five coefficients");
    std::vector<biquad_coefficients> sections;
    sections.reserve(option.filters.size() / 5);
    for (std::size_t i = 0; i < option.filters.size(); i += 5) {
        const double* f = option.filters.data() + i;
        // Within a group, the order is b0, b1, b2, a1, a2.
        sections.push_back({f[0], f[1], f[2], f[3], f[4]});
    }
    return sections;
}

}  // namespace

equaliser::equaliser(const std::vector<biquad_coefficients>& sections, double gain) : gain_(gain) {
    sections_.reserve(sections.size());
    // All sections are pushed before wire() runs, so no pointer is taken into a buffer that a
    // later push_back could reallocate.
    for (const auto& c : sections) sections_.push_back(section{c.b0, c.b1, c.b2, c.a1, c.a2});
    wire();
}

equaliser::equaliser(const eq_option_t& option) : equaliser(sections_of(option), option.gain) {}

equaliser::equaliser(const equaliser& other)
    : x0_(other.x0_), x1_(other.x1_), x2_(other.x2_), sections_(other.sections_), gain_(other.gain_) {
    wire();
}

equaliser& equaliser::operator=(const equaliser& other) {
    if (this != &other) {
        x0_ = other.x0_;
        x1_ = other.x1_;
        x2_ = other.x2_;
        sections_ = other.sections_;
        gain_ = other.gain_;
        wire();
    }
    return *this;
}

// The moved buffer keeps its section addresses, but the first section still points at other's x0_
// to x2_, so wire() is needed here too.
equaliser::equaliser(equaliser&& other) noexcept
    : x0_(other.x0_), x1_(other.x1_), x2_(other.x2_), sections_(std::move(other.sections_)), gain_(other.gain_) {
    wire();
    // other is left with no sections, so its process returns only gain times the input.
    other.sections_.clear();
}

equaliser& equaliser::operator=(equaliser&& other) noexcept {
    if (this != &other) {
        x0_ = other.x0_;
        x1_ = other.x1_;
        x2_ = other.x2_;
        sections_ = std::move(other.sections_);
        gain_ = other.gain_;
        wire();
        other.sections_.clear();
    }
    return *this;
}

// Section k reads the y0 to y2 of section k-1, and section 0 reads x0_ to x2_; with three
// sections, s0 reads x, s1 reads s0 and s2 reads s1.
void equaliser::wire() {
    const double* in0 = &x0_;
    const double* in1 = &x1_;
    const double* in2 = &x2_;
    for (auto& s : sections_) {
        s.in0 = in0;
        s.in1 = in1;
        s.in2 = in2;
        in0 = &s.y0;
        in1 = &s.y1;
        in2 = &s.y2;
    }
}

double equaliser::process(double x) {
    // Each section computes y0 = b0·in0 + b1·in1 + b2·in2 − a1·y1 − a2·y2, where in0 to in2 are
    // its predecessor's outputs.
    x0_ = x;
    // Each section sees the value its predecessor has just produced and that
    // predecessor's previous outputs; histories shift only when all are done.
    for (auto& s : sections_) s.y0 = *s.in1 * s.b1 + *s.in0 * s.b0 + *s.in2 * s.b2 - s.y1 * s.a1 - s.y2 * s.a2;
    // The input history shifts only after every section has read it, so on the next call x1_ and
    // x2_ hold the two previous inputs.
    x2_ = x1_;
    x1_ = x0_;
    // Shifting a section's outputs inside the first loop would change the y1 and y2 that the next
    // section still reads as its in1 and in2.
    for (auto& s : sections_) {
        s.y2 = s.y1;
        s.y1 = s.y0;
    }
    // With no sections the equaliser is a plain gain: a gain of 0.5 turns 2.0 into 1.0.
    return sections_.empty() ? gain_ * x : gain_ * sections_.back().y0;
}

}  // namespace Orvanel
