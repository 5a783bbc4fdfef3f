/*
 * Tests the header's settings menu and its text prompts through an editor the fixture opens. It
 * checks the menu's rows, ticks, help text and item actions, then the save and rename prompts and
 * the alerts they raise, then closing the editor while a menu, prompt, notice or tooltip is still
 * up. Menus are read as data through rowsOf, subMenuNamed and itemNamed. Prompts are driven by key
 * presses, each followed by a pump of pending messages, since their completions arrive as later
 * messages. TextPrompt holds a display lock for each test, and OnScreen takes one only once a
 * display is known to exist.
 */
#include "tests/ui/EditorFixture.h"
#include "tests/support/AccountWithoutHome.h"
#include "tests/support/DisplayLock.h"
#include "tests/ui/ForeignClipboardOwner.h"
#include "tests/ui/TopLevelWindowWatcher.h"

#include <cstdlib>
#include <functional>
#include <optional>
#include <vector>

using namespace corvel;

namespace
{
// One menu row flattened to the fields the tests compare, so whole menus can be checked by index.
struct MenuRow
{
    juce::String text;
    bool isHeader = false, hasSubMenu = false, ticked = false;
};

// Lists only the menu's own rows in order, not the rows of its submenus, since the iterator is
// built without searching submenus.
std::vector<MenuRow> rowsOf (const juce::PopupMenu& menu)
{
    std::vector<MenuRow> rows;

    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        rows.push_back ({ item.text, item.isSectionHeader, item.subMenu != nullptr, item.isTicked });
    }

    return rows;
}

// Returns the submenu of the first row with this exact text, or nullptr when no row has the text
// or that row has no submenu. The pointer belongs to the menu passed in.
const juce::PopupMenu* subMenuNamed (const juce::PopupMenu& menu, const juce::String& name)
{
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (it.getItem().text == name)
            return it.getItem().subMenu.get();

    return nullptr;
}

// Searches submenus too, so "75%" is found inside "Interface size". The returned item lives inside
// the menu, which must outlive the pointer.
juce::PopupMenu::Item* itemNamed (juce::PopupMenu& menu, const juce::String& name)
{
    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
        if (it.getItem().text == name)
            return &it.getItem();

    return nullptr;
}

class SettingsMenu : public test::EditorTest
{
};

// With the fixture's forced skin there is no Skin row, so the product's one item takes the third
// row.
TEST_F (SettingsMenu, StructureWithAForcedSkinAndProductItems)
{
    auto& header = open().getHeader();
    header.addSettingsMenuItems = [] (juce::PopupMenu& m) { m.addItem ("Colour", [] {}); };
    const auto rows = rowsOf (header.buildSettingsMenu());

    ASSERT_EQ (rows.size(), 4u);
    EXPECT_TRUE (rows[0].isHeader);
    EXPECT_EQ (rows[0].text, "TestProduct  v1.0.12");
    EXPECT_EQ (rows[1].text, "Interface size");
    EXPECT_TRUE (rows[1].hasSubMenu);
    EXPECT_EQ (rows[2].text, "Colour");
    EXPECT_EQ (rows[3].text, "Load Default preset");

    // A header built for "Zephra" names its product differently in the version line, with the same
    // version.
    HeaderBar zephraHeader (processor, "Zephra");
    EXPECT_EQ (rowsOf (zephraHeader.buildSettingsMenu())[0].text, "Filter  v1.0.12");
}

// Resetting the forced skin before open() lets the editor offer the Skin submenu in place of a
// product item.
TEST_F (SettingsMenu, SkinSubmenuOnlyWhenTheSkinIsFree)
{
    forcedSkin().reset();
    auto& header = open().getHeader();
    const auto menu = header.buildSettingsMenu();
    const auto rows = rowsOf (menu);

    ASSERT_EQ (rows.size(), 4u);
    EXPECT_EQ (rows[2].text, "Skin");

    const auto* skins = subMenuNamed (menu, "Skin");
    ASSERT_NE (skins, nullptr);
    const auto skinRows = rowsOf (*skins);
    ASSERT_EQ (skinRows.size(), 2u);
    EXPECT_EQ (skinRows[0].text, "Instrument (light)");
    EXPECT_EQ (skinRows[1].text, "Studio (dark)");
    // Exactly one skin is ticked, and it is the theme's current one.
    EXPECT_EQ (skinRows[0].ticked, theme().skin == (int) Skin::instrument);
    EXPECT_NE (skinRows[0].ticked, skinRows[1].ticked);
}

