#include "FuzzSupport.h"

#include <cstdio>
#include <cstdlib>

namespace corvel::fuzz
{
void failAssertion (const char* file, int line) noexcept
{
    std::fprintf (stderr, "JUCE Assertion failure in %s:%d\n", file, line);
    std::abort();
}

namespace
{
juce::File temporaryHome;

void removeTemporaryHome()
{
    temporaryHome.deleteRecursively();
}
} // namespace

void useTemporaryHome()
{
    // Every input is written to a file and read back: in memory where the system has a folder there.
    const juce::File memoryFolder ("/dev/shm");
    const auto parent = memoryFolder.isDirectory() && memoryFolder.hasWriteAccess()
                            ? memoryFolder
                            : juce::File::getSpecialLocation (juce::File::tempDirectory);

    // The targets fuzz side by side, and each removes its home at exit: a unique name keeps one from
    // removing another's files while it still reads them.
    temporaryHome = parent.getChildFile ("kestrin-fuzz-home-" + juce::Uuid().toString());
    expect (temporaryHome.createDirectory().wasOk(), "the temporary home can be created");

    // The user's own choices of folders would lead outside it.
    ::setenv ("HOME", temporaryHome.getFullPathName().toRawUTF8(), 1);
    ::unsetenv ("XDG_CONFIG_HOME");
    std::atexit (removeTemporaryHome);
}

void writeInput (const juce::File& file, const std::uint8_t* data, std::size_t size)
{
    expect (file.getParentDirectory().createDirectory().wasOk() && file.replaceWithData (data, size),
            "the input can be written");
}

void expect (bool holds, const char* what)
{
    if (holds)
        return;

    std::fprintf (stderr, "Broken: %s\n", what);
    std::abort();
}
} // namespace corvel::fuzz
