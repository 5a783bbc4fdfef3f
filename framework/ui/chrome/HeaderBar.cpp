/*
 * Builds, lays out and paints the editor's header strip, and keeps its controls in step with the
 * processor. The constructor wires each button to the processor's preset manager, undo manager or
 * A/B store, registers for their broadcasts and starts a timer. changeListenerCallback then copies
 * the preset name, the edited flag, undo/redo availability and the active A/B slot into the
 * controls, while the timer only re-reads the edited flag. resized sets brandArea and every
 * child's bounds, and paint draws the brand block and the preset group backdrop for the current
 * skin from those bounds, so a layout must come before painting.
 */
#include "framework/ui/chrome/HeaderBar.h"

#include "framework/processor/CorvelProcessor.h"
#include "framework/ui/look/ControlHelpers.h"
#include "framework/ui/look/EmbeddedResources.h"
#include "framework/ui/look/Fonts.h"
#include "framework/ui/look/Icons.h"
#include "framework/ui/chrome/PresetBrowser.h"
#include "framework/ui/look/TextDrawing.h"

#include <cmath>

namespace corvel
{
namespace
{
constexpr int editedCheckHz = 4; // the edited mark follows parameter changes within 250 ms

// Layout, in the bar's coordinates at the base size.
constexpr int sideInset = 12, topInset = 8;
// One brand width per skin, picked in resized and cut down to the inner width when the bar is
// narrower.
constexpr int instrumentBrandWidth = 330, studioBrandWidth = 200, mirelBrandWidth = 300;
constexpr int settingsWidth = 30, buttonWidth = 28, maxChipHeight = 28;
constexpr int instrumentChipWidth = 40, chipWidth = 30;
// Offsets inside the 330-wide preset group: previous at 0..28, the field at 32..270, next at
// 274..302 and save at 302..330, which ends exactly at presetGroupWidth.
constexpr int presetGroupWidth = 330, presetFieldOffset = 32, presetFieldWidth = 238;
constexpr int nextOffset = 274, saveOffset = 302;

// The mirel brand block.
constexpr float logoCellWidth = 46.0f, maxLogoHeight = 42.0f;
constexpr float wordSize = 31.0f;
constexpr float wordTilt = -juce::MathConstants<float>::pi / 60.0f; // three degrees up to the right
// The word's baseline sits below the brand area's vertical centre by this share of the font's
// ascent.
constexpr float wordBaselineFromAscent = 0.36f;
// The category line gets the top 52% of the brand height and the maker line gets the rest.
constexpr float categoryBandShare = 0.52f;
constexpr int groupClearance = 4; // the brand block's ink stays this far left of the preset group's outline

constexpr const char* makerName = "Tamsel Engineering";
constexpr const char* logoFile = "tamsel-b.png";

float textWidth (const juce::Font& font, const juce::String& text)
{
    return juce::GlyphArrangement::getStringWidth (font, text);
}

// Rounds up so that comparisons with integer widths never count a name as fitting when its ink is
// a fraction wider.
int ceilWidth (const juce::Font& font, const juce::String& text)
{
    return static_cast<int> (std::ceil (textWidth (font, text)));
}

// The redo icon: scaling x by -1 maps a path in x 0..24 to -24..0, and the 24 translation moves it
// back into 0..24, mirrored.
juce::Path mirroredUndoIcon()
{
    auto icon = undoIcon();
    icon.applyTransform (juce::AffineTransform::scale (-1.0f, 1.0f).translated (24.0f, 0.0f));
    return icon;
}

// Shared by both chips, so hovering either one shows the same footer line.
constexpr const char* abHelp = "A/B: switch between two settings to compare them";

/** Places controls from the right end of a span: each takes min(remaining, its width). */
struct RightToLeft
{
    // left is the span's left edge and remaining is the width still free; taken rectangles stack
    // leftwards from the right end.
    int left, remaining;

