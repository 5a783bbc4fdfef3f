/*
 * Checks the embedded typefaces, and the font helpers that pick family, cut, height and kerning
 * from a size, a weight and the current skin. useSkin sets the global skin before each font is
 * made, and the fixture restores studio afterwards. The tables give the expected results per skin,
 * including weight clamping and the floors and scale factors applied to sizes.
 */
#include "framework/ui/look/Fonts.h"
#include "framework/ui/look/Theme.h"

#include "tests/support/GuiHarness.h"

using namespace corvel;

namespace
{
struct FontCase
{
    const char* what;
    Skin skin;
    // A function rather than a font, so the font is made only after useSkin has set its row's
    // skin.
    std::function<juce::Font()> make;
    const char* family;
    const char* style;
    float height;
    float kerning;
};

void useSkin (Skin skin)
{
    Accent accent;
    applySkin (skin, accent);
}

class Fonts : public test::GuiTest
{
protected:
    // Puts the global skin back to studio, so later tests see studio.
    ~Fonts() override { useSkin (Skin::studio); }
};
} // namespace

TEST_F (Fonts, EveryEmbeddedCutLoads)
{
    struct Cut { juce::Typeface::Ptr typeface; const char* family; const char* style; };
    // Geist weights 0 to 4 run from Regular to Black, condensed weights 0 and 1 are Medium and
    // Bold, and Inter weights 0 to 3 run from Regular to Bold. The handwritten flag picks the
    // Display family.
    const Cut cuts[] {
        { geistTypeface (0), "Geist", "Regular" },        { geistTypeface (1), "Geist", "Medium" },
        { geistTypeface (2), "Geist", "SemiBold" },       { geistTypeface (3), "Geist", "Bold" },
        { geistTypeface (4), "Geist", "Black" },          { condensedTypeface (0), "Roboto Condensed", "Medium" },
        { condensedTypeface (1), "Roboto Condensed", "Bold" }, { interTypeface (0), "Inter", "Regular" },
        { interTypeface (1), "Inter", "Medium" },         { interTypeface (2), "Inter", "SemiBold" },
        { interTypeface (3), "Inter", "Bold" },           { handwrittenTypeface (false), "Sedgwick Ave", "Regular" },
        { handwrittenTypeface (true), "Sedgwick Ave Display", "Regular" },
    };

    for (const auto& c : cuts)
    {
        ASSERT_NE (c.typeface, nullptr) << c.family << " " << c.style;
        EXPECT_EQ (c.typeface->getName(), c.family);
        EXPECT_EQ (c.typeface->getStyle(), c.style) << c.family;
    }

    // Weights outside the range clamp to the nearest cut, and equal pointers show that each cut is
    // built once and then shared.
    EXPECT_EQ (geistTypeface (9), geistTypeface (4)) << "weights are clamped";
    EXPECT_EQ (geistTypeface (-1), geistTypeface (0));
    EXPECT_EQ (condensedTypeface (5), condensedTypeface (1));
    EXPECT_EQ (geistTypeface (2), geistTypeface (2)) << "a cut is parsed once and then shared";
}

