#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>

namespace corvel::test
{
/** The folder in the build tree where tests keep pictures for people to look at: next to the test homes. */
inline juce::File artefactFolder()
{
    const auto* temp = std::getenv ("CORVEL_TEST_TEMP");
    const auto base = temp != nullptr ? juce::File (juce::String (temp)).getParentDirectory()
                                      : juce::File::getSpecialLocation (juce::File::tempDirectory);
    auto folder = base.getChildFile ("artefacts");
    folder.createDirectory();
    return folder;
}
} // namespace corvel::test