    // Example: left 312, remaining 576, take(30) gives w 30, remaining 546 and x 858. Once
    // remaining reaches 0, every later take returns a zero-width rectangle at left.
    juce::Rectangle<int> take (int width, int y, int height)
    {
        const auto w = juce::jmin (remaining, width);
        remaining -= w;
        return { left + remaining, y, w, height };
    }

    // Clamped so that remaining never goes below zero.
    void gap (int width) { remaining -= juce::jmin (remaining, width); }
};
} // namespace

//==============================================================================
HeaderBar::PresetField::PresetField()
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    corvel::setHelpText (*this, "Presets: click to browse and search; * = edited (Revert in the panel)");
}

// onClick is optional; the header sets it to toggle the preset browser.
void HeaderBar::PresetField::mouseDown (const juce::MouseEvent&)
{
    if (onClick)
        onClick();
}

// hover only drives the highlight drawn in paint.
void HeaderBar::PresetField::mouseEnter (const juce::MouseEvent&)
{
    hover = true;
    repaint();
}

void HeaderBar::PresetField::mouseExit (const juce::MouseEvent&)
{
    hover = false;
    repaint();
}

// Returns the name unchanged when it is empty or fits. Otherwise the result always ends in "...",
// with at least one character kept even when that still overflows.
juce::String HeaderBar::PresetField::elide (const juce::String& fullName, const juce::Font& font, float availableWidth)
{
    if (fullName.isEmpty() || availableWidth >= static_cast<float> (ceilWidth (font, fullName)))
        return fullName;

    // The longest prefix of at least one character that fits with the dots, found by halving: a
    // prefix is never narrower than a shorter one, and each measure costs the prefix's length.
    auto fitting = 1, tooLong = fullName.length();

    // Invariant: a prefix of length fitting fits (or is the one-character floor), and one of
    // length tooLong does not; tooLong starts at the full length because that is known not to fit.
    while (tooLong - fitting > 1)
    {
        const auto middle = fitting + (tooLong - fitting) / 2;

        if (availableWidth < textWidth (font, fullName.substring (0, middle) + "..."))
            tooLong = middle;
        else
            fitting = middle;
    }

    // Trailing spaces are trimmed so the dots follow a visible character.
    return fullName.substring (0, fitting).trimEnd() + "...";
}

// Horizontal layout: 10 px padding on each side, the chevron in the last 12 px of the text area,
// and a 4 px gap before it. Example: width 238 gives a text area of 218, the chevron at x
// 216..228, and tw 202 for the name.
void HeaderBar::PresetField::paint (juce::Graphics& g)
{
    const auto& t = theme();
    const auto bounds = getLocalBounds().toFloat();
    const auto x = bounds.getX(), y = bounds.getY(), w = bounds.getWidth(), h = bounds.getHeight();
    const bool mirelSkin = isSkin (Skin::mirel);

    if (hover)
    {
        g.setColour (isSkin (Skin::instrument) ? juce::Colours::black.withAlpha (0.05f) : t.button.withAlpha (0.7f));
        g.fillRoundedRectangle (bounds, 5.0f);
    }

    const auto textArea = juce::jmax (w - 20.0f, 0.0f);
    const auto chevronCell = juce::jmin (textArea, 12.0f);
    strokeIcon (g, threePointPath ({ 6.0f, 9.0f }, { 12.0f, 15.0f }, { 18.0f, 9.0f }),
                { x + 10.0f + textArea - chevronCell, y, chevronCell, h }, t.textDim, 1.8f);

    auto tw = textArea - chevronCell;
    tw -= juce::jmin (tw, 4.0f);

    const auto nameFont = mirelSkin ? interFont (14.0f, 1) : geistFont (15.68f, 1, false);
    const auto markFont = mirelSkin ? interFont (15.0f, 3) : geistFont (16.8f, 3, false);
    // The star's width plus its 3 px gap. It is reserved twice in the elide width, so the centred
    // name still leaves room for the star on its right.
    const auto mark = edited ? static_cast<float> (ceilWidth (markFont, "*") + 3) : 0.0f;

    const auto shown = elide (name, nameFont, tw - 2.0f * mark);
    const auto nameWidth = static_cast<float> (ceilWidth (nameFont, shown));
    const auto nameX = x + 10.0f + tw / 2.0f - nameWidth / 2.0f;
    // Centres the span between ascent and descent on the field's midline, rounded to whole pixels.
    const auto baseline = juce::roundToInt (y + h / 2.0f + (nameFont.getAscent() - nameFont.getDescent()) / 2.0f);

    g.setFont (nameFont);
    g.setColour (t.text);
    drawTextLine (g, shown, juce::roundToInt (nameX), baseline, juce::Justification::left);

    if (edited)
    {
        g.setFont (markFont);
        g.setColour (t.activeAccent());
        drawTextLine (g, "*", juce::roundToInt (nameX + nameWidth + 3.0f), baseline, juce::Justification::left);
    }
}

