#include "framework/presets/PresetScanCache.h"
#include "StateBlobBytes.h"
#include "framework/files/SafeXml.h"
#include "framework/files/Utf8Text.h"
#include "support/HangWatchdog.h"
#include "support/TemporaryHome.h"
#include "support/TestProduct.h"
#include "support/WatchedFifo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <new>
#include <string>
#include <stdexcept>
#include <utility>
#include <vector>

namespace
{
using corvel::SafeXml;
using corvel::test::HangWatchdog;
using corvel::test::stateBlobOfBytes;
using corvel::test::TestProduct;
using corvel::test::WatchedFifo;

constexpr float fixtureGain = 7.0f;

/** A document with the given root that sets "gain" to fixtureGain, with `inside` after that. */
juce::String documentWith (const juce::String& root, const juce::String& inside, const juce::String& prologue = {},
                           const juce::String& rootAttributes = {})
{
    return prologue + "<" + root + rootAttributes + "><PARAM id=\"gain\" value=\"" + juce::String (fixtureGain) + "\"/>"
           + inside + "</" + root + ">";
}

/** Elements nested so that the whole document is `depth` deep, the root included. */
juce::String nestedTo (const juce::String& root, int depth)
{
    juce::String open, close;

    for (int i = 1; i < depth; ++i)
    {
        open << "<n>";
        close << "</n>";
    }

    return documentWith (root, open + close);
}

struct Fixture
{
    const char* what;
    std::string bytes; // not always UTF-8
    bool loads;
};

/** The text of a crash seen from outside: the library's parser once read the lead byte E0 and the
    byte after it as one character and the '>' as the end of the tag, while the screening stayed
    inside the value, so the 200,000 "<n>" in the next value were nested elements to one and text
    to the other. `lead` stands where the three ill-formed bytes stood. */
std::string valueHidingNesting (const juce::String& root, const std::string& lead, int nestings, bool withGain)
{
    std::string nesting;

    for (int i = 0; i < nestings; ++i)
        nesting += "<n>";

    const auto gain = withGain ? "<PARAM id=\"gain\" value=\"" + juce::String (fixtureGain).toStdString() + "\"/>" : std::string();
    const auto tag = root.toStdString();
    return "<" + tag + " v=\"" + lead + " b=\"" + nesting + "\"" + (withGain ? ">" + gain : "/>") + "</" + tag + ">";
}

/** A document that sets "gain" to fixtureGain, with `value` (any bytes) as the root's "presetName"
    and "description". */
std::string gainWithValue (const juce::String& root, const std::string& value)
{
    const auto tag = root.toStdString();
    return "<" + tag + " presetName=\"" + value + "\" description=\"" + value + "\"><PARAM id=\"gain\" value=\""
           + juce::String (fixtureGain).toStdString() + "\"/></" + tag + ">";
}

/** The damage a fuzzer found, generated here; those that load are sound documents. */
std::vector<Fixture> fixturesFor (const juce::String& root, const juce::String& fifoPath)
{
    // The crash as it was seen (600 KB) and in 16 KiB, both under the size limit.
    constexpr int nestingsIn16KiB = 16 * 1024 / 3;
    std::vector<Fixture> fixtures {
        { "ill-formed bytes that a parser reads as the end of a tag",
          valueHidingNesting (root, "\xe0\xa2\x3e", 200000, false), false },
        { "the same in 16 KiB", valueHidingNesting (root, "\xe0\xa2\x3e", nestingsIn16KiB, false), false },
        { "an overlong zero before the '>'", valueHidingNesting (root, "\xc0\x80>", nestingsIn16KiB, false), false },
        { "a well-formed character before the '>'", valueHidingNesting (root, "\xc3\xa9>", nestingsIn16KiB, false), false },
        { "the same with the value closed: the nesting is only text in a value",
          valueHidingNesting (root, "\xc3\xa9>\"", nestingsIn16KiB, true), true },
        // An earlier release stored a preset's name in its legacy code page; the rest still counts.
        { "a lead byte before an ASCII letter in a value", gainWithValue (root, "Caf\xc3\x28"), true },
        { "a code page 1252 byte in a value", gainWithValue (root, "Lead\x80"), true },
        { "a zero byte in a value", gainWithValue (root, std::string ("Lead\0", 5)), false },
    };

    const std::vector<std::pair<const char*, std::pair<juce::String, bool>>> texts {
        { "nesting at the limit", { nestedTo (root, SafeXml::maxNestingDepth), true } },
        { "nesting one past the limit", { nestedTo (root, SafeXml::maxNestingDepth + 1), false } },
        { "nesting 20000 deep", { nestedTo (root, 20000), false } },
        { "a self-referencing entity",
          { documentWith (root, "<n v=\"&a;\"/>", "<!DOCTYPE " + root + " [ <!ENTITY a \"xxxxx&a;\"> ]>"), false } },
        { "an external SYSTEM entity naming a FIFO",
          { documentWith (root, "<n v=\"&e;\"/>", "<!DOCTYPE " + root + " SYSTEM \"" + fifoPath + "\">"), false } },
        // The library's parser steps back before the instruction and reads it again, for ever.
        { "an instruction, then text", { documentWith (root, "<?p?>x"), false } },
        { "an instruction, a comment and blanks, then text", { documentWith (root, "<?p?><!-- c --> \r\nx"), false } },
        { "a base64 size of -1", { documentWith (root, {}, {}, " base64:blob=\"-1.AAAA\""), false } },
        { "a base64 size of 2^62", { documentWith (root, {}, {}, " base64:blob=\"4611686018427387904.AAAA\""), false } },
        { "2 MB", { documentWith (root, "<n pad=\"" + juce::String::repeatedString ("x", 2 << 20) + "\"/>"), false } },
    };

    for (const auto& [what, text] : texts)
        fixtures.push_back ({ what, text.first.toStdString(), text.second });

    return fixtures;
}

juce::MemoryBlock stateBlobOf (const juce::String& text) { return stateBlobOfBytes (text.toStdString()); }

juce::MemoryBlock savedState (TestProduct& p)
{
    juce::MemoryBlock blob;
    p.getStateInformation (blob);
    return blob;
}

struct HostileInput : ::testing::Test
{
    HangWatchdog watchdog;
    corvel::test::ScopedTemporaryHome home { "hostile-home" };
    juce::ScopedJuceInitialiser_GUI juce;
    juce::File root = home.documents().getChildFile ("Tamsel Engineering/TestProduct");
    juce::File presets = root.getChildFile ("Presets");
    juce::File elsewhere = home.get().getChildFile ("elsewhere");
    WatchedFifo outsideFifo { elsewhere.getChildFile ("pipe") };

