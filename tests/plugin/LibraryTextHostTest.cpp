// The plug-in as a host loads it, where the names the library reads by itself are not text: font files
// in the user's font folders (the library lists every folder fonts.conf names as soon as the editor
// asks for a typeface), the home folder, XDG_DATA_HOME, the working folder and the host's arguments,
// and a HOME that is not an absolute path. The editor opens only with a display.

#include "support/DisplayLock.h"
#include "support/HostRunner.h"
#include "support/TemporaryHome.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace
{
namespace fs = std::filesystem;
using corvel::test::runHost;

juce::String bundle() { return KESTRIN_BUNDLE; }

bool haveDisplay() { return juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isNotEmpty(); }

juce::String fromBytes (const std::string& bytes) { return juce::String (juce::CharPointer_UTF8 (bytes.c_str())); }

void makeEmptyFile (const fs::path& path)
{
    fs::create_directories (path.parent_path());
    std::ofstream { path };
}

struct Place
{
    const char* what;
    std::string homeName;                       // the home folder's own name
    std::vector<std::string> fontFiles;         // below the home folder
    std::optional<std::string> dataHome;        // XDG_DATA_HOME, below the home folder
    std::optional<std::string> workingFolder;   // the host's working folder and where its report goes, below the home folder
    std::optional<std::string> homeVariable;    // HOME as the host sees it, when not the home folder's path
};

const Place places[] {
    { "a Latin-1 font name", "home", { ".local/share/fonts/Pack/Voil\xe0 Sans Regular with a longer name.otf" }, {}, {}, {} },
    { "a code page 1252 font name in ~/.fonts", "home", { ".fonts/Fran\x80" "ais Mono Regular with a long name.ttf" }, {}, {}, {} },
    { "overlong forms in font names", "home",
      { ".fonts/Zero \xc0\x80 of two.ttf", ".fonts/Zero \xe0\x80\x80 of three.ttf", ".fonts/A \xf0\x80\x81\x81 of four.ttf",
        ".local/share/fonts/\xc1\x81 Sans.otf", ".local/share/fonts/Cut at the end \xe2\x82" },
      {}, {}, {} },
    { "a home folder whose name is not text", "home\x80 of a user", { ".fonts/Plain.ttf" }, {}, {}, {} },
    { "XDG_DATA_HOME not text", "home", { "data\x80/fonts/Voil\xe0 Sans.otf" }, std::string ("data\x80"), {}, {} },
    { "a working folder and arguments not text", "home", {}, {}, std::string ("Proj\x80ts \xe0 Voil\xc0\x80"), {} },
    { "HOME a tilde", "home", {}, {}, {}, std::string ("~") },
    { "HOME below a tilde", "home", {}, {}, {}, std::string ("~/x") },
};

/** Goes back to the working folder it found, a failed assertion's early return included: the folders a pass works
    in are removed with its home. */
struct ScopedWorkingFolder
{
    const fs::path previous = fs::current_path();
    ~ScopedWorkingFolder() { fs::current_path (previous); }
};

TEST (LibraryTextInHost, NamesThatAreNotTextLoadThePluginAndOpenItsEditor)
{
    for (const auto& place : places)
    {
        corvel::test::ScopedTemporaryHome home { fromBytes (place.homeName) };
        const ScopedWorkingFolder workingFolder; // gone back to before the home is removed
        const fs::path homePath { home.get().getFullPathName().toStdString() };

        for (const auto& name : place.fontFiles)
            makeEmptyFile (homePath / name);

        if (place.dataHome)
            setenv ("XDG_DATA_HOME", (homePath / *place.dataHome).c_str(), 1);

        juce::StringArray reportArgument;
        if (place.workingFolder)
        {
            const auto folder = homePath / *place.workingFolder;
            fs::create_directories (folder);
            fs::current_path (folder);
            reportArgument = { "--report", fromBytes ((folder / "report \x80.json").string()) };
        }

        if (place.homeVariable)
            setenv ("HOME", place.homeVariable->c_str(), 1);

        const auto expectCleanExit = [&] (juce::StringArray arguments)
        {
            arguments.addArray (reportArgument);
            const auto run = runHost (arguments);
            EXPECT_TRUE (run.finished && run.exitCode == 0) << place.what << ", " << arguments[1] << ": exit "
                                                            << run.exitCode << "\n" << run.output;
        };

        expectCleanExit ({ bundle(), "--info" });

        if (haveDisplay())
        {
            // The window would cover another test's window and take its clicks.
            const corvel::test::ScopedDisplayLock displayLock;
            ASSERT_TRUE (displayLock.isHeld());
            expectCleanExit ({ bundle(), "--open-editor", "1" });
        }
    }
}
} // namespace