//==============================================================================
HeaderBar::HeaderBar (CorvelProcessor& p, const juce::String& productShortName)
    : processor (p),
      shortName (productShortName),
      presetField (std::make_unique<PresetField>()),
      previousButton (previousIcon(), "Previous preset"),
      nextButton (nextIcon(), "Next preset"),
      saveButton (saveIcon(), "Save: store the current settings as a user preset"),
      undoButton (undoIcon(), "Undo"),
      redoButton (mirroredUndoIcon(), "Redo"),
      chipA ("A", nullptr, nullptr),
      chipB ("B", nullptr, nullptr),
      copyButton (copyIcon(), "Copy A to B (or B to A)"),
      settingsButton (settingsIcon(), "Settings: interface size, skin and default preset")
{
    corvel::setHelpText (chipA, abHelp);
    corvel::setHelpText (chipB, abHelp);

    for (auto* c : std::initializer_list<juce::Component*> { presetField.get(), &previousButton, &nextButton,
                                                             &saveButton, &undoButton, &redoButton, &chipA, &chipB,
                                                             &copyButton, &settingsButton })
        addAndMakeVisible (c);

    // An empty search opens the browser unfiltered; a second click closes it.
    presetField->onClick = [this] { showPresetBrowser ({}); };
    previousButton.onClick = [this] { processor.presetManager.step (-1); };
    nextButton.onClick = [this] { processor.presetManager.step (+1); };
    saveButton.onClick = [this] { showSaveDialog(); };
    undoButton.onClick = [this] { processor.undo(); };
    redoButton.onClick = [this] { processor.redo(); };
    // The toggle's own bool is ignored: the store's active slot decides, and the direct refresh
    // sets both chips from it at once rather than waiting for a broadcast.
    chipA.onToggle = [this] (bool)
    {
        processor.abCompare.select (0);
        changeListenerCallback (nullptr);
    };
    chipB.onToggle = [this] (bool)
    {
        processor.abCompare.select (1);
        changeListenerCallback (nullptr);
    };
    copyButton.onClick = [this] { processor.abCompare.copyToOther(); };
    settingsButton.onClick = [this] { showSettingsMenu(); };

    // Registering with all three broadcasters and then calling the refresh with nullptr makes the
    // controls show the processor's state from the start.
    processor.presetManager.addChangeListener (this);
    startTimerHz (editedCheckHz);
    processor.undoManager.addChangeListener (this);
    processor.abCompare.addChangeListener (this);
    changeListenerCallback (nullptr);
}

// Listener registrations are removed here so no later broadcast reaches a destroyed header; the
// owned browser and windows are released explicitly.
HeaderBar::~HeaderBar()
{
    browser.reset();
    processor.presetManager.removeChangeListener (this);
    processor.undoManager.removeChangeListener (this);
    processor.abCompare.removeChangeListener (this);
    logo = {};
    prompt.reset();
    notice.reset();
}

