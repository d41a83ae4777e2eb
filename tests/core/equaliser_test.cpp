/*
 * Tests equaliser records and the equaliser filter. eq_option_t and equaliser_settings convert to
 * and from JSON through Boost.JSON value_to and value_from, and malformed input gives specific
 * json::error codes. The filter is a cascade of biquad sections, each fed the previous one's
 * output, with the gain applied after the last section. Coefficients are given per section in the
 * order b0, b1, b2, a1, a2, with the a terms subtracted. Outputs are checked against closed forms
 * and against a direct evaluation of the difference equations.
 */
#include "core/equaliser.hpp"

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <boost/json/value_from.hpp>
#include <boost/json/value_to.hpp>

#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace Orvanel {
namespace {

namespace json = boost::json;

// Keys in object order, so tests can check the order in which members are written.
std::vector<std::string> keys_of(const json::value& value) {
    std::vector<std::string> keys;
    for (const auto& member : value.as_object()) keys.emplace_back(member.key());
    return keys;
}

// ---------------------------------------------------------------- JSON records

TEST(EqualiserOption, ReadsAndWritesBack) {
    struct row {
        std::string json_text;
        eq_option_t expected;
    };
    // gain is optional with a default of 1.0 and unknown members are ignored; writing always gives
    // id, name, gain, filters in that order.
    const row rows[] = {
        {R"({"id":"flat","name":"Flat","filters":[]})", {"flat", "Flat", {}, 1.0}},
        {R"({"id":"x","name":"","filters":[1,2.5],"gain":0.5})", {"x", "", {1.0, 2.5}, 0.5}},
        {R"({"gain":2,"filters":[-3],"name":"N","id":"i","extra":{"a":[1]}})", {"i", "N", {-3.0}, 2.0}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.json_text);
        const auto option = json::value_to<eq_option_t>(json::parse(r.json_text));
        EXPECT_EQ(option.id, r.expected.id);
        EXPECT_EQ(option.name, r.expected.name);
        EXPECT_EQ(option.filters, r.expected.filters);
        EXPECT_EQ(option.gain, r.expected.gain);

        const json::value written = json::value_from(option);
        EXPECT_EQ(keys_of(written), (std::vector<std::string>{"id", "name", "gain", "filters"}));
        EXPECT_EQ(written.at("gain").as_double(), r.expected.gain);
        const auto again = json::value_to<eq_option_t>(written);
        EXPECT_EQ(again.filters, r.expected.filters);
        EXPECT_EQ(again.id, r.expected.id);
    }
}

// A default option has id "none", no filters and unity gain, so it filters nothing.
TEST(EqualiserOption, DefaultsAreTheEmptyOption) {
    const eq_option_t option;
    EXPECT_EQ(option.id, "none");
    EXPECT_EQ(option.name, "");
    EXPECT_TRUE(option.filters.empty());
    EXPECT_EQ(option.gain, 1.0);
}

struct refusal {
    std::string json_text;
    json::error code;
};

TEST(EqualiserOption, RefusesMalformedRecords) {
    // id, name and filters are required. Each wrong kind gives its own code, and value_to throws
    // system_error carrying the same code that try_value_to returns.
    const refusal rows[] = {
        {R"([])", json::error::not_object},
        {R"("flat")", json::error::not_object},
        {R"({"id":"a","filters":[]})", json::error::not_found},
        {R"({"id":"a","name":"A"})", json::error::not_found},
        {R"({"name":"A","filters":[]})", json::error::not_found},
        {R"({"id":1,"name":"A","filters":[]})", json::error::not_string},
        {R"({"id":"a","name":null,"filters":[]})", json::error::not_string},
        {R"({"id":"a","name":"A","filters":{}})", json::error::not_array},
        {R"({"id":"a","name":"A","filters":[1,"2"]})", json::error::not_number},
        {R"({"id":"a","name":"A","filters":[true]})", json::error::not_number},
        {R"({"id":"a","name":"A","filters":[],"gain":"1"})", json::error::not_number},
        {R"({"id":"a","name":"A","filters":[],"gain":null})", json::error::not_number},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.json_text);
        const json::value value = json::parse(r.json_text);
        const auto result = json::try_value_to<eq_option_t>(value);
        ASSERT_TRUE(result.has_error());
        EXPECT_EQ(result.error(), r.code);
        try {
            (void)json::value_to<eq_option_t>(value);
            ADD_FAILURE() << "accepted";
        } catch (const boost::system::system_error& e) {
            EXPECT_EQ(e.code(), r.code);
        }
    }
}

