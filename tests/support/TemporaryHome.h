#pragma once

#include "support/EnvironmentValue.h"

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <optional>

namespace corvel::test
{
/** Points HOME at a fresh, empty folder while it lives, and hides XDG_DATA_HOME, so that the
    Documents folder (~/Documents, as no user-dirs.dirs exists there) and the trash
    (~/.local/share/Trash) are inside it. Restores both and deletes the folder afterwards. */
class ScopedTemporaryHome
{
public:
    explicit ScopedTemporaryHome (const juce::String& name = "home")
        : previousHome (environmentValue ("HOME")), previousDataHome (environmentValue ("XDG_DATA_HOME"))
    {
        const auto* testTemp = std::getenv ("CORVEL_TEST_TEMP");
        const auto parent = testTemp != nullptr ? juce::File (juce::String (testTemp))
                                                : juce::File::getSpecialLocation (juce::File::tempDirectory);
        parent.createDirectory();
        // CTest runs test processes in parallel: a unique name keeps their homes apart.
        folder = parent.getChildFile (name + "-" + juce::Uuid().toString());
        folder.createDirectory();
        setenv ("HOME", folder.getFullPathName().toRawUTF8(), 1);
        unsetenv ("XDG_DATA_HOME");
    }

    ~ScopedTemporaryHome()
    {
        restoreEnvironmentValue ("HOME", previousHome);
        restoreEnvironmentValue ("XDG_DATA_HOME", previousDataHome);
        folder.deleteRecursively();
    }

    const juce::File& get() const { return folder; }
    juce::File documents() const { return folder.getChildFile ("Documents"); }

private:
    std::optional<juce::String> previousHome, previousDataHome;
    juce::File folder;

    JUCE_DECLARE_NON_COPYABLE (ScopedTemporaryHome)
};
} // namespace corvel::test