// The broadcaster argument is ignored: every call refreshes the preset field, undo/redo and both
// chips from all three sources.
void HeaderBar::changeListenerCallback (juce::ChangeBroadcaster*)
{
    presetField->name = processor.presetManager.getCurrentName();
    presetField->edited = processor.presetManager.isEdited();
    presetField->repaint();

    undoButton.active = processor.undoManager.canUndo();
    undoButton.repaint();
    redoButton.active = processor.undoManager.canRedo();
    redoButton.repaint();

    const auto slot = processor.abCompare.getActive();

    // Exactly one chip is on, the one whose index equals the active slot; onAmount's target
    // follows it as 1 or 0.
    for (auto [chip, index] : { std::pair { &chipA, 0 }, std::pair { &chipB, 1 } })
    {
        chip->on = slot == index;
        chip->onAmount.target = chip->on ? 1.0f : 0.0f;
        chip->repaint();
    }
}

// Repaints only when the edited flag actually changed, so the timer costs nothing while the flag
// is steady.
void HeaderBar::timerCallback()
{
    const auto edited = processor.presetManager.isEdited();

    if (edited != presetField->edited)
    {
        presetField->edited = edited;
        presetField->repaint();
    }
}

//==============================================================================
void HeaderBar::resized()
{
    // The settings menu's items are settled by the first layout: the skin rule is the process's, and products
    // add their items before their editor is laid out.
    corvel::setHelpText (settingsButton, settingsHelpText());

    const auto inner = getLocalBounds().reduced (sideInset, topInset);
    const auto innerWidth = juce::jmax (inner.getWidth(), 0);
    const auto innerHeight = juce::jmax (inner.getHeight(), 0);
    // Buttons are 2 px shorter than the inner height, and never negative.
    const auto h = juce::jmax (innerHeight - 2, 0);
    const auto y = inner.getY();

    const auto brandWidth = isSkin (Skin::instrument) ? instrumentBrandWidth
                          : isSkin (Skin::studio)     ? studioBrandWidth
                                                      : mirelBrandWidth;
    // brandArea is also read by the three painters.
    brandArea = { inner.getX(), y, juce::jmin (innerWidth, brandWidth), h };

    // The span starts at the brand area's right edge, so the right-hand controls never overlap it.
    // Example: width 900 gives inner x 12 and width 876, so the mirel span has left 312 and
    // remaining 576, and settings lands at 858..888.
    RightToLeft span { brandArea.getRight(), innerWidth - brandArea.getWidth() };
    const auto chipW = isSkin (Skin::instrument) ? instrumentChipWidth : chipWidth;
    // Chips are at most 28 high and centred vertically in the button height.
    const auto chipH = juce::jmin (h, maxChipHeight);
    const auto chipY = y + (h - chipH) / 2;

    settingsButton.setBounds (span.take (settingsWidth, y, h));
    span.gap (12);
    copyButton.setBounds (span.take (buttonWidth, y, h));
    span.gap (4);
    chipB.setBounds (span.take (chipW, chipY, chipH));
    span.gap (4);
    chipA.setBounds (span.take (chipW, chipY, chipH));
    span.gap (16);
    redoButton.setBounds (span.take (buttonWidth, y, h));
    span.gap (2);
    undoButton.setBounds (span.take (buttonWidth, y, h));

    // The group is centred on the whole bar, not on the span, so it can reach into the brand area;
    // paintMirel clips its brand block short of it. Example: width 900 puts previous at 285 and
    // save ending at 615.
    const auto x0 = (getWidth() - presetGroupWidth) / 2;
    previousButton.setBounds (x0, y, buttonWidth, h);
    presetField->setBounds (x0 + presetFieldOffset, y, presetFieldWidth, h);
    nextButton.setBounds (x0 + nextOffset, y, buttonWidth, h);
    saveButton.setBounds (x0 + saveOffset, y, buttonWidth, h);
}

