/*
 * Tests UserFolders' reading of user-dirs.dirs under a temporary home's .config. For every file
 * the library can read, documents() and applicationData() must give the same folders as the
 * library's special locations. They part from the library where it misreads: lines that are not
 * valid text name nothing, an oversized or non-regular file counts as absent, and relative values
 * are ignored. home() falls back to the account's home when HOME is not an absolute UTF-8 path,
 * and the settings file follows applicationData().
 */
#include "framework/files/Settings.h"
#include "framework/files/UserFolders.h"
#include "support/TemporaryHome.h"

#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

namespace
{
using corvel::UserFolders;

struct UserFoldersTest : ::testing::Test
{
    corvel::test::ScopedTemporaryHome home { "folders-home" };
    juce::File userDirs = home.get().getChildFile (".config/user-dirs.dirs");

    void SetUp() override
    {
        // The folders the test files name are created, so entries that point at them can resolve.
        for (const auto* folder : { "Docs", "My Files", "Config", ".config" })
            ASSERT_TRUE (home.get().getChildFile (folder).createDirectory());
    }

    void writeUserDirs (const std::string& bytes)
    {
        ASSERT_TRUE (userDirs.replaceWithData (bytes.data(), bytes.size()));
    }
};

TEST_F (UserFoldersTest, ResolvesAsTheLibraryDoesForEveryFileItCanRead)
{
    const auto path = home.get().getFullPathName().toStdString();
    // The variants cover a comment, repeated keys, CR line ends, spaces and single quotes, an
    // unquoted value with a trailing slash, a tilde, a UTF-8 mark, empty values, a longer key and
    // a non-ASCII path.
    const char* const files[] {
        "",
        "XDG_DOCUMENTS_DIR=\"$HOME/Docs\"\n",
        "# XDG_DOCUMENTS_DIR=\"$HOME/Docs\"\nXDG_DESKTOP_DIR=\"$HOME/Docs\"\n",
        "XDG_DOCUMENTS_DIR=\"$HOME/Missing\"\nXDG_DOCUMENTS_DIR=\"$HOME/My Files\"\r\n",
        "   XDG_DOCUMENTS_DIR = '$HOME/Docs'\r",
        "XDG_DOCUMENTS_DIR=$HOME/My Files/\n",
        "XDG_DOCUMENTS_DIR=\"~/Docs\"\nXDG_CONFIG_HOME=\"$HOME/Config\"\n",
        "\xef\xbb\xbfXDG_DOCUMENTS_DIR=\"$HOME/Docs\"\n",
        "XDG_DOCUMENTS_DIR\nXDG_DOCUMENTS_DIR=\"\"\nXDG_CONFIG_HOME=\"$HOME/Missing\"\n",
        "XDG_DOCUMENTS_DIRECTORY=\"$HOME/Docs\"\n",
        "XDG_DOCUMENTS_DIR=\"$HOME/Docs\xc3\xa9\"\nXDG_DOCUMENTS_DIR=\"$HOME/Docs\"\n",
    };

    for (const auto* file : files)
    {
        // A music-folder line with an absolute path is appended to each file, so every file also
        // holds a line that names neither folder.
        writeUserDirs (std::string (file) + "XDG_MUSIC_DIR=\"" + path + "/Docs\"\n");
        EXPECT_EQ (UserFolders::documents(), juce::File::getSpecialLocation (juce::File::userDocumentsDirectory)) << file;
        EXPECT_EQ (UserFolders::applicationData(),
                   juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)) << file;
    }

    writeUserDirs ("XDG_DOCUMENTS_DIR=\"$HOME/My Files\"\n");
    // Named directly, documents is My Files; with no config entry, applicationData falls back to
    // .config under home.
    EXPECT_EQ (UserFolders::documents(), home.get().getChildFile ("My Files"));
    EXPECT_EQ (UserFolders::applicationData(), home.get().getChildFile (".config"));
    userDirs.deleteFile();
    // With no file at all, documents falls back to the fixture's documents folder.
    EXPECT_EQ (UserFolders::documents(), home.documents());
}

