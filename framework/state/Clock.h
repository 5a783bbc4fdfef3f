#pragma once

#include <juce_core/juce_core.h>

namespace corvel::clock
{
/** The source of the millisecond counter the audio path times block gaps with. */
using MillisecondSource = juce::uint32 (*)() noexcept;

/** The system's millisecond counter, or the replacement set below. Safe on the audio thread. */
juce::uint32 millisecondCounter() noexcept;

/** Replaces the counter, so that timing rules can be checked without waiting on the wall clock;
    nullptr restores the system's counter. A plain function pointer keeps the audio thread's call
    free of allocation and locks.
*/
void setMillisecondSource (MillisecondSource source) noexcept;
} // namespace corvel::clock