TEST_F (SettingsMenu, TheSettingsButtonsHelpNamesWhatTheMenuHolds)
{
    struct HelpCase
    {
        bool skinForced, productItem;
        const char* help;
    };
    const HelpCase cases[] {
        { true, true, "Settings: interface size, colour and default preset" },
        { true, false, "Settings: interface size and default preset" },
        { false, false, "Settings: interface size, skin and default preset" },
    };

    // Each case opens a fresh editor, because the help text depends on the forced skin when the
    // editor opens and on the product items before layout.
    for (const auto& c : cases)
    {
        if (c.skinForced)
            forcedSkin() = Skin::mirel;
        else
            forcedSkin().reset();

        editor.reset();
        auto& header = open().getHeader();
        // Cleared first, so the case without a product item has none whatever the fresh header
        // starts with.
        header.addSettingsMenuItems = nullptr;

        if (c.productItem)
            header.addSettingsMenuItems = [] (juce::PopupMenu& m)
            {
                m.addSubMenu ("Colour", juce::PopupMenu());
            };

        header.resized(); // products set their items before the first layout
        const auto help = header.getSettingsButton().getProperties()["corvelHelp"].toString();
        EXPECT_EQ (help, c.help);
        EXPECT_EQ (header.getSettingsButton().getDescription(), help);

        // Every row of the menu but its version line is named, and nothing else.
        int named = 0;
        // fromLastOccurrenceOf returns the whole text when "Load " is absent, so rows match as
        // "interface size", "colour" or "skin" and "default preset". Forced skin with Colour gives
        // 3; forced skin alone gives 2; a free skin gives size, skin and preset, also 3.
        for (const auto& row : rowsOf (header.buildSettingsMenu()))
            if (! row.isHeader)
                named += help.contains (row.text.fromLastOccurrenceOf ("Load ", false, false).toLowerCase()) ? 1 : 0;
        EXPECT_EQ (named, c.productItem ? 3 : (c.skinForced ? 2 : 3)) << help;
    }
}

TEST_F (SettingsMenu, InterfaceSizesTickedWithinTwoHundredths)
{
    auto& header = open().getHeader();
    const struct
    {
        float scale;
        const char* ticked;
    } cases[] { { 1.49f, "150%" }, { 1.3f, "" }, { 0.76f, "75%" }, { 2.0f, "200%" }, { 1.0f, "100%" } };

    // 1.49 ticks 150% and 0.76 ticks 75%, both within two hundredths. 1.3 lies near no listed
    // size, so nothing is ticked and the joined text stays empty.
    for (const auto& c : cases)
    {
        processor.setUiScale (c.scale);
        const auto menu = header.buildSettingsMenu();
        const auto* sizes = subMenuNamed (menu, "Interface size");
        ASSERT_NE (sizes, nullptr);
        const auto rows = rowsOf (*sizes);
        ASSERT_EQ (rows.size(), 6u);

        juce::String ticked;
        // Ticked texts are joined, so two ticked rows would show up as a longer string rather than
        // pass.
        for (const auto& row : rows)
            if (row.ticked)
                ticked += row.text;

        EXPECT_EQ (ticked, c.ticked) << c.scale;
        EXPECT_EQ (rows.front().text, "75%");
        EXPECT_EQ (rows.back().text, "200%");
    }
}

TEST_F (SettingsMenu, ChoosingASizeResizesTheEditor)
{
    auto& e = open();
    auto menu = e.getHeader().buildSettingsMenu();
    auto* item = itemNamed (menu, "75%");
    ASSERT_NE (item, nullptr);
    // 615 by 465 is three quarters of 820 by 620, the size whose centre the prompt test expects.
    item->action();
    EXPECT_EQ (e.getWidth(), 615);
    EXPECT_EQ (e.getHeight(), 465);
}

TEST_F (SettingsMenu, ItemActionsDoNothingOnceTheEditorIsGone)
{
    // The menu is a copy held by the test, so its actions still exist after the editor is
    // destroyed. The test passes if calling them does not crash.
    auto menu = open().getHeader().buildSettingsMenu();
    editor.reset();

    for (const auto* name : { "150%", "Load Default preset" })
    {
        auto* item = itemNamed (menu, name);
        ASSERT_NE (item, nullptr);
        item->action();
    }
}

