/*
 * Tests the preset browser panel: its placement and layout, key navigation, search, the favourite
 * star, closing on outside clicks, the actions menu, error reports and the notice about files left
 * out of the list. The fixture writes two user presets into a temporary home before it builds the
 * test product, so the manager's first scan lists them next to the product's factory presets Short
 * and Loud. open builds a browser under an anchor in a parentless window. It counts close requests
 * and collects failure messages, which the tests check instead of looking at dialogs. Most tests
 * pump the message queue after acting, since the list and keys refresh from the manager's change
 * messages.
 */
#include "framework/ui/chrome/PresetBrowser.h"
#include "framework/presets/Trash.h"
#include "framework/ui/chrome/CorvelEditor.h"
#include "framework/ui/controls/GlassDropdown.h"
#include "framework/ui/chrome/HeaderBar.h"
#include "framework/ui/look/Fonts.h"
#include "framework/ui/look/Theme.h"

#include "support/AccountWithoutHome.h"
#include "support/DisplayLock.h"
#include "support/GuiHarness.h"
#include "support/TemporaryHome.h"
#include "support/TestProduct.h"
#include "support/XdoTool.h"

#include <fcntl.h>
#include <functional>
#include <set>
#include <unistd.h>

namespace
{
using corvel::PresetBrowser;
using corvel::test::TestProduct;

/** ASCII text as UTF-16 LE with its byte-order mark, as Windows editors save "Unicode" text. */
std::string utf16Of (const std::string& ascii)
{
    std::string bytes = "\xff\xfe";

    // Each ASCII character becomes itself followed by a zero byte, so "U:" turns into four bytes
    // after the two-byte mark.
    for (const auto c : ascii)
        bytes += std::string { c, '\0' };

    return bytes;
}

/** The test product's two factory presets and two user presets, with a browser open under an anchor in a window
    (a parentless component stands in for the editor's top level). */
struct PresetBrowserTest : corvel::test::GuiTest
{
    // The home is declared first because the presets path below is built from it during member
    // initialisation.
    corvel::test::ScopedTemporaryHome home { "browser-home" };
    juce::File presets = home.documents().getChildFile ("Tamsel Engineering/TestProduct/Presets");
    // Held by pointer so SetUp can write the preset files before the manager scans them, and so
    // tests can rebuild the product, for example without a home.
    std::unique_ptr<TestProduct> processor;
    juce::Component window, anchor, elsewhere;
    std::unique_ptr<PresetBrowser> browser;
    // Incremented by onClose. Tests reset it or compare it against its running total.
    int closeRequests = 0;
    juce::StringArray failures;

    void SetUp() override
    {
        writePreset ("Bright Lead", "<SNAPSHOT><PARAM id=\"delay\" value=\"500\"/></SNAPSHOT>");
        writePreset ("Deep Bass", "<SNAPSHOT><PARAM id=\"gain\" value=\"-4\"/></SNAPSHOT>");
        processor = std::make_unique<TestProduct>();

        window.setSize (820, 620);
        window.addAndMakeVisible (anchor);
        window.addAndMakeVisible (elsewhere);
        anchor.setBounds (300, 10, 200, 28);
        elsewhere.setBounds (0, 500, 100, 100);
        open();
    }

    void TearDown() override
    {
        // The browser is built from the processor, so it is destroyed first.
        browser.reset();
        processor.reset();

        // Tests that paint in every skin leave the last one applied, an early return included.
        corvel::Accent accent;
        corvel::applySkin (corvel::Skin::studio, accent);
    }

    void open()
    {
        browser = std::make_unique<PresetBrowser> (*processor, anchor);
        browser->onClose = [this] { ++closeRequests; };
        browser->onFailure = [this] (const juce::String& message) { failures.add (message); };
        window.addAndMakeVisible (*browser);
        // The same bounds the geometry test expects for an 820 x 620 editor whose preset group
        // spans 260..560.
        browser->setBounds (210, 48, 400, 430);
    }

    void writePreset (const juce::String& name, const juce::String& xml)
    {
        presets.createDirectory();
        ASSERT_TRUE (presets.getChildFile (name + ".corvelpreset").replaceWithText (xml));
    }

    corvel::PresetManager& manager() { return processor->presetManager; }

    // Returns the manager's entry index, which differs from the browser's row index because of the
    // caption rows, or -1 when no entry has that name.
    int indexOf (const juce::String& name)
    {
        for (int i = 0; i < manager().getNumEntries(); ++i)
            if (manager().getEntries()[(size_t) i].name == name)
                return i;
        return -1;
    }

    // A negative selected entry, as after a search without matches, reads as "none".
    juce::String selectedName()
    {
        const auto entry = browser->getSelectedEntry();
        return entry < 0 ? juce::String ("none") : manager().getEntries()[(size_t) entry].name;
    }

    // Caption rows are skipped, so a caption whose text matched a preset name is never taken for
    // that preset's row.
    int rowOf (const juce::String& name)
    {
        const auto& rows = browser->getRows();
        for (size_t i = 0; i < rows.size(); ++i)
            if (! rows[i].isHeader && rows[i].text == name)
                return (int) i;
        return -1;
    }