    static juce::RangedAudioParameter& gainOf (TestProduct& p) { return *p.parameters.getParameter ("gain"); }
    static float gain (TestProduct& p) { return gainOf (p).convertFrom0to1 (gainOf (p).getValue()); }

    static void setGain (TestProduct& p, float realValue)
    {
        gainOf (p).beginChangeGesture();
        gainOf (p).setValueNotifyingHost (gainOf (p).convertTo0to1 (realValue));
        gainOf (p).endChangeGesture();
    }

    static int indexOf (TestProduct& p, const juce::String& name)
    {
        const auto& entries = p.presetManager.getEntries();

        for (size_t i = 0; i < entries.size(); ++i)
            if (entries[i].name == name)
                return (int) i;

        return -1;
    }

    static bool link (const juce::File& linkFile, const juce::File& target)
    {
        return target.createSymbolicLink (linkFile, true);
    }

    static juce::String stateText (TestProduct& p) { return p.parameters.copyState().toXmlString(); }

    static void write (const juce::File& file, const juce::String& text)
    {
        ASSERT_TRUE (file.getParentDirectory().createDirectory());
        ASSERT_TRUE (file.replaceWithText (text, false, false, nullptr));
    }

    static void writeBytes (const juce::File& file, const std::string& bytes)
    {
        ASSERT_TRUE (file.getParentDirectory().createDirectory());
        ASSERT_TRUE (file.replaceWithData (bytes.data(), bytes.size()));
    }

