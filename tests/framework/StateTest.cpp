/*
 * Tests how the processor saves and restores host state: a blob holding a "VC2!" marker, a
 * little-endian text length, the XML text and a zero byte, which is loaded only when the root is
 * exactly CORVEL_STATE. The HostState fixture gives each test a temporary home, a JUCE GUI
 * initialiser and an UpgradingProduct. Its helpers edit parameters inside a change gesture, as a
 * host would, and read real values back through each parameter's range. blobOf wraps any XML the
 * way the processor expects, and xmlTextOf strips the wrapper so the saved text can be compared
 * whole. The later tests cover readStoredValue's number rules, snapshots, undo transactions and
 * resetting to defaults.
 */
#include "framework/files/SafeXml.h"
#include "framework/state/ScopedUndoTransaction.h"
#include "framework/state/Snapshots.h"
#include "support/TemporaryHome.h"
#include "support/TestProduct.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

namespace
{
using corvel::test::TestProduct;
namespace ids = corvel::ids;

/** Records the upgrade calls a saved state asks for. */
struct UpgradingProduct : TestProduct
{
    // Each load that asks for an upgrade appends the version it starts from, so tests clear this
    // between cases to see one load's calls alone.
    std::vector<int> upgradedFrom;
    // The tree is left untouched, so a load goes on with the blob's own content; that is why delay
    // still reads 10 after an upgrade.
    void upgradeState (juce::ValueTree&, int fromVersion) override { upgradedFrom.push_back (fromVersion); }
};

// Uses the library's copyXmlToBinary so the blob carries the wrapper the processor reads. Text
// that fails to parse is reported as a failure and gives an empty blob.
juce::MemoryBlock blobOf (const juce::String& xmlText)
{
    juce::MemoryBlock blob;
    const auto xml = juce::parseXML (xmlText);
    EXPECT_NE (xml, nullptr) << xmlText;
    if (xml != nullptr)
        juce::AudioProcessor::copyXmlToBinary (*xml, blob);
    return blob;
}

juce::String xmlTextOf (const juce::MemoryBlock& blob)
{
    // The length is stored little-endian after the 4-byte marker; nothing checks the size, so only
    // blobs of at least 8 bytes may be passed.
    const auto length = juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (blob.getData(), 4));
    // The text starts at offset 8, after the marker and the length, and the trailing zero lies
    // past length bytes, so it is left out.
    return juce::String::fromUTF8 (static_cast<const char*> (blob.getData()) + 8, (int) length);
}

// Sets the value the way a host automates it: inside a gesture, with the real value mapped into
// 0..1 first.
void edit (juce::RangedAudioParameter& parameter, float realValue)
{
    parameter.beginChangeGesture();
    parameter.setValueNotifyingHost (parameter.convertTo0to1 (realValue));
    parameter.endChangeGesture();
}

struct HostState : ::testing::Test
{
    // Declared before the processor, so HOME already points at the temporary folder while the
    // processor is built. Members are destroyed in reverse order, so it also outlives the
    // processor.
    corvel::test::ScopedTemporaryHome home { "state-home" };
    juce::ScopedJuceInitialiser_GUI juce;
    UpgradingProduct processor;

    juce::RangedAudioParameter& param (TestProduct& p, const char* id) { return *p.parameters.getParameter (id); }
    // Reads the normalised value and maps it back through the same range, so the checks compare
    // real values.
    float value (TestProduct& p, const char* id) { return param (p, id).convertFrom0to1 (param (p, id).getValue()); }

    juce::MemoryBlock save (TestProduct& p)
    {
        juce::MemoryBlock blob;
        p.getStateInformation (blob);
        return blob;
    }
};

//==============================================================================
TEST_F (HostState, FreshBlobHasTheWrapperAndTheDocumentedTree)
{
    // Built from defaults only, so the expected text below holds the defaults: delay 64, gain 0,
    // bypass 0 and an inactive A/B.
    const auto blob = save (processor);
    const auto* bytes = static_cast<const char*> (blob.getData());

    // More than 9 bytes means at least one byte of text besides the 8-byte header and the trailing
    // zero.
    ASSERT_GT (blob.getSize(), 9u);
    EXPECT_EQ (juce::String (bytes, 4), "VC2!");
    // The stored length is the size minus 9 (the header plus the zero); for example, a 200-byte
    // blob must carry 191.
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes + 4), (juce::uint32) blob.getSize() - 9);
    EXPECT_EQ (bytes[blob.getSize() - 1], 0);

    EXPECT_EQ (xmlTextOf (blob),
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?> "
               "<CORVEL_STATE stateVersion=\"1\" savedBy=\"" JucePlugin_VersionString "\">"
               "<PARAM id=\"delay\" value=\"64.0\"/>"
               "<PARAM id=\"gain\" value=\"0.0\"/>"
               "<PARAM id=\"bypass\" value=\"0.0\"/>"
               "<AB_COMPARE active=\"0\"/>"
               "</CORVEL_STATE>");
}

