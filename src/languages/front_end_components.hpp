// What every front end builds its language with: the label builder over the
// language's "labelling.xml" and the user dictionary of its description.
#pragma once

#include "language/language_components.hpp"

namespace Orvanel {

const language_components& front_end_components();

}  // namespace Orvanel