    void writeSoundPreset (const juce::File& file, float gainValue)
    {
        write (file, "<SNAPSHOT><PARAM id=\"gain\" value=\"" + juce::String (gainValue) + "\"/></SNAPSHOT>");
    }

    /** The sound preset is listed and loads, whatever lies beside it. */
    void expectSoundPresetLoads (TestProduct& p, float soundGain)
    {
        p.presetManager.rescan();
        const auto sound = indexOf (p, "Sound");
        ASSERT_GE (sound, 0);
        p.presetManager.loadPreset (sound);
        EXPECT_EQ (gain (p), soundGain);
        EXPECT_EQ (p.presetManager.getCurrentName(), "Sound");
    }
};

//==============================================================================
TEST_F (HostileInput, StateBlobsAreLoadedOnlyWhenSound)
{
    ASSERT_TRUE (outsideFifo.wasCreated());
    TestProduct processor;

    for (const auto& fixture : fixturesFor ("CORVEL_STATE", outsideFifo.getFile().getFullPathName()))
    {
        setGain (processor, 2.5f);
        const auto before = stateText (processor);
        const auto blob = stateBlobOfBytes (fixture.bytes);

        EXPECT_NO_THROW (watchdog.watch ([&] { return fixture.what + std::string (", as a state"); },
                                         [&] { processor.setStateInformation (blob.getData(), (int) blob.getSize()); }))
            << fixture.what;

        if (fixture.loads)
            EXPECT_EQ (gain (processor), fixtureGain) << fixture.what;
        else
            EXPECT_EQ (stateText (processor), before) << fixture.what;
    }

    EXPECT_EQ (outsideFifo.timesOpened(), 0);
}

TEST_F (HostileInput, PresetFilesAreLoadedOnlyWhenSound)
{
    ASSERT_TRUE (outsideFifo.wasCreated());
    writeSoundPreset (presets.getChildFile ("Sound.corvelpreset"), 5.0f);

    for (const auto& fixture : fixturesFor ("SNAPSHOT", outsideFifo.getFile().getFullPathName()))
    {
        writeBytes (presets.getChildFile ("Hostile.corvelpreset"), fixture.bytes);
        writeBytes (root.getChildFile ("Default.corvelpreset"), fixture.bytes);

        const auto as = [&fixture] (const char* entry)
        {
            return [&fixture, entry] { return fixture.what + std::string (entry); };
        };

        // A new instance applies the Default preset.
        const auto instance = watchdog.watch (as (", as the Default preset"),
                                              [] { return std::make_unique<TestProduct>(); });
        auto& processor = *instance;
        EXPECT_EQ (gain (processor), fixture.loads ? fixtureGain : 0.0f) << fixture.what;

        expectSoundPresetLoads (processor, 5.0f);

        // A damaged preset is listed (a file that does not parse is), but loading it changes nothing.
        const auto hostile = indexOf (processor, "Hostile");
        ASSERT_GE (hostile, 0) << fixture.what;
        watchdog.watch (as (", as a user preset"), [&] { processor.presetManager.loadPreset (hostile); });
        EXPECT_EQ (gain (processor), fixture.loads ? fixtureGain : 5.0f) << fixture.what;
        EXPECT_EQ (processor.presetManager.getCurrentName(), fixture.loads ? "Hostile" : "Sound") << fixture.what;
        EXPECT_FALSE (processor.presetManager.isEdited()) << fixture.what;

        watchdog.watch (as (", loaded as the Default preset"), [&] { processor.presetManager.loadDefault(); });
        EXPECT_EQ (gain (processor), fixture.loads ? fixtureGain : 0.0f) << fixture.what;
    }

    EXPECT_EQ (outsideFifo.timesOpened(), 0);
}

TEST_F (HostileInput, DamagedTextShowsReplacementCharactersAndIsSavedWellFormed)
{
    const auto mended = juce::String::fromUTF8 ("Caf\xef\xbf\xbd(");
    TestProduct processor;
    const auto blob = stateBlobOfBytes (gainWithValue ("CORVEL_STATE", "Caf\xc3\x28"));
    processor.setStateInformation (blob.getData(), (int) blob.getSize());
    EXPECT_EQ (processor.presetManager.getCurrentName(), mended);

    const auto saved = savedState (processor);
    const auto textBytes = juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (saved.getData(), 4));
    EXPECT_TRUE (corvel::isWellFormedUtf8 (juce::addBytesToPointer (saved.getData(), 8), textBytes));

