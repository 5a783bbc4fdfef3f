/*
 * Tests the text helpers. toLabelCase lowers words while keeping acronyms and unit words, and
 * withMinusSign swaps hyphens for the Unicode minus. The fitted-line functions fit one line into a
 * width in three steps: they drop positive tracking, then shrink the font to no less than 80 % of
 * its height, then cut glyphs that still overflow. Further checks show that empty or out-of-range
 * inputs draw nothing, that glyph origins snap to device pixels, and that drawTextLine justifies
 * around an anchor x.
 */
#include "framework/ui/look/Fonts.h"
#include "framework/ui/look/TextDrawing.h"

#include "tests/support/GuiHarness.h"

using namespace corvel;

TEST (LabelCase, KeepsAcronymsAndUnitWords)
{
    struct Case { const char* in; const char* out; };
    // Capitalised words become lowercase, while acronyms such as LFO, LFO2 and DB, units such as
    // dB, kHz and LUFS, and single letters stay as written. DELAY and ABCDE1 are lowered even
    // though they are in capitals, and blanks at either end or doubled inside are kept.
    const Case cases[] {
        { "Env Amt", "env amt" },       { "A", "A" },              { "B", "B" },
        { "LFO Rate", "LFO rate" },     { "A/B", "A/B" },          { "Gain dB", "gain dB" },
        { "Cutoff kHz", "cutoff kHz" }, { "DELAY", "delay" },      { "LFO2", "LFO2" },
        { "ABCDE1", "abcde1" },         { "dBTP LUFS LU Hz", "dBTP LUFS LU Hz" }, { "DB", "DB" },
        { "Mix  Level", "mix  level" }, { " Lead ", " lead " },    { "", "" },
        { "12 Steps", "12 steps" },     { "Stereo Phase", "stereo phase" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (toLabelCase (c.in), juce::String (c.out)) << "'" << c.in << "'";
}

TEST (MinusSign, ReplacesEveryHyphen)
{
    // U+2212 is the Unicode minus sign; each hyphen becomes one, including consecutive hyphens.
    const auto minus = juce::String::charToString ((juce::juce_wchar) 0x2212);
    struct Case { const char* in; juce::String out; };
    const Case cases[] { { "-12.0 dB", minus + "12.0 dB" }, { "3-4", "3" + minus + "4" }, { "--", minus + minus },
                         { "12", "12" } };

    for (const auto& c : cases)
        EXPECT_EQ (withMinusSign (c.in), c.out) << c.in;
}

class FittedLine : public test::GuiTest
{
};

TEST_F (FittedLine, DropsTrackingThenShrinksToEightyPercentThenCuts)
{
    // The extra kerning of 0.05 gives the font positive tracking, the first thing fitLineFont
    // gives up.
    const auto base = geistFont (20.0f, 1, false).withExtraKerningFactor (0.05f);
    const juce::String text ("Resonance Peak");
    const auto natural = juce::GlyphArrangement::getStringWidth (base, text);

    // Fits: untouched.
    EXPECT_EQ (fitLineFont (base, text, natural + 2.0f), base);

    // Slightly too wide: the positive tracking goes first, and the height stays.
    const auto untracked = base.withExtraKerningFactor (0.0f);
    // The untracked width is rounded up, so a box of exactly that width fits once tracking is
    // gone, and the height need not change.
    const auto untrackedWidth = std::ceil (juce::GlyphArrangement::getStringWidth (untracked, text));
    const auto trackingOnly = fitLineFont (base, text, untrackedWidth);
    EXPECT_EQ (trackingOnly.getExtraKerningFactor(), 0.0f);
    EXPECT_EQ (trackingOnly.getHeight(), 20.0f);

    // Negative tracking is kept while shrinking.
    const auto tight = base.withExtraKerningFactor (-0.02f);
    // At 95 % of the natural width, the negative tracking of -0.02 survives because it only
    // narrows the text.
    EXPECT_EQ (fitLineFont (tight, text, natural * 0.95f).getExtraKerningFactor(), -0.02f);

    // Half again too wide: shrinks to 80 % and no further; what still does not fit is cut.
    const auto box = juce::Rectangle<float> (0.0f, 0.0f, untrackedWidth / 1.5f, 30.0f);
    // The box is two thirds of the untracked width, which would need a scale of about 0.67; the
    // font stops at 80 % of 20, that is 16.
    const auto shrunk = fitLineFont (base, text, box.getWidth());
    EXPECT_FLOAT_EQ (shrunk.getHeight(), 16.0f);

    // layoutFittedLine keeps only the glyphs that fit: at least one, fewer than the text's
    // characters, and all between the box's left and right edges.
    const auto glyphs = layoutFittedLine (base, text, box, juce::Justification::centredLeft, false);
    EXPECT_GT (glyphs.getNumGlyphs(), 0);
    EXPECT_LT (glyphs.getNumGlyphs(), text.length());
    const auto bounds = glyphs.getBoundingBox (0, glyphs.getNumGlyphs(), true);
    EXPECT_LE (bounds.getRight(), box.getRight() + 0.01f);
    EXPECT_GE (bounds.getX(), box.getX() - 0.01f);
}

TEST_F (FittedLine, DrawsNothingForEmptyInputsAndSnapsGlyphsToDevicePixels)
{
    juce::Image image (juce::Image::ARGB, 120, 40, true);
    {
        juce::Graphics g (image);
        g.setColour (juce::Colours::white);
        g.setFont (geistFont (16.0f, 0, false));
        // Each call has something empty or out of range: empty text, a zero-width box, a box
        // starting at x 500 beyond the 120-pixel image, zero-width fitted text and an empty line.
        // The image must stay fully transparent.
        drawFittedLine (g, "", { 0.0f, 0.0f, 100.0f, 30.0f }, juce::Justification::centred, true);
        drawFittedLine (g, "Text", { 0.0f, 0.0f, 0.0f, 30.0f }, juce::Justification::centred, true);
        drawFittedLine (g, "Text", { 500.0f, 0.0f, 100.0f, 30.0f }, juce::Justification::centred, true);
        drawFittedText (g, "Text", { 0, 0, 0, 20 }, juce::Justification::centred, 1, 1.0f);
        drawTextLine (g, "", 10, 20, juce::Justification::left);
    }
    EXPECT_EQ (test::countOpaquePixels (image), 0);

    // At a device scale of 1.5 every baseline origin lands on a whole device pixel.
    for (float scale : test::paintScales)
    {
        juce::Image scaled (juce::Image::ARGB, 200, 60, true);
        juce::Graphics g (scaled);
        g.addTransform (juce::AffineTransform::scale (scale));

        juce::GlyphArrangement glyphs;
        // The origin 3.37, 17.71 and the size 13.3 put the glyphs off whole pixels to begin with.
        // The checks read the arrangement after drawGlyphsSnapped, so the snapped positions are
        // written back into it.
        glyphs.addLineOfText (geistFont (13.3f, 0, false), "Snap 1.5x", 3.37f, 17.71f);
        drawGlyphsSnapped (g, glyphs);

        for (int i = 0; i < glyphs.getNumGlyphs(); ++i)
        {
            const auto& glyph = glyphs.getGlyph (i);
            EXPECT_NEAR (glyph.getLeft() * scale, std::round (glyph.getLeft() * scale), 1.0e-3f) << scale;
            EXPECT_NEAR (glyph.getBaselineY() * scale, std::round (glyph.getBaselineY() * scale), 1.0e-3f) << scale;
        }
        EXPECT_GT (test::countOpaquePixels (scaled), 0);
    }
}

TEST_F (FittedLine, TextLineJustification)
{
    const auto font = geistFont (16.0f, 0, false);
    const juce::String text ("Line");
    const auto width = juce::GlyphArrangement::getStringWidth (font, text);

    struct Case { juce::Justification justification; float expectedLeft; };
    // drawTextLine anchors at x 60: left justification starts the text there, right ends it there
    // and centred puts its middle there. The 3-pixel tolerance allows for glyph side bearings.
    const Case cases[] { { juce::Justification::left, 60.0f }, { juce::Justification::right, 60.0f - width },
                         { juce::Justification::centred, 60.0f - width * 0.5f } };

    for (const auto& c : cases)
    {
        juce::Image image (juce::Image::ARGB, 120, 40, true);
        juce::Graphics g (image);
        g.setColour (juce::Colours::white);
        g.setFont (font);
        drawTextLine (g, text, 60, 30, c.justification);
        const auto drawn = test::opaqueBounds (image);
        EXPECT_NEAR ((float) drawn.getX(), c.expectedLeft, 3.0f) << c.justification.getFlags();
    }
}