// Controls with empty bounds are skipped, so before the first layout the result is empty. The next
// button is left out, but it lies between the field and save and so inside the union.
juce::Rectangle<int> HeaderBar::presetGroupBounds() const
{
    juce::Rectangle<int> group;

    for (const auto* c : { static_cast<const juce::Component*> (presetField.get()),
                           static_cast<const juce::Component*> (&previousButton),
                           static_cast<const juce::Component*> (&saveButton) })
        if (! c->getBounds().isEmpty())
            group = group.isEmpty() ? c->getBounds() : group.getUnion (c->getBounds());

    return group;
}

//==============================================================================
void HeaderBar::paint (juce::Graphics& g)
{
    if (isSkin (Skin::mirel))
        paintMirel (g);
    else if (isSkin (Skin::instrument))
        paintInstrument (g);
    else
        paintStudio (g);
}

void HeaderBar::decodeLogoOnce()
{
    if (logoLoaded)
        return;

    // Set before decoding, so a missing resource or a failed decode is not retried on every paint.
    logoLoaded = true;

    if (const auto resource = embeddedResource (logoFile); resource.isValid())
        logo = juce::ImageFileFormat::loadFrom (resource.data, resource.size);
}

void HeaderBar::paintMirel (juce::Graphics& g)
{
    const auto& t = theme();
    const auto b = brandArea.toFloat();
    const auto bx = b.getX(), by = b.getY(), bw = b.getWidth(), bh = b.getHeight();
    const auto width = static_cast<float> (getWidth());

    g.fillAll (mirel::colours::surfaceBlack);
    g.setColour (t.outline);
    g.fillRect (0.0f, static_cast<float> (getHeight() - 1), width, 1.0f);

    // The preset group is centred in the whole bar and the brand area reaches under it: everything of the brand
    // block is cut off short of the group's outline, and its text lines are elided there.
    const auto group = presetGroupBounds();
    // Example: a group starting at 285 gives a brand limit of 281. With no group yet, the whole
    // width is allowed.
    const auto brandRight = juce::jmax (group.isEmpty() ? getWidth() : group.getX() - groupClearance, 0);
    const auto brandLimit = static_cast<float> (brandRight);

    decodeLogoOnce();
    // The saved state scopes the clip to the brand block; the group outline is drawn after the
    // restore, unclipped.
    g.saveState();
    g.reduceClipRegion (0, 0, brandRight, getHeight());
    const auto cell = juce::jmin (bw, logoCellWidth);

    if (logo.isValid())
    {
        // At most 42 high and 8 less than the brand height, with the width keeping the image's
        // aspect. Example: a 200x100 image at height 42 is 84 wide, centred on the 46 cell and
        // spilling past it.
        const auto logoHeight = juce::jmin (maxLogoHeight, bh - 8.0f);
        const auto logoWidth = static_cast<float> (logo.getWidth()) * logoHeight / static_cast<float> (logo.getHeight());
        g.setColour (juce::Colours::black);
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        g.drawImage (logo, { bx + cell / 2.0f - logoWidth / 2.0f, by + bh / 2.0f - logoHeight / 2.0f, logoWidth, logoHeight },
                     juce::RectanglePlacement::stretchToFit);
    }

    // rest is the brand width still unused; each piece takes min(rest, its width), so a narrow
    // area shrinks the later pieces to zero instead of going negative.
    auto rest = bw - cell;
    auto gap = juce::jmin (rest, 8.0f);
    const auto wordX = bx + cell + gap;
    rest -= gap;

    const auto wordFont = handwrittenFont (wordSize, true);
    const juce::String word ("Kestrin");
    const auto wordCell = juce::jmin (rest, std::ceil (textWidth (wordFont, word)) + 8.0f);
    rest -= wordCell;

    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (wordFont, word, wordX, by + bh / 2.0f + wordBaselineFromAscent * wordFont.getAscent());
    juce::Path wordPath;
    glyphs.createPath (wordPath);
    // The word path is rotated about the centre of its cell at mid height, and the gradient is
    // fitted to the rotated bounds.
    wordPath.applyTransform (juce::AffineTransform::rotation (wordTilt, wordX + wordCell / 2.0f, by + bh / 2.0f));
    g.setGradientFill (mirel::metalGradient (wordPath.getBounds(), 1.0f));
    g.fillPath (wordPath);

    gap = juce::jmin (rest, 10.0f);
    const auto textX = wordX + wordCell + gap;
    // Limited both by what the brand area has left and by the clearance before the group, and
    // never negative.
    const auto textW = juce::jmax (juce::jmin (rest - gap, brandLimit - textX), 0.0f);

    g.setFont (interFont (14.0f, 3));
    g.setColour (t.text);
    drawFittedLine (g, productCategory (shortName), { textX, by, textW, categoryBandShare * bh },
                    juce::Justification::bottomLeft, true);

    g.setFont (interFont (11.0f, 2));
    g.setColour (t.textFaint);
    drawFittedLine (g, makerName, { textX, by + categoryBandShare * bh, textW, (1.0f - categoryBandShare) * bh },
                    juce::Justification::topLeft, true);

    g.restoreState();
    const auto outline = group.toFloat();
    g.setColour (t.outline);
    // The half-pixel inset and 1 px reduction keep the 1 px stroke inside the group's bounds.
    g.drawRoundedRectangle (outline.getX() + 0.5f, outline.getY() + 0.5f, juce::jmax (outline.getWidth() - 1.0f, 0.0f),
                            juce::jmax (outline.getHeight() - 1.0f, 0.0f), 4.0f, 1.0f);
}