    TestProduct reloaded;
    reloaded.setStateInformation (saved.getData(), (int) saved.getSize());
    EXPECT_EQ (gain (reloaded), fixtureGain);
    EXPECT_EQ (reloaded.presetManager.getCurrentName(), mended);
    EXPECT_EQ (savedState (reloaded), saved);

    // The list shows the description a load of the file reads.
    writeBytes (presets.getChildFile ("Damaged.corvelpreset"), gainWithValue ("SNAPSHOT", "Caf\xc3\x28"));
    processor.presetManager.rescan();
    const auto damaged = indexOf (processor, "Damaged");
    ASSERT_GE (damaged, 0);
    EXPECT_EQ (processor.presetManager.getEntries()[(size_t) damaged].description, mended);
}

TEST_F (HostileInput, FifosInThePresetFoldersAreNeverOpened)
{
    writeSoundPreset (presets.getChildFile ("Sound.corvelpreset"), 5.0f);
    const WatchedFifo presetFifo { presets.getChildFile ("Pipe.corvelpreset") };
    const WatchedFifo favouritesFifo { root.getChildFile ("Favourites.txt") };
    const WatchedFifo defaultFifo { root.getChildFile ("Default.corvelpreset") };
    ASSERT_TRUE (presetFifo.wasCreated() && favouritesFifo.wasCreated() && defaultFifo.wasCreated());
    ASSERT_TRUE (link (presets.getChildFile ("Linked.corvelpreset"), outsideFifo.getFile()));

    TestProduct processor;
    EXPECT_EQ (gain (processor), 0.0f);
    EXPECT_TRUE (processor.presetManager.getFavourites().isEmpty());

    expectSoundPresetLoads (processor, 5.0f);
    EXPECT_LT (indexOf (processor, "Pipe"), 0);
    EXPECT_LT (indexOf (processor, "Linked"), 0);

    processor.presetManager.loadDefault();
    EXPECT_EQ (gain (processor), 0.0f);

    for (const WatchedFifo* fifo : { &presetFifo, &favouritesFifo, &defaultFifo, &std::as_const (outsideFifo) })
        EXPECT_EQ (fifo->timesOpened(), 0) << fifo->getFile().getFileName();
}

TEST_F (HostileInput, LinksCountOnlyWhileTheyStayInTheUsersFolders)
{
    writeSoundPreset (presets.getChildFile ("Sound.corvelpreset"), 5.0f);
    writeSoundPreset (root.getChildFile ("Stash/kept.corvelpreset"), 3.0f);
    writeSoundPreset (elsewhere.getChildFile ("other.corvelpreset"), 9.0f);
    write (elsewhere.getChildFile ("keys.txt"), "F:Loud\r\n");
    ASSERT_TRUE (link (presets.getChildFile ("Inside.corvelpreset"), root.getChildFile ("Stash/kept.corvelpreset")));
    ASSERT_TRUE (link (presets.getChildFile ("Outside.corvelpreset"), elsewhere.getChildFile ("other.corvelpreset")));
    ASSERT_TRUE (link (root.getChildFile ("Default.corvelpreset"), elsewhere.getChildFile ("other.corvelpreset")));
    ASSERT_TRUE (link (root.getChildFile ("Favourites.txt"), elsewhere.getChildFile ("keys.txt")));

    TestProduct processor;
    EXPECT_EQ (gain (processor), 0.0f);
    EXPECT_TRUE (processor.presetManager.getFavourites().isEmpty());

    expectSoundPresetLoads (processor, 5.0f);
    EXPECT_LT (indexOf (processor, "Outside"), 0);

    const auto inside = indexOf (processor, "Inside");
    ASSERT_GE (inside, 0);
    processor.presetManager.loadPreset (inside);
    EXPECT_EQ (gain (processor), 3.0f);

    // The favourites the link leads to cannot be read: a star would replace them, so it is refused.
    EXPECT_FALSE (processor.presetManager.setFavourite (0, true));
    EXPECT_TRUE (root.getChildFile ("Favourites.txt").isSymbolicLink());
    EXPECT_EQ (elsewhere.getChildFile ("keys.txt").loadFileAsString(), "F:Loud\r\n");
}