TEST_F (HostState, RoundTripRestoresValuesAndLeavesNoSavedOnlyProperties)
{
    // The preset name and the UI scale are saved as root properties, which the last check of this
    // test finds in the text.
    edit (param (processor, "delay"), 300.0f);
    edit (param (processor, "gain"), -7.5f);
    processor.parameters.state.setProperty (ids::presetName, "Loud", nullptr);
    processor.setUiScale (1.5f);

    const auto blob = save (processor);

    // A fresh instance, so nothing can carry over from the processor that saved.
    UpgradingProduct restored;
    restored.setStateInformation (blob.getData(), (int) blob.getSize());

    EXPECT_FLOAT_EQ (value (restored, "delay"), 300.0f);
    EXPECT_FLOAT_EQ (value (restored, "gain"), -7.5f);
    EXPECT_EQ (restored.presetManager.getCurrentName(), "Loud");
    EXPECT_FLOAT_EQ (restored.getUiScale(), 1.5f);
    // The blob is at the current version, so no upgrade is asked for.
    EXPECT_TRUE (restored.upgradedFrom.empty());

    const auto& live = restored.parameters.state;
    // The version, savedBy and the A/B node belong only to the saved blob. If the live tree kept
    // them, a second save would write them again, and the indexOf/lastIndexOf check below would
    // catch a duplicate stateVersion.
    EXPECT_FALSE (live.hasProperty (ids::stateVersion));
    EXPECT_FALSE (live.hasProperty (ids::savedBy));
    EXPECT_FALSE (live.getChildWithName (ids::abCompare).isValid());
    EXPECT_FALSE (restored.undoManager.canUndo());

    // The current preset is found again, so Previous and Next step from it.
    EXPECT_EQ (restored.presetManager.getCurrentIndex(), 1);

    const auto again = xmlTextOf (save (restored));
    EXPECT_EQ (again.indexOf ("stateVersion"), again.lastIndexOf ("stateVersion")) << again;
    EXPECT_TRUE (again.contains ("presetName=\"Loud\" uiScale=\"1.5\" stateVersion=\"1\" savedBy=\"" JucePlugin_VersionString "\">")) << again;
}

TEST_F (HostState, LoadingClearsTheUndoHistory)
{
    edit (param (processor, "gain"), 3.0f);
    ASSERT_TRUE (processor.undoManager.canUndo());

    const auto blob = save (processor);
    // Even reloading the very state just saved empties the undo history.
    processor.setStateInformation (blob.getData(), (int) blob.getSize());
    EXPECT_FALSE (processor.undoManager.canUndo());
}

TEST_F (HostState, DataThatIsNotOurStateChangesNothing)
{
    edit (param (processor, "delay"), 1000.0f);
    processor.parameters.state.setProperty (ids::presetName, "Short", nullptr);

    auto good = save (processor);
    // Half of a good blob: its length field claims more text than remains.
    juce::MemoryBlock truncated (good.getData(), good.getSize() / 2);
    juce::MemoryBlock random (256);
    // A fixed seed, so the random bytes are the same on every run.
    juce::Random rng (42);
    rng.fillBitsRandomly (random.getData(), random.getSize());
    const auto foreign = blobOf ("<SNAPSHOT><PARAM id=\"delay\" value=\"5\"/></SNAPSHOT>");
    // Matching the root name is case-sensitive, so both of these are rejected like a foreign root.
    const auto lowerCaseRoot = blobOf ("<corvel_state><PARAM id=\"delay\" value=\"5\"/></corvel_state>");
    const auto mixedCaseRoot = blobOf ("<Corvel_State stateVersion=\"1\"><PARAM id=\"delay\" value=\"5\"/></Corvel_State>");
    // A marker followed by a length field close to the int limit and no text at all. The length
    // has to be checked against the block's size before anything is read.
    juce::MemoryBlock headerOnly ("VC2!\xff\xff\xff\x7f", 8);

    // The "empty" case passes a valid pointer with size 0, and "null" passes a null pointer with a
    // nonzero size; neither may be read.
    struct Case { const char* name; const void* data; int size; };
    const Case cases[] {
        { "foreign root", foreign.getData(), (int) foreign.getSize() },
        { "lower-case root", lowerCaseRoot.getData(), (int) lowerCaseRoot.getSize() },
        { "mixed-case root", mixedCaseRoot.getData(), (int) mixedCaseRoot.getSize() },
        { "random bytes", random.getData(), (int) random.getSize() },
        { "truncated", truncated.getData(), (int) truncated.getSize() },
        { "header only", headerOnly.getData(), (int) headerOnly.getSize() },
        { "empty", good.getData(), 0 },
        { "null", nullptr, 100 },
    };

    for (const auto& c : cases)
    {
        // Each rejected blob must leave delay, the preset name and the root type just as they
        // were.
        processor.setStateInformation (c.data, c.size);
        EXPECT_FLOAT_EQ (value (processor, "delay"), 1000.0f) << c.name;
        EXPECT_EQ (processor.presetManager.getCurrentName(), "Short") << c.name;
        EXPECT_EQ (processor.parameters.state.getType().toString(), "CORVEL_STATE") << c.name;
    }
}

