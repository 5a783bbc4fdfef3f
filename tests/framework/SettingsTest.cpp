/*
 * Tests the shared settings file: its location and PropertiesFile options, and how missing, broken
 * and hand-edited files read. It also checks that chosen values reach disk and that other
 * products' keys survive our saves. Files that SettingsFileGate refuses, and a settings path that
 * is a symbolic link, must leave the shared file opened on no path. It then reads defaults,
 * refuses to save and leaves the disk untouched. The SettingsFile fixture points HOME at a fresh
 * folder for the whole suite, keeps the GUI library initialised per test, and deletes the settings
 * file after each test.
 */
#include "framework/files/SafeXml.h"
#include "framework/files/Settings.h"
#include "framework/files/SettingsFileGate.h"
#include "support/WatchedFifo.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <ostream>
#include <string>

namespace
{
/** Points HOME at a fresh, empty folder for the suite, so no user file is ever read or written. */
class ScopedTemporaryHome
{
public:
    // Remembers HOME if it is set, then creates a uniquely named folder under CORVEL_TEST_TEMP or
    // the system temp folder and points HOME at it, overwriting any value.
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

    // Restores HOME as found, unsetting it if it was absent, then deletes the folder and whatever
    // the tests left in it.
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
    // Empty when HOME was unset, which tells the destructor to unset it rather than set it to an
    // empty string.
    std::optional<juce::String> previousHome;
    juce::File folder;
};

// Falls back to instrument, so a missing key and an unreadable file both read as instrument.
juce::String skinIn (juce::PropertiesFile& file)
{
    return file.getValue (corvel::settingsKeys::skin, "instrument");
}

// A separate PropertiesFile on the same path and options, reading what is on disk now rather than
// what the shared file holds in memory.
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

    // Removing only the file means each test starts with no settings file, whatever the previous
    // one saved; the folder stays.
    void TearDown() override { corvel::settingsFileLocation().deleteFile(); }

    // Static so that one folder serves the whole suite, and optional so that it is built and
    // destroyed by the suite hooks rather than at static initialisation.
    static std::optional<ScopedTemporaryHome> home;
    // Built before each test and destroyed after TearDown, so the library is still up while the
    // file is deleted.
    juce::ScopedJuceInitialiser_GUI juce;
};

std::optional<ScopedTemporaryHome> SettingsFile::home;

//==============================================================================
TEST_F (SettingsFile, LivesInTheUsersConfigurationFolder)
{
    // The file lives under .config in the temporary HOME. Working out the location creates no
    // folder directly under HOME.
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

    // Every call returns the same object.
    EXPECT_EQ (&corvel::getSettingsFile(), &corvel::getSettingsFile());
}

TEST_F (SettingsFile, MissingOrUnreadableFileReadsAsInstrument)
{
    EXPECT_EQ (skinIn (*openFresh()), "instrument");

    const auto location = corvel::settingsFileLocation();
    ASSERT_TRUE (location.getParentDirectory().createDirectory());
    // Text that is not XML still reads as the fallback.
    ASSERT_TRUE (location.replaceWithText ("<not a properties file"));
    EXPECT_EQ (skinIn (*openFresh()), "instrument");
}

TEST_F (SettingsFile, KeysAreCaseSensitive)
{
    const auto location = corvel::settingsFileLocation();
    ASSERT_TRUE (location.getParentDirectory().createDirectory());
    ASSERT_TRUE (location.replaceWithText (R"(<?xml version="1.0" encoding="UTF-8"?>
<PROPERTIES><VALUE name="Skin" val="dark"/></PROPERTIES>)"));

    // With ignoreCaseOfKeyNames false, the key Skin is not skin, so the fallback comes back.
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
        // A value the program never offers is still read.
        EXPECT_EQ (skinIn (*file), "neon");
        // Nothing is pending, so saveIfNeeded reports success without rewriting, and the
        // hand-written value stays on disk.
        EXPECT_TRUE (file->saveIfNeeded());
    }

    EXPECT_EQ (skinIn (*openFresh()), "neon");
}

