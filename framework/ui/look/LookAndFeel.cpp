/*
 * Supplies the framework's JUCE look-and-feel: colours from the current theme, fonts from the
 * embedded typefaces, and custom drawing of buttons, text fields, alert boxes, popup menus, the
 * corner resizer and tooltips. getShared gives every caller one instance for as long as any caller
 * holds it, and sets its colours from the theme when it is made; the draw methods read theme() and
 * the skin on each call. The instrument skin draws raised pills with focus halos and leaves the
 * resizer to the bezel, while other skins draw flat rounded shapes with a strong outline.
 */
#include "framework/ui/look/LookAndFeel.h"

#include "framework/ui/look/ControlHelpers.h"
#include "framework/ui/look/Fonts.h"
#include "framework/ui/look/TextDrawing.h"
#include "framework/ui/look/Theme.h"

#include <cmath>

namespace corvel
{
namespace
{
// Weight indices in the form textFont and the typeface accessors take them.
enum Weight
{
    regular = 0,
    medium = 1,
    semiBold = 2
};

constexpr float buttonFontSize = 13.0f;
constexpr float menuFontSize = 13.0f;
constexpr float alertTitleSize = 16.0f;
constexpr float alertMessageSize = 14.0f;
constexpr float alertFontSize = 13.5f;
constexpr float sectionHeaderSize = 11.5f;
constexpr float tooltipFontSize = 12.5f;

constexpr float flatCorner = 5.0f;
constexpr float instrumentCorner = 4.0f;
constexpr float alertCorner = 8.0f;

constexpr int menuBorder = 6;
constexpr int separatorWidth = 50;
constexpr int separatorHeight = 9;
constexpr int menuItemHeight = 30;
constexpr int menuItemPadding = 56; // tick column, text insets and room for a chevron or a shortcut
constexpr int sectionHeaderTopSpace = 4;    // above the header's line, under the menu's border
constexpr int sectionHeaderBottomSpace = 3; // the header's text box ends this far above its bottom

constexpr int tooltipMaxWidth = 360;
constexpr int tooltipPaddingX = 24;
constexpr int tooltipPaddingY = 14;

// Moves a rectangle's edges onto pixel centres, so a 1 px stroke covers whole pixels rather than
// two half-covered rows; widths or heights under 1 become 0 rather than negative.
juce::Rectangle<float> insetHalfPixel (float x, float y, float w, float h)
{
    return { x + 0.5f, y + 0.5f, juce::jmax (w - 1.0f, 0.0f), juce::jmax (h - 1.0f, 0.0f) };
}

juce::Font tooltipFont()
{
    return textFont (tooltipFontSize, regular);
}
} // namespace

// The weak pointer lets the instance die when its last holder lets it go, and the next call then
// makes a new one with the theme's current colours. The spin lock makes the check and the creation
// one step, so two concurrent first calls cannot make two instances.
std::shared_ptr<LookAndFeel> LookAndFeel::getShared()
{
    struct SharedInstance
    {
        juce::SpinLock lock;
        std::weak_ptr<LookAndFeel> current;
    };
    static SharedInstance shared;

    const juce::SpinLock::ScopedLockType lock (shared.lock);

    if (auto existing = shared.current.lock())
        return existing;

    auto created = std::make_shared<LookAndFeel>();
    // Colours are copied from the theme only here; the draw methods read theme() afresh, but parts
    // drawn with findColour, such as the tooltip, keep these values until applyThemeColours runs
    // again.
    created->applyThemeColours();
    shared.current = created;
    return created;
}

void LookAndFeel::applyThemeColours()
{
    const auto& t = theme();
    const bool instrument = isSkin (Skin::instrument);

    // JUCE's scheme order is window, widget and menu backgrounds, outline, default text, default
    // fill, highlighted text, highlighted fill and menu text; so the default fill is the menu
    // colour and the highlighted text is the field fill.
    setColourScheme ({ t.window, t.widget, t.menu, t.outline, t.text, t.menu, t.baseFill, t.accent.primary, t.text });

    setColour (juce::PopupMenu::backgroundColourId, t.menu);
    setColour (juce::PopupMenu::textColourId, t.text);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, t.menuHighlight());
    setColour (juce::PopupMenu::highlightedTextColourId, t.text);

