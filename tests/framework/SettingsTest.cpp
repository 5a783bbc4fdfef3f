#include "framework/Settings.h"
#include "support/WatchedFifo.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

namespace
{
/** Points HOME at a fresh, empty folder for the suite, so no user file is ever read or written. */
class ScopedTemporaryHome
{
public:
    ScopedTemporaryHome()
    {
        if (const auto* home = std::getenv ("HOME"))
            previousHome = juce::String (home);

        const auto* testTemp = std::getenv ("CORVEL_TEST_TEMP");
        const auto parent = testTemp != nullptr ? juce::File (juce::String (testTemp))
                                                : juce::File::getSpecialLocation (juce::File::tempDirectory);
        folder = parent.getChildFile ("settings-home-" + juce::Uuid().toString());  // unique across parallel test processes
        folder.createDirectory();
        setenv ("HOME", folder.getFullPathName().toRawUTF8(), 1);
    }

    ~ScopedTemporaryHome()
    {
        if (previousHome)
            setenv ("HOME", previousHome->toRawUTF8(), 1);
        else
            unsetenv ("HOME");

        folder.deleteRecursively();
    }

    const juce::File& get() const { return folder; }

private:
    std::optional<juce::String> previousHome;
    juce::File folder;
};

juce::String skinIn (juce::PropertiesFile& file)
{
    return file.getValue (corvel::settingsKeys::skin, "instrument");
}

std::unique_ptr<juce::PropertiesFile> openFresh()
{
    return std::make_unique<juce::PropertiesFile> (corvel::settingsFileLocation(), corvel::settingsFileOptions());
}

class SettingsFile : public ::testing::Test
{
protected:
    // The shared file is created once per process, so HOME must point at the temporary folder before
    // the first test of the suite touches it.
    static void SetUpTestSuite() { home.emplace(); }
    static void TearDownTestSuite() { home.reset(); }

    void TearDown() override { corvel::settingsFileLocation().deleteFile(); }