    /** The notice shows this text above the keys, whole in its two lines in every skin. */
    void expectNotice (const juce::String& text, const juce::Rectangle<int>& fullList)
    {
        EXPECT_EQ (browser->getListingNotice(), text);
        const auto area = browser->getListingNoticeArea();
        const auto list = browser->getList().getBounds();
        EXPECT_EQ (list.getBottom() + 8, area.getY());
        EXPECT_EQ (area.getBottom() + 8, browser->getDefaultKey().getY());
        EXPECT_EQ (list.getHeight(), fullList.getHeight() - area.getHeight() - 8);

        // The whole text fits its two lines in every skin: nothing is cut off.
        for (const auto skin : { corvel::Skin::instrument, corvel::Skin::studio, corvel::Skin::mirel })
        {
            corvel::Accent accent;
            corvel::applySkin (skin, accent);
            juce::GlyphArrangement glyphs;
            // The notice's font is fitted into the notice area, at most two lines and no narrower
            // than 90% width, and the resulting glyphs are read back to see which letters were
            // actually laid out.
            glyphs.addFittedText (corvel::textFont (11.5f, 0), text, 0.0f, 0.0f, (float) area.getWidth(),
                                  (float) area.getHeight(), juce::Justification::centredLeft, 2, 0.9f);
            juce::String shown;
            for (int i = 0; i < glyphs.getNumGlyphs(); ++i)
                shown += juce::String::charToString (glyphs.getGlyph (i).getCharacter());
            // A ligature ("fi", "ff", "tt") is one glyph that reports its first letter.
            const auto comparable = [] (const juce::String& t)
            {
                // Spaces are dropped on both sides, so only the letters are compared.
                return t.removeCharacters (" ").replace ("fi", "f").replace ("ff", "f").replace ("tt", "t");
            };
            EXPECT_EQ (comparable (shown), comparable (text)) << (int) skin;
        }

        // Drawn there: the panel's fill alone would be one colour.
        const auto image = corvel::test::paintToImage (*browser);
        std::set<juce::uint32> colours;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                colours.insert (image.getPixelAt (x, y).getARGB());
        // More than four distinct colours inside the area means text was drawn there.
        EXPECT_GT (colours.size(), 4u);
    }

    void type (const juce::String& text)
    {
        // The text is set with a change notification, so the box's listeners run the search, and
        // the pump delivers any refresh that follows.
        browser->getSearchBox().setText (text, true);
        corvel::test::pumpPendingMessages();
    }

    /** A click on a row at x from the row's left edge, as the list delivers it. */
    void clickRow (int row, float x)
    {
        // A throwaway component the width of a visible row gives the event row-relative
        // coordinates. y 14 is the middle of a 28 px row, and x is counted from the row's left
        // edge.
        juce::Component rowComponent;
        rowComponent.setSize (browser->getList().getVisibleRowWidth(), 28);
        browser->listBoxItemClicked (row, corvel::test::mouseEventAt (rowComponent, { x, 14.0f }));
        corvel::test::pumpPendingMessages();
    }

    juce::String actionsMenuItems()
    {
        juce::StringArray items;
        // Separators become "--" and the items are joined with "|", so a whole menu is checked as
        // one string.
        const auto menu = browser->buildActionsMenu();
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            items.add (it.getItem().isSeparator ? juce::String ("--") : it.getItem().text);
        return items.joinIntoString ("|");
    }
};

//==============================================================================
TEST (PresetBrowserGeometry, CentredUnderThePresetGroupAndKeptInside)
{
    // The first case centres under the group: 260 + 150 - 200 = 210, top 52 - 4 = 48, height
    // capped at 430. The fifth case would reach 990, so it is held at 820 - 8 - 400 = 412. In the
    // 400 px parent the panel ends at 48 + 304 = 352, with 48 px below it.
    struct Case
    {
        int parentWidth, parentHeight;
        juce::Rectangle<int> group;
        juce::Rectangle<int> expected;
    };

    // The header is the top 52 px of the parent; the preset group spans 260..560 in an 820 px editor.
    const Case cases[] {
        { 820, 620, { 260, 12, 300, 28 }, { 210, 48, 400, 430 } },
        { 300, 620, { 260, 12, 300, 28 }, { 8, 48, 284, 430 } },       // narrow parent: 16 px less than it
        { 820, 200, { 260, 12, 300, 28 }, { 210, 48, 400, 220 } },     // never below 220 px, even past the parent
        { 820, 620, { 0, 12, 40, 28 }, { 8, 48, 400, 430 } },          // kept 8 px from the left
        { 820, 620, { 760, 12, 60, 28 }, { 412, 48, 400, 430 } },      // and 8 px from the right
        { 820, 400, { 260, 12, 300, 28 }, { 210, 48, 400, 304 } },
    };

    for (const auto& c : cases)
        EXPECT_EQ (PresetBrowser::boundsInParent (c.parentWidth, c.parentHeight, { 0, 0, c.parentWidth, 52 }, c.group),
                   c.expected)
            << c.parentWidth << " x " << c.parentHeight << " group x " << c.group.getX();
}

TEST_F (PresetBrowserTest, HeaderOpensItUnderThePresetGroupAndClosesOnlyTheOneThatAsked)
{
    // The fixture's own browser is dropped. This test uses the one that the editor's header
    // creates and owns.
    browser.reset();
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor->createEditor());
    auto& header = dynamic_cast<corvel::CorvelEditor&> (*editor).getHeader();

    header.showPresetBrowser ({});
    auto* first = header.getBrowser();
    ASSERT_NE (first, nullptr);
    // Centred under the preset group, overlapping the header's lower 4 px (48 at the top in the skins without
    // the instrument's bezel).
    EXPECT_EQ (first->getBounds(), juce::Rectangle<int> (210, header.getBottom() - 4, 400, 430));
    EXPECT_EQ (first->getParentComponent(), header.getParentComponent());

    // The field toggles: a second click deletes it at once.
    header.showPresetBrowser ({});
    EXPECT_EQ (header.getBrowser(), nullptr);

    // A string argument opens the browser with that search already typed. The pump lets the filter
    // run before the caption is read.
    header.showPresetBrowser ("deep");
    auto* second = header.getBrowser();
    ASSERT_NE (second, nullptr);
    corvel::test::pumpPendingMessages();
    EXPECT_EQ (second->getRows().front().text, "1 preset");

    // A close asked for by the current browser is deferred, then deletes it.
    second->onClose();
    EXPECT_EQ (header.getBrowser(), second);
    // The callback is copied before the pump deletes the browser, so the header's close handler
    // can be called again later on behalf of a panel that is gone.
    auto closeFromOld = second->onClose;
    corvel::test::pumpPendingMessages();
    EXPECT_EQ (header.getBrowser(), nullptr);