// A missing version reads as 0. Versions of 1 and above load without upgrade. Negative versions
// are treated as 0, so upgradeState runs once from 0 instead of once for every version from a
// negative start.
TEST_F (HostState, VersionsBelowCurrentAreUpgradedOnceFromZero)
{
    struct Case { const char* versionAttribute; std::vector<int> expected; };
    const Case cases[] {
        { "", { 0 } },
        { " stateVersion=\"0\"", { 0 } },
        { " stateVersion=\"1\"", {} },
        { " stateVersion=\"7\"", {} },
        { " stateVersion=\"-3\"", { 0 } },                 // damaged: must not loop billions of times
        { " stateVersion=\"-2147483648\"", { 0 } },
    };

    for (const auto& c : cases)
    {
        processor.upgradedFrom.clear();
        // Only delay is given, so each load also shows that the blob's value reaches the parameter
        // after any upgrade.
        const auto blob = blobOf (juce::String ("<CORVEL_STATE") + c.versionAttribute
                                  + "><PARAM id=\"delay\" value=\"10\"/></CORVEL_STATE>");
        processor.setStateInformation (blob.getData(), (int) blob.getSize());

        EXPECT_EQ (processor.upgradedFrom, c.expected) << c.versionAttribute;
        EXPECT_FLOAT_EQ (value (processor, "delay"), 10.0f) << c.versionAttribute;
    }
}

TEST_F (HostState, MissingOrUnusableValuesLoadAsDefaults)
{
    // Non-default values are set first, so a default after loading proves the loaded blob replaced
    // them.
    edit (param (processor, "delay"), 999.0f);
    edit (param (processor, "gain"), 12.0f);

    struct Case { const char* params; float delay; float gain; };
    // A value readStoredValue rejects counts as missing and takes the default (delay 64, gain 0),
    // while the other parameter's valid value still loads. For example, "nan" with "-3" gives 64
    // and -3.
    const Case cases[] {
        { "<PARAM id=\"delay\" value=\"100\"/>", 100.0f, 0.0f },                     // gain missing
        { "<PARAM id=\"delay\" value=\"nan\"/><PARAM id=\"gain\" value=\"-3\"/>", 64.0f, -3.0f },
        { "<PARAM id=\"delay\" value=\"inf\"/><PARAM id=\"gain\" value=\"-inf\"/>", 64.0f, 0.0f },
        { "<PARAM id=\"delay\" value=\"1e999\"/><PARAM id=\"gain\"/>", 64.0f, 0.0f },
        { "<PARAM id=\"delay\" value=\"abc\"/><PARAM id=\"gain\" value=\"5\"/>", 64.0f, 5.0f },
        { "<PARAM id=\"delay\" value=\"x1\"/><PARAM id=\"gain\" value=\"2dB\"/>", 64.0f, 0.0f },
    };

    for (const auto& c : cases)
    {
        const auto blob = blobOf (juce::String ("<CORVEL_STATE stateVersion=\"1\">") + c.params + "</CORVEL_STATE>");
        processor.setStateInformation (blob.getData(), (int) blob.getSize());

        EXPECT_FLOAT_EQ (value (processor, "delay"), c.delay) << c.params;
        EXPECT_FLOAT_EQ (value (processor, "gain"), c.gain) << c.params;
        EXPECT_TRUE (std::isfinite (param (processor, "gain").getValue())) << c.params;
        // The live tree ends with three children, whatever PARAMs the blob had or lacked.
        EXPECT_EQ (processor.parameters.state.getNumChildren(), 3) << c.params;
    }
}

