/*
 * Shared "x" and "0" values are built once, as function-local statics, on first use; alongside
 * them sit the pause test and the backward sibling search that the label features use.
 */
#include "labelling/hts_label_features.hpp"

namespace Orvanel {

const value& hts_not_applicable() {
    static const value x("x");
    return x;
}

const value& hts_zero() {
    static const value zero("0");
    return zero;
}

bool is_pause(const item& segment) { return segment.get_name() == "pau"; }

const item* find_item_with_feature_backward(const item* start, const item* stop, std::string_view spec,
                                            std::string_view text) {
    // A null start, or a start equal to stop, returns stop without evaluating anything.
    for (const item* i = start; i && i != stop; i = i->prev())
        if (i->eval(spec).as<std::string>() == text) return i;
    return stop;
}

}  // namespace Orvanel