// Steps down one point at a time from 26. Example: a title that first fits at 23 gets 23; one that
// fits nowhere gets 17.
float HeaderBar::instrumentTitleSize (int availableWidth, const juce::String& title)
{
    // Below 17 the extra-bold title fills in and stops reading as a word: a title that still does not fit is
    // drawn at 17 and runs on.
    constexpr float largest = 26.0f, smallest = 17.0f;
    auto size = largest;

    while (size > smallest && availableWidth < ceilWidth (titleFont (size, 800.0f), title))
        size -= 1.0f;

    return size;
}

void HeaderBar::paintInstrument (juce::Graphics& g)
{
    const auto& t = theme();
    const auto b = brandArea.toFloat();
    const auto bx = b.getX(), by = b.getY(), bw = b.getWidth(), bh = b.getHeight();

    const auto cell = juce::jmin (bw, 26.0f);
    strokeIcon (g, productGlyph (shortName), { bx + (cell - 24.0f) / 2.0f, by + (bh - 24.0f) / 2.0f, 24.0f, 24.0f },
                t.text, 2.1f);

    const auto titleX = bx + cell + juce::jmin (bw - cell, 10.0f);
    const auto title = productCategory (shortName).toLowerCase();
    // The title may run up to 16 px short of the previous button.
    const auto available = static_cast<int> (static_cast<float> (previousButton.getX() - 16) - titleX);

    const auto font = titleFont (instrumentTitleSize (available, title), 800.0f);
    g.setFont (font);
    g.setColour (t.text);
    drawTextLine (g, title, juce::roundToInt (titleX),
                  juce::roundToInt (by + bh / 2.0f + (font.getAscent() - font.getDescent()) / 2.0f),
                  juce::Justification::left);

    const auto makerFont = geistFont (12.88f, 1, false);
    const juce::String makerWord ("corvel audio");
    // The gap between save and undo, less 14 px of left padding and 12 px more. The maker word is
    // drawn only when it fits whole.
    const auto makerSpace = undoButton.getX() - saveButton.getRight() - 26;

    if (makerSpace >= ceilWidth (makerFont, makerWord))
    {
        g.setFont (makerFont);
        g.setColour (t.textDim);
        drawFittedLine (g, makerWord,
                        { static_cast<float> (saveButton.getRight() + 14), 0.0f, static_cast<float> (makerSpace),
                          static_cast<float> (getHeight()) },
                        juce::Justification::centredRight, true);
    }

    g.setColour (t.text);
    g.fillRect (0.0f, static_cast<float> (getHeight() - 2), static_cast<float> (getWidth()), 1.5f);

    const auto group = presetGroupBounds().toFloat();
    // The pill is 3 px shorter than the group and drawn behind its controls.
    drawPill (g, group.withHeight (juce::jmax (group.getHeight() - 3.0f, 0.0f)), 4.0f, t.button, 0.0f);
}

