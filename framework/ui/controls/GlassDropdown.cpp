/*
 * Draws and drives a dropdown whose only state is hover and the last drawn text. paint pulls the
 * text, icon and finish from the owner's function members. The menu and the arrow keys act back
 * through fillMenu, getIndex, getCount and setIndex. Each paint lays out from the right: the
 * chevron takes its cell first, then the icon takes room only if the full-size text would still
 * fit beside it, and the text is elided to whatever is left. Every function member is checked
 * before use, so an empty one means no text, no icon, the purple finish, no menu or unclaimed
 * arrow keys.
 */
#include "framework/ui/controls/GlassDropdown.h"

#include "framework/ui/look/ControlHelpers.h"
#include "framework/ui/look/Fonts.h"
#include "framework/ui/look/Icons.h"
#include "framework/ui/surfaces/Surfaces.h"
#include "framework/ui/look/Theme.h"

#include <cmath>

namespace corvel::mirel
{
namespace
{
// Multipliers on the alpha of everything drawn, chosen in paint by the enabled and hover state.
constexpr float disabledAlpha = 0.4f;
constexpr float hoverAlpha = 1.0f;
constexpr float restAlpha = 0.95f;

constexpr float sidePadding = 7.2f;
constexpr float chevronSize = 8.8f;
constexpr float chevronAlpha = 0.8f;
constexpr float chevronThickness = 1.6f;
constexpr float chevronGap = 4.0f; // the text never comes closer to the chevron than this

// iconCell is the horizontal room the icon takes; iconBox is the rectangle the 24 x 24 path is
// scaled into, keeping its proportions.
constexpr float iconCell = 19.2f;
constexpr float iconBoxWidth = 17.6f;
constexpr float iconBoxHeight = 12.8f;
constexpr float iconThickness = 1.7f;
constexpr float iconGap = 3.2f;
constexpr float iconRoomSlack = 22.4f + 4.0f; // the icon shows only when the text keeps this much room besides

constexpr float valueSize = 14.0f;
constexpr float focusCorner = 3.5f;

/** "12.5 kHz" splits into the number and its unit; a text whose first word is not a number stays whole. */
std::pair<juce::String, juce::String> splitNumberAndUnit (const juce::String& text)
{
    // Only the first space splits: "5 dB extra" gives "5" and "dB extra", "Hall A" stays whole
    // because "Hall" is not digits and dots, and a leading space (index 0) also leaves the text
    // whole.
    const auto space = text.indexOfChar (' ');

    if (space > 0)
        if (const auto number = text.substring (0, space); number.containsOnly ("0123456789."))
            return { number, text.substring (space + 1) };

    return { text, {} };
}

float textWidth (const juce::Font& font, const juce::String& text)
{
    return juce::GlyphArrangement::getStringWidth (font, text);
}

/** A number and unit as drawValueText can show them in the width: both whole when they fit at their smallest,
    else one text cut to its longest prefix that fits with "...".
*/
std::pair<juce::String, juce::String> elideToWidth (const juce::String& number, const juce::String& unit, float width)
{
    // Asks layoutValueText for the widths at valueSize within the given width, and accepts when
    // number and unit together take no more than that width.
    const auto fits = [width] (const juce::String& value, const juce::String& valueUnit)
    {
        const auto layout = layoutValueText (width, value, valueSize, valueUnit);
        return static_cast<float> (layout.valueWidth + layout.unitWidth) <= width;
    };

    if (fits (number, unit))
        return { number, unit };

    // Number and unit are joined and cut one character at a time, trimming trailing spaces so
    // "..." never follows a space: "12.5 KHZ" tries "12.5 KH", "12.5 K", then "12.5", each with
    // "..." and no unit.
    auto shown = unit.isEmpty() ? number : number + " " + unit;

    // The loop stops at one character, so the shortest result is the first character followed by
    // "...", even if that still overflows.
    while (shown.length() > 1)
    {
        shown = shown.dropLastCharacters (1).trimEnd();

        if (fits (shown + "...", {}))
            break;
    }

    // The unit is always empty on this path, so the caller draws the elided text as a single
    // piece.
    return { shown + "...", {} };
}
} // namespace

GlassDropdown::GlassDropdown()
{
    // A click opens the menu without moving keyboard focus here, while Tab can still reach the
    // dropdown.
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    setWantsKeyboardFocus (true);
    setMouseClickGrabsKeyboardFocus (false);
}

GlassDropdown::~GlassDropdown() = default;

void GlassDropdown::showMenu()
{
    // The menu is rebuilt on every open, so the ticked item and the choices match the current
    // state.
    if (! isEnabled() || ! fillMenu)
        return;

    juce::PopupMenu menu;
    fillMenu (menu);
    // showMenuAsync returns at once; whatever a chosen item does comes from the callbacks that
    // fillMenu attached.
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this).withMinimumWidth (getWidth()));
}

