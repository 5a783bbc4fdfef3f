#include "framework/SafeXml.h"
#include "support/TemporaryHome.h"
#include "support/TestProduct.h"
#include "support/WatchedFifo.h"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <utility>
#include <vector>

namespace
{
using corvel::SafeXml;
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
    juce::String text;
    bool loads;
};

/** The damage a fuzzer found, each small and generated here. Only the first is a sound document. */
std::vector<Fixture> fixturesFor (const juce::String& root, const juce::String& fifoPath)
{
    return {
        { "nesting at the limit", nestedTo (root, SafeXml::maxNestingDepth), true },
        { "nesting one past the limit", nestedTo (root, SafeXml::maxNestingDepth + 1), false },
        { "nesting 20000 deep", nestedTo (root, 20000), false },
        { "a self-referencing entity",
          documentWith (root, "<n v=\"&a;\"/>", "<!DOCTYPE " + root + " [ <!ENTITY a \"xxxxx&a;\"> ]>"), false },
        { "an external SYSTEM entity naming a FIFO",
          documentWith (root, "<n v=\"&e;\"/>", "<!DOCTYPE " + root + " SYSTEM \"" + fifoPath + "\">"), false },
        { "a base64 size of -1", documentWith (root, {}, {}, " base64:blob=\"-1.AAAA\""), false },
        { "a base64 size of 2^62", documentWith (root, {}, {}, " base64:blob=\"4611686018427387904.AAAA\""), false },
        { "2 MB", documentWith (root, "<n pad=\"" + juce::String::repeatedString ("x", 2 << 20) + "\"/>"), false },
    };
}

juce::MemoryBlock stateBlobOf (const juce::String& text)
{
    // Built by hand: the library's own writer would need the document parsed first.
    juce::MemoryOutputStream out;
    out.writeInt (0x21324356); // "VC2!"
    out.writeInt ((int) text.getNumBytesAsUTF8());
    out << text;
    out.writeByte (0);
    return out.getMemoryBlock();
}

struct HostileInput : ::testing::Test
{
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
        const auto blob = stateBlobOf (fixture.text);

        EXPECT_NO_THROW (processor.setStateInformation (blob.getData(), (int) blob.getSize())) << fixture.what;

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
        write (presets.getChildFile ("Hostile.corvelpreset"), fixture.text);
        write (root.getChildFile ("Default.corvelpreset"), fixture.text);

        TestProduct processor; // applies the Default preset
        EXPECT_EQ (gain (processor), fixture.loads ? fixtureGain : 0.0f) << fixture.what;

        expectSoundPresetLoads (processor, 5.0f);

        // A damaged preset is listed (a file that does not parse is), but loading it changes nothing.
        const auto hostile = indexOf (processor, "Hostile");
        ASSERT_GE (hostile, 0) << fixture.what;
        processor.presetManager.loadPreset (hostile);
        EXPECT_EQ (gain (processor), fixture.loads ? fixtureGain : 5.0f) << fixture.what;
        EXPECT_EQ (processor.presetManager.getCurrentName(), fixture.loads ? "Hostile" : "Sound") << fixture.what;
        EXPECT_FALSE (processor.presetManager.isEdited()) << fixture.what;

        processor.presetManager.loadDefault();
        EXPECT_EQ (gain (processor), fixture.loads ? fixtureGain : 0.0f) << fixture.what;
    }

    EXPECT_EQ (outsideFifo.timesOpened(), 0);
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
