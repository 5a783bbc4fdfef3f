// The plug-in as a host loads it, with files in its preset folder whose names are not text.

#include "support/HostRunner.h"
#include "support/TemporaryHome.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace
{
using corvel::test::runHost;

const juce::String bundle { CORVEL_TEST_PRODUCT_BUNDLE };

TEST (PresetFolderHost, NamesThatAreNotTextLoadEveryInstance)
{
    struct Case { const char* what; std::string name; };
    const Case cases[] {
        { "code page 1252", "Fran\x80" "ais Lead Pad with a long name" },
        { "short", "\x80" },
        { "overlong zero of two", "Zero \xc0\x80" },
        { "overlong zero of three", "Zero \xe0\x80\x80" },
        { "overlong zero of four", "Zero \xf0\x80\x80\x80" },
        { "Latin-1", "Caf\xe9" },
    };

    for (const auto& c : cases)
    {
        corvel::test::ScopedTemporaryHome home { "folder-host-home" };
        const auto presets = home.documents().getChildFile ("Tamsel Engineering/TestProduct/Presets");
        ASSERT_TRUE (presets.createDirectory());
        ASSERT_TRUE (presets.getChildFile ("Kept.corvelpreset").replaceWithText ("<SNAPSHOT/>"));

        const auto path = presets.getFullPathName().toStdString() + "/" + c.name + ".corvelpreset";
        const auto handle = ::open (path.c_str(), O_WRONLY | O_CREAT, 0644);
        ASSERT_GE (handle, 0) << c.what;
        ::close (handle);

        // A second instance (--reload) scans the folder again.
        const auto run = runHost ({ bundle, "--info", "--reload" });
        EXPECT_TRUE (run.succeeded()) << c.what << ": " << run.output;

        // Before the library's removal of the home folder lists it.
        EXPECT_EQ (::unlink (path.c_str()), 0) << c.what;
    }
}
} // namespace