TEST(EqualiserSettings, RoundTripKeepsOptionsByNameAndOrderAsGiven) {
    // order may name missing options and repeat names; it is kept exactly as given, while options
    // are keyed by name.
    const std::string text = R"({
        "options": {
            "soft": {"id": "s", "name": "Soft", "filters": [1, 0, 0, 0, 0], "gain": 0.25},
            "Bright": {"id": "b", "name": "Bright", "filters": [0.5, 0.5, 0, 0, 0]}
        },
        "order": ["soft", "missing", "soft"]
    })";
    const equaliser_settings settings = equaliser_settings_from_json(json::parse(text));
    ASSERT_EQ(settings.options.size(), 2u);
    EXPECT_EQ(settings.options.at("soft").gain, 0.25);
    EXPECT_EQ(settings.options.at("Bright").gain, 1.0);
    EXPECT_EQ(settings.order, (std::vector<std::string>{"soft", "missing", "soft"}));

    const json::value written = equaliser_settings_to_json(settings);
    EXPECT_EQ(keys_of(written), (std::vector<std::string>{"options", "order"}));
    // Options come out in byte order of their names.
    EXPECT_EQ(keys_of(written.at("options")), (std::vector<std::string>{"Bright", "soft"}));
    // Options inside the settings are written with the same member order as a lone option.
    EXPECT_EQ(keys_of(written.at("options").at("soft")), (std::vector<std::string>{"id", "name", "gain", "filters"}));
    EXPECT_EQ(written.at("order"), json::parse(R"(["soft","missing","soft"])"));

    const equaliser_settings again = equaliser_settings_from_json(written);
    EXPECT_EQ(again.order, settings.order);
    EXPECT_EQ(again.options.at("Bright").filters, settings.options.at("Bright").filters);
    // value_to<equaliser_settings> accepts the same JSON as the named function.
    EXPECT_EQ(json::value_to<equaliser_settings>(written).options.size(), 2u);
}

TEST(EqualiserSettings, EmptySettingsWriteEmptyMembers) {
    // Empty settings still write both members.
    EXPECT_EQ(json::serialize(equaliser_settings_to_json({})), R"({"options":{},"order":[]})");
}

TEST(EqualiserSettings, RefusesMalformedSettings) {
    const std::string option = R"({"id":"a","name":"A","filters":[]})";
    // An error inside one option, such as "b" lacking name, surfaces with that option's code.
    const refusal rows[] = {
        {R"(null)", json::error::not_object},
        {R"({"options":{}})", json::error::not_found},
        {R"({"order":[]})", json::error::not_found},
        {R"({"options":[],"order":[]})", json::error::not_object},
        {R"({"options":{"a":)" + option + R"(,"b":{"id":"b"}},"order":[]})", json::error::not_found},
        {R"({"options":{"a":)" + option + R"(},"order":"a"})", json::error::not_array},
        {R"({"options":{},"order":["a",2]})", json::error::not_string},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.json_text);
        const json::value value = json::parse(r.json_text);
        try {
            (void)equaliser_settings_from_json(value);
            ADD_FAILURE() << "accepted";
        } catch (const boost::system::system_error& e) {
            EXPECT_EQ(e.code(), r.code);
        }
    }
}

// ---------------------------------------------------------------- the filter

// The response of an equaliser to an input signal.
std::vector<double> run(equaliser& eq, const std::vector<double>& input) {
    // One process call per sample, so section history carries from sample to sample.
    std::vector<double> output;
    for (double x : input) output.push_back(eq.process(x));
    return output;
}

std::vector<double> impulse(std::size_t n) {
    std::vector<double> x(n, 0.0);
    x[0] = 1.0;
    return x;
}

std::vector<double> step(std::size_t n) { return std::vector<double>(n, 1.0); }

