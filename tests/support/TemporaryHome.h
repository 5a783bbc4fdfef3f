#pragma once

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
        : previousHome (read ("HOME")), previousDataHome (read ("XDG_DATA_HOME"))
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
        restore ("HOME", previousHome);
        restore ("XDG_DATA_HOME", previousDataHome);
        folder.deleteRecursively();
    }

    const juce::File& get() const { return folder; }
    juce::File documents() const { return folder.getChildFile ("Documents"); }

private:
    static std::optional<juce::String> read (const char* variable)
    {
        if (const auto* value = std::getenv (variable))
            return juce::String (juce::CharPointer_UTF8 (value));

        return std::nullopt;
    }

    static void restore (const char* variable, const std::optional<juce::String>& value)
    {
        if (value)
            setenv (variable, value->toRawUTF8(), 1);
        else
            unsetenv (variable);
    }

    std::optional<juce::String> previousHome, previousDataHome;
    juce::File folder;

    JUCE_DECLARE_NON_COPYABLE (ScopedTemporaryHome)
};
} // namespace corvel::test