//==============================================================================
class TextPrompt : public test::EditorTest
{
protected:
    // Prompts and failure alerts are alert windows with drop shadows, whose X11 code walks the display's
    // windows: another test's window vanishing meanwhile ends the process with BadWindow.
    test::ScopedDisplayLock displayLock;

    // Fills the open prompt's name field and returns the prompt window, so a key can then be
    // pressed on it.
    juce::AlertWindow& promptWith (const juce::String& text)
    {
        auto* window = editor->getHeader().getPrompt();
        EXPECT_NE (window, nullptr);
        editor->getHeader().getPromptField()->setText (text);
        return *window;
    }

    // The pump lets a completion posted by the key run before the test looks at the result.
    static void press (juce::AlertWindow& window, int keyCode)
    {
        test::pressKey (window, juce::KeyPress (keyCode));
        test::pumpPendingMessages();
    }

    // A notice must be drawn as a child of the editor, never elsewhere. Null means no notice is
    // up.
    juce::AlertWindow* failureAlert()
    {
        auto* notice = editor->getHeader().getNotice();
        EXPECT_TRUE (notice == nullptr || notice->getParentComponent() == editor.get());
        return notice;
    }
};

TEST_F (TextPrompt, SaveOpensCentredOverTheEditorWithTheCurrentNameSelected)
{
    auto& e = open();
    auto& presets = processor.presetManager;
    ASSERT_TRUE (presets.saveUserPreset ("Mine", {}));

    // The Default and Init presets are names the prompt refuses: it never offers them, and says what to type.
    struct Case { const char* what; std::function<void()> load; const char* offered; };
    // Cases run in order on one editor. Each is closed with Escape, so the next click opens a new
    // prompt.
    const Case cases[] {
        { "a user preset", [] {}, "Mine" },
        { "the Default preset", [&presets] { presets.loadDefault(); }, "" },
        { "Init", [&presets] { presets.loadInit(); }, "" },
    };

    for (const auto& c : cases)
    {
        c.load();
        test::click (e.getHeader().getSaveButton());
        auto* window = e.getHeader().getPrompt();
        ASSERT_NE (window, nullptr) << c.what;

        EXPECT_EQ (window->getParentComponent(), &e) << c.what;
        // (410, 310) is the centre of the editor's 820 by 620 bounds at its default size.
        EXPECT_EQ (window->getBounds().getCentre(), juce::Point<int> (410, 310)) << c.what;
        EXPECT_EQ (window->getName(), "Save preset") << c.what;
        EXPECT_TRUE (window->isCurrentlyModal()) << c.what;

        auto* field = e.getHeader().getPromptField();
        ASSERT_NE (field, nullptr) << c.what;
        EXPECT_EQ (field->getText(), c.offered) << c.what;
        EXPECT_EQ (field->getHighlightedText(), c.offered) << c.what;
        EXPECT_EQ (field->getTextToShowWhenEmpty(), "Type a name for the preset") << c.what;
        press (*window, juce::KeyPress::escapeKey);
    }
}

