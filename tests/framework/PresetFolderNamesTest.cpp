// What the preset list makes of the names it finds in the folder: bytes that are not text, names
// longer than a preset's name may be, and files of one name whose extensions differ in letter case.

#include "framework/files/FolderListing.h"
#include "framework/files/SafeXml.h"
#include "support/TemporaryHome.h"
#include "support/TestProduct.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
using corvel::test::TestProduct;

struct PresetFolderNames : ::testing::Test
{
    corvel::test::ScopedTemporaryHome home { "names-home" };
    juce::ScopedJuceInitialiser_GUI juce;
    juce::File presets = home.documents().getChildFile ("Tamsel Engineering/TestProduct/Presets");

    void SetUp() override
    {
        ASSERT_TRUE (presets.createDirectory());
        write ("Good One");
        write ("\xc3\x9c" "ber \xe2\x82\xac \xf0\x9f\x8e\xb9"); // well-formed UTF-8 of two, three and four bytes
    }

    /** The library's own removal of the home folder would list these names and misread them: every entry of the
        preset folder goes first, by the system's calls. */
    void TearDown() override
    {
        const auto folder = presets.getFullPathName().toStdString();

        if (auto* directory = ::opendir (folder.c_str()))
        {
            while (const auto* entry = ::readdir (directory))
                if (std::strcmp (entry->d_name, ".") != 0 && std::strcmp (entry->d_name, "..") != 0)
                    if (::unlinkat (::dirfd (directory), entry->d_name, 0) != 0)
                        ::unlinkat (::dirfd (directory), entry->d_name, AT_REMOVEDIR);

            ::closedir (directory);
        }
    }

    /** The folder as SetUp leaves it, for the next case of a table. */
    void startOver()
    {
        TearDown();
        SetUp();
    }