TEST_F (SettingsFile, ChosenSkinIsOnDiskAtOnce)
{
    auto& shared = corvel::getSettingsFile();
    shared.setValue (corvel::settingsKeys::skin, "dark");
    // saveIfNeeded writes at once instead of waiting for the 3000 ms timer, and clears the pending
    // flag.
    EXPECT_TRUE (shared.saveIfNeeded());
    EXPECT_FALSE (shared.needsToBeSaved());

    const auto written = juce::parseXML (corvel::settingsFileLocation());
    ASSERT_NE (written, nullptr);
    EXPECT_TRUE (written->hasTagName ("PROPERTIES"));
    EXPECT_EQ (skinIn (*openFresh()), "dark");
    // The key is stored exactly as skin, with no capitalised copy.
    EXPECT_FALSE (shared.containsKey ("Skin"));

    shared.setValue (corvel::settingsKeys::skin, "instrument");
    EXPECT_TRUE (shared.saveIfNeeded());
    EXPECT_EQ (skinIn (*openFresh()), "instrument");
}

TEST_F (SettingsFile, HostileFileIsNeitherReadNorReplaced)
{
    const auto location = corvel::settingsFileLocation();
    // The FIFO counts how often it is opened, so the test can tell whether anything tried to fetch
    // the DTD it stands in for.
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
        // The save over the hostile file is refused, yet the value set stays in memory.
        EXPECT_FALSE (shared.saveIfNeeded());
        EXPECT_EQ (skinIn (shared), "dark");
    }

    EXPECT_EQ (location.loadFileAsString(), externalDtd);
    // The file's bytes are unchanged and the FIFO was never opened, so the DTD was neither fetched
    // nor written over.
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
    // The failed save returns false without throwing, and the value stays readable.
    EXPECT_FALSE (file->saveIfNeeded());
    EXPECT_EQ (skinIn (*file), "dark");

    // Clearing the flag stops the destructor from trying to save again. Deleting the plain file
    // lets later tests create the folder.
    file->setNeedsToBeSaved (false);
    file.reset();
    folder.deleteFile();
}

//==============================================================================
// The file is the family's: the other products' keys must come through every save of ours.

std::string repeated (const std::string& text, size_t times)
{
    // Concatenates text the given number of times; zero gives an empty string.
    std::string result;

    for (size_t i = 0; i < times; ++i)
        result += text;

    return result;
}

// Beside our key are three other keys in different forms: escaped markup in val, a value held as
// child elements, and a character reference beside an escaped ampersand. A save must carry all
// three through.
const std::string otherProductsFile = R"(<?xml version="1.0" encoding="UTF-8"?>

<PROPERTIES>
  <VALUE name="skin" val="instrument"/>
  <VALUE name="otherProductWindow" val="&lt;WINDOW x=&quot;10&quot; y=&quot;20&quot;/&gt;"/>
  <VALUE name="otherProductLayout">
    <LAYOUT columns="3"><PANE id="a"/></LAYOUT>
  </VALUE>
  <VALUE name="otherProductTheme" val="Caf&#233; &amp; Bar"/>
</PROPERTIES>
)";

// Writes the bytes verbatim after creating the folder, and returns the path for later byte
// comparison.
juce::File writeSettings (const std::string& bytes)
{
    const auto location = corvel::settingsFileLocation();
    location.getParentDirectory().createDirectory();
    location.replaceWithData (bytes.data(), bytes.size());
    return location;
}

// Returns an empty string when the file cannot be read or is empty, so a missing file and an empty
// one compare equal.
std::string bytesOf (const juce::File& file)
{
    juce::MemoryBlock data;

    if (! file.loadFileAsData (data) || data.isEmpty())
        return {};

    return { static_cast<const char*> (data.getData()), data.getSize() };
}