    // A late close from a browser that is gone leaves the newly opened one alone.
    header.showPresetBrowser ({});
    ASSERT_NE (header.getBrowser(), nullptr);
    closeFromOld();
    corvel::test::pumpPendingMessages();
    EXPECT_NE (header.getBrowser(), nullptr);

    // The editor is destroyed before fixture teardown resets the processor it was created from.
    editor.reset();
}

TEST_F (PresetBrowserTest, LayoutFillsThePanelWithFiveKeys)
{
    // The panel is 400 x 430 with 10 px padding. The search box is 32 high and the list runs from
    // y 50 to 384, above the keys at 392.
    EXPECT_EQ (browser->getSearchBox().getBounds(), juce::Rectangle<int> (10, 10, 380, 32));
    EXPECT_EQ (browser->getList().getBounds(), juce::Rectangle<int> (10, 50, 380, 334));

    // Five keys share 380 px with four 6 px gaps: (380 - 24) / 5 = 71.2, taken as 71, so each key
    // starts 77 px after the one before.
    const juce::Rectangle<int> expectedKeys[] { { 10, 392, 71, 28 }, { 87, 392, 71, 28 }, { 164, 392, 71, 28 },
                                                { 241, 392, 71, 28 }, { 318, 392, 71, 28 } };
    PresetBrowser::Key* keys[] { &browser->getDefaultKey(), &browser->getInitKey(), &browser->getRevertKey(),
                                 &browser->getSaveKey(), &browser->getMoreKey() };

    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ (keys[i]->getBounds(), expectedKeys[i]) << keys[i]->label;
}