    static std::optional<ScopedTemporaryHome> home;
    juce::ScopedJuceInitialiser_GUI juce;
};

std::optional<ScopedTemporaryHome> SettingsFile::home;

//==============================================================================
TEST_F (SettingsFile, LivesInTheUsersConfigurationFolder)
{
    const auto expected = home->get().getChildFile (".config/Tamsel Engineering/settings.xml");
    EXPECT_EQ (corvel::settingsFileLocation(), expected);
    EXPECT_FALSE (home->get().getChildFile ("Tamsel Engineering").exists());

    EXPECT_EQ (corvel::getSettingsFile().getFile(), expected);
}

TEST_F (SettingsFile, OpensWithTheFamilysOptions)
{
    const auto options = corvel::settingsFileOptions();
    EXPECT_EQ (options.applicationName, "settings");
    EXPECT_EQ (options.filenameSuffix, ".xml");
    EXPECT_EQ (options.folderName, "Tamsel Engineering");
    EXPECT_EQ (options.osxLibrarySubFolder, "Application Support");
    EXPECT_EQ (options.storageFormat, juce::PropertiesFile::storeAsXML);
    EXPECT_FALSE (options.commonToAllUsers);
    EXPECT_FALSE (options.ignoreCaseOfKeyNames);
    EXPECT_EQ (options.millisecondsBeforeSaving, 3000);

    EXPECT_EQ (&corvel::getSettingsFile(), &corvel::getSettingsFile());
}

TEST_F (SettingsFile, MissingOrUnreadableFileReadsAsInstrument)
{
    EXPECT_EQ (skinIn (*openFresh()), "instrument");

    const auto location = corvel::settingsFileLocation();
    ASSERT_TRUE (location.getParentDirectory().createDirectory());
    ASSERT_TRUE (location.replaceWithText ("<not a properties file"));
    EXPECT_EQ (skinIn (*openFresh()), "instrument");
}

TEST_F (SettingsFile, KeysAreCaseSensitive)
{
    const auto location = corvel::settingsFileLocation();
    ASSERT_TRUE (location.getParentDirectory().createDirectory());
    ASSERT_TRUE (location.replaceWithText (R"(<?xml version="1.0" encoding="UTF-8"?>
<PROPERTIES><VALUE name="Skin" val="dark"/></PROPERTIES>)"));

    EXPECT_EQ (skinIn (*openFresh()), "instrument");
}

TEST_F (SettingsFile, HandWrittenValueIsKeptUntilASkinIsChosen)
{
    const auto location = corvel::settingsFileLocation();
    ASSERT_TRUE (location.getParentDirectory().createDirectory());
    ASSERT_TRUE (location.replaceWithText (R"(<?xml version="1.0" encoding="UTF-8"?>
<PROPERTIES><VALUE name="skin" val="neon"/></PROPERTIES>)"));

    {
        auto file = openFresh();
        EXPECT_EQ (skinIn (*file), "neon");
        EXPECT_TRUE (file->saveIfNeeded());
    }

    EXPECT_EQ (skinIn (*openFresh()), "neon");
}

TEST_F (SettingsFile, ChosenSkinIsOnDiskAtOnce)
{
    auto& shared = corvel::getSettingsFile();
    shared.setValue (corvel::settingsKeys::skin, "dark");
    EXPECT_TRUE (shared.saveIfNeeded());
    EXPECT_FALSE (shared.needsToBeSaved());

    const auto written = juce::parseXML (corvel::settingsFileLocation());
    ASSERT_NE (written, nullptr);
    EXPECT_TRUE (written->hasTagName ("PROPERTIES"));
    EXPECT_EQ (skinIn (*openFresh()), "dark");
    EXPECT_FALSE (shared.containsKey ("Skin"));

    shared.setValue (corvel::settingsKeys::skin, "instrument");
    EXPECT_TRUE (shared.saveIfNeeded());
    EXPECT_EQ (skinIn (*openFresh()), "instrument");
}

TEST_F (SettingsFile, HostileFileIsNeitherReadNorReplaced)
{
    const auto location = corvel::settingsFileLocation();
    const corvel::test::WatchedFifo fifo { location.getSiblingFile ("pipe") };
    ASSERT_TRUE (fifo.wasCreated());

    const juce::String externalDtd ("<!DOCTYPE PROPERTIES SYSTEM \"" + fifo.getFile().getFullPathName()
                                    + "\"><PROPERTIES><VALUE name=\"skin\" val=\"&e;\"/></PROPERTIES>");
    ASSERT_TRUE (location.replaceWithText (externalDtd));

    {
        // Each test shuts the library down, which discards the shared file: this one is new.
        auto& shared = corvel::getSettingsFile();
        EXPECT_EQ (skinIn (shared), "instrument");
        shared.setValue (corvel::settingsKeys::skin, "dark");
        EXPECT_FALSE (shared.saveIfNeeded());
        EXPECT_EQ (skinIn (shared), "dark");
    }

    EXPECT_EQ (location.loadFileAsString(), externalDtd);
    EXPECT_EQ (fifo.timesOpened(), 0);
}

TEST_F (SettingsFile, FailedSaveIsAbsorbed)
{
    // A plain file where the folder should be makes every save fail.
    const auto folder = corvel::settingsFileLocation().getParentDirectory();
    folder.deleteRecursively();
    ASSERT_TRUE (folder.getParentDirectory().createDirectory());
    ASSERT_TRUE (folder.replaceWithText ("in the way"));

    auto file = openFresh();
    file->setValue (corvel::settingsKeys::skin, "dark");
    EXPECT_FALSE (file->saveIfNeeded());
    EXPECT_EQ (skinIn (*file), "dark");

    file->setNeedsToBeSaved (false);
    file.reset();
    folder.deleteFile();
}

} // namespace