TEST_F (SettingsFile, AnotherProductsKeysSurviveASave)
{
    const auto location = writeSettings (otherProductsFile);

    auto& shared = corvel::getSettingsFile();
    ASSERT_EQ (shared.getFile(), location);
    const auto before = shared.getAllProperties();
    // Ours plus the three others.
    ASSERT_EQ (before.size(), 4);

    shared.setValue (corvel::settingsKeys::skin, "dark");
    ASSERT_TRUE (shared.saveIfNeeded());

    // Read back by the library and by the gate alike: the same keys, ours changed.
    auto expected = before;
    expected.set (corvel::settingsKeys::skin, "dark");
    // A fresh reader and the gate, run on the saved bytes, must both see the same four keys with
    // only skin changed.
    EXPECT_EQ (openFresh()->getAllProperties(), expected);

    const auto saved = bytesOf (location);
    const auto gate = corvel::SettingsFileGate::read (saved.data(), saved.size());
    ASSERT_TRUE (gate.has_value());
    EXPECT_EQ (*gate, expected);
    // The escaped window markup comes back decoded into markup text.
    EXPECT_EQ (expected["otherProductWindow"], "<WINDOW x=\"10\" y=\"20\"/>");
    EXPECT_EQ (expected["otherProductTheme"], juce::String::fromUTF8 ("Caf\xc3\xa9 & Bar"));
}

/** A file the library would read differently from the gate, or whose save would crash: the settings start from
    their defaults in memory, and the file is never written over. */
struct UnreadableSettings
{
    // Names the case in output, through PrintTo, and in the test's name, through caseName.
    const char* what;
    std::string bytes;
};

// GoogleTest picks this overload to print a parameter as its description rather than as raw bytes.
void PrintTo (const UnreadableSettings& file, std::ostream* out)
{
    *out << file.what;
}

// Each case breaks the same keys in one way. The breaks are zero bytes, a wide encoding with no
// byte-order mark, a byte that is not UTF-8, a start tag longer than the first pass, deep nesting
// hidden in an escaped value, and the wrong root or element spelling.
std::vector<UnreadableSettings> unreadableSettings()
{
    const std::string keys = "<PROPERTIES><VALUE name=\"skin\" val=\"dark\"/><VALUE name=\"other\" val=\"1\"/></PROPERTIES>";
    // Puts a zero byte before each byte of the keys, giving them as big-endian UTF-16.
    const auto utf16be = [&]
    {
        std::string wide;
        for (auto c : keys) { wide += '\0'; wide += c; }
        return wide;
    }();
    // Puts three zero bytes before each byte, giving the keys as big-endian UTF-32.
    const auto utf32be = [&]
    {
        std::string wide;
        for (auto c : keys) { wide += std::string (3, '\0'); wide += c; }
        return wide;
    }();

    // A root start tag longer than the library's first look at the file, and one that ends just inside it.
    const auto padding = corvel::SettingsFileGate::firstPassBytes;
    // substr (12) drops the 12 bytes of <PROPERTIES>, which the padded start tag replaces. Its
    // firstPassBytes of padding alone exceed the first pass.
    const auto longStartTag = "<PROPERTIES pad=\"" + std::string (padding, 'x') + "\">" + keys.substr (12);

    return {
        { "a zero first byte", std::string (1, '\0') + keys },
        { "a zero byte after the keys", keys + std::string (1, '\0') + "<!-- -->" },
        { "UTF-16 BE without a mark", utf16be },
        { "UTF-32 BE without a mark", utf32be },
        { "a block of zeros", std::string (4096, '\0') },
        { "a byte that is not UTF-8", "<PROPERTIES><VALUE name=\"skin\" val=\"Caf\xe9\"/></PROPERTIES>" },
        { "a root start tag past the first pass", longStartTag },
        { "30000 nested elements in a value",
          "<PROPERTIES><VALUE name=\"skin\" val=\"dark\"/><VALUE name=\"deep\" val=\"" + repeated ("&lt;a&gt;", 30000)
              + repeated ("&lt;/a&gt;", 30000) + "\"/></PROPERTIES>" },
        { "another document", "<SNAPSHOT><VALUE name=\"skin\" val=\"dark\"/></SNAPSHOT>" },
        { "the root in other letter case", "<Properties><VALUE name=\"skin\" val=\"dark\"/></Properties>" },
        { "a value element in other letter case", "<PROPERTIES><Value name=\"skin\" val=\"dark\"/></PROPERTIES>" },
    };
}

