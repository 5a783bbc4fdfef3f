/*
 * Tests a process-wide preset scan cache by writing preset files into a temporary home's preset
 * folder, building TestProduct instances whose preset managers list that folder, and counting how
 * many files the cache reads across each call. The fixture clears the shared cache before each
 * test so the counts start from nothing. The tests check that unchanged files are never read
 * again, by a rescan or by another instance. They check that a change of size or time, a new file,
 * or a same-size rewrite with its old modification time put back is read again. They also check
 * that the list is described from a file's head while a load needs the whole file to parse.
 */
#include "framework/files/SafeXml.h"
#include "framework/presets/PresetScanCache.h"
#include "support/TemporaryHome.h"
#include "support/TestProduct.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace
{
using corvel::PresetScanCache;
using corvel::test::TestProduct;

// The document's length depends only on the description's length and the gain's text, so "take
// one" and "take two" with the same gain give files of equal size.
juce::String presetText (const juce::String& description, float gain = 1.0f)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
           "<SNAPSHOT plugin=\"TestProduct\" formatVersion=\"1\" description=\""
           + description + "\" savedBy=\"1.0.12\">\r\n  <PARAM id=\"gain\" value=\"" + juce::String (gain)
           + "\"/>\r\n</SNAPSHOT>\r\n";
}

struct PresetScan : ::testing::Test
{
    corvel::test::ScopedTemporaryHome home { "scan-home" };
    juce::ScopedJuceInitialiser_GUI juce;
    juce::File presets = home.documents().getChildFile ("Tamsel Engineering/TestProduct/Presets");
    // One instance is shared by every TestProduct, which is why a second product and a rescan can
    // both read zero files.
    PresetScanCache& cache = PresetScanCache::getInstance();

    void SetUp() override
    {
        ASSERT_TRUE (presets.createDirectory());
        cache.clear();
    }

    void write (const juce::String& name, const juce::String& text)
    {
        ASSERT_TRUE (presets.getChildFile (name + ".corvelpreset").replaceWithText (text, false, false, nullptr));
    }

    /** How many files a call reads. */
    template <typename Call>
    int filesReadBy (Call&& call)
    {
        // Counts by the difference in the cache's running total, so reads from earlier calls in
        // the same test are not included.
        const auto before = cache.getFilesRead();
        call();
        return cache.getFilesRead() - before;
    }

    static juce::StringArray descriptions (TestProduct& p)
    {
        juce::StringArray result;

        // Factory entries are left out, so only the files written here appear, in the manager's
        // order, as "name: description".
        for (const auto& entry : p.presetManager.getEntries())
            if (! entry.isFactory)
                result.add (entry.name + ": " + entry.description);

        return result;
    }
};

TEST_F (PresetScan, ARescanReadsOnlyWhatChangedInAnyInstance)
{
    for (const auto* name : { "A", "B", "C", "D" })
        write (name, presetText (juce::String ("about ") + name));

    std::unique_ptr<TestProduct> first;
    // All four files are read once when the first product scans.
    EXPECT_EQ (filesReadBy ([&] { first = std::make_unique<TestProduct>(); }), 4);
    EXPECT_EQ (descriptions (*first), juce::StringArray ({ "A: about A", "B: about B", "C: about C", "D: about D" }));

    EXPECT_EQ (filesReadBy ([&] { first->presetManager.rescan(); }), 0);
    EXPECT_EQ (filesReadBy ([&] { TestProduct second; }), 0);

    // A changed size, a changed time alone, a new file: each is read again; a deleted one is gone.
    write ("A", presetText ("longer about A"));
    const auto c = presets.getChildFile ("C.corvelpreset");
    // Only the time changes here, 60 seconds back, while the size stays the same.
    ASSERT_TRUE (c.setLastModificationTime (c.getLastModificationTime() - juce::RelativeTime::seconds (60)));
    write ("E", presetText ("about E"));
    ASSERT_TRUE (presets.getChildFile ("D.corvelpreset").deleteFile());

    // Three reads: A for its size, C for its time, and E as new; D is dropped without a read.
    EXPECT_EQ (filesReadBy ([&] { first->presetManager.rescan(); }), 3);
    EXPECT_EQ (descriptions (*first),
               juce::StringArray ({ "A: longer about A", "B: about B", "C: about C", "E: about E" }));
    EXPECT_EQ (filesReadBy ([&] { first->presetManager.rescan(); }), 0);
}

