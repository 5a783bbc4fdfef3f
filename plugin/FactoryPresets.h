#pragma once

#include "framework/presets/FactoryPreset.h"

#include <vector>

namespace zephra
{
/** The eleven built-in presets in list order; values are in real units and choice indices. */
std::vector<corvel::FactoryPreset> createFactoryPresets();
} // namespace zephra