// Reuses the SettingsFile fixture, so the temporary HOME and per-test clean-up apply to every
// parameter.
struct SettingsFileLeftAlone : SettingsFile, ::testing::WithParamInterface<UnreadableSettings>
{
};

TEST_P (SettingsFileLeftAlone, StartsFromDefaultsAndIsNeverWrittenOver)
{
    const auto& file = GetParam();
    const auto location = writeSettings (file.bytes);

    EXPECT_FALSE (corvel::SettingsFileGate::read (file.bytes.data(), file.bytes.size()).has_value());

    auto& shared = corvel::getSettingsFile();
    // An empty path shows that the shared file was opened on no file at all.
    EXPECT_EQ (shared.getFile(), juce::File());
    EXPECT_EQ (shared.getAllProperties().size(), 0);
    EXPECT_EQ (skinIn (shared), "instrument");

    shared.setValue (corvel::settingsKeys::skin, "dark");
    EXPECT_FALSE (shared.saveIfNeeded());
    EXPECT_EQ (skinIn (shared), "dark");
    // The refused save leaves the original bytes on disk, byte for byte.
    EXPECT_EQ (bytesOf (location), file.bytes);
}

// GoogleTest accepts only letters, digits and underscores in parameter names, so other characters
// go and spaces become underscores. For example, "a zero first byte" becomes a_zero_first_byte.
std::string caseName (const ::testing::TestParamInfo<UnreadableSettings>& test)
{
    const auto name = juce::String (test.param.what).retainCharacters ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 ");
    return name.replaceCharacter (' ', '_').toStdString();
}

INSTANTIATE_TEST_SUITE_P (Cases, SettingsFileLeftAlone, ::testing::ValuesIn (unreadableSettings()), caseName);

TEST_F (SettingsFile, TheGateMeetsTheLibrarysLimitsExactly)
{
    const auto read = [] (const std::string& bytes) { return corvel::SettingsFileGate::read (bytes.data(), bytes.size()); };

    // Nothing, or only a byte-order mark: no keys, and nothing that a save could lose.
    EXPECT_EQ (read ({})->size(), 0);
    EXPECT_EQ (read ("\xef\xbb\xbf")->size(), 0);

    // The root's start tag ending on the last byte of the first pass, counting the mark, and one byte later.
    const std::string mark = "\xef\xbb\xbf";
    const std::string content = "<VALUE name=\"skin\" val=\"dark\"/></PROPERTIES>";
    // Builds a root start tag exactly bytes long: the 17 bytes of opening, the x padding, and the
    // 2 bytes of the closing quote and bracket.
    const auto withStartTagOf = [&] (size_t bytes)
    {
        const std::string opening = "<PROPERTIES pad=\"";
        return mark + opening + std::string (bytes - opening.size() - 2, 'x') + "\">" + content;
    };
    // Takes off the 3-byte mark so that mark plus start tag ends exactly on firstPassBytes.
    const auto lastByte = corvel::SettingsFileGate::firstPassBytes - mark.size();
    ASSERT_TRUE (read (withStartTagOf (lastByte)).has_value());
    EXPECT_EQ ((*read (withStartTagOf (lastByte)))["skin"], "dark");
    EXPECT_FALSE (read (withStartTagOf (lastByte + 1)).has_value());

    // A value the save writes as elements two levels down: as deep as the gate then passes again, and one deeper.
    const auto nested = [] (int depth)
    {
        return "<PROPERTIES><VALUE name=\"deep\" val=\"" + repeated ("&lt;a&gt;", (size_t) depth)
               + repeated ("&lt;/a&gt;", (size_t) depth) + "\"/></PROPERTIES>";
    };
    // With PROPERTIES and VALUE above it, a value nesting maxNestingDepth - 2 elements puts its
    // innermost element exactly at maxNestingDepth.
    const auto deepest = corvel::SafeXml::maxNestingDepth - 2;
    ASSERT_TRUE (read (nested (deepest)).has_value());
    EXPECT_FALSE (read (nested (deepest + 1)).has_value());

    // Saved, the deepest value reads back through the gate.
    writeSettings (nested (deepest));
    {
        // The gate accepts this file, so the shared file is bound to disk. The save rewrites the
        // deep value, whose output must then pass the gate again.
        auto& shared = corvel::getSettingsFile();
        ASSERT_NE (shared.getFile(), juce::File());
        shared.setValue (corvel::settingsKeys::skin, "dark");
        ASSERT_TRUE (shared.saveIfNeeded());
    }
    const auto saved = bytesOf (corvel::settingsFileLocation());
    const auto reread = read (saved);
    // Streaming saved shows the written bytes if the read fails.
    ASSERT_TRUE (reread.has_value()) << saved;
    EXPECT_EQ ((*reread)["skin"], "dark");
}

