// An account without a usable home: no folder of the user's is made up at the file system's root.

#include "framework/files/Settings.h"
#include "framework/files/UserFolders.h"
#include "framework/presets/Trash.h"
#include "support/AccountWithoutHome.h"
#include "support/TemporaryHome.h"
#include "support/TestProduct.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
using corvel::UserFolders;
using corvel::test::TestProduct;

/** Where the folders landed when the empty home was prepended to them. */
const char* const foldersAtTheRoot[] { "/Documents", "/.config/Tamsel Engineering", "/.local/share/Trash" };

// SetUp requires that none of the root-level folders exists beforehand. So when TearDown finds
// them still absent, the test itself did not create them.
struct NoHome : ::testing::Test
{
    corvel::test::ScopedTemporaryHome home { "no-home" }; // restores HOME and XDG_DATA_HOME afterwards
    juce::ScopedJuceInitialiser_GUI juce;

    void SetUp() override
    {
        for (const auto* folder : foldersAtTheRoot)
            ASSERT_FALSE (juce::File (folder).exists()) << folder << " was there before the test";
    }

    void TearDown() override
    {
        for (const auto* folder : foldersAtTheRoot)
            EXPECT_FALSE (juce::File (folder).exists()) << folder;
    }
};

TEST_F (NoHome, NoUsableHomeNamesNoFolders)
{
    // HOME unset, relative, empty, or an absolute string like the last one: every folder, the
    // settings file and the trash folder must come back as an empty File.
    for (const auto* value : { (const char*) nullptr, "relative", "", "/tmp/caf\xe9" })
    {
        // A new account per value, so no value inherits the previous iteration's environment.
        const corvel::test::AccountWithoutHome account;

        // nullptr stands for an unset HOME, as the message below prints.
        if (value != nullptr)
            ::setenv ("HOME", value, 1);

        EXPECT_EQ (UserFolders::home(), juce::File()) << (value != nullptr ? value : "unset");
        EXPECT_EQ (UserFolders::documents(), juce::File());
        EXPECT_EQ (UserFolders::applicationData(), juce::File());
        EXPECT_EQ (corvel::settingsFileLocation(), juce::File());
        EXPECT_EQ (corvel::getTrashFolder(), juce::File());
    }
}

TEST_F (NoHome, FactoryPresetsLoadAndNothingIsWritten)
{
    // With no home, the preset manager has no user folders, yet its two factory presets must still
    // load. The first one is named Short and sets the delay to 16.
    const corvel::test::AccountWithoutHome account;
    TestProduct processor;
    auto& presets = processor.presetManager;
    auto& delay = *processor.parameters.getParameter ("delay");

    EXPECT_FALSE (presets.hasUserFolders());
    EXPECT_EQ (presets.getRootFolder(), juce::File());
    EXPECT_EQ (presets.getUserPresetFolder(), juce::File());
    EXPECT_EQ (presets.getDefaultFile(), juce::File());
    EXPECT_EQ (presets.getFavouritesFile(), juce::File());

    ASSERT_EQ (presets.getNumEntries(), 2);
    EXPECT_TRUE (presets.loadPreset (0));
    EXPECT_EQ (presets.getCurrentName(), "Short");
    EXPECT_FLOAT_EQ (delay.convertFrom0to1 (delay.getValue()), 16.0f);

    // Every write must fail, with no favourite set and no preset added to the list.
    EXPECT_FALSE (presets.saveUserPreset ("Mine", {}));
    EXPECT_EQ (presets.otherPresetReplacedBySaving ("Mine"), "");
    EXPECT_FALSE (presets.saveAsDefault());
    EXPECT_FALSE (presets.hasUserDefault());
    EXPECT_FALSE (presets.setFavourite (0, true));
    EXPECT_FALSE (presets.isFavourite (0));
    EXPECT_EQ (presets.getNumEntries(), 2);

    // The settings live in memory only.
    auto& settings = corvel::getSettingsFile();
    // The settings have no file behind them, so saveIfNeeded reports false while the value is kept
    // in memory.
    EXPECT_EQ (settings.getFile(), juce::File());
    settings.setValue (corvel::settingsKeys::skin, "dark");
    EXPECT_FALSE (settings.saveIfNeeded());
    EXPECT_EQ (settings.getValue (corvel::settingsKeys::skin), "dark");
}

TEST_F (NoHome, TheHomeOfAnotherAccountMustBeAbsolute)
{
    // Without a home of this account's own there is no user-dirs file to name one: tried with a home given.
    const auto userDirs = home.get().getChildFile (".config/user-dirs.dirs");
    ASSERT_TRUE (userDirs.getParentDirectory().createDirectory());
    // The documents folder is named relative to another account's home via the tilde form.
    ASSERT_TRUE (userDirs.replaceWithText ("XDG_DOCUMENTS_DIR=\"~other/Docs\"\n"));
    ASSERT_TRUE (home.get().getChildFile ("Docs").createDirectory());

    {
        // The other account's home is the relative path relative-home.
        const corvel::test::AccountWithoutHome account ("relative-home");
        ::setenv ("HOME", home.get().getFullPathName().toRawUTF8(), 1);

        // Resolved against the working directory, the relative home would name a folder there.
        const auto previous = juce::File::getCurrentWorkingDirectory();
        ASSERT_TRUE (home.get().getChildFile ("relative-home/Docs").createDirectory());
        // The working directory is switched to the temporary home, where relative-home/Docs
        // exists. A relative resolution would find that folder, and the old directory is restored
        // before the comparison.
        ASSERT_TRUE (home.get().setAsCurrentWorkingDirectory());
        const auto documents = UserFolders::documents();
        ASSERT_TRUE (previous.setAsCurrentWorkingDirectory());

        // The relative home is rejected, so documents falls back to the temporary home's own
        // documents folder.
        EXPECT_EQ (documents, home.documents());
    }

    // With an absolute home for the other account, ~other/Docs resolves to the Docs folder inside
    // it.
    const corvel::test::AccountWithoutHome account (home.get().getFullPathName().toRawUTF8());
    ::setenv ("HOME", home.get().getFullPathName().toRawUTF8(), 1);
    EXPECT_EQ (UserFolders::documents(), home.get().getChildFile ("Docs"));
}
} // namespace