// A float comes only from a whole string that reads as a finite number in float range, or from a
// finite numeric var. Trailing text, hex, commas, an empty string, a void var, overflow and
// underflow all give nullopt. Some spellings of in-range values are also refused: "1e00001" gives
// nullopt while "1e0001" gives 10. "-0" keeps its sign.
TEST (StoredValues, OnlyAWholeFiniteNumberIsAValue)
{
    struct Case { juce::var stored; std::optional<float> expected; };
    const Case cases[] {
        { "12.5", 12.5f }, { "-3", -3.0f }, { "+4", 4.0f }, { ".5", 0.5f }, { "5.", 5.0f },
        { "1e3", 1000.0f }, { "2.5E-1", 0.25f }, { " 7 ", 7.0f }, { 3, 3.0f }, { 1.5, 1.5f },
        { "x1", std::nullopt }, { "1x", std::nullopt }, { "20 Hz", std::nullopt }, { "1.2.3", std::nullopt },
        { "--1", std::nullopt }, { "1e", std::nullopt }, { "e5", std::nullopt }, { ".", std::nullopt },
        { "", std::nullopt }, { "nan", std::nullopt }, { "inf", std::nullopt }, { "1e999", std::nullopt },
        { "0x10", std::nullopt }, { "1,5", std::nullopt }, { juce::var(), std::nullopt },
        { std::numeric_limits<double>::quiet_NaN(), std::nullopt },
        // Out of a float's range either way, however the text spells it: all alike missing.
        { "1e39", std::nullopt }, { "-1e39", std::nullopt }, { "1e4294967297", std::nullopt },
        { "1e-4294967297", std::nullopt }, { "1e-50", std::nullopt }, { "1e-400", std::nullopt },
        { juce::String ("1") + juce::String::repeatedString ("0", 2000), std::nullopt },
        { juce::String ("1") + juce::String::repeatedString ("0", 40), std::nullopt },
        { "1e00001", std::nullopt }, { "0." + juce::String::repeatedString ("0", 70) + "1", std::nullopt },
        // Exact where the library's reader loses digits, and still within the length limit.
        { "0.00000000000000000001e21", 10.0f }, { "1e0001", 10.0f }, { "0e9999", 0.0f }, { "-0", -0.0f },
        { "3.4e38", 3.4e38f }, { "1e-45", 1e-45f },
        // Blanks around a number are those of XML; others are not.
        { "\t7\r\n", 7.0f }, { juce::String (juce::CharPointer_UTF8 ("\xe3\x80\x80" "7")), std::nullopt },
        { juce::String (juce::CharPointer_UTF8 ("\xef\xbc\x97")), std::nullopt }, // a fullwidth 7
    };

    for (const auto& c : cases)
        EXPECT_EQ (corvel::readStoredValue (c.stored), c.expected) << c.stored.toString();
}

/** The same misreadings in a state and in a preset: out-of-range numbers are missing values. */
TEST_F (HostState, NumbersOutOfRangeAreMissingInStatesAndPresets)
{
    // Every text here is outside a float's range. In a state, a missing value takes gain's default
    // of 0. In a preset applied as a snapshot, the parameter keeps the 12 set just before.
    const juce::String outOfRange[] { "1e4294967297", "1" + juce::String::repeatedString ("0", 2000), "1e39",
                                      "-1e-4294967297", "1e99999" };

    for (const auto& text : outOfRange)
    {
        // Resetting to 12 before each half keeps either outcome from hiding the other.
        edit (param (processor, "gain"), 12.0f);
        const auto blob = blobOf ("<CORVEL_STATE stateVersion=\"1\"><PARAM id=\"gain\" value=\"" + text + "\"/></CORVEL_STATE>");
        processor.setStateInformation (blob.getData(), (int) blob.getSize());
        EXPECT_FLOAT_EQ (value (processor, "gain"), 0.0f) << "state: " << text.substring (0, 20);

        edit (param (processor, "gain"), 12.0f);
        const auto preset = corvel::SafeXml::parse ("<SNAPSHOT><PARAM id=\"gain\" value=\"" + text + "\"/></SNAPSHOT>");
        ASSERT_NE (preset, nullptr);
        // The preset goes through the same parse and conversion path that applySnapshot gets for
        // presets.
        corvel::applySnapshot (processor.parameters, corvel::SafeXml::toValueTree (*preset));
        EXPECT_FLOAT_EQ (value (processor, "gain"), 12.0f) << "preset: " << text.substring (0, 20);
    }
}

