/*
 * Exercises a test processor's preset manager against a real temporary home folder. It covers
 * where presets, the user default and the favourites file live, and the exact bytes each save
 * writes. It also checks how typed names are made legal, and that failures report a reason while
 * changing nothing. The fixture gives each test a fresh home and processor. Extra TestProduct
 * instances stand for other plugin instances that share the same files. A favourites file is
 * rewritten only when its kept lines round-trip byte for byte and the result stays within
 * maxFavouritesBytes. On Linux an inotify watch checks that saves pass through hidden temporaries;
 * deleted presets are checked in the user's trash.
 */
#include "framework/files/FileMoves.h"
#include "framework/presets/Trash.h"
#include "support/AccountWithoutHome.h"
#include "support/TemporaryHome.h"
#include "support/TestProduct.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

#if JUCE_LINUX
 #include <sys/inotify.h>
 #include <unistd.h>
#endif

namespace
{
using corvel::test::TestProduct;

struct PresetFilesTest : ::testing::Test
{
    // Members are built in declaration order, so the temporary home and the JUCE initialiser exist
    // before the processor is constructed and outlive it.
    corvel::test::ScopedTemporaryHome home { "files-home" };
    juce::ScopedJuceInitialiser_GUI juce;
    // The expected product folder under the temporary home's Documents; tests compare the
    // manager's paths against it and create it only when a case needs it.
    juce::File root = home.documents().getChildFile ("Tamsel Engineering/TestProduct");
    juce::File favouritesFile = root.getChildFile ("Favourites.txt");
    juce::File defaultFile = root.getChildFile ("Default.corvelpreset");
    TestProduct processor;

    corvel::PresetManager& manager() { return processor.presetManager; }
    juce::RangedAudioParameter& param (TestProduct& p, const char* id) { return *p.parameters.getParameter (id); }
    // Converts the stored normalised value back to real units for comparisons.
    float value (TestProduct& p, const char* id) { return param (p, id).convertFrom0to1 (param (p, id).getValue()); }

    // Converts the real value to normalised and wraps the change in a begin/end gesture, as a host
    // would.
    void edit (const char* id, float realValue)
    {
        param (processor, id).beginChangeGesture();
        param (processor, id).setValueNotifyingHost (param (processor, id).convertTo0to1 (realValue));
        param (processor, id).endChangeGesture();
    }

    // Decodes the raw bytes as UTF-8, so line endings such as CRLF are compared exactly.
    static juce::String bytesOf (const juce::File& file)
    {
        juce::MemoryBlock data;
        file.loadFileAsData (data);
        return juce::String::fromUTF8 (static_cast<const char*> (data.getData()), (int) data.getSize());
    }

