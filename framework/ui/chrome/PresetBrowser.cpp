/*
 * Shows presets from the preset manager as a searchable list, loading one on a click or on Enter
 * and toggling a favourite from the star at a row's right end. The list is rebuilt in
 * changeListenerCallback, from the search box's text and from every change the manager broadcasts;
 * `selected` and `hoverEntry` hold entry indices, not row numbers, so they survive the rebuild
 * whenever their entry is still listed. The search box keeps the keyboard focus and steers the
 * list through its callbacks, while a global mouse listener lets a click elsewhere in the same
 * window close the panel. Closing only calls onClose, which leaves the deletion to the owner, and
 * saving, renaming and failures are handed out through onSave, onRename and onFailure.
 */
#include "framework/ui/chrome/PresetBrowser.h"

#include "framework/ui/look/ControlHelpers.h"
#include "framework/ui/look/Fonts.h"
#include "framework/ui/look/TextDrawing.h"
#include "framework/ui/look/Theme.h"

#include <cmath>

namespace corvel
{
namespace
{
constexpr int rowHeight = 28;
constexpr int scrollBarThickness = 8;
constexpr int panelInset = 10;
constexpr int searchHeight = 32;
constexpr int sectionGap = 8;
constexpr int keyHeight = 28;
constexpr int keyGap = 6;
constexpr int numKeys = 5;
constexpr int starZoneWidth = 30;  // the rightmost part of a row toggles the favourite instead of loading
// How many preset rows Page Up and Page Down move; moveSelection counts preset rows only, skipping
// the category captions.
constexpr int pageStep = 8;
// This room is taken from the list only while the notice has text; with none, resized() gives it
// back to the list.
constexpr int noticeHeight = 30;   // two lines of the notice's text

// The More menu's item IDs start at 1 because a pop-up menu reports 0 when it is dismissed with no
// choice, which performAction's default case then ignores.
enum ActionId
{
    toggleFavourite = 1,
    renamePreset,
    deletePreset,
    useAsDefault,
    resetDefault,
    showFolder
};

juce::String quoted (const juce::String& name)
{
    return "\"" + name + "\"";
}

/** What the browser says of the files the preset manager left out of the list, or of the preset folder there is
    not; empty when there is nothing to say. A name that is not text is never shown, not even guessed at: the code
    page it was written in cannot be known, and a name read in the wrong one would not lead back to its file. */
juce::String listingNoticeFor (const PresetManager& presets)
{
    // This check comes first, so the count of unlisted files is never reported while user presets
    // are off.
    if (! presets.hasUserFolders())
        return "User presets are off: this account has no home folder to keep them in. Factory presets load as usual.";

    const auto& unlisted = presets.getUnlistedFiles();
    const auto total = unlisted.total();

    // An empty result tells updateListingNotice that there is no notice and that no room should be
    // kept for one.
    if (total <= 0)
        return {};

    const auto limit = juce::String (PresetManager::maxNameCharacters);
    const auto one = total == 1;
    const auto head = one ? juce::String ("1 preset file is not listed: ")
                          : juce::String (total) + " preset files are not listed: ";
    const auto tail = one ? " Rename it to use it." : " Rename them to use them.";

    // The message has three forms: only unusable names, only name twins, or both counted. With a
    // total of 3, 2 unusable names and 1 twin it reads "3 preset files are not listed: 2 names are
    // not valid text or over N characters, 1 repeats another's. Rename them to use them."
    if (unlisted.nameTwins == 0)
        return head + (one ? "its name is not valid text or is over " : "their names are not valid text or are over ")
               + limit + " characters." + tail;

    if (unlisted.unusableNames == 0)
        return head + (one ? "another file has its name, its extension in other capitals."
                           : "other files have their names, their extensions in other capitals.")
               + tail;

    return head + juce::String (unlisted.unusableNames) + (unlisted.unusableNames == 1 ? " name is" : " names are")
           + " not valid text or over " + limit + " characters, " + juce::String (unlisted.nameTwins)
           + (unlisted.nameTwins == 1 ? " repeats another's." : " repeat others'.") + tail;
}

// Builds the star with its points at 7.2 px, then scales it about its centre by 7.0 / 7.2 so the
// points reach 7 px; paintListBoxItem centres it on that 14 px size.
juce::Path favouriteStar (juce::Point<float> centre)
{
    constexpr float innerRadius = 3.4f, outerRadius = 7.2f, shownRadius = 7.0f;
    juce::Path star;
    star.addStar (centre, 5, innerRadius, outerRadius, 0.0f);
    star.applyTransform (juce::AffineTransform::scale (shownRadius / outerRadius, shownRadius / outerRadius,
                                                       centre.x, centre.y));
    return star;
}
} // namespace

//==============================================================================
bool PresetBrowser::SearchBox::keyPressed (const juce::KeyPress& key)
{
    // Arrows, Page Up and Down, Return and Escape are consumed even when no callback is set, so
    // the editor never moves its caret for them and Return never reaches it. Every other key goes
    // to the checked-paste editor.
    const auto code = key.getKeyCode();
    const auto move = [this] (int delta)
    {
        if (onMove)
            onMove (delta);
        return true;
    };

    if (code == juce::KeyPress::upKey)       return move (-1);
    if (code == juce::KeyPress::downKey)     return move (1);
    if (code == juce::KeyPress::pageUpKey)   return move (-pageStep);
    if (code == juce::KeyPress::pageDownKey) return move (pageStep);

    if (code == juce::KeyPress::returnKey)
    {
        if (onEnter)
            onEnter();
        return true;
    }

    if (code == juce::KeyPress::escapeKey)
    {
        if (onEscape)
            onEscape();
        return true;
    }

    return CheckedPasteTextEditor::keyPressed (key);
}

//==============================================================================
PresetBrowser::Key::Key (const juce::String& keyLabel, const juce::String& helpText) : label (keyLabel)
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    corvel::setHelpText (*this, helpText);
    setTitle (keyLabel);
}

