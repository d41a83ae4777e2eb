/*
 * Returns the segment's context label, making it on first use with the label builder of the
 * language of the segment's utterance and keeping it in the entry. A label that is already set, by
 * the caller or an earlier call, is returned as is.
 */
#include "synthesis/synthesis_label.hpp"

#include "core/item.hpp"
#include "core/utterance.hpp"
#include "language/language.hpp"

namespace Orvanel {

const std::string& synthesis_label::get_label() {
    if (!label.empty()) return label;
    if (item == nullptr) throw synthesis_label_error("Synthesis label has no segment");
    const auto* lang = dynamic_cast<const language*>(item->get_utterance().get_language().get());
    if (lang == nullptr) throw synthesis_label_error("Segment's utterance has no language");
    const language_label_builder* builder = lang->get_label_builder();
    if (builder == nullptr) throw synthesis_label_error("Segment's language has no label builder");
    label = builder->make_segment_label(*item);
    return label;
}

}  // namespace Orvanel