TEST_F (Fonts, SizeWeightAndKerningRules)
{
    // Inter never goes below 12.5. Condensed fonts scale by 1.355 with 0.02 kerning, so 10 becomes
    // 13.55. Geist text and titles in studio and instrument scale by 1.12, so 20 becomes 22.4 and
    // 12.5 becomes 14.0. Studio titles move from SemiBold to Bold at weight 650, and their kerning
    // from −0.005 to −0.025 with it.
    const FontCase cases[] {
        { "inter floor", Skin::mirel, [] { return interFont (10.0f, 0); }, "Inter", "Regular", 12.5f, 0.0f },
        { "inter clamp", Skin::mirel, [] { return interFont (14.0f, 7); }, "Inter", "Bold", 14.0f, 0.0f },
        { "geist", Skin::studio, [] { return geistFont (20.0f, 3, true); }, "Geist", "Bold", 20.0f, 0.0f },
        { "condensed medium", Skin::mirel, [] { return condensedFont (10.0f, 3, false); }, "Roboto Condensed",
          "Medium", 13.55f, 0.02f },
        { "condensed bold", Skin::mirel, [] { return condensedFont (10.0f, 4, true); }, "Roboto Condensed", "Bold",
          13.55f, 0.02f },
        { "handwritten", Skin::mirel, [] { return handwrittenFont (30.0f, true); }, "Sedgwick Ave Display",
          "Regular", 30.0f, 0.0f },
        { "caption 9 studio", Skin::studio, [] { return captionFont (9.0f); }, "Geist", "Medium", 12.32f, 0.01f },
        { "caption 12 studio", Skin::studio, [] { return captionFont (12.0f); }, "Geist", "Medium", 14.56f, 0.01f },
        { "caption 13 studio", Skin::studio, [] { return captionFont (13.0f); }, "Geist", "Medium", 14.56f, 0.01f },
        { "caption 9 mirel", Skin::mirel, [] { return captionFont (9.0f); }, "Roboto Condensed", "Medium",
          11.0f * 1.355f, 0.02f },
        { "title instrument", Skin::instrument, [] { return titleFont (26.0f, 800.0f); }, "Geist", "Black", 29.12f,
          -0.025f },
        { "title studio light", Skin::studio, [] { return titleFont (20.0f, 500.0f); }, "Geist", "Medium", 22.4f,
          -0.005f },
        { "title 649", Skin::studio, [] { return titleFont (20.0f, 649.0f); }, "Geist", "SemiBold", 22.4f, -0.005f },
        { "title 650", Skin::studio, [] { return titleFont (20.0f, 650.0f); }, "Geist", "Bold", 22.4f, -0.025f },
        { "title mirel", Skin::mirel, [] { return titleFont (26.0f, 800.0f); }, "Roboto Condensed", "Bold",
          26.0f * 1.355f, 0.02f },
        { "title mirel semibold", Skin::mirel, [] { return titleFont (26.0f, 600.0f); }, "Roboto Condensed",
          "Medium", 26.0f * 1.355f, 0.02f },
        { "value studio", Skin::studio, [] { return valueFont (10.0f, 2); }, "Geist", "SemiBold", 11.0f * 1.08f,
          0.0f },
        { "value mirel", Skin::mirel, [] { return valueFont (14.0f, 4); }, "Roboto Condensed", "Bold",
          14.0f * 1.355f, 0.02f },
        { "text mirel", Skin::mirel, [] { return textFont (13.0f, 2); }, "Inter", "SemiBold", 13.0f, 0.0f },
        { "text mirel floor", Skin::mirel, [] { return textFont (11.5f, 2); }, "Inter", "SemiBold", 12.5f, 0.0f },
        { "text studio", Skin::studio, [] { return textFont (13.0f, 1); }, "Geist", "Medium", 14.56f, 0.0f },
        { "text instrument", Skin::instrument, [] { return textFont (12.5f, 0); }, "Geist", "Regular", 14.0f, 0.0f },
    };

    for (const auto& c : cases)
    {
        useSkin (c.skin);
        // Made after useSkin, because the skin decides the family.
        const auto font = c.make();
        EXPECT_EQ (font.getTypefaceName(), c.family) << c.what;
        EXPECT_EQ (font.getTypefaceStyle(), c.style) << c.what;
        EXPECT_NEAR (font.getHeight(), c.height, 1.0e-4f) << c.what;
        EXPECT_NEAR (font.getExtraKerningFactor(), c.kerning, 1.0e-6f) << c.what;
    }
}

TEST_F (Fonts, CondensedDigitsAreTabularWithoutAFeatureSwitch)
{
    // Value texts must not jitter as digits change. Roboto Condensed has equal digit advances in its default
    // glyphs, so the mirel skin's numbers stay steady although the library cannot select "tnum".
    for (int weight : { 0, 4 })
    {
        const auto font = condensedFont (14.0f, weight, true);
        // Each digit's width is compared with that of 0, at the lowest and highest condensed
        // weights.
        const auto zeroWidth = juce::GlyphArrangement::getStringWidth (font, "0");

        for (const char* digit : { "1", "2", "3", "4", "5", "6", "7", "8", "9" })
            EXPECT_FLOAT_EQ (juce::GlyphArrangement::getStringWidth (font, digit), zeroWidth) << digit;
    }
}