//==============================================================================
/** Damage a fuzzer found in sound-looking documents: what the library would play, keep or save
    differently from what the plug-in reads, and what made it stall. Each is small and built here. */
struct RebuildFixture
{
    const char* what;
    juce::String inside; // the root's content
    juce::String rootAttributes;
    bool loads;
    float gain; // what plays once loaded

    juce::String document (const juce::String& root) const
    {
        return "<" + root + rootAttributes + ">" + inside + "</" + root + ">";
    }
};

juce::String attributes (int count)
{
    juce::MemoryOutputStream text;

    for (int i = 0; i < count; ++i)
        text << " a" << i << "=\"1\"";

    return text.toString();
}

/** Two A/B nodes, the first with slot A stored (gain 5 among damage), and unknown nodes. */
const char* const twoAbNodesAndJunk =
    "<AB_COMPARE active=\"1e30\"><SNAPSHOT><PARAM id=\"gain\" value=\"5\"/>"
    "<PARAM id=\"gain\" value=\"nan\"/><PARAM id=\"bypass\" value=\"1\"/>"
    "<PARAM id=\"delay\" value=\"inf\"/><JUNK id=\"delay\"/></SNAPSHOT></AB_COMPARE>"
    "<AB_COMPARE active=\"0\"><SNAPSHOT><PARAM id=\"gain\" value=\"9\"/></SNAPSHOT></AB_COMPARE>"
    "<JUNK id=\"gain\" value=\"nan\"><PARAM id=\"gain\" value=\"nan\"/></JUNK>";

juce::String presetNameOf (const char* character, int length)
{
    return juce::String (" presetName='") + juce::String::repeatedString (character, length) + "'";
}

std::vector<RebuildFixture> rebuildFixtures()
{
    const auto gainOne = juce::String ("<PARAM id=\"gain\" value=\"1\"/>");

    return {
        { "another element type with a parameter's id", gainOne + "<X id=\"gain\" value=\"nan\"/>", {}, true, 1.0f },
        { "a second PARAM of the id, with nan", gainOne + "<PARAM id=\"gain\" value=\"nan\"/>", {}, true, 1.0f },
        { "a PARAM with nan only", "<PARAM id=\"gain\" value=\"nan\"/>", {}, true, 0.0f },
        { "a repeated id attribute", "<PARAM id=\"gain\" id=\"delay\" value=\"12\"/>", {}, false, 0.0f },
        { "two A/B nodes and unknown nodes", gainOne + twoAbNodesAndJunk, {}, true, 1.0f },
        { "unknown and damaged root properties", gainOne,
          " presetName=\"Loud\" presetOrigin=\"elsewhere\" uiScale=\"nan\" mirelFinish=\"99999999999999999999\" junk=\"x\"",
          true, 1.0f },
        // The writer escapes each quote as six characters: saved in full, this would be more than
        // the reader takes.
        { "a preset name of 200000 quotes", gainOne, presetNameOf ("\"", 200000), true, 1.0f },
        { "a preset name of 10000 letters", gainOne, presetNameOf ("n", 10000), true, 1.0f },
        { "80000 attributes on one element", "<PARAM id=\"gain\"" + attributes (80000) + "/>", {}, false, 0.0f },
        { "an attribute name starting with a dash", "<PARAM id=\"gain\" value=\"1\" -x=\"1\"/>", {}, false, 0.0f },
        { "an attribute name starting with a dot", "<PARAM id=\"gain\" value=\"1\" .d=\"1\"/>", {}, false, 0.0f },
        { "an attribute name starting with a digit", "<PARAM id=\"gain\" value=\"1\" 1d=\"1\"/>", {}, false, 0.0f },
    };
}

/** Every parameter finite, and the live tree only what the plug-in reads: one PARAM per parameter,
    the known root properties, a name no longer than a preset file's. */
