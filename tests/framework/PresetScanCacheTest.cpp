#include "framework/PresetScanCache.h"
#include "framework/SafeXml.h"
#include "support/TemporaryHome.h"
#include "support/TestProduct.h"

#include <gtest/gtest.h>

namespace
{
using corvel::PresetScanCache;
using corvel::test::TestProduct;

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
        const auto before = cache.getFilesRead();
        call();
        return cache.getFilesRead() - before;
    }

    static juce::StringArray descriptions (TestProduct& p)
    {
        juce::StringArray result;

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
    EXPECT_EQ (filesReadBy ([&] { first = std::make_unique<TestProduct>(); }), 4);
    EXPECT_EQ (descriptions (*first), juce::StringArray ({ "A: about A", "B: about B", "C: about C", "D: about D" }));

    EXPECT_EQ (filesReadBy ([&] { first->presetManager.rescan(); }), 0);
    EXPECT_EQ (filesReadBy ([&] { TestProduct second; }), 0);

    // A changed size, a changed time alone, a new file: each is read again; a deleted one is gone.
    write ("A", presetText ("longer about A"));
    const auto c = presets.getChildFile ("C.corvelpreset");
    ASSERT_TRUE (c.setLastModificationTime (c.getLastModificationTime() - juce::RelativeTime::seconds (60)));
    write ("E", presetText ("about E"));
    ASSERT_TRUE (presets.getChildFile ("D.corvelpreset").deleteFile());

    EXPECT_EQ (filesReadBy ([&] { first->presetManager.rescan(); }), 3);
    EXPECT_EQ (descriptions (*first),
               juce::StringArray ({ "A: longer about A", "B: about B", "C: about C", "E: about E" }));
    EXPECT_EQ (filesReadBy ([&] { first->presetManager.rescan(); }), 0);
}

TEST_F (PresetScan, TheListShowsTheHeadAndALoadReadsTheWhole)
{
    const auto longDescription = juce::String::repeatedString ("d", 5000);
    write ("Long", presetText (longDescription, 3.0f));
    write ("Damaged", presetText ("still described", 4.0f).replace ("</SNAPSHOT>", "<"));
    write ("Oversized",
           presetText ("too large") + juce::String::repeatedString (" ", (int) corvel::SafeXml::maxDocumentBytes));
    write ("Broken", "<SNAPSHOT description=\"never closed");

    TestProduct processor;
    const juce::StringArray expected { "Broken: ", "Damaged: still described",
                                       "Long: "
                                           + longDescription.substring (0, PresetScanCache::maxDescriptionCharacters),
                                       "Oversized: " };
    EXPECT_EQ (descriptions (processor), expected);

    auto& manager = processor.presetManager;
    auto* gain = processor.parameters.getParameter ("gain");

    manager.loadPreset (4);
    EXPECT_EQ (manager.getCurrentName(), "Long");
    EXPECT_FLOAT_EQ (gain->convertFrom0to1 (gain->getValue()), 3.0f);

    // Described from its head, but what follows does not parse: loading it changes nothing.
    manager.loadPreset (3);
    EXPECT_EQ (manager.getCurrentName(), "Long");
    EXPECT_FLOAT_EQ (gain->convertFrom0to1 (gain->getValue()), 3.0f);
}
} // namespace