void HeaderBar::paintStudio (juce::Graphics& g)
{
    const auto& t = theme();
    const auto b = brandArea.toFloat();
    const auto bx = b.getX(), by = b.getY(), bw = b.getWidth(), bh = b.getHeight();
    const auto height = static_cast<float> (getHeight());

    g.setGradientFill (juce::ColourGradient::vertical (t.panel.withAlpha (0.9f), 0.0f, t.window.withAlpha (0.9f), height));
    g.fillAll();
    g.setColour (t.outline);
    g.fillRect (0.0f, height - 1.0f, static_cast<float> (getWidth()), 1.0f);

    const auto cell = juce::jmin (bw, 34.0f);
    // A 32x32 badge centred in a 34-wide cell, or overhanging it when the brand area is narrower.
    const juce::Rectangle<float> badge (bx + (cell - 32.0f) / 2.0f, by + (bh - 32.0f) / 2.0f, 32.0f, 32.0f);
    g.setGradientFill (juce::ColourGradient (t.accent.primary.withMultipliedAlpha (0.2f), badge.getTopLeft(),
                                             t.accent.secondary.withMultipliedAlpha (0.2f), badge.getBottomRight(), false));
    g.fillRoundedRectangle (badge, 8.0f);
    strokeIcon (g, productGlyph (shortName), badge.reduced (6.0f), t.accent.primary, 2.0f);

    const auto textX = bx + cell + juce::jmin (bw - cell, 10.0f);
    auto rest = bw - (textX - bx);
    // The caption takes the top 40% of the brand height, and the category line takes the remaining
    // 60%.
    const auto band = 0.4f * bh;

    const auto glyphCell = juce::jmin (rest, 12.0f);
    strokeIcon (g, makerGlyph (), { textX + (glyphCell - 12.0f) / 2.0f, by + (band - 12.0f) / 2.0f, 12.0f, 12.0f },
                t.textFaint, 1.8f);
    // Like the other gaps, shrinks to what is left, so the caption's width can fall to zero.
    const auto glyphGap = juce::jmin (rest - glyphCell, 4.0f);
    const auto captionX = textX + glyphCell + glyphGap;
    g.setFont (captionFont (9.5f));
    g.setColour (t.textFaint);
    drawFittedLine (g, "CORVEL AUDIO", { captionX, by, rest - glyphCell - glyphGap, band },
                    juce::Justification::centredLeft, true);

    g.setFont (geistFont (19.04f, 3, false));
    g.setColour (t.text);
    drawFittedLine (g, productCategory (shortName), { textX, by + band, rest, 0.6f * bh }, juce::Justification::topLeft,
                    true);

    const auto group = presetGroupBounds().toFloat();
    g.setColour (t.baseFill.withAlpha (0.55f));
    g.fillRoundedRectangle (group, 8.0f);
    g.setColour (t.outline);
    g.drawRoundedRectangle (group.getX() + 0.5f, group.getY() + 0.5f, juce::jmax (group.getWidth() - 1.0f, 0.0f),
                            juce::jmax (group.getHeight() - 1.0f, 0.0f), 8.0f, 1.0f);
}
} // namespace corvel