void PresetBrowser::Key::mouseEnter (const juce::MouseEvent&)
{
    hover = true;
    repaint();
}

void PresetBrowser::Key::mouseExit (const juce::MouseEvent&)
{
    hover = false;
    repaint();
}

// The click counts only when the button is released inside the key, so dragging off cancels it;
// `enabled` is the key's own flag, and a key with it cleared ignores clicks.
void PresetBrowser::Key::mouseUp (const juce::MouseEvent& e)
{
    if (enabled && onClick && getLocalBounds().contains (e.getPosition()))
        onClick();
}

void PresetBrowser::Key::paint (juce::Graphics& g)
{
    const auto& t = theme();
    const auto bounds = getLocalBounds().toFloat();
    // The rectangle is inset by half a pixel so the 1 px outline falls on pixel centres, and jmax
    // keeps its size from going negative when the key is tiny.
    const juce::Rectangle<float> r (bounds.getX() + 0.5f, bounds.getY() + 0.5f,
                                    juce::jmax (bounds.getWidth() - 1.0f, 0.0f),
                                    juce::jmax (bounds.getHeight() - 1.0f, 0.0f));
    constexpr float corner = 5.0f;

    // The hover colour is used only when the key is enabled, so a disabled Revert does not light
    // up under the mouse.
    g.setColour (hover && enabled ? t.buttonOver : t.button);
    g.fillRoundedRectangle (r, corner);
    g.setColour (t.outline);
    g.drawRoundedRectangle (r, corner, 1.0f);

    g.setFont (textFont (12.5f, 1));
    g.setColour (enabled ? t.text : t.textDisabled);
    drawFittedText (g, label, getLocalBounds(), juce::Justification::centred, 1, 0.0f);
}

