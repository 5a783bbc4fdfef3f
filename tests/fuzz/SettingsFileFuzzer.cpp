// The settings file: whatever lies at its place goes through the gate that decides whether the
// library may read it, and a file let through is read by the library itself (the one XML parser
// of the product that sees a document unscreened). The library must read exactly what the gate
// read: where they disagree, the product keeps its settings in memory only, which would hide a
// gate that lets through what the library reads otherwise. A file that was let through is then
// saved with a changed skin, as the skin menu saves it, and must be let through again with every
// value kept; a file the gate refused is left as it was.

#include "FuzzSupport.h"

#include "framework/files/Settings.h"
#include "framework/files/SettingsFileGate.h"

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
    using corvel::fuzz::expect;

    const auto location = corvel::settingsFileLocation();
    corvel::fuzz::writeInput (location, data, size);

    const auto letThrough = corvel::SettingsFileGate::read (data, size);
    auto& settings = corvel::getSettingsFile();

    if (letThrough.has_value())
    {
        expect (settings.getFile() == location, "a file the gate lets through is the one the settings use");
        expect (settings.getAllProperties() == *letThrough, "the library reads what the gate read");
        changeSkinAndReopen (location);
    }
    else
    {
        expect (settings.getFile() == juce::File(), "a file the gate refuses is never read");
        settings.setValue (corvel::settingsKeys::skin, "dark");
        juce::DeletedAtShutdown::deleteAll();

        juce::MemoryBlock left;
        expect (location.loadFileAsData (left) && left.matches (data, size),
                "a file the gate refuses is left as it was");
    }

    juce::DeletedAtShutdown::deleteAll();
    return 0;
}
