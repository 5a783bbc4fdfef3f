// The settings file: whatever lies at its place goes through the gate that decides whether the
// library may read it, and a file let through is read by the library itself (the one XML parser
// of the product that sees a document unscreened). A file that was let through is then saved with
// a changed skin, as the skin menu saves it, and must be let through again with every value kept.

#include "FuzzSupport.h"

#include "framework/files/Settings.h"

#include <juce_events/juce_events.h>

namespace
{
void changeSkinAndReopen (const juce::File& location)
{
    using corvel::fuzz::expect;

    auto& settings = corvel::getSettingsFile();
    settings.setValue (corvel::settingsKeys::skin, "dark");
    expect (settings.saveIfNeeded(), "the settings can be saved");
    const auto saved = settings.getAllProperties();

    // The shared file is made anew on the next use after the library's shutdown objects are gone.
    juce::DeletedAtShutdown::deleteAll();

    auto& reopened = corvel::getSettingsFile();
    expect (reopened.getFile() == location, "saved settings are read again");
    expect (reopened.getAllProperties() == saved, "saved settings read back as they were saved");
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    corvel::fuzz::useTemporaryHome();

    // The library's message system, as a host has it while editors open.
    static juce::ScopedJuceInitialiser_GUI library;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    const auto location = corvel::settingsFileLocation();
    corvel::fuzz::writeInput (location, data, size);

    if (corvel::getSettingsFile().getFile() == location)
        changeSkinAndReopen (location);

    juce::DeletedAtShutdown::deleteAll();
    return 0;
}