    // A linear search by entry name; -1 means absent, which several tests use to prove a preset
    // disappeared.
    int indexOf (corvel::PresetManager& m, const juce::String& name)
    {
        for (int i = 0; i < m.getNumEntries(); ++i)
            if (m.getEntries()[(size_t) i].name == name)
                return i;
        return -1;
    }
};

//==============================================================================
TEST_F (PresetFilesTest, RootFollowsTheDocumentsFolder)
{
    EXPECT_EQ (manager().getRootFolder(), root);
    EXPECT_EQ (manager().getUserPresetFolder(), root.getChildFile ("Presets"));
    EXPECT_FALSE (root.exists());     // reading never creates folders

    // A Documents folder of the user's own choosing.
    const auto documents = home.get().getChildFile ("Papers");
    ASSERT_TRUE (documents.createDirectory());
    ASSERT_TRUE (home.get().getChildFile (".config").createDirectory());
    // The user-dirs entry moves Documents to $HOME/Papers; the same manager is expected to report
    // the new root on the next query, with no new instance.
    ASSERT_TRUE (home.get().getChildFile (".config/user-dirs.dirs").replaceWithText ("XDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n"));
    EXPECT_EQ (manager().getRootFolder(), documents.getChildFile ("Tamsel Engineering/TestProduct"));
}

TEST_F (PresetFilesTest, SavedPresetHasExactBytes)
{
    // Bypass is switched on, yet the expected file holds no bypass entry, so saved presets leave
    // bypass out.
    edit ("gain", 2.5f);
    processor.getBypassParameter()->setValueNotifyingHost (1.0f);

    // The colon and question mark are dropped, so the file and current name become "Bass Deep".
    ASSERT_TRUE (manager().saveUserPreset ("Bass: Deep?", {}));

    const auto file = root.getChildFile ("Presets/Bass Deep.corvelpreset");
    ASSERT_TRUE (file.existsAsFile());
    // CRLF line ends, the attribute order and one decimal per value (64.0, 2.5) are all fixed by
    // the expected bytes; delay keeps its default of 64.
    EXPECT_EQ (bytesOf (file),
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n"
               "<SNAPSHOT plugin=\"TestProduct\" formatVersion=\"1\" savedBy=\"" JucePlugin_VersionString "\">\r\n"
               "  <PARAM id=\"delay\" value=\"64.0\"/>\r\n"
               "  <PARAM id=\"gain\" value=\"2.5\"/>\r\n"
               "</SNAPSHOT>\r\n");
    EXPECT_EQ (manager().getCurrentName(), "Bass Deep");
    EXPECT_EQ (manager().getEntries()[(size_t) manager().getCurrentIndex()].name, "Bass Deep");
}

TEST_F (PresetFilesTest, DescriptionComesBetweenFormatVersionAndSavedBy)
{
    ASSERT_TRUE (manager().saveUserPreset ("Described", " keeps its blanks "));
    const auto xml = juce::parseXML (root.getChildFile ("Presets/Described.corvelpreset"));
    ASSERT_NE (xml, nullptr);

    // Exactly four attributes, in this order. The description's leading and trailing blanks are
    // kept as typed, both in the file and in the entry list.
    ASSERT_EQ (xml->getNumAttributes(), 4);
    const char* expected[] { "plugin", "formatVersion", "description", "savedBy" };
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (xml->getAttributeName (i), expected[i]);
    EXPECT_EQ (xml->getStringAttribute ("description"), " keeps its blanks ");
    EXPECT_EQ (manager().getEntries()[(size_t) indexOf (manager(), "Described")].description, " keeps its blanks ");
}

TEST_F (PresetFilesTest, LegalNames)
{
    struct Case { juce::String typed; juce::String expected; };
    // Forbidden and control characters are removed rather than replaced, and outer blanks are
    // trimmed. A name with nothing left becomes empty, and long names are cut to 128 characters.
    const Case cases[] {
        { "Bass: Deep?", "Bass Deep" },
        { "  a/b\\c  ", "abc" },
        { juce::String ("Tab\there\x01") , "Tabhere" },
        { "\"#@,;:<>*^|?", "" },
        { juce::String::repeatedString ("x", 300), juce::String::repeatedString ("x", 128) },
    };

    for (const auto& c : cases)
        EXPECT_EQ (corvel::PresetManager::legalPresetName (c.typed), c.expected) << c.typed;

    // Multi-byte characters: the file name, and the temporary it is written through, must fit in
    // 255 bytes.
    const auto wide = corvel::PresetManager::legalPresetName (juce::String::repeatedString (juce::String::fromUTF8 ("\xc3\xa9"), 200));
    EXPECT_LE ((wide + ".corvelpreset").getNumBytesAsUTF8(), 255u - 16u);
    EXPECT_GE ((wide + ".corvelpreset").getNumBytesAsUTF8(), 255u - 17u);
    EXPECT_TRUE (manager().saveUserPreset (wide, {}));
}

TEST_F (PresetFilesTest, NoUserPresetTakesAReservedNameInAnyCapitalisation)
{
    ASSERT_TRUE (manager().saveUserPreset ("Mine", {}));

    // Reserved names are matched after the same trimming and character removal and without regard
    // to case. A refused rename leaves the file and the current name as they were.
    for (const auto* reserved : { "Default", "default", "INIT", " iNiT ", "Init?" })
    {
        EXPECT_FALSE (manager().saveUserPreset (reserved, {})) << reserved;
        EXPECT_FALSE (manager().renameUserPreset (indexOf (manager(), "Mine"), reserved)) << reserved;
    }

    // Only Mine's file exists, so none of the refused saves or renames wrote anything.
    EXPECT_EQ (root.getChildFile ("Presets").getNumberOfChildFiles (juce::File::findFiles), 1);
    EXPECT_EQ (manager().getCurrentName(), "Mine");
}

TEST_F (PresetFilesTest, SavingAsksOnlyBeforeReplacingAnotherUserPreset)
{
    ASSERT_TRUE (manager().saveUserPreset ("Other", {}));
    ASSERT_TRUE (manager().saveUserPreset ("Loaded", {}));

    struct Case { const char* typed; const char* replaced; };
    // The typed name is made legal before comparing, so " Other: " counts as Other and "Loaded?"
    // as Loaded. An empty result means the save would create a new file, or overwrite the preset
    // that is currently loaded.
    const Case cases[] {
        { "Other", "Other" },
        { " Other: ", "Other" },       // stored as the file name it becomes
        { "Loaded", "" },              // the loaded preset saved again under its own name
        { "Loaded?", "" },
        { "Short", "" },               // a factory preset's name is no file
        { "New", "" },
        { "???", "" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (manager().otherPresetReplacedBySaving (c.typed), juce::String (c.replaced)) << c.typed;

    // Nothing loaded, or a factory preset loaded: every user preset's file is another preset's.
    manager().loadPreset (indexOf (manager(), "Short"));
    EXPECT_EQ (manager().otherPresetReplacedBySaving ("Loaded"), "Loaded");
}

TEST_F (PresetFilesTest, AStarThatCannotBeWrittenIsNotKept)
{
    using Result = corvel::PresetManager::FavouriteResult;
    struct Case { const char* what; std::function<void()> spoil; Result result; };
    // Each spoil breaks the folder before the first star. A file in place of the root makes the
    // write fail; a folder at the favourites path makes reading fail.
    const Case cases[] {
        { "the root is a file", [this] { ASSERT_TRUE (root.replaceWithText ("not a folder")); }, Result::writeFailed },
        { "a folder where the favourites file belongs",
          [this]
          {
              ASSERT_TRUE (favouritesFile.createDirectory().wasOk());
              ASSERT_TRUE (favouritesFile.getChildFile ("kept").replaceWithText ("x"));
          },
          Result::fileUnreadable },
    };

    for (const auto& c : cases)
    {
        // Each case starts from a missing root under an existing Documents folder, so one case's
        // spoil cannot leak into the next.
        root.deleteRecursively();
        root.getParentDirectory().createDirectory();
        c.spoil();

        // A refused star must not linger in memory: both isFavourite and getFavourites still
        // report nothing.
        EXPECT_EQ (manager().setFavouriteWithResult (0, true), c.result) << c.what;
        EXPECT_FALSE (manager().isFavourite (0)) << c.what;
        EXPECT_TRUE (manager().getFavourites().isEmpty()) << c.what;

        // The root, if it is a folder, must hold only the spoiling entry, so no temporary or stray
        // file is left behind.
        if (root.isDirectory())
        {
            EXPECT_EQ (root.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1) << c.what;
        }
    }

    // With the root gone, the first star creates the folders and the file. A second identical star
    // succeeds without writing. The file holds one CRLF-ended line, where F: marks a factory
    // preset and U: a user preset.
    root.deleteRecursively();
    EXPECT_TRUE (manager().setFavourite (0, true));
    EXPECT_TRUE (manager().setFavourite (0, true)) << "already a favourite: nothing to write";
    EXPECT_EQ (bytesOf (favouritesFile), "F:Short\r\n");
}

TEST_F (PresetFilesTest, ASaveThatFailsSaysWhyAndChangesNothing)
{
    using Result = corvel::PresetManager::SaveResult;
    const auto presets = root.getChildFile ("Presets");

    struct Case { const char* what; const char* name; bool noHome; std::function<void()> spoil; Result result; };
    // Each row names the SaveResult for one way of failing; only the noHome row runs with
    // AccountWithoutHome in scope.
    const Case cases[] {
        { "nothing left of the name", "???", false, [] {}, Result::noUsableName },
        { "a reserved name", " init ", false, [] {}, Result::noUsableName },
        { "no home", "Mine", true, [] {}, Result::noUserFolders },
        { "the root is a file", "Mine", false, [this] { ASSERT_TRUE (root.replaceWithText ("not a folder")); },
          Result::folderNotCreated },
        { "the presets folder is a file", "Mine", false,
          [&] { ASSERT_TRUE (root.createDirectory() && presets.replaceWithText ("not a folder")); },
          Result::folderNotCreated },
        { "a folder where the file belongs", "Mine", false,
          [&] { ASSERT_TRUE (presets.getChildFile ("Mine.corvelpreset/kept").create().wasOk()); },
          Result::writeFailed },
    };

    for (const auto& c : cases)
    {
        root.deleteRecursively();
        ASSERT_TRUE (root.getParentDirectory().createDirectory().wasOk());
        c.spoil();
        // Held in an optional so the account-without-home guard exists only for its row and ends
        // with the iteration.
        std::optional<corvel::test::AccountWithoutHome> account;

        if (c.noHome)
            account.emplace();

        // The detailed call and the boolean call must both fail. Neither may change the current
        // name Default or the list of two factory entries.
        EXPECT_EQ (manager().saveUserPresetWithResult (c.name, {}), c.result) << c.what;
        EXPECT_FALSE (manager().saveUserPreset (c.name, {})) << c.what;
        EXPECT_EQ (manager().getCurrentName(), "Default") << c.what;
        EXPECT_EQ (manager().getNumEntries(), 2) << c.what;
    }
}

TEST_F (PresetFilesTest, SavingUnderAnExistingNameReplacesTheFile)
{
    ASSERT_TRUE (manager().saveUserPreset ("Mine", {}));
    edit ("delay", 10.0f);
    ASSERT_TRUE (manager().saveUserPreset ("Mine", {}));

    // Three entries, the two factory presets and a single Mine, so the second save replaced the
    // file rather than adding a duplicate.
    EXPECT_EQ (manager().getNumEntries(), 3);
    EXPECT_TRUE (bytesOf (root.getChildFile ("Presets/Mine.corvelpreset")).contains ("value=\"10.0\""));
}

#if JUCE_LINUX
/** The names a folder sees created or moved into it while the watcher lives. */
struct FolderWatch
{
    // Non-blocking, so names() can drain the queued events and stop as soon as none are left. Only
    // creations and moves into the folder are watched.
    explicit FolderWatch (const juce::File& folder)
        : fd (inotify_init1 (IN_NONBLOCK))
    {
        EXPECT_GE (fd, 0);
        EXPECT_GE (inotify_add_watch (fd, folder.getFullPathName().toRawUTF8(), IN_CREATE | IN_MOVED_TO), 0);
    }

    ~FolderWatch() { close (fd); }

    // Reads until read returns nothing or an error, including the would-block error once the queue
    // is empty. Each event header is followed by len bytes of name, so the offset advances by
    // header size plus len.
    juce::StringArray names()
    {
        juce::StringArray seen;
        // Aligned for inotify_event so the cast below reads each header at a legal alignment.
        alignas (inotify_event) char buffer[8192];

        for (;;)
        {
            const auto length = read (fd, buffer, sizeof (buffer));

            if (length <= 0)
                return seen;

            for (ssize_t offset = 0; offset < length;)
            {
                const auto* event = reinterpret_cast<const inotify_event*> (buffer + offset);

                if (event->len > 0)
                    seen.add (juce::String::fromUTF8 (event->name));

                offset += (ssize_t) (sizeof (inotify_event) + event->len);
            }
        }
    }

    int fd;
};

TEST_F (PresetFilesTest, SavesWriteThroughAHiddenTemporaryWithoutThePresetExtension)
{
    const auto presets = root.getChildFile ("Presets");
    ASSERT_TRUE (presets.createDirectory().wasOk());

    struct Case { const char* what; juce::File folder; std::function<bool()> save; juce::String target; };
    // Four writers: a new user preset, the same preset replaced with a description, Default in the
    // root, and the favourites file in the root.
    const Case cases[] {
        { "user preset", presets, [this] { return manager().saveUserPreset ("Saved", {}); }, "Saved.corvelpreset" },
        { "replaced", presets, [this] { return manager().saveUserPreset ("Saved", "again"); }, "Saved.corvelpreset" },
        { "Default", root, [this] { return manager().saveAsDefault(); }, "Default.corvelpreset" },
        { "favourites", root, [this] { return manager().setFavourite (0, true); }, "Favourites.txt" },
    };

    for (const auto& c : cases)
    {
        // A fresh watch per case, so only that save's names are checked.
        FolderWatch watch (c.folder);
        ASSERT_TRUE (c.save()) << c.what;

        // Every name created or moved in, other than the final target, must be hidden and must
        // lack the preset extension, so a scan during the save cannot list it.
        for (const auto& name : watch.names())
        {
            if (name == c.target)
                continue;

            EXPECT_TRUE (name.startsWithChar ('.')) << c.what << ": " << name;
            EXPECT_FALSE (name.endsWithIgnoreCase (".corvelpreset")) << c.what << ": " << name;
        }

        // No hidden file may remain afterwards; each temporary was either moved onto its target or
        // removed.
        const auto left = c.folder.findChildFiles (juce::File::findFiles, false, ".*");
        EXPECT_TRUE (left.isEmpty()) << c.what << ": " << (left.isEmpty() ? juce::String() : left[0].getFileName());
    }

    EXPECT_TRUE (bytesOf (presets.getChildFile ("Saved.corvelpreset")).contains ("description=\"again\""));

    // What a crash in the middle of a save would leave is no preset.
    ASSERT_TRUE (corvel::hiddenTemporaryFor (presets.getChildFile ("Saved.corvelpreset")).replaceWithText ("<SNAPSHOT/>"));
    manager().rescan();
    EXPECT_EQ (manager().getNumEntries(), 3);
}
#endif

TEST_F (PresetFilesTest, MovingNeverReplacesAnExistingFile)
{
    const auto folder = root.getChildFile ("Presets");
    ASSERT_TRUE (folder.createDirectory().wasOk());
    const auto source = folder.getChildFile ("Old.corvelpreset");
    const auto target = folder.getChildFile ("New.corvelpreset");

    struct Case { const char* what; bool sourceThere; bool targetThere; bool moved; };
    // A taken target must leave both files as they were, and a missing source must fail without
    // creating the target.
    const Case cases[] {
        { "target taken", true, true, false },
        { "target free", true, false, true },
        { "no source", false, false, false },
    };

    for (const auto& c : cases)
    {
        // Both files are cleared first, so each row sets up only what it names.
        source.deleteFile();
        target.deleteFile();

        if (c.sourceThere)
        {
            ASSERT_TRUE (source.replaceWithText ("mine"));
        }

        if (c.targetThere)
        {
            ASSERT_TRUE (target.replaceWithText ("another instance's"));
        }

        EXPECT_EQ (corvel::moveWithoutReplacing (source, target), c.moved) << c.what;
        EXPECT_EQ (source.existsAsFile(), c.sourceThere && ! c.moved) << c.what;

        // An empty string also stands for a target that does not exist, because loadFileAsString
        // returns empty for a missing file.
        const auto expectedTarget = c.targetThere ? "another instance's" : (c.moved ? "mine" : "");
        EXPECT_EQ (target.loadFileAsString(), expectedTarget) << c.what;
    }
}

TEST_F (PresetFilesTest, FavouritesFileBytesThroughEveryChange)
{
    manager().setFavourite (0, true);
    EXPECT_EQ (bytesOf (favouritesFile), "F:Short\r\n");

    ASSERT_TRUE (manager().saveUserPreset ("Mine", {}));
    manager().setFavourite (indexOf (manager(), "Mine"), true);
    EXPECT_EQ (bytesOf (favouritesFile), "F:Short\r\nU:Mine\r\n");

    // Renaming rewrites the U: line in place, and keeps both the star and the current name on the
    // new name.
    ASSERT_TRUE (manager().renameUserPreset (indexOf (manager(), "Mine"), "Yours"));
    EXPECT_EQ (bytesOf (favouritesFile), "F:Short\r\nU:Yours\r\n");
    EXPECT_TRUE (manager().isFavourite (indexOf (manager(), "Yours")));
    EXPECT_EQ (manager().getCurrentName(), "Yours");

    ASSERT_TRUE (manager().deleteUserPreset (indexOf (manager(), "Yours")));
    EXPECT_EQ (bytesOf (favouritesFile), "F:Short\r\n");

    manager().setFavourite (0, false);
    // Removing the last star leaves a file holding a single CRLF rather than deleting it.
    EXPECT_EQ (bytesOf (favouritesFile), "\r\n");
    EXPECT_TRUE (manager().getFavourites().isEmpty());
}

TEST_F (PresetFilesTest, HandWrittenFavouritesLoadAndAreRewrittenWithCrLf)
{
    root.createDirectory();
    // LF, CR and CRLF all end lines, and blank or whitespace-only lines are skipped. U:Gone names
    // no existing preset but is still kept.
    const char text[] = "\xef\xbb\xbf" "F:Short\n\n   \nU:Gone\rF:Loud\r\n";
    ASSERT_TRUE (favouritesFile.replaceWithData (text, sizeof (text) - 1));

    TestProduct other;
    EXPECT_EQ (other.presetManager.getFavourites(), juce::StringArray ({ "F:Short", "U:Gone", "F:Loud" }));
    EXPECT_TRUE (other.presetManager.isFavourite (1));

    other.presetManager.setFavourite (1, false);
    // The rewrite uses CRLF throughout, drops the leading byte-order mark and keeps the stale
    // U:Gone line.
    EXPECT_EQ (bytesOf (favouritesFile), "F:Short\r\nU:Gone\r\n");
}

/** ASCII text in a wide encoding: each character as `width` bytes, little-endian unless `bigEndian`, after the
    given byte-order mark. */
std::string wide (const std::string& ascii, size_t width, bool bigEndian, const std::string& mark)
{
    std::string bytes = mark;

    for (const auto c : ascii)
    {
        std::string unit (width, '\0');
        unit[bigEndian ? width - 1 : 0] = c;
        bytes += unit;
    }

    return bytes;
}

std::string utf16 (const std::string& ascii, bool bigEndian)
{
    return wide (ascii, 2, bigEndian, bigEndian ? "\xfe\xff" : "\xff\xfe");
}

/** A favourites file that starts with a key and grows past what is read. */
std::string overTheSizeLimit (const std::string& firstLine)
{
    std::string text = firstLine + "\r\n";
    text.append (corvel::PresetManager::maxFavouritesBytes, 'x');
    text.append ("\r\n");
    return text;
}

std::string rawBytesOf (const juce::File& file)
{
    juce::MemoryBlock data;
    file.loadFileAsData (data);
    // Guards the empty case so a pointer from an empty block is never dereferenced.
    return data.getSize() == 0 ? std::string() : std::string (static_cast<const char*> (data.getData()), data.getSize());
}

// A favourites file is rewritten only when every line it keeps goes back as the bytes it was read from; one read
// in another encoding than its own would otherwise be replaced by what that reading made of its keys.
TEST_F (PresetFilesTest, AFavouritesFileIsRewrittenOnlyWhenEveryKeptLineComesBackAsItsOwnBytes)
{
    using Result = corvel::PresetManager::FavouriteResult;
    const std::string cafeUtf8 = "U:Caf\xc3\xa9", cafeLatin1 = "U:Caf\xe9";
    // An unpaired surrogate inside the U: key; the F:Loud line still reads, but that key cannot go
    // back as the same bytes.
    const auto loneSurrogate = utf16 ("F:Loud\r\nU:", false) + std::string ("\x00\xd8", 2) + wide ("x\r\n", 2, false, "");
    const auto overLimit = overTheSizeLimit ("F:Loud");

    // A star on "Short"; the file then holds `afterStar`, or is left as it was when the star is refused.
    struct Case
    {
        const char* what;
        std::string content;
        bool loudShows; // the file's star on "Loud" shows
        Result result;
        std::string afterStar;
    };
    // UTF-16 files with a mark are read, so Loud shows, but they cannot be rewritten. Files read
    // as something other than their real encoding show nothing. An oversized file is not read at
    // all. In the two-spellings row each line is kept as its own bytes, and the new star is
    // appended after them.
    const Case cases[] {
        { "UTF-16 LE without its mark", wide ("F:Loud\r\nU:Gone\r\n", 2, false, ""), false, Result::fileNotRewritable, {} },
        { "Latin-1 whose first bytes look like a UTF-16 mark", "\xff\xfe\r\nF:Loud\r\n" + cafeLatin1 + "\r\n", false,
          Result::fileNotRewritable, {} },
        { "UTF-32 LE", wide ("F:Loud\r\nU:Gone\r\n", 4, false, std::string ("\xff\xfe\0\0", 4)), false,
          Result::fileNotRewritable, {} },
        { "UTF-16 with a lone surrogate", loneSurrogate, true, Result::fileNotRewritable, {} },
        { "UTF-16 LE", utf16 ("F:Loud\r\nU:Gone\r\n", false), true, Result::fileNotRewritable, {} },
        { "UTF-16 BE", utf16 ("F:Loud\nU:Gone", true), true, Result::fileNotRewritable, {} },
        { "over the size limit", overLimit, false, Result::fileUnreadable, {} },
        { "one key in UTF-8 and in Latin-1", cafeUtf8 + "\r\nF:Loud\r\n" + cafeLatin1 + "\r\n", true, Result::stored,
          cafeUtf8 + "\r\nF:Loud\r\n" + cafeLatin1 + "\r\nF:Short\r\n" },
        { "UTF-8 with LF line ends and blank lines", "F:Loud\n\n  \nU:Gone\n", true, Result::stored,
          "F:Loud\r\nU:Gone\r\nF:Short\r\n" },
        { "UTF-8 with a byte-order mark", "\xef\xbb\xbf" "F:Loud\r\nU:Gone", true, Result::stored,
          "F:Loud\r\nU:Gone\r\nF:Short\r\n" },
    };

    for (const auto& c : cases)
    {
        root.createDirectory();
        ASSERT_TRUE (favouritesFile.replaceWithData (c.content.data(), c.content.size())) << c.what;

        // A new instance per row, so each one reads its row's file from scratch.
        TestProduct reopened;
        auto& presets = reopened.presetManager;
        EXPECT_EQ (presets.isFavourite (1), c.loudShows) << c.what << ": \"Loud\" is starred";

        EXPECT_EQ (presets.setFavouriteWithResult (0, true), c.result) << c.what;
        EXPECT_EQ (presets.isFavourite (0), c.result == Result::stored) << c.what;
        // A refused star leaves the file byte-identical to what was written.
        EXPECT_EQ (rawBytesOf (favouritesFile), c.result == Result::stored ? c.afterStar : c.content) << c.what;

        // Taking a star away is refused alike.
        if (c.result != Result::stored && c.loudShows)
        {
            EXPECT_EQ (presets.setFavouriteWithResult (1, false), c.result) << c.what;
            EXPECT_TRUE (presets.isFavourite (1)) << c.what;
            EXPECT_EQ (rawBytesOf (favouritesFile), c.content) << c.what;
        }
    }
}

TEST_F (PresetFilesTest, EachSpellingOfAKeyKeepsItsLineUntilTheKeyGoes)
{
    const auto presets = root.getChildFile ("Presets");
    ASSERT_TRUE (presets.createDirectory().wasOk());
    const auto cafe = juce::String::fromUTF8 ("Caf\xc3\xa9");
    ASSERT_TRUE (presets.getChildFile (cafe + ".corvelpreset").replaceWithText ("<SNAPSHOT/>"));
    ASSERT_TRUE (presets.getChildFile ("Other.corvelpreset").replaceWithText ("<SNAPSHOT/>"));

    // The same key spelled in two byte encodings; both lines refer to the one accented preset.
    const std::string latin1 = "U:Caf\xe9\r\n", utf8 = "U:Caf\xc3\xa9\r\n";
    const auto content = latin1 + "F:Loud\r\n" + utf8 + "U:Other\r\n";
    ASSERT_TRUE (favouritesFile.replaceWithData (content.data(), content.size()));

    TestProduct reopened;
    auto& m = reopened.presetManager;
    EXPECT_TRUE (m.isFavourite (indexOf (m, cafe)));

    // Renaming replaces the first line holding the key, whichever its spelling; the other stays as it was.
    ASSERT_TRUE (m.renameUserPreset (indexOf (m, "Other"), "Second"));
    EXPECT_EQ (rawBytesOf (favouritesFile), latin1 + "F:Loud\r\n" + utf8 + "U:Second\r\n");

    // The first line holding the accented key is the latin1 one, so it becomes U:Cafe and the utf8
    // line stays as written.
    ASSERT_TRUE (m.renameUserPreset (indexOf (m, cafe), "Cafe"));
    EXPECT_EQ (rawBytesOf (favouritesFile), "U:Cafe\r\nF:Loud\r\n" + utf8 + "U:Second\r\n");

    // Taking the star away removes every line of the key.
    ASSERT_TRUE (favouritesFile.replaceWithData (content.data(), content.size()));
    // Renamed back so the restored file's lines match the preset again.
    ASSERT_TRUE (m.renameUserPreset (indexOf (m, "Cafe"), cafe));
    EXPECT_EQ (m.setFavouriteWithResult (indexOf (m, cafe), false), corvel::PresetManager::FavouriteResult::stored);
    // Both lines of the key go, and the remaining lines keep their order.
    EXPECT_EQ (rawBytesOf (favouritesFile), "F:Loud\r\nU:Other\r\n");
}

TEST_F (PresetFilesTest, TheFavouritesFileNeverGrowsPastWhatIsRead)
{
    using Result = corvel::PresetManager::FavouriteResult;
    const std::string star = "F:Short\r\n";
    // Builds a file of exactly size bytes: an F:Loud line, then a U: key padded with x and ended
    // by CRLF.
    const auto fileOf = [] (size_t size)
    {
        const std::string first = "F:Loud\r\nU:";
        return first + std::string (size - first.size() - 2, 'x') + "\r\n";
    };

    struct Case { const char* what; size_t size; Result result; };
    // The limit is inclusive: the content plus the 9-byte star line may reach exactly
    // maxFavouritesBytes, and one byte more is refused as tooLarge.
    const Case cases[] {
        { "the star fills the file to the limit", corvel::PresetManager::maxFavouritesBytes - star.size(), Result::stored },
        { "one byte more", corvel::PresetManager::maxFavouritesBytes - star.size() + 1, Result::tooLarge },
    };

    for (const auto& c : cases)
    {
        root.createDirectory();
        const auto content = fileOf (c.size);
        ASSERT_TRUE (favouritesFile.replaceWithData (content.data(), content.size())) << c.what;
        TestProduct reopened;

        EXPECT_EQ (reopened.presetManager.setFavouriteWithResult (0, true), c.result) << c.what;
        EXPECT_EQ (rawBytesOf (favouritesFile), c.result == Result::stored ? content + star : content) << c.what;

        // Whatever was written is read back by every instance, and a refused star leaves them all as they were.
        TestProduct another;
        EXPECT_TRUE (another.presetManager.canReadFavourites()) << c.what;
        EXPECT_TRUE (another.presetManager.isFavourite (1)) << c.what;
        EXPECT_EQ (another.presetManager.isFavourite (0), c.result == Result::stored) << c.what;
        EXPECT_EQ (another.presetManager.setFavouriteWithResult (1, false), Result::stored) << c.what;
    }

    // A rename that would lengthen a key past the limit keeps the file and says the star stayed behind.
    ASSERT_TRUE (manager().saveUserPreset ("A", {}));
    // The content totals exactly maxFavouritesBytes, since the 5-byte U:A line plus max − 5 bytes
    // equals the limit. Renaming A to AB would therefore add one byte past it.
    const auto content = "U:A\r\n" + fileOf (corvel::PresetManager::maxFavouritesBytes - 5);
    ASSERT_TRUE (favouritesFile.replaceWithData (content.data(), content.size()));
    EXPECT_EQ (manager().renameUserPresetWithResult (indexOf (manager(), "A"), "AB"),
               corvel::PresetManager::RenameResult::renamedWithoutFavourite);
    EXPECT_EQ (rawBytesOf (favouritesFile), content);
}

TEST_F (PresetFilesTest, AStarredPresetRenamedWhileTheFavouritesCannotBeChangedSaysItLostTheStar)
{
    using Result = corvel::PresetManager::RenameResult;
    ASSERT_TRUE (manager().saveUserPreset ("Mine", {}));
    ASSERT_TRUE (manager().saveUserPreset ("Other", {}));
    ASSERT_TRUE (manager().setFavourite (indexOf (manager(), "Mine"), true));

    // Refused renames name the reason: a name already taken, a reserved name, or index 0, which is
    // a factory entry.
    EXPECT_EQ (manager().renameUserPresetWithResult (indexOf (manager(), "Mine"), "Other"), Result::nameTaken);
    EXPECT_EQ (manager().renameUserPresetWithResult (indexOf (manager(), "Mine"), "init"), Result::noUsableName);
    EXPECT_EQ (manager().renameUserPresetWithResult (0, "Factory"), Result::notAUserPreset);

    // Grown past what is read: the file is left as it is, and the rename says the star stayed behind.
    const auto tooLarge = overTheSizeLimit ("U:Mine");
    ASSERT_TRUE (favouritesFile.replaceWithData (tooLarge.data(), tooLarge.size()));
    EXPECT_EQ (manager().renameUserPresetWithResult (indexOf (manager(), "Mine"), "Renamed"), Result::renamedWithoutFavourite);
    EXPECT_NE (indexOf (manager(), "Renamed"), -1);
    EXPECT_EQ (rawBytesOf (favouritesFile), tooLarge);

    // A preset that was never starred loses nothing.
    EXPECT_EQ (manager().renameUserPresetWithResult (indexOf (manager(), "Other"), "Another"), Result::renamed);

    // With a readable file holding the star, the rename carries the star to the new name.
    ASSERT_TRUE (favouritesFile.replaceWithText ("U:Renamed\r\n"));
    EXPECT_EQ (manager().renameUserPresetWithResult (indexOf (manager(), "Renamed"), "Again"), Result::renamed);
    EXPECT_EQ (rawBytesOf (favouritesFile), "U:Again\r\n");
}

TEST_F (PresetFilesTest, TwoInstancesKeepEachOthersFavourites)
{
    TestProduct other;

    // Each instance keeps what the other wrote. The file ends up with both stars, and after the
    // first instance removes its own star it still sees Loud as starred.
    manager().setFavourite (0, true);
    other.presetManager.setFavourite (1, true);
    EXPECT_EQ (bytesOf (favouritesFile), "F:Short\r\nF:Loud\r\n");

    manager().setFavourite (0, false);
    EXPECT_EQ (bytesOf (favouritesFile), "F:Loud\r\n");
    EXPECT_TRUE (manager().isFavourite (1));
}

TEST_F (PresetFilesTest, FavouritesReadBackAsTheyWereSetWhateverThePresetNames)
{
    const auto presets = root.getChildFile ("Presets");
    ASSERT_TRUE (presets.createDirectory().wasOk());

    // Names holding a newline or a carriage return cannot fit on one favourites line.
    for (const auto* name : { "Two\nLines", "Carriage\rReturn", "Plain" })
        ASSERT_TRUE (presets.getChildFile (juce::String (name) + ".corvelpreset").replaceWithText ("<SNAPSHOT/>"));

    manager().rescan();

    for (int i = 0; i < manager().getNumEntries(); ++i)
        manager().setFavourite (i, true);

    // Starring every entry leaves out the names with line breaks, which report nameHoldsLineBreak.
    EXPECT_FALSE (manager().isFavourite (indexOf (manager(), "Two\nLines")));
    EXPECT_TRUE (manager().isFavourite (indexOf (manager(), "Plain")));

    for (const auto* name : { "Two\nLines", "Carriage\rReturn" })
        EXPECT_EQ (manager().setFavouriteWithResult (indexOf (manager(), name), true),
                   corvel::PresetManager::FavouriteResult::nameHoldsLineBreak);

    TestProduct reopened;
    EXPECT_EQ (reopened.presetManager.getFavourites(), manager().getFavourites());
    // A new instance reads the same list, and lines appear in the order the stars were set.
    EXPECT_EQ (bytesOf (favouritesFile), "F:Short\r\nF:Loud\r\nU:Plain\r\n");
}

TEST_F (PresetFilesTest, DeleteMovesThePresetToTheTrash)
{
    ASSERT_TRUE (manager().saveUserPreset ("Old", {}));
    const auto file = root.getChildFile ("Presets/Old.corvelpreset");

    ASSERT_TRUE (manager().deleteUserPreset (indexOf (manager(), "Old")));
    EXPECT_FALSE (file.exists());
    // The file goes under files/ and a .trashinfo record under info/, inside the temporary home's
    // trash.
    EXPECT_TRUE (home.get().getChildFile (".local/share/Trash/files/Old.corvelpreset").existsAsFile());
    EXPECT_TRUE (home.get().getChildFile (".local/share/Trash/info/Old.corvelpreset.trashinfo").existsAsFile());
    EXPECT_EQ (indexOf (manager(), "Old"), -1);
    EXPECT_EQ (manager().getCurrentName(), "Old");     // the header keeps the name until another load
}

TEST_F (PresetFilesTest, DeleteWithAnUnwritableTrashLeavesTheFile)
{
    ASSERT_TRUE (manager().saveUserPreset ("Kept", {}));
    const auto file = root.getChildFile ("Presets/Kept.corvelpreset");

    // A plain file where the trash folder should be: nothing can be created in it, even as root.
    const auto trash = home.get().getChildFile (".local/share/Trash");
    trash.getParentDirectory().createDirectory();
    ASSERT_TRUE (trash.replaceWithText ("not a folder"));

    // With the trash unusable the delete fails, and the file is kept rather than removed outright.
    EXPECT_FALSE (manager().deleteUserPreset (indexOf (manager(), "Kept")));
    EXPECT_TRUE (file.existsAsFile());
    EXPECT_NE (indexOf (manager(), "Kept"), -1);
}

//==============================================================================
TEST_F (PresetFilesTest, DefaultFileIsAppliedByANewInstanceWithoutBypass)
{
    edit ("gain", -9.0f);
    ASSERT_TRUE (manager().saveAsDefault());
    // Default is written in the same byte format as a user preset.
    EXPECT_EQ (bytesOf (defaultFile),
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n"
               "<SNAPSHOT plugin=\"TestProduct\" formatVersion=\"1\" savedBy=\"" JucePlugin_VersionString "\">\r\n"
               "  <PARAM id=\"delay\" value=\"64.0\"/>\r\n"
               "  <PARAM id=\"gain\" value=\"-9.0\"/>\r\n"
               "</SNAPSHOT>\r\n");

    // A new instance applies Default on construction: gain is restored, the current name is
    // Default, there is no undo step and nothing is marked edited.
    TestProduct fresh;
    EXPECT_FLOAT_EQ (value (fresh, "gain"), -9.0f);
    EXPECT_EQ (fresh.presetManager.getCurrentName(), "Default");
    EXPECT_FALSE (fresh.undoManager.canUndo());
    EXPECT_FALSE (fresh.presetManager.isEdited());

    // A hand-edited Default that switches bypass on is obeyed except for bypass.
    ASSERT_TRUE (defaultFile.replaceWithText ("<SNAPSHOT><PARAM id=\"bypass\" value=\"1\"/><PARAM id=\"delay\" value=\"nan\"/>"
                                              "<PARAM id=\"gain\" value=\"3\"/></SNAPSHOT>"));
    // Bypass stays off, the nan delay falls back to its default of 64, and gain 3 is applied.
    TestProduct edited;
    EXPECT_FALSE (edited.getBypassParameter()->getValue() > 0.5f);
    EXPECT_FLOAT_EQ (value (edited, "delay"), 64.0f);
    EXPECT_FLOAT_EQ (value (edited, "gain"), 3.0f);
}

TEST_F (PresetFilesTest, UnparsableDefaultMeansAllDefaults)
{
    root.createDirectory();
    ASSERT_TRUE (defaultFile.replaceWithText ("<SNAPSHOT><PARAM"));

    TestProduct fresh;
    // The file still counts as a user default even though nothing in it could be applied.
    EXPECT_TRUE (fresh.presetManager.hasUserDefault());
    EXPECT_FLOAT_EQ (value (fresh, "delay"), 64.0f);
    EXPECT_FLOAT_EQ (value (fresh, "gain"), 0.0f);
    EXPECT_FALSE (fresh.presetManager.isEdited());
}

TEST_F (PresetFilesTest, ResetDefaultToInitKeepsParametersAndMarksThemEdited)
{
    edit ("gain", 4.0f);
    ASSERT_TRUE (manager().saveAsDefault());
    manager().loadDefault();
    EXPECT_FALSE (manager().isEdited());

    // Deleting the default sends its file to the trash, but the current parameter values stay and
    // the preset is marked edited.
    ASSERT_TRUE (manager().deleteUserDefault());
    EXPECT_FALSE (manager().hasUserDefault());
    EXPECT_FLOAT_EQ (value (processor, "gain"), 4.0f);
    EXPECT_TRUE (manager().isEdited());
    EXPECT_TRUE (home.get().getChildFile (".local/share/Trash/files/Default.corvelpreset").existsAsFile());

    EXPECT_FALSE (manager().deleteUserDefault());   // nothing left to move
}
} // namespace
