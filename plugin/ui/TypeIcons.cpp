/*
 * Turns a filter type index into the small icon path for the type dropdown by parsing one SVG path
 * string per type; any index below zero or at or past numFilterTypes draws the first entry's path.
 */
#include "plugin/ui/TypeIcons.h"

#include "plugin/FilterType.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

namespace zephra
{
namespace
{
// Indexed by filter type, so the entries must stay in the order of the type parameter's choices.
constexpr std::array<const char*, numFilterTypes> iconPaths {
    "M1 5 L9 5 Q13 1 18 14",                                      // LP 24
    "M1 5 L9 5 Q15 4 19 11",                                      // LP 12
    "M2 14 Q7 1 11 5 L19 5",                                      // HP 24
    "M1 11 Q5 4 11 5 L19 5",                                      // HP 12
    "M2 14 C6 13 8 3 10 3 S14 13 18 14",                          // Band
    "M1 4 L8 4 C9 4 9.5 13 10 13 S11 4 12 4 L19 4",               // Notch
    "M1 4 Q3 13 5 4 Q7 13 9 4 Q11 13 13 4 Q15 13 17 4 L19 4",     // Comb
};
} // namespace

juce::Path filterTypeIcon (int typeIndex)
{
    const auto index = typeIndex >= 0 && typeIndex < numFilterTypes ? typeIndex : 0;
    return juce::Drawable::parseSVGPath (iconPaths[static_cast<size_t> (index)]);
}
} // namespace zephra