// The name field pastes only checked text, by either paste key and by its menu.
TEST_F (TextPrompt, FieldPastesOnlyWellFormedText)
{
    if (std::getenv ("DISPLAY") == nullptr)
        GTEST_SKIP() << "the clipboard lives on the X server";

    auto& e = open();
    e.getHeader().showSaveDialog();
    auto* field = e.getHeader().getPromptField();
    ASSERT_NE (field, nullptr);
    field->setText ({}, false);
    const juce::KeyPress paste ('v', juce::ModifierKeys::commandModifier, 0);

    {
        // The inner scope ends this clipboard owner before the second one claims CLIPBOARD. Its
        // content is not well-formed UTF-8, so both Cmd+V and the menu's paste leave the field
        // empty.
        const test::ForeignClipboardOwner owner ("CLIPBOARD", { { "UTF8_STRING", "Fran\200ais" } });
        EXPECT_TRUE (test::pressKey (*field, paste));
        field->performPopupMenuAction (juce::StandardApplicationCommandIDs::paste);
        EXPECT_EQ (field->getText(), juce::String());
    }

    const test::ForeignClipboardOwner owner ("CLIPBOARD", { { "UTF8_STRING", "Lead" } });
    // Shift+Insert is the other paste key, and it takes the well-formed "Lead".
    EXPECT_TRUE (
        test::pressKey (*field, juce::KeyPress (juce::KeyPress::insertKey, juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_EQ (field->getText(), "Lead");
}

// Keys that reach the prompt's window rather than its field (the focus still with a knob's value box or
// nowhere): they go to the field, and Return saves the name it shows.
TEST_F (TextPrompt, KeysThatReachTheWindowGoToTheField)
{
    auto& e = open();
    e.getHeader().showSaveDialog();
    auto* window = e.getHeader().getPrompt();
    ASSERT_NE (window, nullptr);

    // Each character is sent with a key code equal to the character itself, as typed text arrives.
    for (const auto character : juce::String ("Typed"))
        EXPECT_TRUE (test::pressKey (*window, juce::KeyPress ((int) character, {}, character)));

    EXPECT_EQ (e.getHeader().getPromptField()->getText(), "Typed");
    press (*window, juce::KeyPress::returnKey);
    EXPECT_EQ (processor.presetManager.getCurrentName(), "Typed");
}

TEST_F (TextPrompt, ScalesWithTheInterfaceAndShowsItsSelectionReadably)
{
    auto& e = open();
    ASSERT_TRUE (processor.presetManager.saveUserPreset ("Mine", {})); // a name the prompt offers, selected
    juce::Rectangle<int> atBase;

    // 1.0 comes first so atBase is set before the smaller and larger sizes compare with it. At
    // 0.6, for example, the width must be within 2 pixels of 0.6 times the base width.
    for (const auto scale : { 1.0f, 0.6f, 2.0f })
    {
        // The interface size is set before the prompt opens, so the prompt is built at that scale.
        e.interfaceSizeChosen (scale);
        e.getHeader().showSaveDialog();
        auto* window = e.getHeader().getPrompt();
        ASSERT_NE (window, nullptr);

        const auto shown = window->getBoundsInParent();
        if (scale == 1.0f)
            atBase = shown;

        EXPECT_NEAR (shown.getWidth(), (float) atBase.getWidth() * scale, 2.0f) << scale;
        EXPECT_NEAR (shown.getHeight(), (float) atBase.getHeight() * scale, 2.0f) << scale;
        EXPECT_LE (shown.getCentre().getDistanceFrom (e.getLocalBounds().getCentre()), 1) << scale;
        // Only the base size may keep a drop shadow. At other scales the window is drawn without
        // one.
        EXPECT_TRUE (scale == 1.0f || ! window->isDropShadowEnabled()) << scale << ": no shadow apart from it";

        auto* field = e.getHeader().getPromptField();
        ASSERT_NE (field, nullptr);
        const auto all = juce::Range<int> (0, field->getTotalNumChars());
        EXPECT_EQ (field->getHighlightedRegion(), all) << scale;
        EXPECT_EQ (field->getCaretPosition(), all.getEnd()) << scale << ": the caret waits after the name";

        // The field is painted at twice its size, so the selected text's bounds are doubled to
        // land on the same pixels of the image.
        const auto highlight = field->getTextBounds (all).getBounds().toFloat() * 2.0f;
        EXPECT_GE (test::selectedTextContrast (test::paintToImage (*field, 2.0f), highlight.toNearestInt()), 4.5)
            << scale;

        press (*window, juce::KeyPress::escapeKey);
    }
}

TEST_F (TextPrompt, ReturnSavesTheTrimmedNameAndTheWindowGoesOneMessageLater)
{
    auto& e = open();
    e.getHeader().showSaveDialog();
    auto& window = promptWith ("   Night Drive  ");
    // The SafePointer becomes null once the window is deleted, which only happens on the message
    // after Return.
    juce::Component::SafePointer<juce::AlertWindow> watch (&window);

    test::pressKey (window, juce::KeyPress (juce::KeyPress::returnKey));
    test::pumpPendingMessages();

    // Surrounding spaces are trimmed, so both the current name and the file name are "Night
    // Drive".
    EXPECT_EQ (watch, nullptr);
    EXPECT_EQ (e.getHeader().getPrompt(), nullptr);
    EXPECT_EQ (processor.presetManager.getCurrentName(), "Night Drive");
    EXPECT_TRUE (processor.presetManager.getUserPresetFolder().getChildFile ("Night Drive.corvelpreset").existsAsFile());
}

TEST_F (TextPrompt, EscapeAndBlankNamesSaveNothing)
{
    auto& e = open();
    const auto folder = processor.presetManager.getUserPresetFolder();

    e.getHeader().showSaveDialog();
    press (promptWith ("Kept Out"), juce::KeyPress::escapeKey);
    EXPECT_EQ (e.getHeader().getPrompt(), nullptr);

    // A blank name and Return: the prompt stays, still waiting for a name, and then takes one.
    e.getHeader().showSaveDialog();
    // A blank name keeps the same prompt open and modal; only Escape then closes it.
    auto* blank = &promptWith ("    ");
    press (*blank, juce::KeyPress::returnKey);
    ASSERT_EQ (e.getHeader().getPrompt(), blank);
    EXPECT_TRUE (blank->isCurrentlyModal());
    press (*blank, juce::KeyPress::escapeKey);
    EXPECT_EQ (e.getHeader().getPrompt(), nullptr);

    // Neither Escape nor a blank name writes a file, the current preset stays "Default", and no
    // notice is raised.
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles), 0);
    EXPECT_EQ (processor.presetManager.getCurrentName(), "Default");
    EXPECT_EQ (failureAlert(), nullptr);
}

TEST_F (TextPrompt, ReservedNamesAreRefusedWithAMessage)
{
    auto& e = open();
    ASSERT_TRUE (processor.presetManager.saveUserPreset ("Mine", {}));
    const auto mine = processor.presetManager.getCurrentIndex();

    struct Case { const char* typed; bool rename; const char* title; };
    // Reserved names are matched after trimming and without regard to case, in both the save
    // prompt and the rename prompt.
    const Case cases[] {
        { "Default", false, "Save preset" },
        { " Init ", false, "Save preset" },
        { "default", false, "Save preset" },
        { "INIT", false, "Save preset" },
        { "iniT", true, "Rename preset" },
    };

    for (const auto& c : cases)
    {
        if (c.rename)
            e.getHeader().showRenameDialog (mine);
        else
            e.getHeader().showSaveDialog();

        press (promptWith (c.typed), juce::KeyPress::returnKey);

        auto* alert = failureAlert();
        ASSERT_NE (alert, nullptr) << c.typed;
        EXPECT_EQ (alert->getName(), c.title) << c.typed;
        EXPECT_TRUE (alert->getDescription().contains ("is reserved; please choose another name.")) << c.typed;
    }

    // Only "Mine" is in the folder, because no refused name was written.
    EXPECT_EQ (processor.presetManager.getUserPresetFolder().getNumberOfChildFiles (juce::File::findFiles), 1);
    EXPECT_EQ (processor.presetManager.getCurrentName(), "Mine");
}

TEST_F (TextPrompt, SavingOverAnotherUserPresetAsksFirst)
{
    auto& e = open();
    auto& presets = processor.presetManager;
    auto& gain = *processor.parameters.getParameter ("gain");
    // Gain is set in dB and converted to the parameter's 0 to 1 range, so each save holds a
    // different gain.
    const auto setGain = [&gain] (float dB) { gain.setValueNotifyingHost (gain.convertTo0to1 (dB)); };
    const auto other = presets.getUserPresetFolder().getChildFile ("Other.corvelpreset");
    const auto loaded = presets.getUserPresetFolder().getChildFile ("Loaded.corvelpreset");

    setGain (-6.0f);
    ASSERT_TRUE (presets.saveUserPreset ("Other", {}));
    ASSERT_TRUE (presets.saveUserPreset ("Loaded", {}));
    const auto otherBefore = other.loadFileAsString();
    setGain (9.0f);

    const auto save = [&] (const juce::String& typed)
    {
        e.getHeader().showSaveDialog();
        press (promptWith (typed), juce::KeyPress::returnKey);
    };

    // Cancel (Escape) keeps the other preset; Replace (Return) replaces it and makes it the loaded one.
    save ("Other");
    auto* question = failureAlert();
    ASSERT_NE (question, nullptr);
    EXPECT_EQ (question->getDescription(), "Save preset. A preset named Other exists. Replace it?");
    press (*question, juce::KeyPress::escapeKey);
    EXPECT_EQ (failureAlert(), nullptr);
    EXPECT_EQ (other.loadFileAsString(), otherBefore);
    EXPECT_EQ (presets.getCurrentName(), "Loaded");

    // "Other:" is cleaned to "Other", so it asks the same question. Return answers Replace, which
    // rewrites the file and loads it.
    save ("Other:");
    ASSERT_NE (failureAlert(), nullptr);
    press (*failureAlert(), juce::KeyPress::returnKey);
    EXPECT_EQ (failureAlert(), nullptr);
    EXPECT_NE (other.loadFileAsString(), otherBefore);
    EXPECT_EQ (presets.getCurrentName(), "Other");

    // The loaded preset saved again under its own name is replaced without a question.
    const auto loadedBefore = loaded.loadFileAsString();
    // "Loaded" is loaded again by name, so the next save targets the preset that is already
    // current.
    for (int i = 0; i < presets.getNumEntries(); ++i)
        if (presets.getEntries()[(size_t) i].name == "Loaded")
            presets.loadPreset (i);

    ASSERT_EQ (presets.getCurrentName(), "Loaded");
    setGain (3.0f);
    save ("Loaded");
    EXPECT_EQ (failureAlert(), nullptr);
    EXPECT_NE (loaded.loadFileAsString(), loadedBefore);
}

TEST_F (TextPrompt, AFailedRenameSaysWhy)
{
    auto& e = open();
    auto& presets = processor.presetManager;
    ASSERT_TRUE (presets.saveUserPreset ("Taken", {}));
    ASSERT_TRUE (presets.saveUserPreset ("Mine", {}));
    const auto mine = presets.getCurrentIndex();

    struct Case { const char* what; int index; const char* typed; const char* message; };
    // Index 0 is a factory preset, which rename treats as gone from the list. A name that only
    // matches once cleaned, or the preset's own name, is reported as taken.
    const Case cases[] {
        { "a factory preset", 0, "Other", "The preset is no longer in the list, so it could not be renamed." },
        { "a taken name", mine, "Taken", "A preset named \"Taken\" already exists." },
        { "its own name", mine, "Mine", "A preset named \"Mine\" already exists." },
        { "a taken name once cleaned", mine, "Tak:en?", "A preset named \"Taken\" already exists." },
    };

    for (const auto& c : cases)
    {
        e.getHeader().showRenameDialog (c.index);
        press (promptWith (c.typed), juce::KeyPress::returnKey);
        auto* alert = failureAlert();
        ASSERT_NE (alert, nullptr) << c.what;
        EXPECT_EQ (alert->getName(), "Rename preset") << c.what;
        EXPECT_EQ (alert->getDescription(), juce::String ("Rename preset. ") + c.message) << c.what;
        // Return closes each alert before the next case opens its prompt.
        press (*alert, juce::KeyPress::returnKey);
    }

    EXPECT_EQ (presets.getCurrentName(), "Mine");
}

// The user's "Twin" is a file whose extension is spelt otherwise than a save spells it: saving under its name asks
// as for any other preset, and Replace writes over that file rather than beside it.
TEST_F (TextPrompt, SavingOverAPresetWhoseExtensionIsSpeltOtherwiseAsksFirst)
{
    auto& e = open();
    auto& presets = processor.presetManager;
    auto& gain = *processor.parameters.getParameter ("gain");
    const auto folder = presets.getUserPresetFolder();
    // The upper-case extension differs from the one a save writes. The rescan lists the file as
    // "Twin" before the prompt checks names.
    const auto listed = folder.getChildFile ("Twin.CORVELPRESET");
    ASSERT_TRUE (folder.createDirectory().wasOk());
    ASSERT_TRUE (listed.replaceWithText ("<SNAPSHOT><PARAM id=\"gain\" value=\"-3\"/></SNAPSHOT>"));
    presets.rescan();
    gain.setValueNotifyingHost (gain.convertTo0to1 (5.0f));

    // Escape comes first and must leave the file alone. Return then replaces it, so the final
    // checks see the 5 dB gain.
    for (const auto key : { juce::KeyPress::escapeKey, juce::KeyPress::returnKey })
    {
        e.getHeader().showSaveDialog();
        press (promptWith ("Twin"), juce::KeyPress::returnKey);
        auto* question = failureAlert();
        ASSERT_NE (question, nullptr);
        EXPECT_EQ (question->getDescription(), "Save preset. A preset named Twin exists. Replace it?");
        press (*question, key);
        EXPECT_EQ (failureAlert(), nullptr);
    }

    EXPECT_TRUE (listed.loadFileAsString().contains ("value=\"5.0\""));
    const auto left = folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*");
    // After the replace, the folder holds only the listed file: nothing was written beside it and
    // no temporary file is left.
    EXPECT_EQ (left, juce::Array<juce::File> { listed }) << "no file beside it, no temporary left";
    EXPECT_EQ (presets.getCurrentName(), "Twin");
    EXPECT_EQ (presets.getNumUnlistedFiles(), 0);
}

TEST_F (TextPrompt, AFailedSaveSaysWhy)
{
    auto& e = open();
    auto& presets = processor.presetManager;
    const auto folder = presets.getUserPresetFolder();
    const auto path = folder.getFullPathName();

    struct Case { const char* what; bool noHome; std::function<void()> spoil; juce::String reason; };
    // Each case spoils the presets folder in a different way. The last puts a folder where Mine's
    // file would be written.
    const Case cases[] {
        { "no home", true, [] {}, "This account has no home folder to keep user presets in." },
        { "the presets folder is a file", false, [&] { ASSERT_TRUE (folder.replaceWithText ("not a folder")); },
          "The presets folder " + path + " could not be created: check that its parent folder can be written." },
        { "a folder where the file belongs", false,
          [&] { ASSERT_TRUE (folder.getChildFile ("Mine.corvelpreset/kept").create().wasOk()); },
          "Its file could not be written in the presets folder " + path
              + ": check that the folder can be written and the disk has room." },
    };

    for (const auto& c : cases)
    {
        // Each case starts from an empty parent folder, so the previous case's spoiling does not
        // carry over.
        folder.getParentDirectory().deleteRecursively();
        ASSERT_TRUE (folder.getParentDirectory().createDirectory().wasOk());
        c.spoil();
        // The account without a home exists only for this iteration, and is undone when the
        // optional is destroyed at its end.
        std::optional<test::AccountWithoutHome> account;

        if (c.noHome)
            account.emplace();

        e.getHeader().showSaveDialog();
        press (promptWith ("Mine"), juce::KeyPress::returnKey);
        auto* alert = failureAlert();
        ASSERT_NE (alert, nullptr) << c.what;
        EXPECT_EQ (alert->getName(), "Save preset") << c.what;
        EXPECT_EQ (alert->getDescription(), "Save preset. The preset \"Mine\" could not be saved. " + c.reason)
            << c.what;
        press (*alert, juce::KeyPress::returnKey);
        // No failed save changes the loaded preset.
        EXPECT_EQ (presets.getCurrentName(), "Default") << c.what;
    }
}

TEST_F (TextPrompt, AReplacedPromptsCompletionLeavesTheNewOneAlone)
{
    auto& e = open();
    e.getHeader().showSaveDialog();
    juce::Component::SafePointer<juce::AlertWindow> first (e.getHeader().getPrompt());

    e.getHeader().showSaveDialog(); // replaces the first, whose completion still arrives
    auto* second = e.getHeader().getPrompt();
    // The first prompt is deleted at once, but its completion is still pending. After the pump,
    // the second prompt must still be the open one.
    EXPECT_EQ (first, nullptr);
    test::pumpPendingMessages();
    ASSERT_EQ (e.getHeader().getPrompt(), second);

    press (promptWith ("Second"), juce::KeyPress::returnKey);
    EXPECT_EQ (processor.presetManager.getCurrentName(), "Second");
    EXPECT_EQ (e.getHeader().getPrompt(), nullptr);
}

TEST_F (TextPrompt, NoPromptWithoutATopLevelComponent)
{
    // This header has no top-level component to host a prompt, so none is shown and the callback
    // never runs.
    HeaderBar loose (processor, "Zephra");
    bool called = false;
    loose.showTextPrompt ("Save preset", "x", "Save", [&called] (const juce::String&) { called = true; });
    EXPECT_EQ (loose.getPrompt(), nullptr);
    EXPECT_FALSE (called);
}

//==============================================================================
// Closing the editor while something it opened is still up.

TEST_F (TextPrompt, ClosingWithAPromptOpen)
{
    // Closing the editor with a name typed but not confirmed writes nothing and leaves no editor
    // alive.
    open().getHeader().showSaveDialog();
    promptWith ("Unsaved");
    editor.reset();
    test::pumpPendingMessages();
    EXPECT_EQ (CorvelEditor::getLiveEditorCount(), 0);
    EXPECT_EQ (processor.presetManager.getUserPresetFolder().getNumberOfChildFiles (juce::File::findFiles), 0);
}

TEST_F (TextPrompt, ClosingWithAFailureAlertOpen)
{
    auto& e = open();
    e.getHeader().showFailure ("Save preset", "Could not be saved.");
    test::pumpPendingMessages();
    EXPECT_NE (failureAlert(), nullptr);
    editor.reset();
    test::pumpPendingMessages();
}

class OnScreen : public test::EditorTest
{
protected:
    // A GTEST_SKIP in SetUp skips the test body. The lock is held through a pointer so it is only
    // taken once a display is known to exist.
    void SetUp() override
    {
        if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
            GTEST_SKIP() << "needs a display";

        displayLock = std::make_unique<test::ScopedDisplayLock>();
    }

    std::unique_ptr<test::ScopedDisplayLock> displayLock;
};

TEST_F (OnScreen, ClosingWithTheSettingsMenuOpen)
{
    auto& e = open();
    e.addToDesktop (juce::ComponentPeer::windowIsTemporary);
    e.setVisible (true);

    auto& modal = *juce::ModalComponentManager::getInstance();
    const auto before = modal.getNumModalComponents();
    e.getHeader().showSettingsMenu();
    // Opening the menu adds one modal component, so the count can show the menu going away.
    ASSERT_EQ (modal.getNumModalComponents(), before + 1);

    editor.reset(); // the menu is still up
    test::pumpPendingMessages();
    EXPECT_EQ (modal.getNumModalComponents(), before);
    // dismissAllActiveMenus returns false when no menu was left open to dismiss.
    EXPECT_FALSE (juce::PopupMenu::dismissAllActiveMenus());
}

TEST_F (OnScreen, ClosingWithATooltipShown)
{
    auto& e = open();
    e.addToDesktop (juce::ComponentPeer::windowIsTemporary);
    e.setVisible (true);
    // No parent and a zero delay, so displayTip shows the tip at once as its own window.
    juce::TooltipWindow tips (nullptr, 0);
    tips.displayTip (e.getScreenPosition() + juce::Point<int> (100, 100), "A tip");
    test::pumpPendingMessages();

    editor.reset(); // the tip stays up and draws with whatever look-and-feel is left
    test::pumpPendingMessages();
    // The tip must still paint something after the editor, and whatever look-and-feel it supplied,
    // is gone.
    EXPECT_GT (test::countOpaquePixels (test::paintToImage (tips)), 0);
    tips.hideTip();
}

// The prompt and the notices are drawn inside the editor's window. Shown as windows of their own for even an
// instant, the window manager focuses them, and when they go the focus falls back to the host's window, where a
// host that keeps its own key window holds on to it: the name typed next never reaches the field.
TEST_F (OnScreen, APromptAndANoticeNeverBecomeWindowsOfTheirOwn)
{
    auto& e = open();
    e.addToDesktop (juce::ComponentPeer::windowIsTemporary);
    e.setVisible (true);
    test::pumpPendingMessages();

    test::TopLevelWindowWatcher watcher;
    ASSERT_TRUE (watcher.isWatching());
    ASSERT_NE (e.getPeer(), nullptr);
    // The editor's own window is excluded from the count, so only windows the prompt or notice
    // would create are counted.
    const auto editorWindow = static_cast<unsigned long> (
        reinterpret_cast<juce::pointer_sized_uint> (e.getPeer()->getNativeHandle()));

    e.getHeader().showSaveDialog();
    test::pumpPendingMessages();
    auto* prompt = e.getHeader().getPrompt();
    ASSERT_NE (prompt, nullptr);
    EXPECT_EQ (watcher.windowsShownSinceLastLook (editorWindow), 0) << "the prompt";

    // A reserved name is refused with a notice.
    e.getHeader().getPromptField()->setText ("Init");
    test::pressKey (*prompt, juce::KeyPress (juce::KeyPress::returnKey));
    test::pumpPendingMessages();
    ASSERT_NE (e.getHeader().getNotice(), nullptr);
    EXPECT_EQ (watcher.windowsShownSinceLastLook (editorWindow), 0) << "the notice";
}

TEST_F (OnScreen, ClosingWithAPromptOnScreen)
{
    auto& e = open();
    e.addToDesktop (juce::ComponentPeer::windowIsTemporary);
    e.setVisible (true);
    e.getHeader().showSaveDialog();
    test::pumpPendingMessages();
    ASSERT_NE (e.getHeader().getPrompt(), nullptr);
    // The name field has focus when the editor closes, so destruction runs with focus inside the
    // prompt.
    EXPECT_TRUE (e.getHeader().getPromptField()->hasKeyboardFocus (false));
    editor.reset();
    test::pumpPendingMessages();
}
} // namespace
