#include "core/value.hpp"

#include <sstream>

#include <gtest/gtest.h>

namespace Orvanel {
namespace {

std::string printed(const value& v) {
    std::ostringstream out;
    out << v;
    return out.str();
}

TEST(Value, TypesAreTestedAndReadExactly) {
    const value text("abc");
    const value number(7u);
    const value flag(true);
    const value stress(stress_pattern{1, 2, 0});
    const value empty;

    EXPECT_TRUE(text.is<std::string>());
    EXPECT_FALSE(text.is<unsigned>());
    EXPECT_EQ(text.as<std::string>(), "abc");
    EXPECT_THROW(text.as<unsigned>(), std::bad_cast);

    EXPECT_TRUE(number.is<unsigned>());
    EXPECT_FALSE(number.is<std::string>());
    EXPECT_FALSE(number.is<bool>());
    EXPECT_EQ(number.as<unsigned>(), 7u);
    EXPECT_THROW(number.as<std::string>(), std::bad_cast);

    EXPECT_EQ(flag.as<bool>(), true);
    EXPECT_EQ(stress.as<stress_pattern>(), (stress_pattern{1, 2, 0}));
    EXPECT_FALSE(stress.is<double>());

    EXPECT_TRUE(empty.empty());
    EXPECT_FALSE(empty.is<std::string>());
    EXPECT_THROW(empty.as<std::string>(), std::bad_cast);
    EXPECT_THROW(empty.as<double>(), std::bad_cast);
}

TEST(Value, RealNumbersAreMadeCopiedAndReadAsDoubles) {
    const value factor(2.5);
    EXPECT_TRUE(factor.is<double>());
    EXPECT_FALSE(factor.is<unsigned>());
    EXPECT_FALSE(factor.is<std::string>());
    EXPECT_EQ(factor.as<double>(), 2.5);
    EXPECT_THROW(factor.as<unsigned>(), std::bad_cast);
    EXPECT_THROW(factor.as<std::string>(), std::bad_cast);
    EXPECT_THROW(value(2u).as<double>(), std::bad_cast);
    EXPECT_THROW(value("2.5").as<double>(), std::bad_cast);

    value copy(factor);
    value other("x");
    other = factor;
    copy = value(0.5);
    EXPECT_EQ(factor.as<double>(), 2.5);
    EXPECT_EQ(other.as<double>(), 2.5);
    EXPECT_EQ(copy.as<double>(), 0.5);
}

TEST(Value, CopiesAreDeepAndAssignmentReleasesTheOldData) {
    value a("first");
    value b(a);
    b = value("second");
    EXPECT_EQ(a.as<std::string>(), "first");
    {
        value c(a);
        EXPECT_EQ(c.as<std::string>(), "first");
    }
    EXPECT_EQ(a.as<std::string>(), "first");

    value empty;
    value copy_of_empty(empty);
    EXPECT_TRUE(copy_of_empty.empty());
    a = empty;
    EXPECT_TRUE(a.empty());

    value self("same");
    const value& alias = self;
    self = alias;
    EXPECT_EQ(self.as<std::string>(), "same");

    value moved_from("x");
    value moved_to(std::move(moved_from));
    EXPECT_EQ(moved_to.as<std::string>(), "x");
}

TEST(Value, Printing) {
    EXPECT_EQ(printed(value("x y")), "x y");
    EXPECT_EQ(printed(value(42u)), "42");
    EXPECT_EQ(printed(value(true)), "1");
    EXPECT_EQ(printed(value(false)), "0");
    EXPECT_EQ(printed(value()), "");
    EXPECT_EQ(printed(value(stress_pattern{1, 0x5, 0x80000000})), "1:5:80000000");
    // Real numbers print as the stream prints a double.
    for (double d : {2.0, 0.5, 1.0 / 3, 1e-7, 123456789.0, -4.25}) {
        std::ostringstream stream;
        stream << d;
        EXPECT_EQ(printed(value(d)), stream.str()) << d;
    }
    EXPECT_EQ(printed(value(2.0)), "2");
    EXPECT_EQ(printed(value(1.0 / 3)), "0.333333");
    std::ostringstream fixed;
    fixed << std::fixed << value(1.5);
    EXPECT_EQ(fixed.str(), "1.500000");
    std::ostringstream words;
    words << std::boolalpha << value(true);
    EXPECT_EQ(words.str(), "true");
}

TEST(StressPattern, SetMarksSyllablesFromEitherEnd) {
    struct row {
        std::vector<int> calls;
        stress_pattern start;
        stress_pattern expected;
    };
    const row rows[] = {
        {{1}, {}, {1, 0x1, 0}},
        {{32}, {}, {1, 0x80000000, 0}},
        {{-1}, {}, {1, 0, 0x1}},
        {{-32}, {}, {1, 0, 0x80000000}},
        {{0}, {}, {0, 0, 0}},
        {{33}, {}, {0, 0, 0}},
        {{-33}, {}, {0, 0, 0}},
        {{2, 3, -2}, {}, {1, 0x6, 0x2}},
        {{1}, {2, 0, 0}, {1, 0x1, 0}},
        {{40}, {2, 0, 0}, {2, 0, 0}},
    };
    for (const auto& r : rows) {
        stress_pattern p = r.start;
        for (int n : r.calls) p.set(n);
        EXPECT_EQ(p, r.expected) << "first call " << r.calls.front();
    }
}

}  // namespace
}  // namespace Orvanel