TEST_F (PresetScan, ARewriteThatPutsTheTimeBackIsReadAgain)
{
    write ("Same", presetText ("take one"));
    // A plain path is needed for the POSIX calls that rewrite the file in place.
    const auto path = presets.getChildFile ("Same.corvelpreset").getFullPathName().toStdString();
    struct stat before {};
    ASSERT_EQ (::stat (path.c_str(), &before), 0);

    TestProduct processor;
    EXPECT_EQ (descriptions (processor), juce::StringArray ({ "Same: take one" }));

    // As cp -p, rsync -t --inplace or touch -r leave it: new bytes of the same size in the same file, the old
    // modification time put back.
    const auto text = presetText ("take two").toStdString();
    // The size must match, so only the bytes differ.
    ASSERT_EQ (text.size(), (size_t) before.st_size);
    // Truncating and writing the same path keeps the inode, which is checked below.
    const auto handle = ::open (path.c_str(), O_WRONLY | O_TRUNC);
    ASSERT_GE (handle, 0);
    ASSERT_EQ (::write (handle, text.data(), text.size()), (ssize_t) text.size());
    ::close (handle);

    // Putting the time back stamps the status change with the time now; on a coarse clock that may still read
    // as the first write's, so it is put back again until it does not.
    struct stat after {};
    // For utimensat, the first entry is the access time and the second is the modification time.
    const struct timespec times[] { before.st_atim, before.st_mtim };

    for (int attempt = 0; attempt < 1000; ++attempt)
    {
        ASSERT_EQ (::utimensat (AT_FDCWD, path.c_str(), times, 0), 0);
        ASSERT_EQ (::stat (path.c_str(), &after), 0);

        if (after.st_ctim.tv_sec != before.st_ctim.tv_sec || after.st_ctim.tv_nsec != before.st_ctim.tv_nsec)
            break;

        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }

    ASSERT_EQ (after.st_size, before.st_size);
    ASSERT_EQ (after.st_ino, before.st_ino);
    ASSERT_EQ (after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    ASSERT_EQ (after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);

    // Size, inode and modification time all match the first write, so this single read shows the
    // cache looks beyond them.
    EXPECT_EQ (filesReadBy ([&] { processor.presetManager.rescan(); }), 1);
    EXPECT_EQ (descriptions (processor), juce::StringArray ({ "Same: take two" }));
    EXPECT_EQ (filesReadBy ([&] { processor.presetManager.rescan(); }), 0);
}

TEST_F (PresetScan, TheListShowsTheHeadAndALoadReadsTheWhole)
{
    // The listed description is cut to maxDescriptionCharacters, as the expected value shows.
    const auto longDescription = juce::String::repeatedString ("d", 5000);
    write ("Long", presetText (longDescription, 3.0f));
    // The closing tag becomes a lone "<", so the head still yields a description but the whole
    // document does not parse.
    write ("Damaged", presetText ("still described", 4.0f).replace ("</SNAPSHOT>", "<"));
    // Padding pushes the file past maxDocumentBytes, and it is listed with an empty description.
    write ("Oversized",
           presetText ("too large") + juce::String::repeatedString (" ", (int) corvel::SafeXml::maxDocumentBytes));
    // An attribute that is never closed gives no description at all.
    write ("Broken", "<SNAPSHOT description=\"never closed");

    TestProduct processor;
    const juce::StringArray expected { "Broken: ", "Damaged: still described",
                                       "Long: "
                                           + longDescription.substring (0, PresetScanCache::maxDescriptionCharacters),
                                       "Oversized: " };
    EXPECT_EQ (descriptions (processor), expected);

    auto& manager = processor.presetManager;
    auto* gain = processor.parameters.getParameter ("gain");

    // In the manager's entry order, index 4 is Long and index 3 is Damaged, as the name checks
    // confirm.
    manager.loadPreset (4);
    EXPECT_EQ (manager.getCurrentName(), "Long");
    EXPECT_FLOAT_EQ (gain->convertFrom0to1 (gain->getValue()), 3.0f);

    // Described from its head, but what follows does not parse: loading it changes nothing.
    manager.loadPreset (3);
    // The failed load leaves both the current name and the gain from the previous load.
    EXPECT_EQ (manager.getCurrentName(), "Long");
    EXPECT_FLOAT_EQ (gain->convertFrom0to1 (gain->getValue()), 3.0f);
}
} // namespace
