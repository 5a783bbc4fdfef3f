/*
 * Tests of the preset manager against a temporary home that holds two user preset files beside the
 * test product's two factory presets. SetUp writes the files before it builds the processor, so
 * the manager's first listing already holds four entries: factory first, then user presets by
 * path. The helpers set parameters in real units inside a change gesture, read them back, find
 * entries by name and turn list rows into one string. From these, the tests check ordering and
 * keys, search rows, loads and their undo steps, the edited mark's tolerance, wrapping steps that
 * pass over broken files, the preset a reopened state resolves to, and the names that can never be
 * saved, renamed or made current.
 */
#include "framework/state/CorvelIds.h"
#include "support/TemporaryHome.h"
#include "support/TestProduct.h"

#include <gtest/gtest.h>

namespace
{
using corvel::test::TestProduct;

/** A preset folder with two user presets next to the test product's factory pair. */
struct PresetManagerTest : ::testing::Test
{
    corvel::test::ScopedTemporaryHome home { "presets-home" };
    juce::ScopedJuceInitialiser_GUI juce;
    juce::File root = home.documents().getChildFile ("Tamsel Engineering/TestProduct");
    juce::File presets = root.getChildFile ("Presets");
    std::unique_ptr<TestProduct> processor;

    void SetUp() override
    {
        writePreset ("Deep Bass", "<SNAPSHOT description=\"low end\"><PARAM id=\"gain\" value=\"-4\"/></SNAPSHOT>");
        writePreset ("Bright Lead", "<SNAPSHOT><PARAM id=\"delay\" value=\"500\"/></SNAPSHOT>");
        // Built after the files are written, so the manager lists them without a rescan; the tests
        // that call SetUp again replace the processor the same way.
        processor = std::make_unique<TestProduct>();
    }

    void writePreset (const juce::String& name, const juce::String& xml)
    {
        // Only the first call finds no folder; later calls leave the existing folder and its files
        // alone.
        presets.createDirectory();
        ASSERT_TRUE (presets.getChildFile (name + ".corvelpreset").replaceWithText (xml));
    }

    corvel::PresetManager& manager() { return processor->presetManager; }
    juce::RangedAudioParameter& param (const char* id) { return *processor->parameters.getParameter (id); }
    // Converts the normalised value back to real units, so tests compare in dB and samples rather
    // than 0..1.
    float value (const char* id) { return param (id).convertFrom0to1 (param (id).getValue()); }

    // Goes through the host-facing setter inside a begin/end gesture, the same path a host edit
    // takes, so undo and the edited mark see it.
    void edit (const char* id, float realValue)
    {
        param (id).beginChangeGesture();
        param (id).setValueNotifyingHost (param (id).convertTo0to1 (realValue));
        param (id).endChangeGesture();
    }

    // Returns the first entry of that name, factory or user, or -1 when none matches. With a user
    // "Short" present, this finds the factory one at 0.
    int indexOf (const juce::String& name)
    {
        for (int i = 0; i < manager().getNumEntries(); ++i)
            if (manager().getEntries()[(size_t) i].name == name)
                return i;
        return -1;
    }

