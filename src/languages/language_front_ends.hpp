// The front ends that serve language folders: the built-in languages by
// (name, language format), and the data-only front end.
#pragma once

#include "language/language_list.hpp"

namespace Orvanel {

// ("Russian", 2), ("English", 2), ("Esperanto", 1), ("Georgian", 1),
// ("Ukrainian", 1), ("Kyrgyz", 1), ("Tatar", 1), ("Brazilian-Portuguese", 1),
// ("Macedonian", 1), ("Vietnamese", 1), in this order, and the data-only front end.
language_list::front_ends language_front_ends();

}  // namespace Orvanel
