#pragma once

#include <juce_graphics/juce_graphics.h>

namespace zephra
{
/** The small response sketch of a filter type, on the 24-unit icon grid of the type dropdown.
    An index outside the types draws the LP 24 sketch. */
juce::Path filterTypeIcon (int typeIndex);
} // namespace zephra