//==============================================================================
PresetBrowser::PresetBrowser (CorvelProcessor& processorToUse, juce::Component& anchorComponent)
    : processor (processorToUse), anchor (anchorComponent)
{
    searchBox = std::make_unique<SearchBox>();
    searchBox->setMultiLine (false);
    searchBox->setPopupMenuEnabled (false);
    searchBox->setTextToShowWhenEmpty ("Search presets...", theme().textFaint);
    searchBox->setFont (textFont (14.0f, 0));
    searchBox->setTitle ("Search presets");

    // The panel itself neither wants nor takes the keyboard focus, so a click on its background
    // leaves the focus in the search box.
    setOpaque (false);
    setWantsKeyboardFocus (false);
    setMouseClickGrabsKeyboardFocus (false);
    setTitle ("Preset browser");
    corvel::setHelpText (*this, "Presets: type to filter, Up/Down + Enter, click loads, star = favourite");

    // Typing runs the same rebuild as a change message, so the list filters with every edit.
    searchBox->onTextChange = [this] { changeListenerCallback (nullptr); };
    searchBox->onMove = [this] (int delta) { moveSelection (delta); };
    // With no preset matching the search (`selected` is -1), Enter simply closes the panel.
    searchBox->onEnter = [this]
    {
        // A preset that is gone is said so, with the browser left open behind the notice.
        if (selected < 0 || loadIfStillThere (selected))
            close();
    };
    searchBox->onEscape = [this]
    {
        close();
    };

    list.setModel (this);
    list.setRowHeight (rowHeight);
    list.setOutlineThickness (0);
    list.setColour (juce::ListBox::backgroundColourId, juce::Colours::transparentBlack);
    // The list never takes the focus, so keys keep going to the search box, which moves the
    // selection through onMove.
    list.setWantsKeyboardFocus (false);
    list.setMouseClickGrabsKeyboardFocus (false);
    list.getViewport()->setScrollBarThickness (scrollBarThickness);
    // With the second argument true, the browser also gets the mouse events of the list's row
    // components; mouseMove and mouseExit keep only those from the list and its children.
    list.addMouseListener (this, true);

    const auto makeKey = [] (const char* label, const char* help, std::function<void()> action)
    {
        auto key = std::make_unique<Key> (label, help);
        key->onClick = std::move (action);
        return key;
    };

    defaultKey = makeKey ("Default", "Default: your starting point (Init until you set one)",
                          [this] { manager().loadDefault(); });
    initKey = makeKey ("Init", "Init: every parameter at its factory value", [this] { manager().loadInit(); });
    revertKey = makeKey ("Revert", "Revert: discard edits and reload the loaded preset", [this] { manager().revert(); });
    saveKey = makeKey ("Save...", "Save: store the current settings as a user preset", [this]
    {
        // Closing posts the deletion, so the copy outlives nothing it needs; the prompt opens after the close.
        const auto save = onSave;
        close();

        if (save)
            save();
    });
    moreKey = makeKey ("More...", "More: favourite, rename, delete, default, presets folder",
                       [this] { showActionsMenu(); });

    addAndMakeVisible (*searchBox);
    addAndMakeVisible (list);

    // The keys are added in the same order that resized() lays them out, left to right.
    for (auto* key : { defaultKey.get(), initKey.get(), revertKey.get(), saveKey.get(), moreKey.get() })
        addAndMakeVisible (*key);

    // The user preset folder may have changed since the list was last read: it is listed anew on every open.
    manager().rescan();
    // From here on, every change the manager broadcasts rebuilds the rows through
    // changeListenerCallback.
    manager().addChangeListener (this);
    // The global listener lets mouseDown see clicks anywhere on the desktop, which is how a click
    // outside the panel closes it.
    juce::Desktop::getInstance().addGlobalMouseListener (this);
    // Selection starts on the loaded preset; the callback below moves it elsewhere if that preset
    // is not listed.
    selected = manager().getCurrentIndex();
    changeListenerCallback (nullptr);
}

// The listeners the constructor registered are removed first, and the list's model is cleared
// before the keys are destroyed in the reverse of their creation order.
PresetBrowser::~PresetBrowser()
{
    juce::Desktop::getInstance().removeGlobalMouseListener (this);
    manager().removeChangeListener (this);
    list.setModel (nullptr);
    moreKey.reset();
    saveKey.reset();
    revertKey.reset();
    initKey.reset();
    defaultKey.reset();
}

// The panel hangs from the header, 4 px over its bottom edge, and is centred under the preset
// group, whose x is offset by the header's, then kept 8 px inside the parent. For a 600 × 500
// parent, a header at x 0 with its bottom at 40 and a group at x 200, 200 wide: width 400, y 36,
// height min (416, 430) = 416, x 200 + 100 − 200 = 100, giving {100, 36, 400, 416}. The 220 px
// minimum height wins even when the parent has less room below.
juce::Rectangle<int> PresetBrowser::boundsInParent (int parentWidth, int parentHeight, juce::Rectangle<int> header,
                                                   juce::Rectangle<int> presetGroup)
{
    constexpr int maxWidth = 400, maxHeight = 430, minHeight = 220, margin = 8, headerOverlap = 4, bottomRoom = 48;

    const auto width = juce::jmin (parentWidth - 2 * margin, maxWidth);
    const auto y = header.getBottom() - headerOverlap;
    const auto height = juce::jmax (juce::jmin (parentHeight - y - bottomRoom, maxHeight), minHeight);
    auto x = header.getX() + presetGroup.getX() + presetGroup.getWidth() / 2 - width / 2;

    if (x < margin)
        x = margin;
    else
        x = juce::jmin (x, juce::jmax (parentWidth - width - margin, margin));

    return { x, y, width, height };
}

//==============================================================================
int PresetBrowser::rowOfEntry (int entryIndex) const
{
    // A linear search that returns -1 when the entry is filtered out; caption rows never match.
    for (size_t i = 0; i < rows.size(); ++i)
        if (! rows[i].isHeader && rows[i].entryIndex == entryIndex)
            return static_cast<int> (i);

    return -1;
}

bool PresetBrowser::isSearching() const
{
    // Text made only of spaces counts as not searching, so no category column is drawn for it.
    return searchBox->getText().trim().isNotEmpty();
}