TEST_F (HostState, ABlobWithoutTheAbNodeEmptiesBothSlots)
{
    // Selecting slot 1 first makes the reset to 0 visible.
    processor.abCompare.select (1);
    const auto blob = blobOf ("<CORVEL_STATE stateVersion=\"1\"/>");
    // A state without an AB_COMPARE node makes slot 0 active and leaves both slots invalid,
    // instead of keeping the previous session's slots.
    processor.setStateInformation (blob.getData(), (int) blob.getSize());

    EXPECT_EQ (processor.abCompare.getActive(), 0);
    EXPECT_FALSE (processor.abCompare.getSlot (0).isValid());
    EXPECT_FALSE (processor.abCompare.getSlot (1).isValid());
}

//==============================================================================
TEST_F (HostState, SnapshotListsPresetParametersInHostOrderWithoutBypass)
{
    edit (param (processor, "gain"), 4.5f);
    // The capture lists delay and gain in that order, leaves bypass out, and writes values with
    // one decimal.
    const auto snapshot = corvel::captureSnapshot (processor.parameters);

    EXPECT_EQ (snapshot.createXml()->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()),
               "<SNAPSHOT><PARAM id=\"delay\" value=\"64.0\"/><PARAM id=\"gain\" value=\"4.5\"/></SNAPSHOT>");
}

TEST_F (HostState, ApplyingASnapshotTouchesOnlyWhatDiffers)
{
    // Applying a snapshot equal to the current state changes no parameter, so no undo step
    // appears.
    const auto equal = corvel::captureSnapshot (processor.parameters);
    corvel::applySnapshot (processor.parameters, equal);
    EXPECT_FALSE (processor.undoManager.canUndo());

    // Bypass is not taken from a snapshot, the unknown id is skipped, "nan" leaves gain as it was,
    // and only delay changes.
    const auto snapshot = juce::ValueTree::fromXml (
        "<SNAPSHOT><PARAM id=\"bypass\" value=\"1\"/><PARAM id=\"unknown\" value=\"3\"/>"
        "<PARAM id=\"gain\" value=\"nan\"/><PARAM id=\"delay\" value=\"2000\"/></SNAPSHOT>");
    // Edited after the snapshot is built, so gain is 2 when the snapshot is applied and must still
    // be 2 afterwards.
    edit (param (processor, "gain"), 2.0f);
    corvel::applySnapshot (processor.parameters, snapshot);

    EXPECT_FALSE (processor.getBypassParameter()->getValue() > 0.5f);
    EXPECT_FLOAT_EQ (value (processor, "gain"), 2.0f);
    EXPECT_FLOAT_EQ (value (processor, "delay"), 2000.0f);
}

TEST_F (HostState, ChangesInsideAHeldTransactionAreOneNamedUndoStep)
{
    edit (param (processor, "gain"), 2.0f);

    {
        // Changes made while this object lives are grouped into one undo step named "Load preset";
        // the inner block ends it before the checks.
        const corvel::ScopedUndoTransaction transaction (&processor, &processor.undoManager, "Load preset");
        corvel::applySnapshot (processor.parameters, juce::ValueTree::fromXml (
            "<SNAPSHOT><PARAM id=\"delay\" value=\"10\"/><PARAM id=\"gain\" value=\"-2\"/></SNAPSHOT>"));
    }

    EXPECT_EQ (processor.undoManager.getUndoDescription(), "Load preset");
    // One undo restores both delay and gain, so both changes made in the transaction share a
    // single step.
    ASSERT_TRUE (processor.undoManager.undo());
    EXPECT_FLOAT_EQ (value (processor, "delay"), 64.0f);
    EXPECT_FLOAT_EQ (value (processor, "gain"), 2.0f);

    // The edit before the load is still its own step.
    ASSERT_TRUE (processor.undoManager.undo());
    // The second undo returns gain to its default of 0.
    EXPECT_FLOAT_EQ (value (processor, "gain"), 0.0f);
}

TEST_F (HostState, ResettingLeavesBypassAlone)
{
    // Bypass is switched on without a gesture, so the reset below is what is under test.
    processor.getBypassParameter()->setValueNotifyingHost (1.0f);
    edit (param (processor, "delay"), 7.0f);
    // Delay returns to its default of 64, but bypass stays on.
    corvel::resetParametersToDefaults (processor.parameters);

    EXPECT_TRUE (processor.getBypassParameter()->getValue() > 0.5f);
    EXPECT_FLOAT_EQ (value (processor, "delay"), 64.0f);
    // With these arguments, nothing is captured for this product.
    EXPECT_TRUE (corvel::captureGlobalParameters (processor.parameters, "Zephra", true).empty());
}
} // namespace
