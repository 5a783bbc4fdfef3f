/*
 * Prepares and draws text so that every drawing path ends in drawGlyphsSnapped, which rounds each
 * glyph's left edge and baseline to the physical pixel grid before drawing. drawFittedText,
 * drawTextLine and drawFittedLine each build a GlyphArrangement in the context's current font and
 * pass it on. drawFittedLine first asks fitLineFont for a font that fits the box width, then lets
 * layoutFittedLine cut and justify the line. Two string helpers shape labels: toLabelCase lowers
 * words except unit words and short all-capital words, and withMinusSign swaps hyphens for minus
 * signs.
 */
#include "framework/ui/look/TextDrawing.h"

#include <cmath>

namespace corvel
{
namespace
{
// Floor for the pixel scale, so the round-and-divide in drawGlyphsSnapped never divides by zero or
// by a tiny factor.
constexpr float minimumSnapScale = 0.25f;
// With a box 60 wide and a text 100 wide, the ratio 0.6 is raised to this floor of 0.8, and layout
// cuts whatever still overflows.
constexpr float smallestLineScale = 0.8f;
constexpr int longestAcronym = 4;

// Rounded up, so a text measuring 59.3 in a box 59.5 wide counts as 60 and does not fit.
float measuredWidth (const juce::Font& font, const juce::String& text)
{
    return std::ceil (juce::GlyphArrangement::getStringWidth (font, text));
}

// "LFO" keeps its case (letters LFO, all capitals, 3 ≤ 4), as does "A/B" (letters AB). "FILTER"
// has six letters and "Gain" is not all capitals, so both are lowered. A word with no letters is
// lowered too, which leaves it unchanged.
bool keepsItsCase (const juce::String& word)
{
    static const juce::StringArray unitWords { "dB", "Hz", "kHz", "dBTP", "LUFS", "LU" };

    if (unitWords.contains (word))
        return true;

    const auto letters = word.retainCharacters ("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    return letters.isNotEmpty() && letters == letters.toUpperCase() && letters.length() <= longestAcronym;
}
} // namespace

void drawGlyphsSnapped (juce::Graphics& g, juce::GlyphArrangement& glyphs)
{
    // At scale 1.5, x = 10.5 becomes round(15.75) / 1.5 ≈ 10.667, so the glyph moves by about
    // +0.167 logical pixels.
    const auto scale = juce::jmax (g.getInternalContext().getPhysicalPixelScaleFactor(), minimumSnapScale);

    for (int i = 0; i < glyphs.getNumGlyphs(); ++i)
    {
        auto& glyph = glyphs.getGlyph (i);
        const auto x = glyph.getLeft();
        const auto y = glyph.getBaselineY();
        glyph.moveBy (std::round (x * scale) / scale - x, std::round (y * scale) / scale - y);
    }

    glyphs.draw (g);
}

void drawFittedText (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area,
                     juce::Justification justification, int maxLines, float minHorizontalScale)
{
    // Skips layout entirely when nothing could be visible.
    if (text.isEmpty() || area.isEmpty() || ! g.clipRegionIntersects (area))
        return;

    juce::GlyphArrangement glyphs;
    glyphs.addFittedText (g.getCurrentFont(), text, (float) area.getX(), (float) area.getY(),
                          (float) area.getWidth(), (float) area.getHeight(), justification, maxLines,
                          minHorizontalScale);
    drawGlyphsSnapped (g, glyphs);
}

void drawTextLine (juce::Graphics& g, const juce::String& text, int x, int baselineY,
                   juce::Justification justification)
{
    if (text.isEmpty())
        return;

    const auto& font = g.getCurrentFont();
    const auto width = juce::GlyphArrangement::getStringWidth (font, text);
    auto left = (float) x;

    // Right is tested before centred. With width 40 and x 100, right gives left 60 and centred
    // gives 80; any other justification starts the line at x.
    if (justification.testFlags (juce::Justification::right))
        left -= width;
    else if (justification.testFlags (juce::Justification::horizontallyCentred))
        left -= width * 0.5f;

    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (font, text, left, (float) baselineY);
    drawGlyphsSnapped (g, glyphs);
}

juce::Font fitLineFont (const juce::Font& font, const juce::String& text, float boxWidth)
{
    if (measuredWidth (font, text) <= boxWidth)
        return font;

    // Tracking goes first: it is decoration, while a smaller height costs legibility.
    auto fitted = font.withExtraKerningFactor (juce::jmin (font.getExtraKerningFactor(), 0.0f));
    const auto width = measuredWidth (fitted, text);

    // The height shrinks only if the line is still too wide once the tracking is gone, by boxWidth
    // / width but never below smallestLineScale.
    if (width > boxWidth)
        fitted = fitted.withHeight (fitted.getHeight() * juce::jmax (boxWidth / width, smallestLineScale));

    return fitted;
}

juce::GlyphArrangement layoutFittedLine (const juce::Font& font, const juce::String& text,
                                         juce::Rectangle<float> box, juce::Justification justification,
                                         bool ellipsis)
{
    juce::GlyphArrangement glyphs;
    // Text still wider than the box is cut here, with an ellipsis when asked. justifyGlyphs then
    // moves the line within the box, so the position given here is only a starting point.
    glyphs.addCurtailedLineOfText (fitLineFont (font, text, box.getWidth()), text, box.getX(), box.getY(),
                                   box.getWidth(), ellipsis);
    glyphs.justifyGlyphs (0, glyphs.getNumGlyphs(), box.getX(), box.getY(), box.getWidth(), box.getHeight(),
                          justification);
    return glyphs;
}

void drawFittedLine (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> box,
                     juce::Justification justification, bool ellipsis)
{
    // The float box is widened to whole pixels for the clip test, so a box that only partly covers
    // a pixel still counts.
    if (text.isEmpty() || box.getWidth() <= 0.0f || box.getHeight() <= 0.0f
        || ! g.clipRegionIntersects (box.getSmallestIntegerContainer()))
        return;

    auto glyphs = layoutFittedLine (g.getCurrentFont(), text, box, justification, ellipsis);
    drawGlyphsSnapped (g, glyphs);
}

juce::String toLabelCase (const juce::String& label)
{
    juce::String result;
    juce::String word;

    // On consecutive spaces this appends an empty word, so runs of spaces come through unchanged.
    const auto flushWord = [&]
    {
        result << (keepsItsCase (word) ? word : word.toLowerCase());
        word.clear();
    };

    for (auto p = label.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();

        // Only a plain space splits words; slashes, hyphens and tabs stay inside the word, so
        // "A/B" is tested as one word.
        if (c == ' ')
        {
            flushWord();
            result << ' ';
        }
        else
        {
            word << juce::String::charToString (c);
        }
    }

    // The text after the last space, or the whole label when it has no space.
    flushWord();
    return result;
}

juce::String withMinusSign (const juce::String& text)
{
    // Every hyphen is replaced, including any that sit between words rather than before a number.
    return text.replace ("-", juce::String::charToString (static_cast<juce::juce_wchar> (0x2212)));
}
} // namespace corvel
