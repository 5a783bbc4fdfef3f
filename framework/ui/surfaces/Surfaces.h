#pragma once

#include "framework/ui/surfaces/ShadowCache.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace corvel::mirel
{
/** The surface finish of the kit's plates and wells; stored as an int in the state property ids::finish. */
enum class Finish : int
{
    black = 0,
    purple = 1
};

/** Number of colours in a finish palette. Roles by index: 0-2 grain base (first corner, middle, far corner),
    3 highlight, 4 cool highlight, 5-8 body gradient (start, 0.22, 0.7, end), 9-11 screw head (light, middle,
    dark), 12-13 glass well (top, bottom).
*/
inline constexpr int paletteSize = 14;

/** The finish's palette of paletteSize colours: the purple one for 1, the black one for any other value. */
const juce::Colour* finishPalette (int finish);

/** The finish stored in a state tree; a tree without the property shows purple, any value other than 1 black. */
Finish getFinish (const juce::ValueTree& state);

/** Adds the "Colour" submenu ("Purple", "Black", the current one ticked). A choice is stored without an undo
    manager, since a finish is a look and not an edit, and then onChange (when set) runs.
*/
void addFinishMenu (juce::PopupMenu& menu, juce::ValueTree state, std::function<void()> onChange);

// Wells and decorations.

/** A recessed glass well: rim, tinted body, even-odd inner shadow, gloss and a lit bottom edge. */
void drawGlassWell (juce::Graphics& g, juce::Rectangle<float> r, int finish);

/** A path stroked as an engraved light line: two faint halos under a bright core of the given thickness. */
void strokeEngraved (juce::Graphics& g, const juce::Path& path, float thickness);

/** A draggable handle: shape 1 a diamond, any other a circle; a non-empty label replaces the metal core.
    labelSize 0 picks twice the bead size.
*/
void drawBead (juce::Graphics& g, juce::Point<float> centre, int shape, float size, bool hovered,
               const juce::String& label, float labelSize);

/** A faint dashed grid line (1 on, 5 off), starting with a dash. */
void drawDashedLine (juce::Graphics& g, juce::Line<float> line, float alpha);

/** The keyboard-focus outline of a mirel control; draws only while the component itself has the focus. */
void drawFocusOutline (juce::Component& component, juce::Graphics& g, float corner);

/** The dark backdrop of a display area: black with faint elliptic light streaks and a vignette. */
void drawScreenBackdrop (juce::Graphics& g, juce::Rectangle<float> r);

/** A new RGB image of width x height units at `scale` pixels per unit (rounded, at least 1), cleared and then
    painted with drawScreenBackdrop over all of it: the baked one of its size and scale where the product carries
    it, else rendered. The image is the caller's to draw on; a screen shares what it composes on it with the other
    editors itself.
*/
juce::Image screenBackdropImage (int width, int height, float scale);

// Texts.

/** The fonts and widths drawValueText uses for a value and its unit in a box of the given width. */
struct ValueTextLayout
{
    juce::Font valueFont;
    juce::Font unitFont;
    int valueWidth = 0;
    int unitWidth = 0; // includes the 3 unit gap before the unit; 0 without a unit
};

/** Fits a value and unit into a width: the tracking goes first, then both heights shrink, to no less than 0.78. */
ValueTextLayout layoutValueText (float boxWidth, const juce::String& value, float size, const juce::String& unit);

/** A numeric value with an optional smaller unit in 0xffc4c4cc, left-aligned or centred in the box. */
void drawValueText (juce::Graphics& g, juce::Rectangle<float> box, const juce::String& value, float size,
                    const juce::String& unit, float alpha, juce::Justification justification, juce::Colour colour);

/** The caption font drawTrackedCaption uses, and the caption's width without the tracking after its last letter.
    A maxWidth of 0 never shrinks; otherwise the tracking narrows, then the height shrinks to no less than 0.8.
*/
juce::Font fitTrackedCaption (const juce::String& upperCaseText, float size, float maxWidth, float& width);

/** An upper-case, letter-spaced caption with a soft drop shadow, centred on cx. */
void drawTrackedCaption (juce::Graphics& g, const juce::String& text, float cx, float baseline, float size,
                         float alpha, float maxWidth);

/** Text on a display, in pearl, fitted into the rectangle without an ellipsis. */
void drawScreenText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> rect, float alpha,
                     float size, juce::Justification justification, int weight);
} // namespace corvel::mirel
