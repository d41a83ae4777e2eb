// The loaded language's own failures.
#pragma once

#include <string>

#include "core/exception.hpp"

namespace Orvanel {

class item;

class language_error : public exception {
protected:
    explicit language_error(const std::string& message) : exception(message) {}
};

// The post-g2p transducer rejected an utterance ("Post-g2p failed"), or its
// output could not be mapped back onto a word ("Post-g2p error: no mapping for "
// and the word's "name"; feature_not_found when the word has no "name").
class post_g2p_error : public language_error {
public:
    post_g2p_error();
    explicit post_g2p_error(const item& word);
};

}  // namespace Orvanel