void GlassDropdown::mouseEnter (const juce::MouseEvent&)
{
    hover = true;
    repaint();
}

void GlassDropdown::mouseExit (const juce::MouseEvent&)
{
    hover = false;
    repaint();
}

void GlassDropdown::mouseDown (const juce::MouseEvent&)
{
    // Any mouse button opens the menu; showMenu ignores the press when disabled.
    showMenu();
}

void GlassDropdown::enablementChanged()
{
    // paint reads isEnabled for its alpha, so the look must be redrawn when enablement changes.
    repaint();
}

void GlassDropdown::focusGained (FocusChangeType)
{
    repaint();
}

void GlassDropdown::focusLost (FocusChangeType)
{
    repaint();
}

bool GlassDropdown::keyPressed (const juce::KeyPress& key)
{
    // Returning false when disabled lets the key go on to other components.
    if (! isEnabled())
        return false;

    const auto code = key.getKeyCode();

    if (code == juce::KeyPress::returnKey)
    {
        showMenu();
        return true;
    }

    int step = 0;

    if (code == juce::KeyPress::upKey || code == juce::KeyPress::leftKey)
        step = -1;
    else if (code == juce::KeyPress::downKey || code == juce::KeyPress::rightKey)
        step = 1;
    else
        return false;

    // Without all three index functions the arrow keys are left unclaimed.
    if (! getIndex || ! getCount || ! setIndex)
        return false;

    // No wrap-around: the ends keep the choice and set nothing.
    const auto current = getIndex();
    // The jmax keeps the upper bound at 0 when the count is 0. At index 0 with 3 choices, Up gives
    // -1, clamped to 0; that equals current, so nothing is set, but the key is still consumed.
    const auto next = juce::jlimit (0, juce::jmax (getCount() - 1, 0), current + step);

    if (next != current)
        setIndex (next);

    return true;
}