// The rows are rebuilt first, then the selection is kept when its entry is still listed, moved to
// the loaded preset when that is listed, or else moved to the first preset row, or -1 when no
// preset matches. Searching "pad" while a bass preset is loaded selects the first matching preset,
// for example.
void PresetBrowser::changeListenerCallback (juce::ChangeBroadcaster*)
{
    rows = manager().buildList (searchBox->getText());

    if (selected < 0 || rowOfEntry (selected) < 0)
    {
        const auto current = manager().getCurrentIndex();

        if (current >= 0 && rowOfEntry (current) >= 0)
        {
            selected = current;
        }
        else
        {
            selected = -1;

            for (const auto& row : rows)
            {
                if (! row.isHeader)
                {
                    selected = row.entryIndex;
                    break;
                }
            }
        }
    }

    // Hover is cleared because the row under the mouse may now hold another entry.
    hoverEntry = -1;
    list.updateContent();
    list.repaint();
    showSelectedRow();

    updateRevertKey();
    updateListingNotice();
}

// The layout depends only on whether a notice exists, so a change of wording just repaints, while
// a notice appearing or going also re-lays out the panel.
void PresetBrowser::updateListingNotice()
{
    const auto notice = listingNoticeFor (manager());

    if (notice == listingNotice)
        return;

    // The notice takes room from the list only while there is something to say.
    const auto changesLayout = notice.isEmpty() != listingNotice.isEmpty();
    listingNotice = notice;

    if (changesLayout)
        resized();

    repaint();
}