/** Links are followed only within the settings folder, as the preset folder's are. */
enum class SettingsLink
{
    // The link points at a sibling path that does not exist.
    dangling,
    // The link points at its own path.
    loop,
    // The link points at a real settings file in HOME, outside the settings folder.
    toAFileElsewhere
};

void PrintTo (SettingsLink link, std::ostream* out)
{
    *out << (link == SettingsLink::dangling ? "a dangling link"
             : link == SettingsLink::loop   ? "a link to itself"
                                            : "a link to a file elsewhere");
}

std::string linkName (const ::testing::TestParamInfo<SettingsLink>& test)
{
    return test.param == SettingsLink::dangling ? "Dangling"
           : test.param == SettingsLink::loop   ? "Loop"
                                                : "ToAFileElsewhere";
}

struct SettingsLinkLeftAlone : SettingsFile, ::testing::WithParamInterface<SettingsLink>
{
};

TEST_P (SettingsLinkLeftAlone, IsNeitherReplacedNorWrittenThrough)
{
    const auto location = corvel::settingsFileLocation();
    const auto missing = location.getSiblingFile ("missing.xml");
    const auto elsewhere = home->get().getChildFile ("elsewhere.xml");
    const std::string elsewhereKeys = "<PROPERTIES><VALUE name=\"skin\" val=\"dark\"/></PROPERTIES>";
    ASSERT_TRUE (location.getParentDirectory().createDirectory());
    ASSERT_TRUE (elsewhere.replaceWithData (elsewhereKeys.data(), elsewhereKeys.size()));

    const auto target = GetParam() == SettingsLink::dangling ? missing
                        : GetParam() == SettingsLink::loop   ? location
                                                             : elsewhere;
    // Called on the target, so the settings path becomes the link, replacing anything there.
    ASSERT_TRUE (target.createSymbolicLink (location, true));

    auto& shared = corvel::getSettingsFile();
    EXPECT_EQ (shared.getFile(), juce::File());
    EXPECT_EQ (skinIn (shared), "instrument");
    shared.setValue (corvel::settingsKeys::skin, "instrument");
    // Even a value equal to the fallback is not saved through the link.
    EXPECT_FALSE (shared.saveIfNeeded());

    // Afterwards the link still points where it did.
    EXPECT_TRUE (location.isSymbolicLink());
    EXPECT_EQ (location.getLinkedTarget(), target);
    // The dangling target was not created through the link, and the file elsewhere keeps its
    // bytes.
    EXPECT_FALSE (missing.exists());
    EXPECT_EQ (bytesOf (elsewhere), elsewhereKeys);
}

INSTANTIATE_TEST_SUITE_P (Cases, SettingsLinkLeftAlone,
                          ::testing::Values (SettingsLink::dangling, SettingsLink::loop,
                                             SettingsLink::toAFileElsewhere),
                          linkName);
} // namespace
