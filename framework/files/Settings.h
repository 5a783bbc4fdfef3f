#pragma once

#include <juce_data_structures/juce_data_structures.h>

/** The family's per-user settings file, shared by every instance of every product in a process.

    Its one key is "skin": "dark" for the studio skin, "instrument" (the default) for the light one.
    It lives in the user's application-data folder (on Linux ~/.config/Tamsel Engineering/settings.xml),
    never in a visible folder of the home directory. Message thread only.
*/
namespace corvel
{
namespace settingsKeys
{
    inline constexpr const char* skin = "skin";
}

/** The options the settings file is opened with. */
juce::PropertiesFile::Options settingsFileOptions();

/** Where the settings file lives for the current user; an empty File without a usable home. */
juce::File settingsFileLocation();

/** The shared settings file, created on first use and kept until the library shuts its message
    system down (when the last plug-in instance of the module is gone); a later use opens it again.

    A missing file reads as empty. A file the library would not read as SettingsFileGate does (and
    any file without a usable home) is never read nor written: the settings then start from their
    defaults and live in memory only. A failed save is not reported.
*/
juce::PropertiesFile& getSettingsFile();

} // namespace corvel