void expect_close(const std::vector<double>& actual, const std::vector<double>& expected) {
    // The tolerance is relative, 1e-12 × (1 + |expected|); for an expected 2.0 that is 3e-12.
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i)
        EXPECT_NEAR(actual[i], expected[i], 1e-12 * (1.0 + std::fabs(expected[i]))) << "sample " << i;
}

// Responses of known sections, written from their closed forms.
struct known_response {
    std::string what;
    biquad_coefficients c;
    std::function<std::vector<double>(std::size_t)> input;
    std::function<double(std::size_t)> expected;
};

TEST(Equaliser, KnownBiquadsMatchTheirClosedForms) {
    // Resonator poles at radius 0.9 and angle pi/5.
    const double r = 0.9, w = std::numbers::pi / 5;
    const known_response rows[] = {
        {"pure gain", {2.5, 0, 0, 0, 0}, impulse, [](std::size_t n) { return n == 0 ? 2.5 : 0.0; }},
        {"one-sample delay", {0, 1, 0, 0, 0}, impulse, [](std::size_t n) { return n == 1 ? 1.0 : 0.0; }},
        {"two-sample delay", {0, 0, -1, 0, 0}, impulse, [](std::size_t n) { return n == 2 ? -1.0 : 0.0; }},
        {"moving average, step", {1.0 / 3, 1.0 / 3, 1.0 / 3, 0, 0}, step,
         [](std::size_t n) { return n >= 2 ? 1.0 : (n + 1) / 3.0; }},
        {"one pole, impulse", {1, 0, 0, -0.5, 0}, impulse, [](std::size_t n) { return std::pow(0.5, n); }},
        {"one pole, step", {1, 0, 0, -0.5, 0}, step,
         [](std::size_t n) { return 2.0 * (1.0 - std::pow(0.5, n + 1)); }},
        {"resonator, impulse", {1, 0, 0, -2 * r * std::cos(w), r * r}, impulse,
         [=](std::size_t n) { return std::pow(r, n) * std::sin((n + 1) * w) / std::sin(w); }},
        {"differentiator, step", {1, -1, 0, 0, 0}, step, [](std::size_t n) { return n == 0 ? 1.0 : 0.0; }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // One section at unity gain, so the output is that section's response alone.
        equaliser eq({row.c}, 1.0);
        const std::size_t n = 40;
        std::vector<double> expected;
        for (std::size_t i = 0; i < n; ++i) expected.push_back(row.expected(i));
        expect_close(run(eq, row.input(n)), expected);
    }
}

// The difference equations of a cascade, evaluated directly from the input
// signal: every section filters the whole output of the one before it.
std::vector<double> reference_cascade(const std::vector<biquad_coefficients>& sections, double gain,
                                      std::vector<double> signal) {
    // Each section filters the whole signal with zero history before the first sample, and the
    // gain is applied once at the end.
    for (const auto& c : sections) {
        std::vector<double> y(signal.size());
        for (std::size_t n = 0; n < signal.size(); ++n) {
            auto x = [&](std::size_t k) { return n >= k ? signal[n - k] : 0.0; };
            auto prev = [&](std::size_t k) { return n >= k ? y[n - k] : 0.0; };
            // The feed-forward terms are summed as b1, b0, b2, the same order the filter uses, so
            // rounding matches.
            y[n] = x(1) * c.b1 + x(0) * c.b0 + x(2) * c.b2 - prev(1) * c.a1 - prev(2) * c.a2;
        }
        signal = y;
    }
    for (double& v : signal) v *= gain;
    return signal;
}

TEST(Equaliser, CascadeFeedsEachSectionTheOutputOfThePreviousOne) {
    const std::vector<biquad_coefficients> sections = {
        {0.2, 0.4, 0.2, -0.5, 0.25},
        {1.0, -1.8, 0.9, -1.2, 0.5},
        {0.7, 0.0, -0.7, 0.1, -0.3},
    };
    std::vector<double> input;
    // A sine with a spike every seventh sample excites all three sections.
    for (int n = 0; n < 200; ++n) input.push_back(std::sin(0.37 * n) + (n % 7 == 0 ? 1.0 : 0.0));
    equaliser eq(sections, 0.8);
    EXPECT_EQ(eq.section_count(), 3u);
    expect_close(run(eq, input), reference_cascade(sections, 0.8, input));
}

TEST(Equaliser, CascadeOfPoleAndDelay) {
    // 1/(1 - 0.5 z^-1) followed by z^-1: h[n] = 0.5^(n-1) from n = 1 on.
    equaliser eq({{1, 0, 0, -0.5, 0}, {0, 1, 0, 0, 0}}, 1.0);
    std::vector<double> expected = {0.0};
    for (int n = 1; n < 30; ++n) expected.push_back(std::pow(0.5, n - 1));
    expect_close(run(eq, impulse(30)), expected);
}

// The gain comes after the feedback, so the decay stays 0.5 per sample and only the scale becomes
// 3.
TEST(Equaliser, GainScalesTheOutputWithoutEnteringTheFeedback) {
    equaliser eq({{1, 0, 0, -0.5, 0}}, 3.0);
    std::vector<double> expected;
    for (int n = 0; n < 20; ++n) expected.push_back(3.0 * std::pow(0.5, n));
    expect_close(run(eq, impulse(20)), expected);
}

TEST(Equaliser, WithoutSectionsOnlyTheGainApplies) {
    equaliser unity({}, 1.0);
    equaliser halving({}, 0.5);
    for (double x : {0.0, 1.0, -32768.0, 12345.678}) {
        EXPECT_EQ(unity.process(x), x);
        EXPECT_EQ(halving.process(x), 0.5 * x);
    }
}

TEST(Equaliser, SumsTheFeedForwardTermsInOrder) {
    // (x1 + x0) + x2 with x1 = x0 = 1 and x2 = 2^53 is exactly 2^53 + 2; adding
    // either 1 to 2^53 first would round it away.
    const double big = 9007199254740992.0;
    // With b0 = b1 = b2 = 1 each output is the sum of the last three inputs.
    equaliser eq({{1, 1, 1, 0, 0}}, 1.0);
    eq.process(big);
    eq.process(1.0);
    EXPECT_EQ(eq.process(1.0), big + 2.0);
}

// A copy, move or assignment carries the delay history, then each object goes on alone. eq outputs
// 0 then 5. The copy holds 7 and outputs 7 for 9 while eq outputs 7 for 11. moved holds 9.
// assigned takes moved's last input 0.
TEST(Equaliser, HistoryPersistsAndCopiesFilterOnIndependently) {
    equaliser eq({{0, 1, 0, 0, 0}}, 1.0);
    EXPECT_EQ(eq.process(5.0), 0.0);
    EXPECT_EQ(eq.process(7.0), 5.0);

    equaliser copy = eq;
    EXPECT_EQ(copy.process(9.0), 7.0);
    EXPECT_EQ(eq.process(11.0), 7.0);

    equaliser moved = std::move(copy);
    EXPECT_EQ(moved.process(0.0), 9.0);
    equaliser assigned({}, 2.0);
    assigned = moved;
    EXPECT_EQ(assigned.process(1.0), 0.0);
    EXPECT_EQ(moved.process(1.0), 0.0);
}

// Each group of five coefficients makes one section, so ten coefficients give two: the one-pole
// section and then the delay.
TEST(Equaliser, BuiltFromAnOptionTakesFiveCoefficientsPerSection) {
    eq_option_t option;
    option.filters = {1, 0, 0, -0.5, 0, 0, 1, 0, 0, 0};
    option.gain = 2.0;
    equaliser eq(option);
    EXPECT_EQ(eq.section_count(), 2u);
    EXPECT_EQ(eq.gain(), 2.0);
    std::vector<double> expected = {0.0};
    for (int n = 1; n < 10; ++n) expected.push_back(2.0 * std::pow(0.5, n - 1));
    expect_close(run(eq, impulse(10)), expected);

    // An option with no filters gives no sections, and its unity gain passes samples through
    // unchanged.
    equaliser flat{eq_option_t{}};
    EXPECT_EQ(flat.section_count(), 0u);
    EXPECT_EQ(flat.process(3.0), 3.0);

    // Nine coefficients do not split into groups of five, so construction throws invalid_argument.
    option.filters.pop_back();
    try {
        equaliser bad(option);
        ADD_FAILURE() << "accepted";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "Equaliser filters must come in groups of five coefficients");
    }
}

}  // namespace
}  // namespace Orvanel