TEST_F (UserFoldersTest, ALineThatIsNotTextNamesNothingAndTheOthersCount)
{
    const std::string names = "XDG_DOCUMENTS_DIR=\"$HOME/Docs\"\nXDG_CONFIG_HOME=\"$HOME/Config\"\n";
    const std::string files[] {
        // Each file holds one line that is not valid text, at the end or the start. Wherever it
        // sits, it is skipped and the good lines still give Docs and Config.
        names + "XDG_PUBLICSHARE_DIR=\"$HOME/\xd6" "ffentlich\"\n",   // as xdg-user-dirs writes it in a Latin-1 locale
        "XDG_MUSIC_DIR=\"$HOME/Fran\x80" "ais\"\r\n" + names,           // before the lines that count
        names + "XDG_MUSIC_DIR=\"$HOME/\xc0\x80\"\n",                 // an overlong zero
        names + std::string (1, '\0') + "\n",                           // a zero byte
        // A line that is not text names nothing, even when it starts with the key: the next one counts.
        "XDG_DOCUMENTS_DIR=\"$HOME/My Files\xe9\"\r" + names,
    };

    for (const auto& file : files)
    {
        writeUserDirs (file);
        EXPECT_EQ (UserFolders::documents(), home.get().getChildFile ("Docs")) << file;
        EXPECT_EQ (UserFolders::applicationData(), home.get().getChildFile ("Config")) << file;
    }

    // When the only documents line is not text, documents falls back to the default.
    writeUserDirs ("XDG_DOCUMENTS_DIR=\"$HOME/Docs\xe9\"\n");
    EXPECT_EQ (UserFolders::documents(), home.documents());
}

TEST_F (UserFoldersTest, AFileThatIsNotARegularFileWithinTheLimitIsTreatedAsAbsent)
{
    const std::string names = "XDG_DOCUMENTS_DIR=\"$HOME/Docs\"\nXDG_CONFIG_HOME=\"$HOME/Config\"\n";
    // The names plus maxUserDirsBytes of filler exceed the limit, so the whole file is ignored,
    // including its valid lines.
    writeUserDirs (names + std::string (UserFolders::maxUserDirsBytes, '#'));
    EXPECT_EQ (UserFolders::documents(), home.documents());
    EXPECT_EQ (UserFolders::applicationData(), home.get().getChildFile (".config"));

    // A FIFO in the file's place is never opened (the library's read would wait for a writer for good).
    ASSERT_TRUE (userDirs.deleteFile());
    // A named pipe at the file's path; the file type has to be checked before opening, or the read
    // would block.
    ASSERT_EQ (::mkfifo (userDirs.getFullPathName().toRawUTF8(), 0600), 0);
    EXPECT_EQ (UserFolders::documents(), home.documents());
}

TEST_F (UserFoldersTest, ARelativeValueNamesNoFolder)
{
    // The library would look for it in the host's working directory (and assert on the relative path), which says
    // nothing of the user's folders.
    const auto previous = juce::File::getCurrentWorkingDirectory();
    // The working directory is set to home, where Docs exists, so a lookup relative to it would
    // wrongly succeed. It is restored before the check.
    ASSERT_TRUE (home.get().setAsCurrentWorkingDirectory());
    ASSERT_TRUE (home.get().getChildFile ("Docs").createDirectory());
    writeUserDirs ("XDG_DOCUMENTS_DIR=\"Docs\"\n");
    const auto documents = UserFolders::documents();
    ASSERT_TRUE (previous.setAsCurrentWorkingDirectory());

    EXPECT_EQ (documents, home.documents());
}

TEST_F (UserFoldersTest, AHomeThatIsNotAnAbsolutePathOfTextGivesWayToTheAccountsHome)
{
    // The account's home from the password database, which home() falls back to.
    const auto* account = ::getpwuid (::getuid());
    ASSERT_NE (account, nullptr);
    const juce::File accountHome (juce::String::fromUTF8 (account->pw_dir));

    // With the fixture's HOME in place, home() returns it unchanged.
    EXPECT_EQ (UserFolders::home(), home.get());

    for (const auto* value : { "/tmp/\xc0\x80", "/tmp/caf\xe9", "relative", "" })
    {
        setenv ("HOME", value, 1);
        EXPECT_EQ (UserFolders::home(), accountHome) << value;
    }

    // An unset HOME falls back the same way.
    unsetenv ("HOME");
    EXPECT_EQ (UserFolders::home(), accountHome);
}

TEST_F (UserFoldersTest, SettingsFollowTheApplicationDataFolder)
{
    EXPECT_EQ (corvel::settingsFileLocation(), home.get().getChildFile (".config/Tamsel Engineering/settings.xml"));
    writeUserDirs ("XDG_CONFIG_HOME=\"$HOME/Config\"\n");
    // Once the file names Config, the settings file moves there.
    EXPECT_EQ (corvel::settingsFileLocation(), home.get().getChildFile ("Config/Tamsel Engineering/settings.xml"));
}
} // namespace
