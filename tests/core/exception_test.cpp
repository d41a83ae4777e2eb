/*
 * Checks the engine's error types. Each case throws one error and must give an exact what() text.
 * It must also be caught by the lookup_error handler exactly when flagged, and it must derive from
 * std::runtime_error. A second test checks that a copied error keeps its message.
 */
#include "core/exception.hpp"

#include <functional>

#include <gtest/gtest.h>

namespace Orvanel {
namespace {

// One row: a thrower, the what() text it must give, and whether its type derives from
// lookup_error.
struct error_case {
    std::function<void()> raise;
    std::string message;
    bool is_lookup_error;
};

TEST(EngineErrors, MessagesAndFamily) {
    // The empty-argument rows show that the fixed prefix, with its trailing ": " or space, is kept
    // even when nothing follows it.
    const error_case cases[] = {
        {[] { throw item_not_found(); }, "Item not found", true},
        {[] { throw feature_not_found("stress"); }, "Feature not found: stress", true},
        {[] { throw feature_not_found(""); }, "Feature not found: ", true},
        {[] { throw relation_not_found("Word"); }, "Relation not found: Word", true},
        {[] { throw feature_function_not_found("pos"); }, "Feature function not found: pos", true},
        {[] { throw duplicate_item(); }, "Item already belongs to this relation", false},
        {[] { throw io::open_error("C:/x y/z.fst"); }, "Unable to open C:/x y/z.fst", false},
        {[] { throw io::open_error(""); }, "Unable to open ", false},
        {[] { throw file_format_error("Incorrect format of the fst file"); }, "Incorrect format of the fst file", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        bool caught_as_lookup = false;
        try {
            // The inner handler runs first, so only errors outside the lookup_error family fall
            // through to the Orvanel::exception handler.
            try {
                c.raise();
            } catch (const lookup_error& e) {
                caught_as_lookup = true;
                EXPECT_EQ(e.what(), c.message);
            }
        } catch (const Orvanel::exception& e) {
            // Reached only for errors that are not lookup_errors, because the inner handler takes
            // those.
            EXPECT_EQ(e.what(), c.message);
        }
        EXPECT_EQ(caught_as_lookup, c.is_lookup_error);
        // The case is raised again so every type is also checked to derive from
        // std::runtime_error.
        EXPECT_THROW(c.raise(), std::runtime_error);
    }
}

TEST(EngineErrors, CopyKeepsMessage) {
    const feature_not_found original("name");
    const feature_not_found copy = original;
    EXPECT_STREQ(copy.what(), "Feature not found: name");
}

}  // namespace
}  // namespace Orvanel