    setColour (juce::TextEditor::backgroundColourId, t.baseFill);
    setColour (juce::TextEditor::textColourId, t.text);
    setColour (juce::TextEditor::highlightColourId, t.activeAccent().withAlpha (0.35f));
    // The scheme's highlighted text is the field's own dark fill, unreadable on the highlight: selected text
    // keeps the text colour, which stands out from the highlight as from the field.
    setColour (juce::TextEditor::highlightedTextColourId, t.text);
    setColour (juce::TextEditor::outlineColourId, t.outlineStrong);
    setColour (juce::TextEditor::focusedOutlineColourId, t.activeAccent());
    // Instrument fields draw the caret in the text colour, the others in the primary accent.
    setColour (juce::CaretComponent::caretColourId, instrument ? t.text : t.accent.primary);

    setColour (juce::AlertWindow::backgroundColourId, t.menu);
    setColour (juce::AlertWindow::textColourId, t.text);
    setColour (juce::AlertWindow::outlineColourId, t.outlineStrong);

    setColour (juce::TextButton::buttonColourId, t.button);
    setColour (juce::TextButton::textColourOffId, t.text);
    setColour (juce::TextButton::textColourOnId, t.text);

    setColour (juce::ScrollBar::thumbColourId, t.outlineStrong);

    // The light instrument panels show dark tooltips, which stand out from them.
    setColour (juce::TooltipWindow::backgroundColourId, instrument ? t.text : t.menu);
    setColour (juce::TooltipWindow::textColourId, instrument ? t.menu : t.text);
    setColour (juce::TooltipWindow::outlineColourId, t.outlineStrong);
}

juce::Typeface::Ptr LookAndFeel::getTypefaceForFont (const juce::Font& font)
{
    // Only JUCE's own default font is redirected; fonts made from the embedded typefaces arrive with theirs.
    if (font.getTypefaceName() == juce::Font::getDefaultSansSerifFontName())
    {
        // In mirel every default font, bold or not, becomes the condensed Medium cut; in other
        // skins a bold default becomes Geist SemiBold, not Bold.
        if (theme().skin == static_cast<int> (Skin::mirel))
            return condensedTypeface (0);

        return geistTypeface (font.isBold() ? semiBold : regular);
    }

    // Fonts with any other name go to JUCE's own lookup.
    return juce::LookAndFeel::getTypefaceForFont (font);
}

void LookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                        bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    const auto& t = theme();
    const auto bounds = button.getLocalBounds().toFloat();
    // The same half-pixel inset as insetHalfPixel, so the flat skin's 1 px outline lands on whole
    // pixels.
    const juce::Rectangle<float> r (bounds.getX() + 0.5f, bounds.getY() + 0.5f,
                                    juce::jmax (bounds.getWidth() - 1.0f, 0.0f),
                                    juce::jmax (bounds.getHeight() - 1.0f, 0.0f));

    if (isSkin (Skin::instrument))
    {
        // On a 100 by 30 button this gives a pill 97 by 24 starting at (1.5, 1.5), leaving 4.5 px
        // clear below it.
        const auto pill = r.reduced (1.0f).withTrimmedBottom (3.0f);
        // Hover swaps the face colour; a button held down sinks its face to 0.7 of its full
        // travel.
        drawPill (g, pill, instrumentCorner, shouldDrawButtonAsHighlighted ? t.buttonOver : t.button,
                  shouldDrawButtonAsDown ? 0.7f : 0.0f);

        // Only this skin draws a halo; false means focus held by a child of the button does not
        // count.
        if (button.hasKeyboardFocus (false))
            drawFocusHalo (g, pill, instrumentCorner);

        return;
    }

    // Flat skin: pressed wins over hovered, and a pressed button takes the menu colour.
    g.setColour (shouldDrawButtonAsDown ? t.menu : shouldDrawButtonAsHighlighted ? t.buttonOver : t.button);
    g.fillRoundedRectangle (r, flatCorner);
    g.setColour (t.outlineStrong);
    g.drawRoundedRectangle (r, flatCorner, 1.0f);
}