    // Header rows get a leading "#" so one string shows both structure and order, e.g. "#1
    // preset|Short".
    juce::String rowsFor (const juce::String& search)
    {
        juce::StringArray texts;
        for (const auto& row : manager().buildList (search))
            texts.add ((row.isHeader ? "#" : "") + row.text);
        return texts.joinIntoString ("|");
    }
};

//==============================================================================
TEST_F (PresetManagerTest, EntriesAreFactoryThenUserPresetsSortedByPath)
{
    // Factory entries keep the test product's order (Short, Loud); user entries follow sorted by
    // path, so "Bright Lead" comes before "Deep Bass".
    const auto& entries = manager().getEntries();
    ASSERT_EQ (entries.size(), 4u);

    EXPECT_EQ (entries[0].name, "Short");
    EXPECT_EQ (entries[1].name, "Loud");
    EXPECT_EQ (entries[2].name, "Bright Lead");
    EXPECT_EQ (entries[3].name, "Deep Bass");
    EXPECT_EQ (entries[3].category, "User");
    EXPECT_EQ (entries[3].description, "low end");
    // Keys are prefixed F: or U: by origin; index 4 is one past the last entry and yields an empty
    // key.
    EXPECT_EQ (manager().getKey (0), "F:Short");
    EXPECT_EQ (manager().getKey (2), "U:Bright Lead");
    EXPECT_EQ (manager().getKey (4), "");
    // A fresh processor reports the Default state, which is no entry of the list.
    EXPECT_EQ (manager().getCurrentName(), "Default");
    EXPECT_EQ (manager().getCurrentIndex(), -1);
}

TEST_F (PresetManagerTest, SearchAndListRows)
{
    // The favourite appears under its own header in the full list and is ordered first among
    // search hits.
    manager().setFavourite (indexOf ("Deep Bass"), true);

    struct Case { const char* search; const char* rows; };
    const Case cases[] {
        { "", "#Favourites|Deep Bass|#Test|Short|#Factory|Loud|#User|Bright Lead|Deep Bass" },
        { "   ", "#Favourites|Deep Bass|#Test|Short|#Factory|Loud|#User|Bright Lead|Deep Bass" },
        { "short", "#1 preset|Short" },
        { "DELAY short", "#1 preset|Short" },
        { "\"short delay\"", "#1 preset|Short" },
        { "\"delay short\"", "#No presets match" },
        { "user", "#2 presets|Deep Bass|Bright Lead" },          // favourites first
        { "LOW  end", "#1 preset|Deep Bass" },                   // the empty token matches everything
        { "up", "#1 preset|Loud" },
        { "factory", "#No presets match" },                      // an empty category is searched as empty
        { "zzz", "#No presets match" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (rowsFor (c.search), c.rows) << "search: '" << c.search << "'";

    // Unlike buildList, which shows every entry for an empty search, search itself returns nothing
    // for an empty string.
    EXPECT_TRUE (manager().search ("").empty());
}

TEST_F (PresetManagerTest, FactoryLoadResetsUnlistedParametersInOneUndoStep)
{
    edit ("gain", 5.0f);
    // Short lists only delay, yet gain goes back to its default of 0. The whole load is one undo
    // step, so a single undo below restores both delay 64 and gain 5.
    manager().loadPreset (0);

    EXPECT_FLOAT_EQ (value ("delay"), 16.0f);
    EXPECT_FLOAT_EQ (value ("gain"), 0.0f);
    EXPECT_EQ (manager().getCurrentName(), "Short");
    EXPECT_EQ (manager().getCurrentIndex(), 0);
    EXPECT_EQ (processor->undoManager.getUndoDescription(), "Load preset");

    ASSERT_TRUE (processor->undoManager.undo());
    EXPECT_FLOAT_EQ (value ("delay"), 64.0f);
    EXPECT_FLOAT_EQ (value ("gain"), 5.0f);
    EXPECT_EQ (manager().getCurrentName(), "Short");      // the name is not part of the undo history
}

TEST_F (PresetManagerTest, UserLoadAppliesTheFileOverDefaults)
{
    edit ("delay", 99.0f);
    // Deep Bass lists only gain, so the edited delay of 99 returns to its default of 64.
    manager().loadPreset (indexOf ("Deep Bass"));

    EXPECT_FLOAT_EQ (value ("delay"), 64.0f);
    EXPECT_FLOAT_EQ (value ("gain"), -4.0f);
    EXPECT_EQ (manager().getCurrentName(), "Deep Bass");
    EXPECT_FALSE (manager().isEdited());
}

TEST_F (PresetManagerTest, DefaultAndInitLoadsAreNamedSteps)
{
    edit ("gain", 5.0f);
    manager().loadPreset (1);
    // Init and Default loads each leave an undo step of their own name, distinct from "Load
    // preset".
    manager().loadInit();

    EXPECT_FLOAT_EQ (value ("gain"), 0.0f);
    EXPECT_EQ (manager().getCurrentName(), "Init");
    EXPECT_EQ (manager().getCurrentIndex(), -1);
    EXPECT_EQ (processor->undoManager.getUndoDescription(), "Load init");

    edit ("gain", -5.0f);
    manager().loadDefault();
    EXPECT_EQ (manager().getCurrentName(), "Default");
    EXPECT_EQ (processor->undoManager.getUndoDescription(), "Load default");
}

TEST_F (PresetManagerTest, EditedMarkFollowsTheTolerance)
{
    // The mark compares the distance from the preset's value as a share of the range: 0.03/48 =
    // 0.000625 counts as edited, 0.02/48 ≈ 0.000417 does not.
    manager().loadPreset (1);   // "Loud": gain 6 dB over a 48 dB range
    EXPECT_FALSE (manager().isEdited());

    edit ("gain", 6.03f);       // 0.000625 of the range
    EXPECT_TRUE (manager().isEdited());

    edit ("gain", 6.02f);       // 0.000417
    EXPECT_FALSE (manager().isEdited());

    // Bypass is left out of the comparison.
    processor->getBypassParameter()->setValueNotifyingHost (1.0f);
    EXPECT_FALSE (manager().isEdited());

    edit ("delay", 65.0f);      // one sample of 4096 is below the tolerance
    EXPECT_FALSE (manager().isEdited());
    edit ("delay", 70.0f);
    EXPECT_TRUE (manager().isEdited());

    manager().revert();
    EXPECT_FALSE (manager().isEdited());
    EXPECT_FLOAT_EQ (value ("delay"), 64.0f);
}

TEST_F (PresetManagerTest, StepWrapsAroundBothWays)
{
    struct Case { int from; int delta; int expected; };
    // Four entries; Default (-1) steps to the last entry going back and to 0 going forward.
    // Indices wrap modulo 4: 1-3 = -2 → 2, 2+9 = 11 → 3, 0-9 = -9 → 3.
    const Case cases[] {
        { -1, -1, 3 }, { -1, 1, 0 }, { -1, 0, 3 }, { 3, 1, 0 }, { 0, -1, 3 }, { 1, -3, 2 }, { 2, 9, 3 }, { 0, -9, 3 },
    };

    for (const auto& c : cases)
    {
        if (c.from < 0)
            manager().loadDefault();
        else
            manager().loadPreset (c.from);

        manager().step (c.delta);
        EXPECT_EQ (manager().getCurrentIndex(), c.expected) << "from " << c.from << " by " << c.delta;
    }
}

TEST_F (PresetManagerTest, StepPassesOverPresetsThatCannotBeLoaded)
{
    // Entries: 0 Short, 1 Loud (factory), 2 Bright Lead, 3 Deep Bass (user); -1 is Default.
    struct Case { int from; int delta; std::vector<const char*> broken; int expected; };
    const Case cases[] {
        { 1, 1, { "Bright Lead" }, 3 },
        { 3, -1, { "Bright Lead" }, 1 },
        { 1, 1, { "Bright Lead", "Deep Bass" }, 0 },
        { 0, -1, { "Bright Lead", "Deep Bass" }, 1 },
        { -1, -1, { "Deep Bass" }, 2 },
        { -1, 1, {}, 0 },
    };

    for (const auto& c : cases)
    {
        // Rewrites both good files and builds a new processor, so a file broken in the previous
        // case does not carry over.
        SetUp();

        if (c.from < 0)
            manager().loadDefault();
        else
            manager().loadPreset (c.from);

        // Broken after the load, so the entries stay listed and step has to try them and move on.
        // From Loud with both user presets broken, stepping forward wraps to Short at 0.
        for (const auto* name : c.broken)
            writePreset (name, "not a preset");

        manager().step (c.delta);
        EXPECT_EQ (manager().getCurrentIndex(), c.expected) << "from " << c.from << " by " << c.delta;
        // The failed attempts leave no undo step; only the load that succeeds is recorded.
        EXPECT_EQ (processor->undoManager.getUndoDescription(), "Load preset");
    }
}

TEST_F (PresetManagerTest, StepWithNothingElseLoadableStaysPut)
{
    // A manager without factory presets lists only the two user presets.
    corvel::PresetManager userOnly (processor->parameters, "TestProduct", {}, &processor->undoManager,
                                   processor.get());
    userOnly.loadPreset (1);
    ASSERT_EQ (userOnly.getEntries()[1].name, "Deep Bass");
    writePreset ("Bright Lead", "not a preset");
    edit ("gain", 4.0f);

    // With Bright Lead unloadable, every delta comes back to the current preset. It is not
    // reloaded: the edited gain of 4 survives.
    for (auto delta : { 1, -1, 3, -5 })
    {
        userOnly.step (delta);
        EXPECT_EQ (userOnly.getCurrentIndex(), 1) << delta;
        EXPECT_FLOAT_EQ (value ("gain"), 4.0f) << delta;
    }
}

TEST_F (PresetManagerTest, UnreadableUserPresetIsNotMadeCurrent)
{
    manager().loadPreset (0);
    edit ("gain", 2.0f);
    writePreset ("Bright Lead", "this is not XML");

    // The load fails: name, index and every value stay as they were, and no load step is recorded.
    manager().loadPreset (indexOf ("Bright Lead"));

    EXPECT_EQ (manager().getCurrentName(), "Short");
    EXPECT_EQ (manager().getCurrentIndex(), 0);
    EXPECT_FLOAT_EQ (value ("delay"), 16.0f);
    EXPECT_FLOAT_EQ (value ("gain"), 2.0f);
    EXPECT_NE (processor->undoManager.getUndoDescription(), "Load preset");

    manager().rescan();
    // A rescan gives the unreadable file an empty description.
    EXPECT_EQ (manager().getEntries()[(size_t) indexOf ("Bright Lead")].description, "");
}

TEST_F (PresetManagerTest, UserPresetNamedLikeAFactoryPresetIsTheCurrentOne)
{
    writePreset ("Short", "<SNAPSHOT><PARAM id=\"delay\" value=\"200\"/></SNAPSHOT>");
    // Sets the stored name directly, as a restored state would, with no origin. The name alone
    // then decides, and the later user entry is chosen.
    processor->parameters.state.setProperty (corvel::ids::presetName, "Short", nullptr);
    manager().rescan();

    const auto userShort = 4;   // after Bright Lead and Deep Bass
    ASSERT_EQ (manager().getEntries()[(size_t) userShort].name, "Short");
    EXPECT_EQ (manager().getCurrentIndex(), userShort);

    manager().loadPreset (userShort);
    EXPECT_FLOAT_EQ (value ("delay"), 200.0f);
    EXPECT_FALSE (manager().isEdited());

    edit ("delay", 300.0f);
    EXPECT_TRUE (manager().isEdited());
    manager().revert();
    EXPECT_FLOAT_EQ (value ("delay"), 200.0f);
    EXPECT_EQ (manager().getCurrentIndex(), userShort);

    // The factory entry of the same name is measured against its own values.
    manager().loadPreset (0);
    EXPECT_FLOAT_EQ (value ("delay"), 16.0f);
    EXPECT_FALSE (manager().isEdited());
}

TEST_F (PresetManagerTest, AReopenedStateFindsItsPresetInTheListItCameFrom)
{
    // A user preset saved under a factory preset's name.
    writePreset ("Short", "<SNAPSHOT><PARAM id=\"delay\" value=\"200\"/></SNAPSHOT>");
    manager().rescan();
    // User entries sort by path as Bright Lead, Deep Bass, Short, so the user Short is at 2 + 2 =
    // 4.
    const auto factoryShort = 0, userShort = 4;
    ASSERT_EQ (manager().getEntries()[(size_t) userShort].name, "Short");

    // The origin as stored: as recorded (null), none (an older version's state) or damaged.
    struct Case { const char* what; int loaded; const char* storedOrigin; int found; float revertedDelay; };
    const Case cases[] {
        { "the factory preset", factoryShort, nullptr, factoryShort, 16.0f },
        { "the user preset", userShort, nullptr, userShort, 200.0f },
        // Without a usable origin the name alone decides, the last entry of it winning.
        { "the factory preset, by an older version", factoryShort, "", userShort, 200.0f },
        { "the factory preset, its origin damaged", factoryShort, "elsewhere", userShort, 200.0f },
    };

    for (const auto& c : cases)
    {
        manager().loadPreset (c.loaded);

        // Null keeps the origin the load recorded; otherwise the stored origin is overwritten
        // before saving the state.
        if (c.storedOrigin != nullptr)
            processor->parameters.state.setProperty (corvel::ids::presetOrigin, c.storedOrigin, nullptr);

        juce::MemoryBlock blob;
        processor->getStateInformation (blob);

        TestProduct reopened;
        reopened.setStateInformation (blob.getData(), (int) blob.getSize());
        auto& reopenedPresets = reopened.presetManager;
        auto& delay = *reopened.parameters.getParameter ("delay");

        EXPECT_EQ (reopenedPresets.getCurrentIndex(), c.found) << c.what;
        // The values are those of the loaded preset; when another entry is found, they are
        // measured against its values, e.g. factory delay 16 against user Short's 200, and so
        // count as edited.
        EXPECT_EQ (reopenedPresets.isEdited(), c.found != c.loaded) << c.what;

        delay.setValueNotifyingHost (delay.convertTo0to1 (300.0f));
        // Revert restores the found entry's values, which shows which preset the reopened state
        // settled on.
        reopenedPresets.revert();
        EXPECT_FLOAT_EQ (delay.convertFrom0to1 (delay.getValue()), c.revertedDelay) << c.what;
        EXPECT_EQ (reopenedPresets.getCurrentIndex(), c.found) << c.what;
    }

    // The Default and Init are in no list.
    manager().loadPreset (factoryShort);
    // A factory load records its origin as "factory"; loadInit removes the property, since Init
    // belongs to no list.
    EXPECT_EQ (processor->parameters.state[corvel::ids::presetOrigin].toString(), "factory");
    manager().loadInit();
    EXPECT_FALSE (processor->parameters.state.hasProperty (corvel::ids::presetOrigin));
}

TEST_F (PresetManagerTest, HandPlacedDefaultOrInitFileNeverBecomesCurrent)
{
    for (const auto* reserved : { "Default", "Init" })
    {
        writePreset (reserved, "<SNAPSHOT><PARAM id=\"gain\" value=\"9\"/></SNAPSHOT>");
        // A new processor scans the folder again with the hand-placed file present.
        processor = std::make_unique<TestProduct>();
        ASSERT_EQ (indexOf (reserved), -1) << reserved;
        EXPECT_EQ (manager().getNumEntries(), 4) << reserved;

        // Revert of the current "Default" (or "Init") gives every default, not the file's values.
        processor->parameters.state.setProperty (corvel::ids::presetName, reserved, nullptr);
        edit ("gain", 3.0f);
        manager().revert();
        EXPECT_FLOAT_EQ (value ("gain"), 0.0f) << reserved;
        EXPECT_EQ (manager().getCurrentIndex(), -1) << reserved;

        // Entry count plus one steps cover the whole cycle and wrap once, so every position is
        // visited and none is the reserved file or carries its gain of 9.
        for (int i = 0; i < manager().getNumEntries() + 1; ++i)
        {
            manager().step (1);
            EXPECT_NE (manager().getCurrentName(), reserved);
            EXPECT_NE (value ("gain"), 9.0f) << reserved;
        }

        // Removed so the next reserved name is tested without the previous file beside it.
        presets.getChildFile (juce::String (reserved) + ".corvelpreset").deleteFile();
    }
}

TEST_F (PresetManagerTest, ReservedAndUnusableNamesAreRefused)
{
    // Each save fails and writes nothing, whether the name is reserved, reserved once padded with
    // spaces, empty, only whitespace or only unusable characters.
    for (const auto* name : { "Default", "Init", "  Init ", "???", "", "\t\n", "De:fault" })
        EXPECT_FALSE (manager().saveUserPreset (name, {})) << name;

    EXPECT_FALSE (presets.getChildFile ("Default.corvelpreset").exists());
    // Rename is refused onto a reserved name, onto another preset's name and onto its own name.
    EXPECT_FALSE (manager().renameUserPreset (indexOf ("Deep Bass"), "Init"));
    EXPECT_FALSE (manager().renameUserPreset (indexOf ("Deep Bass"), "Bright Lead"));
    EXPECT_FALSE (manager().renameUserPreset (indexOf ("Deep Bass"), "Deep Bass"));
    // Factory entries can be neither renamed nor deleted, and Deep Bass's file is still in place
    // after all the refusals.
    EXPECT_FALSE (manager().renameUserPreset (0, "Other"));
    EXPECT_FALSE (manager().deleteUserPreset (0));
    EXPECT_TRUE (presets.getChildFile ("Deep Bass.corvelpreset").existsAsFile());
}
} // namespace