    /** A preset file whose name is given as raw bytes, written past the library's strings. */
    void write (const std::string& nameBytes, const char* extension = ".corvelpreset")
    {
        const auto path = presets.getFullPathName().toStdString() + "/" + nameBytes + extension;
        const auto handle = ::open (path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE (handle, 0) << path;
        const std::string text = "<SNAPSHOT><PARAM id=\"gain\" value=\"-3\"/></SNAPSHOT>";
        EXPECT_EQ (::write (handle, text.data(), text.size()), (ssize_t) text.size());
        ::close (handle);
    }

    static juce::StringArray userNames (const TestProduct& p)
    {
        juce::StringArray names;

        for (const auto& entry : p.presetManager.getEntries())
            if (! entry.isFactory)
                names.add (entry.name);

        return names;
    }

    const juce::StringArray goodNames { "Good One", juce::String::fromUTF8 ("\xc3\x9c" "ber \xe2\x82\xac \xf0\x9f\x8e\xb9") };
};

TEST_F (PresetFolderNames, ANameThatIsNotTextIsLeftOutAndCounted)
{
    // Names as packs zipped on other systems bring them, and every form of the library's misread zero.
    struct Case { const char* what; std::string name; };
    const Case cases[] {
        { "code page 1252", "Fran\x80" "ais Lead Pad with a long name" },
        { "short", "\x80" },
        { "Latin-1", "Caf\xe9 Latin-1" },
        { "lone continuation", "\xbf" "Start" },
        { "overlong zero of two", "Zero \xc0\x80 two" },
        { "overlong zero of three", "Zero \xe0\x80\x80 three" },
        { "overlong zero of four", "Zero \xf0\x80\x80\x80 four" },
        { "surrogate", "Half \xed\xa0\x80 pair" },
        { "past U+10FFFF", "Far \xf4\x90\x80\x80 out" },
        { "cut at the end", "Cut \xe2\x82" },
    };

    for (const auto& c : cases)
    {
        write (c.name);
        TestProduct processor;
        auto& manager = processor.presetManager;

        EXPECT_EQ (userNames (processor), goodNames) << c.what;
        EXPECT_EQ (manager.getNumUnlistedFiles(), 1) << c.what;

        // Every entry still loads, and a rescan (the browser's open) counts the same.
        for (int i = 0; i < manager.getNumEntries(); ++i)
            EXPECT_TRUE (manager.loadPreset (i)) << c.what;

        manager.rescan();
        EXPECT_EQ (manager.getNumUnlistedFiles(), 1) << c.what;

        ASSERT_EQ (::unlink ((presets.getFullPathName().toStdString() + "/" + c.name + ".corvelpreset").c_str()), 0);
    }

    TestProduct clean;
    EXPECT_EQ (clean.presetManager.getNumUnlistedFiles(), 0);
}

TEST_F (PresetFolderNames, OnlyFilesWithTheExtensionCount)
{
    // A folder, or a file of another extension, with a name that is not text is no preset left out.
    ASSERT_EQ (::mkdir ((presets.getFullPathName().toStdString() + "/Fold\x80.corvelpreset").c_str(), 0755), 0);
    write ("Notes \x80", ".txt");
    write ("Other \xc0\x80", ".corvelpreset.tmp");

    TestProduct processor;
    EXPECT_EQ (userNames (processor), goodNames);
    EXPECT_EQ (processor.presetManager.getNumUnlistedFiles(), 0);
}

TEST_F (PresetFolderNames, ListsWhatTheLibraryListed)
{
    // The extension in any letter case, hidden files, links to files; no folders and no other extensions.
    write ("Loud", ".CorvelPreset");
    write (".hidden");
    write ("Plain", ".corvelpreset.bak");
    ASSERT_TRUE (presets.getChildFile ("Sub.corvelpreset").createDirectory());
    ASSERT_TRUE (presets.getChildFile ("Good One.corvelpreset").createSymbolicLink (presets.getChildFile ("Linked.corvelpreset"), false));

    auto listed = corvel::FolderListing::filesWithExtension (presets, ".corvelpreset");
    auto expected = presets.findChildFiles (juce::File::findFiles, false, "*.corvelpreset", juce::File::FollowSymlinks::yes);
    const auto byPath = [] (const juce::File& a, const juce::File& b) { return a.getFullPathName() < b.getFullPathName(); };
    std::sort (listed.files.begin(), listed.files.end(), byPath);
    std::sort (expected.begin(), expected.end(), byPath);

    EXPECT_EQ (listed.files, expected);
    EXPECT_EQ (listed.files.size(), 5);
    EXPECT_EQ (listed.unreadableNames, 0);
    EXPECT_TRUE (corvel::FolderListing::filesWithExtension (presets.getChildFile ("missing"), ".corvelpreset").files.isEmpty());

    TestProduct processor;
    EXPECT_EQ (userNames (processor).joinIntoString ("|"), ".hidden|Good One|Linked|Loud|" + goodNames[1]);
}

TEST_F (PresetFolderNames, ANameLongerThanTheStateKeepsIsLeftOut)
{
    const auto limit = corvel::PresetManager::maxNameCharacters;
    const std::string longest (static_cast<size_t> (limit), 'n');
    write (longest);
    write (std::string (static_cast<size_t> (limit) + 1, 'o'));
    write (std::string (242, 'p')); // the longest a file name with the extension can be

    auto processor = std::make_unique<TestProduct>();
    auto& manager = processor->presetManager;
    ASSERT_EQ (userNames (*processor).joinIntoString ("|"), "Good One|" + juce::String (longest) + "|" + goodNames[1]);
    EXPECT_EQ (manager.getNumUnlistedFiles(), 2);

    // The longest listed name survives the project being saved and opened again: the same preset is current.
    ASSERT_TRUE (manager.loadPreset (manager.getNumEntries() - 2));
    juce::MemoryBlock state;
    processor->getStateInformation (state);

    TestProduct reopened;
    reopened.setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_EQ (reopened.presetManager.getCurrentName(), juce::String (longest));
    EXPECT_EQ (reopened.presetManager.getCurrentIndex(), manager.getCurrentIndex());
    EXPECT_FALSE (reopened.presetManager.isEdited());

    // A typed name is kept to the same limit, so saving never makes a file the list leaves out.
    const auto typed = juce::String::repeatedString ("t", 200);
    EXPECT_EQ (corvel::PresetManager::legalPresetName (typed).length(), limit);
    ASSERT_TRUE (reopened.presetManager.saveUserPreset (typed, {}));
    EXPECT_EQ (reopened.presetManager.getCurrentName(), typed.substring (0, limit));
    EXPECT_GE (reopened.presetManager.getCurrentIndex(), 0);
    EXPECT_EQ (reopened.presetManager.getNumUnlistedFiles(), 2);
}
TEST_F (PresetFolderNames, OneFileOfANameIsListedAndItsTwinsAreCounted)
{
    struct Case { const char* what; std::vector<const char*> extensions; const char* listed; };
    const Case cases[] {
        // The one a save of "Twin" writes is listed, whatever the order the system lists them in.
        { "the written extension and another", { ".CORVELPRESET", ".corvelpreset" }, ".corvelpreset" },
        { "the written extension last of three", { ".CorvelPreset", ".CORVELPRESET", ".corvelpreset" }, ".corvelpreset" },
        // Without it, the first by the code points of the path.
        { "two other spellings", { ".CorvelPreset", ".CORVELPRESET" }, ".CORVELPRESET" },
    };

    for (const auto& c : cases)
    {
        for (const auto* extension : c.extensions)
            write ("Twin", extension);

        TestProduct processor;
        auto& manager = processor.presetManager;
        EXPECT_EQ (userNames (processor).joinIntoString ("|"), "Good One|Twin|" + goodNames[1]) << c.what;
        EXPECT_EQ (manager.getUnlistedFiles().nameTwins, (int) c.extensions.size() - 1) << c.what;
        EXPECT_EQ (manager.getUnlistedFiles().unusableNames, 0) << c.what;
        EXPECT_EQ (manager.getNumUnlistedFiles(), (int) c.extensions.size() - 1) << c.what;

        const auto twin = std::find_if (manager.getEntries().begin(), manager.getEntries().end(),
                                        [] (const auto& entry) { return entry.name == "Twin"; });
        ASSERT_NE (twin, manager.getEntries().end()) << c.what;
        EXPECT_EQ (twin->file, presets.getChildFile (juce::String ("Twin") + c.listed)) << c.what;

        for (const auto* extension : c.extensions)
            ASSERT_TRUE (presets.getChildFile (juce::String ("Twin") + extension).deleteFile());
    }

    // Names that differ in letter case are two presets, as the keys and the state tell them apart.
    write ("twin");
    write ("Twin");
    TestProduct processor;
    EXPECT_EQ (userNames (processor).joinIntoString ("|"), "Good One|Twin|twin|" + goodNames[1]);
    EXPECT_EQ (processor.presetManager.getNumUnlistedFiles(), 0);
}

/** The ways a directory entry with a preset's name can fail to be a preset anyone could load. */
struct NoPreset
{
    const char* what;
    std::function<void (const juce::File&)> make;
};

const NoPreset noPresets[] {
    { "a dangling link",
      [] (const juce::File& f) { ASSERT_TRUE (f.getSiblingFile ("gone").createSymbolicLink (f, false)); } },
    { "a FIFO", [] (const juce::File& f) { ASSERT_EQ (::mkfifo (f.getFullPathName().toRawUTF8(), 0644), 0); } },
    { "a directory", [] (const juce::File& f) { ASSERT_TRUE (f.createDirectory().wasOk()); } },
    { "a link out of the user's folders",
      [] (const juce::File& f)
      {
          // Beside the product's root, which holds the Presets folder.
          const auto outside = f.getParentDirectory().getParentDirectory().getSiblingFile ("outside.xml");
          ASSERT_TRUE (outside.replaceWithText ("<SNAPSHOT/>"));
          ASSERT_TRUE (outside.createSymbolicLink (f, false));
      } },
    { "a file too large to load",
      [] (const juce::File& f)
      {
          const auto handle = ::open (f.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
          ASSERT_GE (handle, 0);
          EXPECT_EQ (::ftruncate (handle, (off_t) corvel::SafeXml::maxDocumentBytes + 1), 0);
          ::close (handle);
      } },
};

int userIndexOf (const TestProduct& p, const juce::String& name)
{
    const auto& entries = p.presetManager.getEntries();
    const auto found = std::find_if (entries.begin(), entries.end(),
                                     [&] (const auto& e) { return ! e.isFactory && e.name == name; });
    return found != entries.end() ? (int) (found - entries.begin()) : -1;
}

TEST_F (PresetFolderNames, AnEntryThatCannotBeReadNeverHidesAPresetOfItsName)
{
    // Beside the user's own preset under either spelling: neither the written spelling nor the first in order wins.
    struct Spelling { const char* readable; const char* broken; };
    const Spelling spellings[] { { ".CORVELPRESET", ".corvelpreset" }, { ".corvelpreset", ".CORVELPRESET" } };

    for (const auto& entry : noPresets)
    {
        for (const auto& spelling : spellings)
        {
            const auto what = juce::String (entry.what) + " beside Twin" + spelling.readable;
            write ("Twin", spelling.readable);
            entry.make (presets.getChildFile (juce::String ("Twin") + spelling.broken));

            TestProduct processor;
            auto& manager = processor.presetManager;
            EXPECT_EQ (userNames (processor).joinIntoString ("|"), "Good One|Twin|" + goodNames[1]) << what;
            EXPECT_EQ (manager.getNumUnlistedFiles(), 0) << what << ": no twin counted";

            const auto twin = userIndexOf (processor, "Twin");
            ASSERT_GE (twin, 0) << what;
            const auto readable = presets.getChildFile (juce::String ("Twin") + spelling.readable);
            EXPECT_EQ (manager.getEntries()[(size_t) twin].file, readable) << what;
            EXPECT_TRUE (manager.loadPreset (twin)) << what;

            startOver();
        }
    }
}

TEST_F (PresetFolderNames, ANameIsTakenWhileAPresetOfItIsListed)
{
    using Rename = corvel::PresetManager::RenameResult;
    using Save = corvel::PresetManager::SaveResult;

    // The user's "Twin" is a file whose extension is spelt otherwise than a save spells it; beside it, perhaps,
    // an entry under the written spelling that no one can load.
    struct Case { const char* what; bool linkBeside; };

    for (const auto& c : { Case { "alone", false }, Case { "beside a dangling link", true } })
    {
        const auto listed = presets.getChildFile ("Twin.CORVELPRESET");
        const auto written = presets.getChildFile ("Twin.corvelpreset");
        write ("Twin", ".CORVELPRESET");

        if (c.linkBeside)
            noPresets[0].make (written);

        TestProduct processor;
        auto& manager = processor.presetManager;
        auto& gain = *processor.parameters.getParameter ("gain");
        const auto listing = "Good One|Twin|" + goodNames[1];
        ASSERT_EQ (userNames (processor).joinIntoString ("|"), listing) << c.what;

        // A rename onto it is refused as onto any taken name, and nothing moves.
        const auto goodOne = userIndexOf (processor, "Good One");
        EXPECT_EQ (manager.renameUserPresetWithResult (goodOne, "Twin"), Rename::nameTaken) << c.what;
        EXPECT_EQ (manager.renameUserPresetWithResult (goodOne, "Twin?"), Rename::nameTaken) << c.what;
        EXPECT_TRUE (presets.getChildFile ("Good One.corvelpreset").existsAsFile()) << c.what;

        // A save onto it asks first, then writes over that very file: nothing new is listed, nothing hidden.
        ASSERT_TRUE (manager.loadPreset (goodOne));
        EXPECT_EQ (manager.otherPresetReplacedBySaving ("Twin"), "Twin") << c.what;
        gain.setValueNotifyingHost (gain.convertTo0to1 (7.0f));
        ASSERT_EQ (manager.saveUserPresetWithResult ("Twin", {}), Save::saved) << c.what;

        EXPECT_TRUE (listed.loadFileAsString().contains ("value=\"7.0\"")) << c.what;
        EXPECT_FALSE (written.existsAsFile()) << c.what;
        EXPECT_EQ (written.isSymbolicLink(), c.linkBeside) << c.what << ": left as it was";
        EXPECT_EQ (userNames (processor).joinIntoString ("|"), listing) << c.what;
        EXPECT_EQ (manager.getNumUnlistedFiles(), 0) << c.what;
        EXPECT_EQ (manager.getCurrentName(), "Twin") << c.what;
        EXPECT_EQ (manager.getCurrentIndex(), userIndexOf (processor, "Twin")) << c.what;
        EXPECT_FALSE (manager.isEdited()) << c.what;
        EXPECT_EQ (manager.otherPresetReplacedBySaving ("Twin"), "") << c.what << ": it is the loaded preset now";

        startOver();
    }
}
} // namespace