void expectOnlyWhatIsUnderstood (TestProduct& p, const char* what)
{
    for (auto* parameter : p.getParameters())
        EXPECT_TRUE (std::isfinite (parameter->getValue())) << what << ": " << parameter->getName (64);

    const auto& live = p.parameters.state;
    EXPECT_EQ (live.getNumChildren(), p.getParameters().size()) << what;

    for (const auto& child : live)
        EXPECT_TRUE (child.hasType (corvel::ids::param)) << what << ": " << child.getType().toString();

    const juce::StringArray known { "presetName", "presetOrigin", "uiScale", "mirelFinish" };

    for (int i = 0; i < live.getNumProperties(); ++i)
    {
        const auto name = live.getPropertyName (i).toString();
        EXPECT_TRUE (known.contains (name)) << what << ": " << name;
    }

    EXPECT_LE (p.presetManager.getCurrentName().length(), corvel::PresetManager::maxNameCharacters) << what;
}

/** Saving, loading that into a fresh instance and saving again gives the same bytes, and the blob
    stays small: a saved state always loads again. */
void expectSavedStateLoadsAsSaved (TestProduct& p, const char* what)
{
    const auto first = savedState (p);
    EXPECT_LT (first.getSize(), 4096u) << what;

    TestProduct reloaded;
    reloaded.setStateInformation (first.getData(), (int) first.getSize());
    expectOnlyWhatIsUnderstood (reloaded, what);
    EXPECT_EQ (savedState (reloaded), first) << what;
}

TEST_F (HostileInput, StatesPlayWhatTheySaveAndSaveWhatTheyPlay)
{
    for (const auto& fixture : rebuildFixtures())
    {
        TestProduct processor;
        setGain (processor, 2.5f);
        const auto before = stateText (processor);
        const auto blob = stateBlobOf (fixture.document ("CORVEL_STATE"));

        processor.setStateInformation (blob.getData(), (int) blob.getSize());

        if (fixture.loads)
            EXPECT_EQ (gain (processor), fixture.gain) << fixture.what;
        else
            EXPECT_EQ (stateText (processor), before) << fixture.what;

        expectOnlyWhatIsUnderstood (processor, fixture.what);
        expectSavedStateLoadsAsSaved (processor, fixture.what);
    }
}

TEST_F (HostileInput, TheRebuiltStateKeepsWhatItUnderstands)
{
    TestProduct processor;
    const auto rootAttributes = presetNameOf ("\"", 200000) + " uiScale=\"1.5\" mirelFinish=\"1\"";
    const RebuildFixture fixture { "", twoAbNodesAndJunk, rootAttributes, true, 0.0f };
    const auto blob = stateBlobOf (fixture.document ("CORVEL_STATE"));
    processor.setStateInformation (blob.getData(), (int) blob.getSize());

    EXPECT_EQ (processor.presetManager.getCurrentName(),
               juce::String::repeatedString ("\"", corvel::PresetManager::maxNameCharacters));
    EXPECT_EQ (processor.getUiScale(), 1.5f);
    EXPECT_EQ ((int) processor.parameters.state.getProperty ("mirelFinish"), 1);

    // The first A/B node, its slot holding only what applying it would use.
    EXPECT_EQ (processor.abCompare.getActive(), 1);
    const auto slot = processor.abCompare.getSlot (0).createXml();
    EXPECT_EQ (slot->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()),
               "<SNAPSHOT><PARAM id=\"gain\" value=\"5.0\"/></SNAPSHOT>");
}

TEST_F (HostileInput, PresetFilesLoadOnlyWhatTheyHoldSoundly)
{
    for (const auto& fixture : rebuildFixtures())
    {
        const auto file = presets.getChildFile ("Fixture.corvelpreset");
        write (file, fixture.document ("SNAPSHOT"));

        TestProduct processor;
        setGain (processor, 2.5f);
        const auto index = indexOf (processor, "Fixture");
        ASSERT_GE (index, 0) << fixture.what;
        processor.presetManager.loadPreset (index);

        EXPECT_EQ (gain (processor), fixture.loads ? fixture.gain : 2.5f) << fixture.what;
        expectOnlyWhatIsUnderstood (processor, fixture.what);
        expectSavedStateLoadsAsSaved (processor, fixture.what);
    }
}