// The key is touched only when the edited state flips, and a disabled Revert shows the normal
// cursor instead of the pointing hand.
void PresetBrowser::updateRevertKey()
{
    const auto edited = manager().isEdited();

    if (edited != revertKey->enabled)
    {
        revertKey->enabled = edited;
        revertKey->setMouseCursor (edited ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
        revertKey->repaint();
    }
}

// The selection moves over preset rows only. When nothing is selected, the start sits just past
// one end: Up by one lands on the last preset (10 − 1 = 9 of 10) and Down on the first. The result
// is clamped, so the selection does not wrap: Down on the last preset stays there.
void PresetBrowser::moveSelection (int delta)
{
    std::vector<int> presetRows;

    for (size_t i = 0; i < rows.size(); ++i)
        if (! rows[i].isHeader)
            presetRows.push_back (static_cast<int> (i));

    if (presetRows.empty())
        return;

    const auto count = static_cast<int> (presetRows.size());
    const auto selectedRow = rowOfEntry (selected);
    auto position = delta <= 0 ? count : -1;

    for (int i = 0; i < count; ++i)
        if (presetRows[static_cast<size_t> (i)] == selectedRow)
            position = i;

    position = juce::jlimit (0, count - 1, position + delta);
    const auto row = presetRows[static_cast<size_t> (position)];
    selected = rows[static_cast<size_t> (row)].entryIndex;
    hoverEntry = -1;
    showSelectedRow();
    list.repaint();
}

void PresetBrowser::showSelectedRow()
{
    // A list without a size yet would be scrolled as if one row were all it shows; resized() does it then.
    const auto row = rowOfEntry (selected);

    // A missing row means the selected entry is filtered out, so nothing is scrolled.
    if (row < 0 || list.getHeight() <= 0)
        return;

    // The captions just above the row come into view with it, so the first preset row shows the list's top.
    auto firstCaption = row;

    // Walks back over every caption stacked directly above the row.
    while (firstCaption > 0 && rows[static_cast<size_t> (firstCaption - 1)].isHeader)
        --firstCaption;

    // The caption is scrolled to first and the row second, so when both do not fit, the row itself
    // is the one kept in view.
    list.scrollToEnsureRowIsOnscreen (firstCaption);
    list.scrollToEnsureRowIsOnscreen (row);
}

//==============================================================================
int PresetBrowser::getNumRows()
{
    return static_cast<int> (rows.size());
}

// Rows outside the list give an empty name; caption rows give their caption text.
juce::String PresetBrowser::getNameForRow (int row)
{
    if (! juce::isPositiveAndBelow (row, getNumRows()))
        return {};

    return rows[static_cast<size_t> (row)].text;
}

juce::MouseCursor PresetBrowser::getMouseCursorForRow (int row)
{
    if (! juce::isPositiveAndBelow (row, getNumRows()) || rows[static_cast<size_t> (row)].isHeader)
        return juce::MouseCursor::NormalCursor;

    return juce::MouseCursor::PointingHandCursor;
}

void PresetBrowser::paintListBoxItem (int rowNumber, juce::Graphics& g, int width, int height, bool)
{
    if (! juce::isPositiveAndBelow (rowNumber, getNumRows()))
        return;

    const auto& t = theme();
    const auto& row = rows[static_cast<size_t> (rowNumber)];
    const auto w = static_cast<float> (width);
    const auto h = static_cast<float> (height);

    // Captions sit on a baseline 5 px above the row's bottom (23 px in a 28 px row), and a faint
    // rule follows them. The rule starts 8 px after the caption (12 + width + 8) and is (w − 24) −
    // width − 8 long, so it ends at w − 12, the right edge of the caption's box.
    if (row.isHeader)
    {
        const auto font = textFont (11.5f, 2);
        const auto caption = toLabelCase (row.text);
        const auto captionWidth = static_cast<int> (std::ceil (juce::GlyphArrangement::getStringWidth (font, caption)));
        const auto baseline = h - 5.0f;

        g.setFont (font);
        g.setColour (t.textDim);
        drawFittedLine (g, caption, { 12.0f, 0.0f, w - 24.0f, baseline }, juce::Justification::bottomLeft, true);

        g.setColour (t.textDisabled.withMultipliedAlpha (0.6f));
        g.fillRect (juce::Rectangle<float> (static_cast<float> (captionWidth) + 20.0f, baseline - 0.4f * font.getAscent(),
                                            (w - 24.0f) - static_cast<float> (captionWidth) - 8.0f, 1.0f));
        return;
    }

    const auto entry = row.entryIndex;
    const auto isSelected = entry == selected;
    const auto isHover = entry == hoverEntry;
    // The highlight body is inset 4 px at the sides and 1 px at the top and bottom.
    const juce::Rectangle<float> body (4.0f, 1.0f, juce::jmax (w - 8.0f, 0.0f), juce::jmax (h - 2.0f, 0.0f));

    if (isSelected || isHover)
    {
        // The selected row's tint is stronger in the dark skin; a row that is only hovered gets
        // the button-over colour.
        g.setColour (isSelected ? t.activeAccent().withAlpha (isSkin (Skin::instrument) ? 0.16f : 0.22f) : t.buttonOver);
        g.fillRoundedRectangle (body, 5.0f);
    }

    if (isSelected)
    {
        g.setColour (t.activeAccent());
        // The selected row also gets a 3 px accent bar at its left edge.
        g.fillRoundedRectangle ({ 4.0f, 5.0f, 3.0f, juce::jmax (body.getHeight() - 8.0f, 0.0f) }, 1.5f);
    }

    // The body less 20 px of padding holds the name, with a star cell of up to 20 px at its right.
    const auto contentWidth = juce::jmax (body.getWidth() - 20.0f, 0.0f);
    const auto starCell = juce::jmin (contentWidth, 20.0f);
    auto textWidth = contentWidth - starCell;

    // In a row 380 wide and 28 high the body is 372 × 26, contentWidth 352, starCell 20 and
    // textWidth 332, so the star is centred at (14 + 332 + 3 + 7, 1 + 6 + 7) = (356, 14). That
    // lies inside the 30 px zone from x 350 where listBoxItemClicked toggles the favourite.
    const juce::Point<float> starCentre (14.0f + textWidth + (starCell - 14.0f) / 2.0f + 7.0f,
                                         1.0f + (body.getHeight() - 14.0f) / 2.0f + 7.0f);
    const auto star = favouriteStar (starCentre);

    if (manager().isFavourite (entry))
    {
        g.setColour (t.activeAccent());
        g.fillPath (star);
    }
    else
    {
        g.setColour (isHover ? t.textDim : t.textDisabled);
        g.strokePath (star, juce::PathStrokeType (1.2f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    }

    const auto& entries = manager().getEntries();

    // An entry index outside the manager's entries draws no name.
    if (! juce::isPositiveAndBelow (entry, static_cast<int> (entries.size())))
        return;

    const auto& presetEntry = entries[static_cast<size_t> (entry)];

    // While searching, each preset's category is drawn right-aligned before the star, never wider
    // than the text area, and the name gets what is left.
    if (isSearching())
    {
        const auto font = textFont (11.5f, 0);
        const auto category = PresetManager::getCategory (presetEntry);
        const auto categoryWidth = juce::jmin (textWidth, std::ceil (juce::GlyphArrangement::getStringWidth (font, category)) + 6.0f);

        g.setFont (font);
        g.setColour (t.textFaint);
        drawFittedLine (g, category, { 14.0f + textWidth - categoryWidth, 1.0f, categoryWidth, body.getHeight() },
                        juce::Justification::centredRight, true);
        textWidth -= categoryWidth;
    }

    // The loaded preset is drawn in the accent colour, which is separate from the selection
    // highlight, so the two can sit on different rows.
    const auto isLoaded = entry == manager().getCurrentIndex();
    g.setColour (isLoaded ? t.activeAccent() : t.text);
    g.setFont (textFont (13.5f, isLoaded ? 2 : 0));
    drawFittedText (g, presetEntry.name,
                    juce::Rectangle<float> (14.0f, 1.0f, textWidth, body.getHeight()).toNearestInt(),
                    juce::Justification::centredLeft, 1, 0.0f);
}

void PresetBrowser::listBoxItemClicked (int row, const juce::MouseEvent& e)
{
    if (! juce::isPositiveAndBelow (row, getNumRows()) || rows[static_cast<size_t> (row)].isHeader)
        return;

    const auto entry = rows[static_cast<size_t> (row)].entryIndex;
    // The click selects the entry even when loading it then fails.
    selected = entry;

    const auto rowWidth = e.eventComponent != nullptr ? e.eventComponent->getWidth() : list.getVisibleRowWidth();

    // The last 30 px of the row toggle the favourite and anything left of them loads; a loaded
    // preset leaves the panel open, unlike Enter.
    if (e.x >= rowWidth - starZoneWidth)
        toggleFavouriteOf (entry);
    else
        loadIfStillThere (entry);

    list.repaint();
}

void PresetBrowser::toggleFavouriteOf (int entry)
{
    using Result = PresetManager::FavouriteResult;
    // The requested state is the opposite of the current one, and a stored change needs no
    // message.
    const auto on = ! manager().isFavourite (entry);
    const auto result = manager().setFavouriteWithResult (entry, on);

    if (result == Result::stored)
        return;

    const juce::String what = on ? "The preset could not be added to the favourites: "
                                 : "The preset could not be removed from the favourites: ";

    // Every file that is not changed is left as it is rather than replaced by what this instance knows of it.
    const auto why = [result]() -> juce::String
    {
        switch (result)
        {
            case Result::notAPreset:
                return "it is no longer in the list.";
            case Result::nameHoldsLineBreak:
                return "its name holds a line break, and the favourites file keeps one name per line.";
            case Result::fileUnreadable:
                return "the favourites file could not be read (it may be too large or not a plain file), "
                       "so it is left unchanged.";
            case Result::fileNotRewritable:
                return "the favourites file is not saved as UTF-8 text (it may be UTF-16 or not text at all), "
                       "so it is left unchanged rather than rewritten with its names altered. Saved as UTF-8 in a "
                       "text editor, it can be changed here again.";
            case Result::tooLarge:
                return "the favourites file would grow past 1 MiB, more than is read back, so it is left unchanged.";
            // A failed write, along with any other result, falls through to the message about the
            // folder not being writable.
            case Result::writeFailed:
            case Result::stored:
                break;
        }

        return "the presets folder cannot be written.";
    };

    reportFailure (what + why());
}

// Returns true only when the preset was loaded; factory presets skip the file check.
bool PresetBrowser::loadIfStillThere (int entry)
{
    const auto& entries = manager().getEntries();

    if (! juce::isPositiveAndBelow (entry, static_cast<int> (entries.size())))
        return false;

    // Another program may have moved or deleted the file since the list was read.
    if (const auto& preset = entries[static_cast<size_t> (entry)]; ! preset.isFactory && ! preset.file.existsAsFile())
    {
        // The name is copied first so the message does not depend on the entries after rescan().
        const auto name = preset.name;
        manager().rescan();
        reportFailure ("The preset " + quoted (name)
                       + " is gone: its file was moved or deleted. The list has been read again.");
        return false;
    }

    if (manager().loadPreset (entry))
        return true;

    reportFailure ("The preset " + quoted (entries[static_cast<size_t> (entry)].name)
                   + " could not be read: its file is damaged, too large or not a preset of this product.");
    return false;
}

//==============================================================================
void PresetBrowser::mouseMove (const juce::MouseEvent& e)
{
    // The global listener also delivers moves from everywhere, so only events from the list and
    // its rows count; positions outside the list clear the hover.
    if (e.eventComponent == nullptr || (e.eventComponent != &list && ! list.isParentOf (e.eventComponent)))
        return;

    const auto position = e.getEventRelativeTo (&list).getPosition();
    auto entry = -1;

    if (list.getLocalBounds().contains (position))
    {
        const auto row = list.getRowContainingPosition (position.x, position.y);

        if (juce::isPositiveAndBelow (row, getNumRows()) && ! rows[static_cast<size_t> (row)].isHeader)
            entry = rows[static_cast<size_t> (row)].entryIndex;
    }

    if (entry != hoverEntry)
    {
        hoverEntry = entry;
        list.repaint();
    }
}

// Leaving the list or one of its rows clears the hover; exits from other components are ignored.
void PresetBrowser::mouseExit (const juce::MouseEvent& e)
{
    if (e.eventComponent == nullptr || (e.eventComponent != &list && ! list.isParentOf (e.eventComponent)))
        return;

    if (hoverEntry >= 0)
    {
        hoverEntry = -1;
        list.repaint();
    }
}

void PresetBrowser::mouseDown (const juce::MouseEvent& e)
{
    // A click while a notice or prompt is up over the editor (dismissing it, or one that the modal window swallows)
    // is not meant for the browser, which stays open behind its own notices. A modal window elsewhere, such as the
    // menu that a dropdown opened on this very click before the click reached here, does not keep it open.
    if (actionsMenuOpen || isBlockedByModalInOwnWindow())
        return;

    auto* component = e.eventComponent;

    // Clicks inside the panel are ignored, and so are clicks on the anchor, which are left to the
    // anchor: in the header, a second call to showPresetBrowser closes an open browser itself.
    if (component == nullptr || component == this || isParentOf (component)
        || component == &anchor || anchor.isParentOf (component))
        return;

    // Pop-up menus and other windows are not "outside": only a click in the browser's own window closes it.
    if (component->getTopLevelComponent() == getTopLevelComponent())
        close();
}

// Counts a modal component only when it is neither the browser nor one of its parents and sits in
// the browser's own top-level window; the header's prompts and notices, added to that top-level
// component, qualify.
bool PresetBrowser::isBlockedByModalInOwnWindow() const
{
    auto& modals = *juce::ModalComponentManager::getInstance();

    for (int i = 0; i < modals.getNumModalComponents(); ++i)
        if (auto* modal = modals.getModalComponent (i); modal != nullptr && modal != this && ! modal->isParentOf (this)
                                                        && modal->getTopLevelComponent() == getTopLevelComponent())
            return true;

    return false;
}

void PresetBrowser::close()
{
    // The owner deletes the browser one message later. Until then the search box must be no place for the keyboard
    // focus to return to: a window that regains the focus (an editor embedded in a host's window does so after
    // clicks) hands it back to the component that had it last, and would take it from a prompt opened meanwhile.
    searchBox->setWantsKeyboardFocus (false);

    if (searchBox->hasKeyboardFocus (true))
        searchBox->giveAwayKeyboardFocus();

    if (onClose)
        onClose();
}

// Colours come from theme() at paint time, so a repaint is enough to take up a new look.
void PresetBrowser::lookAndFeelChanged()
{
    repaint();
}

//==============================================================================
void PresetBrowser::paint (juce::Graphics& g)
{
    const auto& t = theme();
    const auto bounds = getLocalBounds().toFloat();
    // The body is inset 2 px from the bounds; corner radius, fill and outline thickness depend on
    // the skin.
    const juce::Rectangle<float> body (bounds.getX() + 2.0f, bounds.getY() + 2.0f,
                                       juce::jmax (bounds.getWidth() - 4.0f, 0.0f),
                                       juce::jmax (bounds.getHeight() - 4.0f, 0.0f));
    const auto instrument = isSkin (Skin::instrument);
    const auto corner = instrument ? 4.0f : 12.0f;

    juce::DropShadow (juce::Colours::black.withAlpha (0.35f), 10, { 0, 3 }).drawForRectangle (g, body.toNearestInt());

    g.setColour (instrument ? t.widget : t.menu);
    g.fillRoundedRectangle (body, corner);

    g.setColour (instrument ? t.text : t.outlineStrong);
    g.drawRoundedRectangle ({ body.getX() + 0.5f, body.getY() + 0.5f, juce::jmax (body.getWidth() - 1.0f, 0.0f),
                              juce::jmax (body.getHeight() - 1.0f, 0.0f) },
                            corner, instrument ? 1.5f : 1.0f);

    if (listingNotice.isNotEmpty())
    {
        g.setFont (textFont (11.5f, 0));
        g.setColour (t.textDim);
        // The notice gets at most two lines in the area that resized() keeps for it.
        drawFittedText (g, listingNotice, noticeArea, juce::Justification::centredLeft, 2, 0.9f);
    }
}

// From the top come the 32 px search box and an 8 px gap; from the bottom the 28 px keys, a gap
// and, while there is a notice, 30 px for it and another gap; the list takes the rest. Each cut is
// capped by the height left, so a tiny panel never gets negative sizes. At 416 px high the list
// gets 396 − 32 − 8 − 28 − 8 = 320 px, or 282 with a notice.
void PresetBrowser::resized()
{
    auto inner = getLocalBounds().reduced (panelInset);
    inner.setSize (juce::jmax (inner.getWidth(), 0), juce::jmax (inner.getHeight(), 0));

    searchBox->setBounds (inner.removeFromTop (juce::jmin (inner.getHeight(), searchHeight)));
    inner.removeFromTop (juce::jmin (inner.getHeight(), sectionGap));
    auto keyRow = inner.removeFromBottom (juce::jmin (inner.getHeight(), keyHeight));
    inner.removeFromBottom (juce::jmin (inner.getHeight(), sectionGap));

    if (listingNotice.isNotEmpty())
    {
        noticeArea = inner.removeFromBottom (juce::jmin (inner.getHeight(), noticeHeight)).reduced (4, 0);
        inner.removeFromBottom (juce::jmin (inner.getHeight(), sectionGap));
    }
    else
    {
        noticeArea = {};
    }

    // The first time the list has a height, it scrolls to the top and then to the selection, since
    // showSelectedRow did nothing while the height was zero.
    const auto firstSize = list.getHeight() <= 0;
    list.setBounds (inner);

    if (firstSize)
    {
        list.getViewport()->setViewPosition (0, 0);
        showSelectedRow();
    }

    // At 400 px wide the key row is 380, so each key is (380 − 24) / 5 = 71 px, and the one spare
    // pixel stays at the right end.
    const auto keyWidth = juce::jmax (0, (keyRow.getWidth() - (numKeys - 1) * keyGap) / numKeys);

    for (auto* key : { defaultKey.get(), initKey.get(), revertKey.get(), saveKey.get(), moreKey.get() })
    {
        key->setBounds (keyRow.removeFromLeft (juce::jmin (keyRow.getWidth(), keyWidth)));
        keyRow.removeFromLeft (juce::jmin (keyRow.getWidth(), keyGap));
    }
}

//==============================================================================
juce::PopupMenu PresetBrowser::buildActionsMenu() const
{
    // The menu acts on the loaded preset, not the selected row. Favourite, rename and delete
    // appear only when a preset is loaded, and rename and delete only for a user preset.
    const auto& presets = manager();
    const auto index = presets.getCurrentIndex();
    const auto name = quoted (presets.getCurrentName());
    juce::PopupMenu menu;

    if (index >= 0)
    {
        menu.addItem (toggleFavourite, presets.isFavourite (index) ? "Remove " + name + " from favourites"
                                                                   : "Add " + name + " to favourites");

        if (! presets.getEntries()[static_cast<size_t> (index)].isFactory)
        {
            menu.addItem (renamePreset, "Rename " + name + "...");
            menu.addItem (deletePreset, "Delete " + name + " (to Recycle Bin)");
        }

        menu.addSeparator();
    }

    menu.addItem (useAsDefault, "Use current settings as Default");

    if (presets.hasUserDefault())
        menu.addItem (resetDefault, "Reset Default to Init");

    menu.addItem (showFolder, "Show presets folder");
    return menu;
}

void PresetBrowser::showActionsMenu()
{
    const auto index = manager().getCurrentIndex();
    // While the flag is set, mouseDown does not close the panel for the menu's own clicks;
    // performAction clears it whatever the result, 0 included.
    actionsMenuOpen = true;

    // The index is captured when the menu opens, so the action applies to that preset even if
    // another one loads meanwhile; the weak reference drops the result if the browser is deleted
    // first.
    buildActionsMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (moreKey.get()),
                                      [safeThis = juce::WeakReference<PresetBrowser> (this), index] (int result)
                                      {
                                          if (auto* browser = safeThis.get())
                                              browser->performAction (result, index);
                                      });
}

void PresetBrowser::performAction (int result, int entryIndex)
{
    actionsMenuOpen = false;
    auto& presets = manager();

    switch (result)
    {
        case toggleFavourite:
            toggleFavouriteOf (entryIndex);
            break;

        case renamePreset:
        {
            // As with Save, the callback is copied before close(), and the prompt opens after the
            // close.
            const auto rename = onRename;
            close();

            if (rename)
                rename (entryIndex);
            break;
        }

        case deletePreset:
            if (! presets.deleteUserPreset (entryIndex))
                reportFailure ("The preset could not be moved to the trash.");
            break;

        case useAsDefault:
            // The Default is loaded only after it has been saved, so the loaded preset then
            // matches the new Default.
            if (presets.saveAsDefault())
                presets.loadDefault();
            else
                reportFailure ("The current settings could not be saved as the Default preset.");
            break;

        case resetDefault:
            if (! presets.deleteUserDefault())
                reportFailure ("The Default preset could not be moved to the trash.");
            break;

        case showFolder:
        {
            const auto folder = presets.getUserPresetFolder();

            // The folder is created when it is missing; opening it uses the system's default
            // handler for a folder.
            if (! folder.isDirectory() && ! folder.createDirectory().wasOk())
                reportFailure ("The presets folder could not be created.");
            else
                folder.startAsProcess();
            break;
        }

        default:
            break;
    }

    // Resetting the Default changes what Revert would go back to without a change message.
    updateRevertKey();
}

// The owner's handler is used when set (the header shows its own warning titled "Presets");
// otherwise a plain asynchronous warning with no callback is shown.
void PresetBrowser::reportFailure (const juce::String& message)
{
    if (onFailure)
    {
        onFailure (message);
        return;
    }

    juce::AlertWindow::showAsync (juce::MessageBoxOptions()
                                      .withIconType (juce::MessageBoxIconType::WarningIcon)
                                      .withTitle ("Presets")
                                      .withMessage (message)
                                      .withButton ("OK"),
                                  nullptr);
}
} // namespace corvel
