/*
 * Tests moveToTrash and getTrashFolder inside a temporary home. A moved file goes under the
 * trash's files folder, and a matching .trashinfo under info records the original path,
 * percent-encoded, and the deletion time. XDG_DATA_HOME is followed only when it holds an absolute
 * path of valid UTF-8. Otherwise the trash is .local/share/Trash under home, the folder the
 * fixture's trash member names. makeFile creates any parent folders before writing the text.
 */
#include "framework/presets/Trash.h"
#include "support/TemporaryHome.h"

#include <gtest/gtest.h>

namespace
{
struct TrashTest : ::testing::Test
{
    corvel::test::ScopedTemporaryHome home { "trash-home" };
    juce::File trash = home.get().getChildFile (".local/share/Trash");

    juce::File makeFile (const juce::String& relativePath, const juce::String& text = "content")
    {
        auto file = home.get().getChildFile (relativePath);
        file.getParentDirectory().createDirectory();
        EXPECT_TRUE (file.replaceWithText (text));
        return file;
    }
};

TEST_F (TrashTest, MovesTheFileAndRecordsWhereItCameFrom)
{
    // The space and the percent sign test the encoding: the Path line holds %20 and %25, while the
    // trashed file keeps its name as it is.
    const auto file = makeFile ("Documents/My Preset%.corvelpreset");

    ASSERT_TRUE (corvel::moveToTrash (file));
    EXPECT_FALSE (file.exists());
    EXPECT_EQ (trash.getChildFile ("files/My Preset%.corvelpreset").loadFileAsString(), "content");

    const auto info = trash.getChildFile ("info/My Preset%.corvelpreset.trashinfo").loadFileAsString();
    const auto lines = juce::StringArray::fromLines (info.trimEnd());
    ASSERT_EQ (lines.size(), 3) << info;
    EXPECT_EQ (lines[0], "[Trash Info]");
    EXPECT_EQ (lines[1], "Path=" + home.get().getFullPathName() + "/Documents/My%20Preset%25.corvelpreset");
    EXPECT_TRUE (lines[2].startsWith ("DeletionDate=")) << lines[2];
    // The length pins the time format to seconds with no zone: 13 characters of key plus 19 of
    // time gives 32, and index 23 (13 + 10) is the T between date and time.
    EXPECT_EQ (lines[2].length(), juce::String ("DeletionDate=2024-01-31T12:00:00").length()) << lines[2];
    EXPECT_EQ (lines[2][23], 'T') << lines[2];
}

TEST_F (TrashTest, SameNamesDoNotClash)
{
    ASSERT_TRUE (corvel::moveToTrash (makeFile ("a/Bass.corvelpreset", "first")));
    ASSERT_TRUE (corvel::moveToTrash (makeFile ("b/Bass.corvelpreset", "second")));

    EXPECT_EQ (trash.getChildFile ("files/Bass.corvelpreset").loadFileAsString(), "first");
    // A second file of the same name gets " 2" before its extension, and its info file follows
    // that name.
    EXPECT_EQ (trash.getChildFile ("files/Bass 2.corvelpreset").loadFileAsString(), "second");
    EXPECT_TRUE (trash.getChildFile ("info/Bass 2.corvelpreset.trashinfo").existsAsFile());
}

TEST_F (TrashTest, FollowsAnAbsoluteXdgDataHomeOnly)
{
    const auto dataHome = home.get().getChildFile ("data");
    setenv ("XDG_DATA_HOME", dataHome.getFullPathName().toRawUTF8(), 1);
    EXPECT_EQ (corvel::getTrashFolder(), dataHome.getChildFile ("Trash"));
    ASSERT_TRUE (corvel::moveToTrash (makeFile ("x.txt")));
    EXPECT_TRUE (dataHome.getChildFile ("Trash/files/x.txt").existsAsFile());

    // A relative value, or one that is not text (an overlong zero, a Latin-1 byte), is no folder of ours.
    for (const auto* ignored : { "relative/path", "/tmp/\xc0\x80" "data", "/tmp/caf\xe9" })
    {
        setenv ("XDG_DATA_HOME", ignored, 1);
        EXPECT_EQ (corvel::getTrashFolder(), trash) << ignored;
    }
}

TEST_F (TrashTest, FailuresLeaveTheFileInPlace)
{
    // A missing file fails.
    EXPECT_FALSE (corvel::moveToTrash (home.get().getChildFile ("missing.txt")));

    const auto file = makeFile ("stay.txt");
    trash.getParentDirectory().createDirectory();
    // A plain file where the trash folder belongs, so the folder can't be created; the move must
    // fail and leave the file where it was.
    ASSERT_TRUE (trash.replaceWithText ("a file where the trash folder belongs"));

    EXPECT_FALSE (corvel::moveToTrash (file));
    EXPECT_TRUE (file.existsAsFile());

    // Folders are not presets: they are refused rather than half moved.
    EXPECT_FALSE (corvel::moveToTrash (home.get().getChildFile ("Documents")));
}
} // namespace