TEST_F (HostileInput, TheListReadsOnlyTheHeadOfAFolderOfHugePresets)
{
    // 30 presets of a mebibyte of character references each, the kind that took half a minute to
    // list when every file was parsed in full.
    const auto references = juce::String::repeatedString ("&#65;", (1 << 20) / 5 - 64);
    const auto huge = "<SNAPSHOT description=\"" + references + "\"><PARAM id=\"gain\" value=\"1\"/></SNAPSHOT>";
    const auto wellHeaded = "<SNAPSHOT description=\"Fine\"><PARAM id=\"gain\" value=\"" + references
                            + "\"/></SNAPSHOT>";

    for (int i = 0; i < 30; ++i)
        write (presets.getChildFile ("Huge " + juce::String (i) + ".corvelpreset"), i == 0 ? wellHeaded : huge);

    auto& cache = corvel::PresetScanCache::getInstance();
    const auto readBefore = cache.getFilesRead();
    TestProduct processor;

    // Each file was read once, and no further than its head (a root start tag cut off there has
    // no description; a file parsed in full would have given its description).
    EXPECT_EQ (cache.getFilesRead() - readBefore, 30);
    ASSERT_EQ (processor.presetManager.getNumEntries(), 2 + 30);
    EXPECT_EQ (processor.presetManager.getEntries()[2].description, "Fine");

    for (int i = 3; i < processor.presetManager.getNumEntries(); ++i)
        EXPECT_TRUE (processor.presetManager.getEntries()[(size_t) i].description.isEmpty()) << i;

    // Another instance lists the same folder without reading it again.
    TestProduct another;
    EXPECT_EQ (cache.getFilesRead() - readBefore, 30);
    EXPECT_EQ (another.presetManager.getNumEntries(), 2 + 30);
}

//==============================================================================
/** A product whose hooks fail the way a product's code or a full memory can. */
struct FailingProduct : TestProduct
{
    bool failing = false;

    void upgradeState (juce::ValueTree&, int) override { failIfAsked(); }

    void prepareDsp (double newSampleRate, int maxBlockSize) override
    {
        failIfAsked();
        TestProduct::prepareDsp (newSampleRate, maxBlockSize);
    }

    void processDsp (juce::AudioBuffer<float>& main, juce::AudioBuffer<float>* sidechain) override
    {
        failIfAsked();
        TestProduct::processDsp (main, sidechain);
    }

    void failIfAsked() const
    {
        if (failing)
            throw std::bad_alloc();
    }
};

TEST_F (HostileInput, NoExceptionLeavesTheHostsCalls)
{
    FailingProduct processor;
    processor.prepareToPlay (48000.0, 64);
    setGain (processor, 2.5f);

    const auto before = stateText (processor);

    // A state without a version asks the product to upgrade it.
    const auto old = stateBlobOf ("<CORVEL_STATE><PARAM id=\"gain\" value=\"7\"/></CORVEL_STATE>");
    processor.failing = true;

    EXPECT_NO_THROW (processor.setStateInformation (old.getData(), (int) old.getSize()));
    EXPECT_EQ (stateText (processor), before);

    EXPECT_NO_THROW (processor.prepareToPlay (44100.0, 128));

    // A block the product never got to replace goes out silent, not as the input.
    juce::AudioBuffer<float> block (2, 64);
    for (int channel = 0; channel < block.getNumChannels(); ++channel)
        juce::FloatVectorOperations::fill (block.getWritePointer (channel), 0.5f, block.getNumSamples());
    juce::MidiBuffer midi;
    EXPECT_NO_THROW (processor.processBlock (block, midi));
    EXPECT_EQ (block.getMagnitude (0, 64), 0.0f);

    processor.failing = false;
    EXPECT_NO_THROW (processor.setStateInformation (old.getData(), (int) old.getSize()));
    EXPECT_EQ (gain (processor), fixtureGain);
}
} // namespace
