#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>

namespace corvel::fuzz
{
/** Gives the process a fresh, empty home folder of its own (HOME), removed again at exit, so the
    readers find the user's folders there and no file of the user's is read or touched. Call it once,
    before the first use of a user folder. */
void useTemporaryHome();

/** Replaces the file's content with the input, creating its folders. */
void writeInput (const juce::File& file, const std::uint8_t* data, std::size_t size);

/** A property every input must keep: when it fails, the run ends like a crash, with the message. */
void expect (bool holds, const char* what);
} // namespace corvel::fuzz