// Up from the first preset row stays there, and Page Down from Bright Lead reaches Deep Bass, the
// last row, so with this short list Page Down stops at the end. Return loads the selection and
// requests a close, while Escape only requests a close.
TEST_F (PresetBrowserTest, KeysMoveOverPresetRowsOnlyAndStopAtTheEnds)
{
    // Rows: #Test, Short, #Factory, Loud, #User, Bright Lead, Deep Bass. Nothing loaded: the first preset row.
    ASSERT_EQ (selectedName(), "Short");

    struct Step
    {
        int keyCode;
        const char* expected;
    };

    const Step steps[] {
        { juce::KeyPress::upKey, "Short" },          { juce::KeyPress::downKey, "Loud" },
        { juce::KeyPress::downKey, "Bright Lead" },  { juce::KeyPress::pageDownKey, "Deep Bass" },
        { juce::KeyPress::downKey, "Deep Bass" },    { juce::KeyPress::pageUpKey, "Short" },
        { juce::KeyPress::pageDownKey, "Deep Bass" }, { juce::KeyPress::upKey, "Bright Lead" },
    };

    for (const auto& step : steps)
    {
        // Modifiers do not change what the navigation keys do, and each is consumed.
        EXPECT_TRUE (corvel::test::pressKey (browser->getSearchBox(),
                                             juce::KeyPress (step.keyCode, juce::ModifierKeys::shiftModifier, 0)));
        EXPECT_EQ (selectedName(), step.expected) << step.keyCode;
    }

    EXPECT_EQ (manager().getCurrentIndex(), -1) << "moving never loads";

    EXPECT_TRUE (corvel::test::pressKey (browser->getSearchBox(), juce::KeyPress (juce::KeyPress::returnKey)));
    EXPECT_EQ (manager().getCurrentIndex(), indexOf ("Bright Lead"));
    EXPECT_EQ (closeRequests, 1);

    EXPECT_TRUE (corvel::test::pressKey (browser->getSearchBox(), juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_EQ (closeRequests, 2);

    // Without callbacks the keys are still consumed.
    browser->onClose = nullptr;
    browser->getSearchBox().onMove = nullptr;
    for (auto code : { juce::KeyPress::upKey, juce::KeyPress::pageDownKey, juce::KeyPress::returnKey, juce::KeyPress::escapeKey })
        EXPECT_TRUE (corvel::test::pressKey (browser->getSearchBox(), juce::KeyPress (code)));
}

// The cases run in order, so the empty search at the end still has Deep Bass selected from the
// "deep" case. With no match there is a single caption row and no selection.
TEST_F (PresetBrowserTest, SearchFiltersAtOnceAndKeepsASelection)
{
    struct Case
    {
        const char* search;
        const char* firstRow;
        int presetRows;
        const char* selected;
    };

    const Case cases[] {
        { "zzz", "No presets match", 0, "none" },
        { "deep", "1 preset", 1, "Deep Bass" },
        { "e", "", 0, "" },   // filled below from the manager's own search
        { "", "Test", 4, "Deep Bass" },
    };

    for (const auto& c : cases)
    {
        type (c.search);
        const auto& rows = browser->getRows();
        ASSERT_FALSE (rows.empty()) << c.search;

        if (juce::String (c.search) == "e")
        {
            // The count for "e" is taken from the manager's own search, so the check holds
            // whatever names the factory set has. A single caption then heads all the matches.
            const auto matches = (int) manager().search ("e").size();
            EXPECT_EQ (rows.front().text, juce::String (matches) + " presets");
            EXPECT_EQ ((int) rows.size(), matches + 1);
            continue;
        }

        EXPECT_TRUE (rows.front().isHeader) << c.search;
        EXPECT_EQ (rows.front().text, c.firstRow) << c.search;
        EXPECT_EQ (std::count_if (rows.begin(), rows.end(), [] (auto& r) { return ! r.isHeader; }), c.presetRows) << c.search;
        EXPECT_EQ (selectedName(), c.selected) << c.search;
    }

    // Return with nothing selected only closes.
    type ("zzz");
    corvel::test::pressKey (browser->getSearchBox(), juce::KeyPress (juce::KeyPress::returnKey));
    EXPECT_EQ (manager().getCurrentIndex(), -1);
    EXPECT_EQ (closeRequests, 1);
}

// The star zone is the right 30 px of a row: 10 and 30 px from the edge toggle the star, and 31 px
// loads. A new favourite is listed under a "Favourites" caption at the top, and the selection
// stays on it.
TEST_F (PresetBrowserTest, StarZoneTogglesTheFavouriteWithoutLoading)
{
    const auto width = (float) browser->getList().getVisibleRowWidth();
    const auto loud = indexOf ("Loud");

    clickRow (rowOf ("Loud"), width - 10.0f);
    EXPECT_TRUE (manager().isFavourite (loud));
    EXPECT_EQ (manager().getCurrentIndex(), -1);
    EXPECT_EQ (browser->getRows().front().text, "Favourites") << "the favourite is listed at the top";
    EXPECT_EQ (selectedName(), "Loud");

    clickRow (rowOf ("Loud"), width - 30.0f);
    EXPECT_FALSE (manager().isFavourite (loud));
    EXPECT_NE (browser->getRows().front().text, "Favourites");

    clickRow (rowOf ("Loud"), width - 31.0f);
    EXPECT_EQ (manager().getCurrentIndex(), loud);
    EXPECT_FALSE (manager().isFavourite (loud));
    EXPECT_EQ (closeRequests, 0) << "loading by click leaves the browser open";

    // Headers and rows out of range do nothing.
    clickRow (0, 10.0f);
    clickRow (99, 10.0f);
    EXPECT_EQ (manager().getCurrentIndex(), loud);
}

TEST_F (PresetBrowserTest, OnlyClicksOutsideInTheSameWindowClose)
{
    // The actions menu opened below is a window of its own on the shared display.
    const corvel::test::ScopedDisplayLock displayLock;
    // A second parentless component, standing for another top-level window.
    juce::Component otherWindow;
    otherWindow.setSize (100, 100);

    struct Case
    {
        const char* name;
        juce::Component* target;
        bool menuOpen;
        bool modalElsewhere;
        int expectedCloses;
    };

    // A dropdown opens its menu, modal in a window of its own, on the same click before the click reaches the
    // browser: that menu does not keep the browser open.
    const Case cases[] {
        { "same window", &elsewhere, false, false, 1 },
        { "the window itself", &window, false, false, 1 },
        { "the anchor", &anchor, false, false, 0 },
        { "inside the browser", &browser->getList(), false, false, 0 },
        { "the browser", browser.get(), false, false, 0 },
        { "another window", &otherWindow, false, false, 0 },
        { "same window, a menu just opened elsewhere", &elsewhere, false, true, 1 },
        { "same window, menu open", &elsewhere, true, false, 0 },
    };

    // Each case starts its count from zero, and a case with menuOpen leaves the menu open for
    // later cases. The case with the menu open is listed last, so it cannot affect the cases
    // before it.
    for (const auto& c : cases)
    {
        closeRequests = 0;

        if (c.menuOpen)
        {
            browser->getMoreKey().onClick();
            ASSERT_TRUE (browser->isActionsMenuOpen());
        }

        if (c.modalElsewhere)
            otherWindow.enterModalState (false);

        // The browser's handler gets the event with the target as its component, as if the click
        // had landed there.
        browser->mouseDown (corvel::test::mouseEventAt (*c.target, { 1.0f, 1.0f }));
        EXPECT_EQ (closeRequests, c.expectedCloses) << c.name;

        if (c.modalElsewhere)
            otherWindow.exitModalState (0);
    }

    juce::PopupMenu::dismissAllActiveMenus();
    corvel::test::pumpPendingMessages();
    EXPECT_FALSE (browser->isActionsMenuOpen());
}

// A dropdown opens its menu on the click before the click reaches the browser: only a real window delivers the two
// in that order.
TEST_F (PresetBrowserTest, AClickOnADropdownClosesItInARealWindow)
{
    // Skipped without an X display or xdotool, since the click has to come from the window system.
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty()
        || ! juce::File ("/usr/bin/xdotool").existsAsFile())
        GTEST_SKIP() << "needs a display and xdotool";

    const corvel::test::ScopedDisplayLock displayLock;
    ASSERT_TRUE (displayLock.isHeld());

    corvel::mirel::GlassDropdown dropdown;
    dropdown.getText = [] { return juce::String ("Low-pass"); };
    dropdown.fillMenu = [] (juce::PopupMenu& menu)
    {
        menu.addItem (1, "Low-pass");
        menu.addItem (2, "High-pass");
    };
    window.addAndMakeVisible (dropdown);
    dropdown.setBounds (640, 100, 120, 30); // right of the browser
    window.setTopLeftPosition (60, 60);
    // A real desktop window, so the dropdown's menu and the click reach it in the order the window
    // system delivers them.
    window.addToDesktop (0);
    window.setVisible (true);

    // Polls every 10 ms for up to about five seconds and returns the condition's final value, so a
    // timeout shows up as a failed expectation rather than a hang.
    const auto pumpUntil = [] (const std::function<bool()>& condition)
    {
        for (int waited = 0; waited < 5000 && ! condition(); waited += 10)
            corvel::test::pumpMessagesFor (10);

        return condition();
    };

    ASSERT_TRUE (pumpUntil ([this] { return window.isShowing() && window.getPeer() != nullptr; }));
    corvel::test::pumpMessagesFor (200); // the server maps the window before the pointer goes there

    // Screen coordinates, as xdotool moves the system pointer.
    const auto centre = dropdown.getScreenBounds().getCentre();
    corvel::test::xdotool ({ "mousemove", juce::String (centre.x), juce::String (centre.y) });
    corvel::test::xdotool ({ "click", "1" });

    EXPECT_TRUE (pumpUntil ([this] { return closeRequests > 0; }));
    EXPECT_EQ (closeRequests, 1);

    juce::PopupMenu::dismissAllActiveMenus();
    corvel::test::pumpMessagesFor (100);
    window.removeFromDesktop();
}

// Loading Deep Bass sets gain to -4 dB from its file. Setting gain by hand does not enable Revert
// until the change callback runs. The test calls it directly instead of waiting for the manager's
// message, and a greyed key shows the normal cursor and ignores clicks.
TEST_F (PresetBrowserTest, RevertIsGreyedUntilTheLoadedPresetIsEdited)
{
    manager().loadPreset (indexOf ("Deep Bass"));
    EXPECT_FALSE (browser->getRevertKey().enabled);
    EXPECT_EQ (browser->getRevertKey().getMouseCursor(), juce::MouseCursor (juce::MouseCursor::NormalCursor));

    auto& gain = *processor->parameters.getParameter ("gain");
    gain.setValueNotifyingHost (gain.convertTo0to1 (3.0f));
    corvel::test::click (browser->getRevertKey());
    EXPECT_FLOAT_EQ (gain.convertFrom0to1 (gain.getValue()), 3.0f) << "a greyed key ignores clicks";

    browser->changeListenerCallback (nullptr);
    ASSERT_TRUE (browser->getRevertKey().enabled);
    corvel::test::click (browser->getRevertKey());
    EXPECT_FLOAT_EQ (gain.convertFrom0to1 (gain.getValue()), -4.0f);
    EXPECT_EQ (closeRequests, 0);
}

// Records the order of the two callbacks: the panel is asked to close before the save prompt is
// requested.
TEST_F (PresetBrowserTest, SaveClosesBeforeThePromptOpens)
{
    juce::StringArray order;
    browser->onClose = [&] { order.add ("close"); };
    browser->onSave = [&] { order.add ("save"); };
    corvel::test::click (browser->getSaveKey());
    EXPECT_EQ (order.joinIntoString (","), "close,save");
}

// Factory presets such as Short offer only the favourite item. User presets such as Deep Bass add
// rename and delete. With the Default loaded, the preset items go away, and "Reset Default to
// Init" appears only while a user Default exists. Each case first sets or removes the user
// Default, then loads.
TEST_F (PresetBrowserTest, ActionsMenuOffersWhatTheLoadedPresetAllows)
{
    const juce::String common = "Use current settings as Default";
    const juce::String folder = "Show presets folder";

    struct Case
    {
        const char* loaded;    // empty: the Default, nothing current
        bool userDefault;
        juce::String expected;
    };

    const Case cases[] {
        { "Short", false, "Add \"Short\" to favourites|--|" + common + "|" + folder },
        { "Deep Bass", false, "Add \"Deep Bass\" to favourites|Rename \"Deep Bass\"...|Delete \"Deep Bass\" (to Recycle Bin)|--|"
                                  + common + "|" + folder },
        { "", false, common + "|" + folder },
        { "Short", true, "Add \"Short\" to favourites|--|" + common + "|Reset Default to Init|" + folder },
        { "", true, common + "|Reset Default to Init|" + folder },
    };

    for (const auto& c : cases)
    {
        if (c.userDefault)
        {
            ASSERT_TRUE (manager().saveAsDefault());
        }
        else if (manager().hasUserDefault())
        {
            ASSERT_TRUE (manager().deleteUserDefault());
        }

        if (juce::String (c.loaded).isEmpty())
            manager().loadDefault();
        else
            manager().loadPreset (indexOf (c.loaded));

        EXPECT_EQ (actionsMenuItems(), c.expected) << c.loaded << " / " << c.userDefault;
    }

    manager().setFavourite (indexOf ("Short"), true);
    manager().loadPreset (indexOf ("Short"));
    EXPECT_TRUE (actionsMenuItems().startsWith ("Remove \"Short\" from favourites|"));
}

// Action 3 is Delete and action 5 is the reset of the Default, as the expectations show. A plain
// file where the trash folder belongs makes both moves fail, and each failure adds exactly one
// message.
TEST_F (PresetBrowserTest, DeleteGoesToTheTrashAndReportsFailure)
{
    const auto deepBass = presets.getChildFile ("Deep Bass.corvelpreset");
    const auto trash = corvel::getTrashFolder();

    // A file where the trash folder belongs: the move fails, the preset stays and the user is told.
    trash.getParentDirectory().createDirectory();
    ASSERT_TRUE (trash.replaceWithText ("not a folder"));
    manager().loadPreset (indexOf ("Deep Bass"));
    browser->performAction (3, indexOf ("Deep Bass"));
    EXPECT_TRUE (deepBass.existsAsFile());
    EXPECT_EQ (failures.size(), 1);

    ASSERT_TRUE (manager().saveAsDefault());
    browser->performAction (5, -1);
    EXPECT_TRUE (manager().hasUserDefault());
    EXPECT_EQ (failures.size(), 2);

    ASSERT_TRUE (trash.deleteFile());
    browser->performAction (3, indexOf ("Deep Bass"));
    EXPECT_FALSE (deepBass.existsAsFile());
    // Deleted presets land in the trash folder's "files" subfolder under their own file name.
    EXPECT_TRUE (trash.getChildFile ("files/Deep Bass.corvelpreset").existsAsFile());
    corvel::test::pumpPendingMessages();
    EXPECT_EQ (rowOf ("Deep Bass"), -1) << "the list follows the manager's change message";

    browser->performAction (5, -1);
    EXPECT_FALSE (manager().hasUserDefault());
    EXPECT_EQ (failures.size(), 2);
    EXPECT_EQ (closeRequests, 0);
}

// Thirty more presets with two-digit numbers make the list taller than its view. Each case reopens
// the browser, so what is checked is its position on opening.
TEST_F (PresetBrowserTest, OpensAtTheTopOrAtTheLoadedPresetAndKeysReachTheFirstCaption)
{
    for (int i = 0; i < 30; ++i)
        writePreset ("Preset " + juce::String (i).paddedLeft ('0', 2), "<SNAPSHOT/>");

    // Rows are 28 px high, so row r spans r * 28 to r * 28 + 28 in the list's content.
    const auto viewTop = [this] { return browser->getList().getViewport()->getViewPositionY(); };
    const auto rowInView = [this] (int row)
    {
        return browser->getList().getViewport()->getViewArea().contains (juce::Rectangle<int> (0, row * 28, 1, 28));
    };

    // Nothing loaded: the first preset row is selected and the list shows its top, the caption above it included.
    browser.reset();
    open();
    EXPECT_EQ (viewTop(), 0);

    // A preset far down is in view when the browser opens; Page Up and Up bring the top back.
    manager().loadPreset (indexOf ("Preset 29"));
    browser.reset();
    open();
    EXPECT_TRUE (rowInView (rowOf ("Preset 29")));
    EXPECT_GT (viewTop(), 0);

    // Six Page Ups are enough to reach the first preset row, and the final Up, with nothing above
    // it, must still scroll the caption above it into view.
    for (int step = 0; step < 6; ++step)
        corvel::test::pressKey (browser->getSearchBox(), juce::KeyPress (juce::KeyPress::pageUpKey));

    corvel::test::pressKey (browser->getSearchBox(), juce::KeyPress (juce::KeyPress::upKey));
    EXPECT_EQ (viewTop(), 0);

    // A search from there, whose first match is selected: its count caption heads the list in view.
    browser.reset();
    open();
    type ("Preset 0");
    ASSERT_TRUE (browser->getRows().front().isHeader);
    EXPECT_TRUE (rowInView (0));
}

// With a modal notice up, neither a click on the notice's last child nor a click elsewhere in the
// window closes the browser. Once the notice is dismissed, a click elsewhere closes it again.
TEST_F (PresetBrowserTest, ClicksOnANoticeOverTheBrowserLeaveItOpen)
{
    juce::AlertWindow notice ("Presets", "Something failed.", juce::MessageBoxIconType::WarningIcon);
    notice.addButton ("OK", 1);
    window.addAndMakeVisible (notice);
    notice.enterModalState (false);

    for (auto* target : { static_cast<juce::Component*> (notice.getChildComponent (notice.getNumChildComponents() - 1)),
                          &elsewhere })
        browser->mouseDown (corvel::test::mouseEventAt (*target, { 1.0f, 1.0f }));

    EXPECT_EQ (closeRequests, 0);

    notice.exitModalState (1);
    corvel::test::pumpPendingMessages();
    browser->mouseDown (corvel::test::mouseEventAt (elsewhere, { 1.0f, 1.0f }));
    EXPECT_EQ (closeRequests, 1);
}

// The file is removed behind the manager's back. The attempt to load it reports the name as gone,
// drops the row, and keeps the loaded preset and its gain. The browser stays open.
TEST_F (PresetBrowserTest, APresetDeletedByAnotherProgramIsReportedAndLeavesTheList)
{
    manager().loadPreset (indexOf ("Loud"));
    const auto gain = processor->parameters.getParameter ("gain")->getValue();

    // Once by a click on its row, once by Return with it selected in a search.
    struct Case { const char* name; bool byReturn; };
    const Case cases[] { { "Deep Bass", false }, { "Bright Lead", true } };

    for (const auto& c : cases)
    {
        failures.clear();
        ASSERT_TRUE (presets.getChildFile (juce::String (c.name) + ".corvelpreset").deleteFile());

        if (c.byReturn)
        {
            type (c.name);
            ASSERT_EQ (selectedName(), c.name);
            corvel::test::pressKey (browser->getSearchBox(), juce::KeyPress (juce::KeyPress::returnKey));
            corvel::test::pumpPendingMessages();
        }
        else
        {
            clickRow (rowOf (c.name), 10.0f);
        }

        ASSERT_EQ (failures.size(), 1) << c.name;
        EXPECT_TRUE (failures[0].contains (juce::String ("\"") + c.name + "\" is gone")) << failures[0];
        EXPECT_EQ (rowOf (c.name), -1) << c.name;
        EXPECT_EQ (manager().getCurrentName(), "Loud") << c.name;
        EXPECT_EQ (processor->parameters.getParameter ("gain")->getValue(), gain) << c.name;
        EXPECT_EQ (closeRequests, 0) << c.name;
    }
}

// A file with broken XML, one with a DOCTYPE that declares an entity, and one padded with 2 << 20
// spaces are each refused. Unlike a missing file, the row stays listed.
TEST_F (PresetBrowserTest, APresetWhoseFileIsRefusedIsReportedAndTheBrowserStaysOpen)
{
    manager().loadPreset (indexOf ("Loud"));
    const auto gain = processor->parameters.getParameter ("gain")->getValue();
    const auto file = presets.getChildFile ("Deep Bass.corvelpreset");

    struct Case { const char* what; juce::String content; bool byReturn; };
    const Case cases[] {
        { "damaged", "<SNAPSHOT><PARAM id=", false },
        { "not a sound document", "<!DOCTYPE x [<!ENTITY e \"v\">]><SNAPSHOT/>", true },
        { "over the size limit", "<SNAPSHOT>" + juce::String::repeatedString (" ", 2 << 20) + "</SNAPSHOT>", false },
    };

    for (const auto& c : cases)
    {
        failures.clear();
        ASSERT_TRUE (file.replaceWithText (c.content)) << c.what;

        if (c.byReturn)
        {
            type ("Deep Bass");
            ASSERT_EQ (selectedName(), "Deep Bass");
            corvel::test::pressKey (browser->getSearchBox(), juce::KeyPress (juce::KeyPress::returnKey));
            corvel::test::pumpPendingMessages();
        }
        else
        {
            clickRow (rowOf ("Deep Bass"), 10.0f);
        }

        ASSERT_EQ (failures.size(), 1) << c.what;
        EXPECT_TRUE (failures[0].contains ("\"Deep Bass\" could not be read")) << failures[0];
        EXPECT_NE (rowOf ("Deep Bass"), -1) << c.what;
        EXPECT_EQ (manager().getCurrentName(), "Loud") << c.what;
        EXPECT_EQ (processor->parameters.getParameter ("gain")->getValue(), gain) << c.what;
        EXPECT_EQ (closeRequests, 0) << c.what;
    }
}

TEST_F (PresetBrowserTest, AStarThatCannotBeStoredStaysEmptyAndIsReportedWithItsReason)
{
    const auto favourites = presets.getSiblingFile ("Favourites.txt");
    const auto write = [&] (const std::string& bytes) { ASSERT_TRUE (favourites.replaceWithData (bytes.data(), bytes.size())); };
    // 10 bytes of lines, max - 12 bytes of x and a 2-byte line end come to exactly
    // maxFavouritesBytes, so any added line would go past the limit.
    std::string nearTheLimit = "F:Deep\r\nU:";
    nearTheLimit.append (corvel::PresetManager::maxFavouritesBytes - 12, 'x');
    nearTheLimit.append ("\r\n");

    struct Case
    {
        const char* what;
        std::function<void()> spoil;
        juce::String star; // the preset whose star is clicked
        const char* reason;
    };
    const Case cases[] {
        { "a folder (not empty) where the favourites file belongs",
          [&] { ASSERT_TRUE (favourites.getChildFile ("kept").create().wasOk()); }, "Loud",
          "the favourites file could not be read (it may be too large or not a plain file), so it is left unchanged." },
        { "a file saved as UTF-16", [&] { write (utf16Of ("U:Gone\r\n")); }, "Loud",
          "the favourites file is not saved as UTF-8 text" },
        { "a file that would grow too large", [&] { write (nearTheLimit); }, "Loud",
          "the favourites file would grow past 1 MiB" },
        { "a name with a line break",
          [&] { writePreset ("Two\nLines", "<SNAPSHOT/>"); }, "Two\nLines",
          "its name holds a line break, and the favourites file keeps one name per line." },
    };

    // Each case starts without a favourites file, spoils it in its own way and rescans. A click on
    // the star then reports one failure with its reason, and the menu's favourite action (1)
    // reports a second one.
    for (const auto& c : cases)
    {
        favourites.deleteRecursively();
        c.spoil();
        manager().rescan();
        corvel::test::pumpPendingMessages();
        failures.clear();
        const auto entry = indexOf (c.star);
        ASSERT_GE (entry, 0) << c.what;

        clickRow (rowOf (c.star), (float) browser->getList().getVisibleRowWidth() - 10.0f);
        EXPECT_FALSE (manager().isFavourite (entry)) << c.what;
        EXPECT_NE (browser->getRows().front().text, "Favourites") << c.what;
        ASSERT_EQ (failures.size(), 1) << c.what;
        EXPECT_TRUE (failures[0].startsWith ("The preset could not be added to the favourites: ")) << failures[0];
        EXPECT_TRUE (failures[0].contains (c.reason)) << failures[0];
        EXPECT_FALSE (failures[0].contains ("presets folder")) << failures[0];

        // The menu's item reports alike.
        manager().loadPreset (entry);
        browser->performAction (1, entry);
        EXPECT_FALSE (manager().isFavourite (entry)) << c.what;
        EXPECT_EQ (failures.size(), 2) << c.what;
    }

    // A star the file shows but that cannot be taken away says so.
    write (utf16Of ("F:Loud\r\n"));
    manager().readFavourites();
    failures.clear();
    ASSERT_TRUE (manager().isFavourite (indexOf ("Loud")));
    clickRow (rowOf ("Loud"), (float) browser->getList().getVisibleRowWidth() - 10.0f);
    EXPECT_TRUE (manager().isFavourite (indexOf ("Loud")));
    ASSERT_EQ (failures.size(), 1);
    EXPECT_TRUE (failures[0].startsWith ("The preset could not be removed from the favourites: the favourites file is "
                                         "not saved as UTF-8 text"))
        << failures[0];
}

TEST_F (PresetBrowserTest, ResettingTheDefaultRefreshesRevert)
{
    auto& gain = *processor->parameters.getParameter ("gain");
    gain.setValueNotifyingHost (gain.convertTo0to1 (5.0f));
    // Gain at 5 dB is stored as the Default and loaded, so Revert has nothing to go back to.
    browser->performAction (4, -1);       // use the current settings as Default, then load it
    corvel::test::pumpPendingMessages();
    ASSERT_EQ (manager().getCurrentName(), "Default");
    EXPECT_FALSE (browser->getRevertKey().enabled);

    browser->performAction (5, -1);       // the Default is Init again: the settings now differ from it
    // No pump is needed here: the reset alone already enables Revert.
    EXPECT_TRUE (browser->getRevertKey().enabled);
}

TEST_F (PresetBrowserTest, FilesLeftOutOfTheListAreNoticedAboveTheKeys)
{
    const auto fullList = browser->getList().getBounds();
    EXPECT_EQ (browser->getListingNotice(), "");
    EXPECT_TRUE (browser->getListingNoticeArea().isEmpty());

    // A name in a legacy code page, written past the library's strings, and one longer than a preset name may be.
    const auto latin1 = presets.getFullPathName().toStdString() + "/Caf\xe9 Noir.corvelpreset";
    // Created through the POSIX call, so the file name's bytes reach the file system without going
    // through the library's string conversion.
    const auto handle = ::open (latin1.c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE (handle, 0);
    ::close (handle);
    // One character over the name limit, so this file is not listed.
    writePreset (juce::String::repeatedString ("x", corvel::PresetManager::maxNameCharacters + 1), "<SNAPSHOT/>");

    browser.reset();
    open();
    EXPECT_EQ (indexOf (juce::String::repeatedString ("x", corvel::PresetManager::maxNameCharacters + 1)), -1);
    expectNotice ("2 preset files are not listed: their names are not valid text or are over 128 characters. "
                  "Rename them to use them.", fullList);

    ASSERT_EQ (::unlink (latin1.c_str()), 0);
    manager().rescan();
    corvel::test::pumpPendingMessages();
    expectNotice ("1 preset file is not listed: its name is not valid text or is over 128 characters. "
                  "Rename it to use it.", fullList);

    // A second file of a listed preset's name, its extension in other letters.
    ASSERT_TRUE (presets.getChildFile ("Deep Bass.CORVELPRESET").replaceWithText ("<SNAPSHOT/>"));
    manager().rescan();
    corvel::test::pumpPendingMessages();
    // The notice counts each cause separately once two different ones are present.
    expectNotice ("2 preset files are not listed: 1 name is not valid text or over 128 characters, 1 repeats another's. "
                  "Rename them to use them.", fullList);

    // Renamed to a name that fits, the preset is listed and the notice gives its room back to the list.
    ASSERT_TRUE (presets.getChildFile (juce::String::repeatedString ("x", 129) + ".corvelpreset")
                     .moveFileTo (presets.getChildFile ("Renamed.corvelpreset")));
    manager().rescan();
    corvel::test::pumpPendingMessages();
    EXPECT_NE (rowOf ("Renamed"), -1);
    expectNotice ("1 preset file is not listed: another file has its name, its extension in other capitals. "
                  "Rename it to use it.", fullList);

    ASSERT_TRUE (presets.getChildFile ("Deep Bass.CORVELPRESET").deleteFile());
    manager().rescan();
    corvel::test::pumpPendingMessages();
    EXPECT_EQ (browser->getListingNotice(), "");
    EXPECT_TRUE (browser->getListingNoticeArea().isEmpty());
    EXPECT_EQ (browser->getList().getBounds(), fullList);
}

TEST_F (PresetBrowserTest, WithoutAHomeTheBrowserSaysWhyThereAreNoUserPresets)
{
    const auto fullList = browser->getList().getBounds();
    browser.reset();
    processor.reset();

    // The account lacks a home while this object lives. The processor is built and destroyed
    // inside that scope.
    const corvel::test::AccountWithoutHome account;
    processor = std::make_unique<TestProduct>();
    open();

    EXPECT_EQ (manager().getNumEntries(), 2); // the factory pair alone
    expectNotice ("User presets are off: this account has no home folder to keep them in. Factory presets load as usual.",
                  fullList);

    browser.reset();
    processor.reset();
}

TEST_F (PresetBrowserTest, RowsGiveScreenReadersThePresetName)
{
    EXPECT_EQ (browser->getNameForRow (rowOf ("Deep Bass")), "Deep Bass");
    EXPECT_EQ (browser->getNameForRow (99), "");
    EXPECT_EQ (browser->getTitle(), "Preset browser");
    EXPECT_EQ (browser->getSearchBox().getTitle(), "Search presets");
    // A caption row keeps the normal cursor, and a preset row shows the pointing hand.
    EXPECT_EQ (browser->getMouseCursorForRow (0), juce::MouseCursor (juce::MouseCursor::NormalCursor));
    EXPECT_EQ (browser->getMouseCursorForRow (rowOf ("Loud")), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
}

TEST_F (PresetBrowserTest, PaintsInEverySkinWithoutChangingState)
{
    type ("e");
    manager().setFavourite (indexOf ("Loud"), true);
    // A search, a favourite and a moved selection give the painting a non-trivial state, which
    // must be the same after painting in every skin.
    browser->moveSelection (1);
    const auto rowsBefore = browser->getRows().size();
    const auto selectedBefore = browser->getSelectedEntry();
    ASSERT_GE (selectedBefore, 0);

    // Each channel may differ by 2, to allow for blending at fractional scales.
    const auto near = [] (juce::Colour a, juce::Colour b)
    {
        return std::abs (a.getRed() - b.getRed()) <= 2 && std::abs (a.getGreen() - b.getGreen()) <= 2
               && std::abs (a.getBlue() - b.getBlue()) <= 2 && std::abs (a.getAlpha() - b.getAlpha()) <= 2;
    };

    std::vector<juce::Image> pictures;

    for (const auto skin : { corvel::Skin::instrument, corvel::Skin::studio, corvel::Skin::mirel })
    {
        corvel::Accent accent;
        corvel::applySkin (skin, accent);
        browser->sendLookAndFeelChange();
        const auto& t = corvel::theme();
        // The instrument skin fills the panel with its widget colour, and the other skins use the
        // menu colour.
        const auto body = skin == corvel::Skin::instrument ? t.widget : t.menu;

        for (auto scale : corvel::test::paintScales)
        {
            // Left of the children and far from the corners: the panel's own fill in this skin.
            const auto image = corvel::test::paintToImage (*browser, scale);
            // (5, 215) lies in the 10 px padding left of the children, halfway down the panel,
            // away from its rounded corners.
            const auto probe = corvel::test::pixelAt (image, { 5.0f, 215.0f }, scale);
            EXPECT_TRUE (near (probe, body)) << (int) skin << " at " << scale << ": " << probe.toDisplayString (true);
        }

        pictures.push_back (corvel::test::paintToImage (*browser));
    }

    // Neighbouring skins must paint differently, so a skin change that failed to reach the browser
    // would show up here.
    EXPECT_FALSE (corvel::test::sameImages (pictures[0], pictures[1]));
    EXPECT_FALSE (corvel::test::sameImages (pictures[1], pictures[2]));

    EXPECT_EQ (browser->getRows().size(), rowsBefore);
    EXPECT_EQ (browser->getSelectedEntry(), selectedBefore);
    EXPECT_EQ (browser->getSearchBox().getText(), "e");
    EXPECT_TRUE (manager().isFavourite (indexOf ("Loud")));
}
} // namespace