juce::Font LookAndFeel::getTextButtonFont (juce::TextButton&, int)
{
    return textFont (buttonFontSize, medium);
}

void LookAndFeel::fillTextEditorBackground (juce::Graphics& g, int width, int height, juce::TextEditor&)
{
    g.setColour (theme().baseFill);
    // Fills the whole field; the outline is then drawn half a pixel inside its edge.
    g.fillRoundedRectangle (0.0f, 0.0f, (float) width, (float) height, flatCorner);
}

void LookAndFeel::drawTextEditorOutline (juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    const auto& t = theme();
    // True also counts keyboard focus held by a child of the editor.
    g.setColour (editor.hasKeyboardFocus (true) ? t.activeAccent() : t.outlineStrong);
    g.drawRoundedRectangle (insetHalfPixel (0.0f, 0.0f, (float) width, (float) height), flatCorner, 1.0f);
}

void LookAndFeel::drawAlertBox (juce::Graphics& g, juce::AlertWindow& alert, const juce::Rectangle<int>& textArea,
                                juce::TextLayout& textLayout)
{
    const auto& t = theme();
    const auto bounds = alert.getLocalBounds().toFloat();

    g.setColour (t.menu);
    g.fillRoundedRectangle (bounds, alertCorner);
    g.setColour (t.outlineStrong);
    g.drawRoundedRectangle (insetHalfPixel (bounds.getX(), bounds.getY(), bounds.getWidth(), bounds.getHeight()),
                            alertCorner, 1.0f);

    // The text goes last, over the filled body, into the area JUCE laid it out for.
    textLayout.draw (g, textArea.toFloat());
}

juce::Font LookAndFeel::getAlertWindowTitleFont()
{
    return textFont (alertTitleSize, semiBold);
}

juce::Font LookAndFeel::getAlertWindowMessageFont()
{
    return textFont (alertMessageSize, regular);
}

juce::Font LookAndFeel::getAlertWindowFont()
{
    return textFont (alertFontSize, regular);
}

void LookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    const auto& t = theme();
    g.fillAll (t.menu);
    g.setColour (t.outlineStrong);
    // A 1 px square border on the menu's edge; the border size of 6 keeps the items inside it.
    g.drawRect (0, 0, width, height, 1);
}

void LookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator,
                                     bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                                     const juce::String& text, const juce::String& shortcutKeyText,
                                     const juce::Drawable*, const juce::Colour*)
{
    const auto& t = theme();
    const bool instrument = isSkin (Skin::instrument);

    if (isSeparator)
    {
        g.setColour (t.outline);
        // A separator is a 1 px line at mid-height with 8 px kept clear at each end; areas
        // narrower than 16 px get a zero-width line.
        g.fillRect (area.getX() + 8, area.getY() + area.getHeight() / 2, juce::jmax (area.getWidth() - 16, 0), 1);
        return;
    }

    // The item's box sits 4 px in from each side and 1 px from top and bottom, so highlights of
    // adjacent items keep a 2 px gap.
    const juce::Rectangle<float> r ((float) (area.getX() + 4), (float) (area.getY() + 1),
                                    (float) juce::jmax (area.getWidth() - 8, 0),
                                    (float) juce::jmax (area.getHeight() - 2, 0));

    // Disabled items never take the highlight, even under the pointer.
    if (isHighlighted && isActive)
    {
        g.setColour (t.menuHighlight());
        g.fillRoundedRectangle (r, instrument ? instrumentCorner : flatCorner);
    }

    // Columns: a tick column, then the text, which a chevron or a shortcut shares on the right.
    const auto contentLeft = r.getX() + 10.0f;
    // For a 200 px area, r is 192 wide, the content starts 10 px inside it and is 172 wide, the
    // tick column takes 12 and the text 160; on very narrow items the tick column shrinks first
    // and the text width can reach 0.
    const auto contentWidth = juce::jmax (r.getWidth() - 20.0f, 0.0f);
    const auto tickWidth = juce::jmin (contentWidth, 12.0f);
    const auto textWidth = contentWidth - tickWidth;
    const auto textLeft = contentLeft + tickWidth;

    if (isTicked)
    {
        // A 6 px dot centred in the tick column and in the row.
        const juce::Rectangle<float> dot (contentLeft + (tickWidth - 6.0f) * 0.5f, r.getY() + (r.getHeight() - 6.0f) * 0.5f,
                                          6.0f, 6.0f);
        // Instrument dots use the flat active accent; other skins fill the dot with the accent
        // gradient across its own bounds.
        if (instrument)
            g.setColour (t.activeAccent());
        else
            g.setGradientFill (t.accentGradient (dot.getTopLeft(), dot.getBottomRight(), 1.0f));

        g.fillEllipse (dot);
    }

    g.setColour (isActive ? t.text : t.textFaint);
    // Ticked items switch to semi-bold, the font their ideal width is measured in.
    g.setFont (isTicked ? textFont (menuFontSize, semiBold) : getPopupMenuFont());

    const juce::Rectangle<int> textArea (juce::roundToInt (textLeft), juce::roundToInt (r.getY()),
                                         juce::roundToInt (textWidth), juce::roundToInt (r.getHeight()));
    // The text box spans the whole text column, so a chevron or shortcut drawn afterwards sits
    // inside it at its right end.
    drawFittedText (g, text, textArea, juce::Justification::centredLeft, 1, 1.0f);

    if (hasSubMenu)
    {
        const auto chevronWidth = juce::jmin (textWidth, 10.0f);
        // The chevron's 6 px width is centred in the last 10 px of the text column; for a 160 px
        // column starting at x 26, x0 is 178 and the tip sits at x 184, 4 px below the top.
        const auto x0 = textLeft + textWidth - chevronWidth + (chevronWidth - 6.0f) * 0.5f;
        const auto y0 = r.getY() + (r.getHeight() - 8.0f) * 0.5f;

        juce::Path chevron;
        chevron.startNewSubPath (x0, y0);
        chevron.lineTo (x0 + 6.0f, y0 + 4.0f);
        chevron.lineTo (x0, y0 + 8.0f);

        g.setColour (t.textDim);
        g.strokePath (chevron, juce::PathStrokeType (1.4f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }
    else if (shortcutKeyText.isNotEmpty())
    {
        g.setColour (t.textFaint);
        // Right-justified in the text column; an item with a submenu shows the chevron and never
        // its shortcut.
        drawFittedLine (g, shortcutKeyText, { textLeft, r.getY(), textWidth, r.getHeight() },
                        juce::Justification::centredRight, true);
    }
}

void LookAndFeel::drawPopupMenuSectionHeader (juce::Graphics& g, const juce::Rectangle<int>& area,
                                              const juce::String& sectionName)
{
    g.setFont (textFont (sectionHeaderSize, semiBold));
    g.setColour (theme().textFaint);
    // The header's text box is inset 14 px at each side and ends 3 px above the area's bottom, as
    // sectionHeaderBottomSpace assumes; bottom-left justification puts any spare height above the
    // text.
    drawFittedText (g, sectionName,
                    { area.getX() + 14, area.getY(), juce::jmax (area.getWidth() - 28, 0),
                      juce::jmax (area.getHeight() - 3, 0) },
                    juce::Justification::bottomLeft, 1, 1.0f);
}

juce::Font LookAndFeel::getPopupMenuFont()
{
    return textFont (menuFontSize, regular);
}

void LookAndFeel::getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int, int& idealWidth,
                                             int& idealHeight)
{
    // Separators get a fixed 50 by 9 box; other items are 30 tall and as wide as their semi-bold
    // text rounded up plus 56, so text 83.2 px wide gives 140.
    if (isSeparator)
    {
        idealWidth = separatorWidth;
        idealHeight = separatorHeight;
        return;
    }

    // Measured in the ticked (semi-bold) font, so ticking an item never makes its text overflow.
    idealWidth = (int) std::ceil (juce::GlyphArrangement::getStringWidth (textFont (menuFontSize, semiBold), text))
               + menuItemPadding;
    idealHeight = menuItemHeight;
}

void LookAndFeel::getIdealPopupMenuSectionHeaderSizeWithOptions (const juce::String& text, int standardMenuItemHeight,
                                                                 int& idealWidth, int& idealHeight,
                                                                 const juce::PopupMenu::Options&)
{
    // Only the width is taken from the item measurement of the same text; the height is then
    // replaced by the header font's height rounded up, plus 4 above and 3 below.
    getIdealPopupMenuItemSize (text, false, standardMenuItemHeight, idealWidth, idealHeight);
    idealHeight = (int) std::ceil (textFont (sectionHeaderSize, semiBold).getHeight()) + sectionHeaderTopSpace
                  + sectionHeaderBottomSpace;
}

int LookAndFeel::getPopupMenuBorderSize()
{
    // JUCE keeps the menu's items this many pixels inside its edge.
    return menuBorder;
}

void LookAndFeel::drawCornerResizer (juce::Graphics& g, int w, int h, bool isMouseOver, bool isMouseDragging)
{
    // The instrument bezel draws its own grip.
    if (isSkin (Skin::instrument))
        return;

    // Three 2.4 px dots in an L at the corner, centred 6 and 11 px in from the right and bottom
    // edges; hover or drag raises their alpha from 0.45 to 0.9.
    constexpr float dotSize = 2.4f;
    g.setColour (theme().textDim.withAlpha (isMouseOver || isMouseDragging ? 0.9f : 0.45f));

    const auto fw = (float) w;
    const auto fh = (float) h;
    for (auto centre : { juce::Point<float> (fw - 6.0f, fh - 6.0f), juce::Point<float> (fw - 11.0f, fh - 6.0f),
                         juce::Point<float> (fw - 6.0f, fh - 11.0f) })
        g.fillEllipse (centre.x - dotSize * 0.5f, centre.y - dotSize * 0.5f, dotSize, dotSize);
}

juce::Rectangle<int> LookAndFeel::getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                                    juce::Rectangle<int> parentArea)
{
    const auto font = tooltipFont();
    // The width is the text's width rounded up plus 24, capped at 360; the height is the font's
    // height rounded up plus 14.
    const auto width = juce::jmin ((int) std::ceil (juce::GlyphArrangement::getStringWidth (font, tipText))
                                       + tooltipPaddingX,
                                   tooltipMaxWidth);
    const auto height = (int) std::ceil (font.getHeight()) + tooltipPaddingY;

    // The tip opens away from the nearer edges, so it never covers the pointer.
    const auto y = screenPos.y > parentArea.getY() + parentArea.getHeight() / 2 ? screenPos.y - height - 6
                                                                                : screenPos.y + 6;
    // For a pointer at (900, 100) in a 1000 by 800 area and a 124 px wide tip, the upper half puts
    // the tip 6 px below the pointer at y 106, and the right half puts it at 900 - 124 - 12 = 764;
    // constrainedWithin then shifts a tip that crosses the area's edge back inside and shrinks it
    // only if it is larger than the area.
    const auto x = screenPos.x > parentArea.getX() + parentArea.getWidth() / 2 ? screenPos.x - width - 12
                                                                               : screenPos.x + 24;

    return juce::Rectangle<int> (x, y, width, height).constrainedWithin (parentArea);
}

void LookAndFeel::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
{
    const auto fw = (float) width;
    const auto fh = (float) height;

    // Colours come from findColour, so they follow the tooltip colours set in applyThemeColours,
    // with background and text swapped on the instrument skin.
    g.setColour (findColour (juce::TooltipWindow::backgroundColourId));
    g.fillRoundedRectangle (0.0f, 0.0f, fw, fh, flatCorner);
    g.setColour (findColour (juce::TooltipWindow::outlineColourId));
    g.drawRoundedRectangle (0.5f, 0.5f, fw - 1.0f, fh - 1.0f, flatCorner, 1.0f);

    g.setColour (findColour (juce::TooltipWindow::textColourId));
    g.setFont (tooltipFont());
    // The text box keeps 12 px at each side, which matches the 24 px of horizontal padding in
    // getTooltipBounds, and 4 px at top and bottom; the text is drawn in at most one line.
    drawFittedText (g, text, { 12, 4, juce::jmax (width - 24, 0), juce::jmax (height - 8, 0) },
                    juce::Justification::centredLeft, 1, 1.0f);
}
} // namespace corvel