void GlassDropdown::paint (juce::Graphics& g)
{
    const auto w = static_cast<float> (getWidth()), h = static_cast<float> (getHeight());
    // A one-pixel inset, with width and height clamped at zero for a very small component.
    const juce::Rectangle<float> b (1.0f, 1.0f, juce::jmax (w - 2.0f, 0.0f), juce::jmax (h - 2.0f, 0.0f));
    drawGlassWell (g, b, getFinish ? getFinish() : static_cast<int> (Finish::purple));

    // Every colour below is multiplied by m: 0.4 when disabled, 1.0 when hovered, 0.95 otherwise.
    const auto m = ! isEnabled() ? disabledAlpha : (hover ? hoverAlpha : restAlpha);
    const juce::Rectangle<float> inner (b.getX() + sidePadding, b.getY(),
                                        juce::jmax (b.getWidth() - 2.0f * sidePadding, 0.0f), b.getHeight());
    auto remaining = inner.getWidth();

    // Chevron at the right end.
    {
        // In a narrow dropdown the cell shrinks, but the chevron box keeps its full size and stays
        // centred on the cell, so it can overhang.
        const auto cell = juce::jmin (remaining, chevronSize);
        const juce::Rectangle<float> box (inner.getX() + remaining - cell + (cell - chevronSize) / 2.0f,
                                          inner.getY() + (inner.getHeight() - chevronSize) / 2.0f, chevronSize,
                                          chevronSize);
        // A downward V in the 24 x 24 icon grid.
        strokeIcon (g, threePointPath ({ 6.0f, 9.0f }, { 12.0f, 15.0f }, { 18.0f, 9.0f }), box,
                    colours::pearl.withAlpha (chevronAlpha * m), chevronThickness);
        remaining -= cell;
    }

    // Splitting before measuring lets the number and the unit be sized and drawn as separate
    // parts.
    const auto [number, unit] = splitNumberAndUnit (getText ? getText() : juce::String());
    const bool mirelSkin = isSkin (Skin::mirel);

    // The icon gives way before the text is squeezed.
    auto textX = inner.getX();

    if (getIcon)
    {
        // These skin fonts serve only the room test below, measuring the text at full size.
        const auto unitFont = mirelSkin ? condensedFont (10.08f, 2, false) : geistFont (11.2896f, 2, false);
        const auto numberFont = mirelSkin ? condensedFont (valueSize, 3, true) : geistFont (15.12f, 3, true);
        const auto unitW = unit.isEmpty() ? 0 : static_cast<int> (std::ceil (textWidth (unitFont, unit))) + 3;
        const auto valueW = std::ceil (textWidth (numberFont, number.toUpperCase()));

        // The number is measured uppercased and the unit as given, plus 3 for the unit's spacing.
        // For example, with 80 of room and text measuring 40 + 10, 50 + 26.4 = 76.4 fits and the
        // icon shows; with 70 of room it does not.
        if (remaining >= std::trunc (valueW) + static_cast<float> (unitW) + iconRoomSlack)
        {
            const auto iconW = juce::jmin (remaining, iconCell);
            const juce::Rectangle<float> box (inner.getX() + (iconW - iconBoxWidth) / 2.0f,
                                              inner.getY() + (inner.getHeight() - iconBoxHeight) / 2.0f, iconBoxWidth,
                                              iconBoxHeight);
            // getIcon is called only when there is room. An empty path draws nothing but still
            // takes the cell and the gap.
            const auto icon = getIcon();

            if (! icon.isEmpty())
            {
                g.setColour (colours::pearlBright.withAlpha (m));
                g.strokePath (icon,
                              juce::PathStrokeType (iconThickness, juce::PathStrokeType::curved,
                                                    juce::PathStrokeType::rounded),
                              icon.getTransformToScaleToFit (box, true));
            }

            const auto gap = juce::jmin (remaining - iconW, iconGap);
            textX = inner.getX() + iconW + gap;
            remaining -= iconW + gap;
        }
    }

    // The text stays chevronGap clear of the chevron; the width is clamped at zero once the icon
    // and chevron use everything.
    const auto textWidthLeft = juce::jmax (remaining - chevronGap, 0.0f);
    // Uppercasing before eliding makes the measured text the same as the drawn text.
    const auto [shownNumber, shownUnit] = elideToWidth (number.toUpperCase(), unit.toUpperCase(), textWidthLeft);
    // Rejoined with a space so getShownText returns the text exactly as drawn, elided if it was.
    shownText = shownUnit.isEmpty() ? shownNumber : shownNumber + " " + shownUnit;
    drawValueText (g, { textX, inner.getY(), textWidthLeft, inner.getHeight() }, shownNumber, valueSize, shownUnit, m,
                   juce::Justification::centredLeft, colours::pearlBright);

    drawFocusOutline (*this, g, focusCorner);
}

std::unique_ptr<juce::AccessibilityHandler> GlassDropdown::createAccessibilityHandler()
{
    // Exposes a combo box whose press opens the menu and whose value is getText's full text, not
    // the elided one.
    return std::make_unique<PressHandler> (
        *this, juce::AccessibilityRole::comboBox, [this] { showMenu(); }, nullptr,
        juce::AccessibilityHandler::Interfaces {
            std::make_unique<TextValue> ([this] { return getText ? getText() : juce::String(); }) });
}
} // namespace corvel::mirel
