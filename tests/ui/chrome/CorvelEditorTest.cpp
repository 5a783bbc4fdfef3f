/*
 * Checks the editor's chrome and its controls. Parameterised tests place the header, footer,
 * product area, chips and header controls for each skin at the base size of 820 x 620, compare
 * them with the tables here and keep a painted picture of each skin. Other tests drive the Bypass,
 * Delta and Match chips and check that the processor's flags and the chip labels follow, including
 * the half-decibel rounding in matchLabel. The skin tests show the order in which a skin is
 * chosen: a forced skin first, then the product's skin, then the settings file. They also show
 * that a choice is saved at once and relays every open editor. The rest cover the seeded noise
 * texture, the look-and-feel shared while any editor lives, and that no control takes focus on
 * opening.
 */
#include "tests/ui/EditorFixture.h"

#include "framework/files/Settings.h"

#include <cmath>
#include <limits>
#include <ostream>
#include <string>

using namespace corvel;
using corvel::test::inContent;

namespace
{
using Rect = juce::Rectangle<int>;

const char* skinName (Skin skin)
{
    constexpr const char* names[] { "instrument", "studio", "mirel" };
    // Indexed by the enum's integer value, so this array must list names in the enum's order; a
    // value outside it reads past the end.
    return names[(int) skin];
}

/** A layout row is named by its skin, in the test's name and wherever it is printed. */
template <typename Case>
std::string nameOfSkin (const ::testing::TestParamInfo<Case>& info)
{
    // Gives parameterised test names such as EachSkin/ChromeLayout.AtTheBaseSize/mirel.
    return skinName (info.param.skin);
}

struct ChromeCase
{
    Skin skin;
    Rect header, footer, product, bypass, delta, match;
};

// Lets gtest print a failing case as its skin name instead of raw bytes.
void PrintTo (const ChromeCase& c, std::ostream* out)
{
    *out << skinName (c.skin);
}

// Chips: Bypass against the right margin, then Delta and Match to its left, 8 px apart, 22 px high.
const ChromeCase chromeCases[] {
    { Skin::mirel, { 0, 0, 820, 52 }, { 0, 588, 820, 32 }, { 0, 52, 820, 536 },
      { 716, 6, 96, 22 }, { 624, 6, 84, 22 }, { 512, 6, 104, 22 } },
    { Skin::studio, { 0, 0, 820, 52 }, { 0, 588, 820, 32 }, { 0, 52, 820, 536 },
      { 716, 6, 96, 22 }, { 624, 6, 84, 22 }, { 512, 6, 104, 22 } },
    { Skin::instrument, { 26, 14, 768, 52 }, { 26, 568, 768, 32 }, { 26, 66, 768, 502 },
      { 664, 6, 96, 22 }, { 572, 6, 84, 22 }, { 460, 6, 104, 22 } },
};

class ChromeLayout : public test::EditorTest, public ::testing::WithParamInterface<ChromeCase>
{
protected:
    // GetParam is already usable in the constructor, so the fixture builds its editor with the
    // row's skin.
    ChromeLayout() : EditorTest (GetParam().skin) {}
};

TEST_P (ChromeLayout, AtTheBaseSize)
{
    const auto& c = GetParam();
    auto& e = open();

    // The layout rows below hold only at this base size.
    EXPECT_EQ (e.getWidth(), 820);
    EXPECT_EQ (e.getHeight(), 620);
    EXPECT_EQ (e.getContent().getBounds(), Rect (0, 0, 820, 620));
    EXPECT_EQ (e.getHeader().getBounds(), c.header);
    EXPECT_EQ (e.getFooter().getBounds(), c.footer);
    EXPECT_EQ (e.productArea, c.product);
    // Chip bounds are in header coordinates. For mirel, 716 + 96 = 812 leaves 8 px to 820; Delta
    // ends at 708 and Match at 616, each 8 px before the next chip. For instrument, Bypass ends at
    // 760 = 768 - 8.
    EXPECT_EQ (e.getBypassChip().getBounds(), c.bypass);
    EXPECT_EQ (e.getDeltaChip().getBounds(), c.delta);
    EXPECT_EQ (e.getMatchChip().getBounds(), c.match);

    EXPECT_TRUE (
        test::keepPicture (test::paintToImage (e.getContent()), juce::String ("chrome-") + skinName (c.skin) + ".png"));

    const auto bezel = e.getContent().bezel;
    // Only the instrument skin draws a bezel; the other skins leave it empty.
    if (c.skin == Skin::instrument)
        EXPECT_EQ (bezel, juce::Rectangle<float> (12.0f, 10.0f, 796.0f, 594.0f));
    else
        EXPECT_TRUE (bezel.isEmpty());
}

INSTANTIATE_TEST_SUITE_P (EachSkin, ChromeLayout, ::testing::ValuesIn (chromeCases), nameOfSkin<ChromeCase>);

struct HeaderCase
{
    Skin skin;
    Rect brand, previous, field, next, save, undo, redo, chipA, chipB, copy, settings;
};

void PrintTo (const HeaderCase& c, std::ostream* out)
{
    *out << skinName (c.skin);
}

// At 820 x 620 the header is 820 (mirel, studio) or 768 (instrument) wide; h = 34, chips 28 high at y 11.
const HeaderCase headerCases[] {
    { Skin::mirel, { 12, 8, 300, 34 }, { 245, 8, 28, 34 }, { 277, 8, 238, 34 }, { 519, 8, 28, 34 },
      { 547, 8, 28, 34 }, { 596, 8, 28, 34 }, { 626, 8, 28, 34 }, { 670, 11, 30, 28 }, { 704, 11, 30, 28 },
      { 738, 8, 28, 34 }, { 778, 8, 30, 34 } },
    { Skin::studio, { 12, 8, 200, 34 }, { 245, 8, 28, 34 }, { 277, 8, 238, 34 }, { 519, 8, 28, 34 },
      { 547, 8, 28, 34 }, { 596, 8, 28, 34 }, { 626, 8, 28, 34 }, { 670, 11, 30, 28 }, { 704, 11, 30, 28 },
      { 738, 8, 28, 34 }, { 778, 8, 30, 34 } },
    { Skin::instrument, { 12, 8, 330, 34 }, { 219, 8, 28, 34 }, { 251, 8, 238, 34 }, { 493, 8, 28, 34 },
      { 521, 8, 28, 34 }, { 524, 8, 28, 34 }, { 554, 8, 28, 34 }, { 598, 11, 40, 28 }, { 642, 11, 40, 28 },
      { 686, 8, 28, 34 }, { 726, 8, 30, 34 } },
};

class HeaderLayout : public test::EditorTest, public ::testing::WithParamInterface<HeaderCase>
{
protected:
    HeaderLayout() : EditorTest (GetParam().skin) {}
};

TEST_P (HeaderLayout, TheTenControlsAndTheBrandArea)
{
    const auto& c = GetParam();
    auto& h = open().getHeader();

    EXPECT_EQ (h.getBrandArea(), c.brand);
    EXPECT_EQ (h.getPreviousButton().getBounds(), c.previous);
    EXPECT_EQ (h.getPresetField().getBounds(), c.field);
    EXPECT_EQ (h.getNextButton().getBounds(), c.next);
    EXPECT_EQ (h.getSaveButton().getBounds(), c.save);
    EXPECT_EQ (h.getUndoButton().getBounds(), c.undo);
    EXPECT_EQ (h.getRedoButton().getBounds(), c.redo);
    EXPECT_EQ (h.getChipA().getBounds(), c.chipA);
    EXPECT_EQ (h.getChipB().getBounds(), c.chipB);
    EXPECT_EQ (h.getCopyButton().getBounds(), c.copy);
    EXPECT_EQ (h.getSettingsButton().getBounds(), c.settings);
    // The preset group runs from Previous to the end of Save: for mirel 245 + 330 = 575 = 547 +
    // 28, and for instrument 219 + 330 = 549 = 521 + 28.
    EXPECT_EQ (h.presetGroupBounds(), Rect (c.previous.getX(), 8, 330, 34));
}

INSTANTIATE_TEST_SUITE_P (EachSkin, HeaderLayout, ::testing::ValuesIn (headerCases), nameOfSkin<HeaderCase>);

//==============================================================================
struct MatchCase
{
    bool on;
    float gainDb;
    const char* label;
};

const MatchCase matchCases[] {
    { false, 1.3f, "Match" },     { true, 1.3f, "Match +1.5" },   { true, -0.2f, "Match 0.0" },
    { true, 0.0f, "Match 0.0" },  { true, -0.75f, "Match -1.0" }, { true, 0.25f, "Match +0.5" },
    { true, -0.25f, "Match -0.5" }, { true, 0.24f, "Match 0.0" }, { true, 12.0f, "Match +12.0" },
    { true, -6.3f, "Match -6.5" },
    // A gain the audio thread could not measure never shows as text.
    { true, std::numeric_limits<float>::quiet_NaN(), "Match 0.0" },
    { true, std::numeric_limits<float>::infinity(), "Match 0.0" },
    { true, -std::numeric_limits<float>::infinity(), "Match 0.0" },
};

TEST (MatchLabel, GainToTheNearestHalfDecibel)
{
    for (const auto& c : matchCases)
        EXPECT_EQ (CorvelEditor::matchLabel (c.on, c.gainDb), c.label) << c.on << " " << c.gainDb;
}

class EditorBase : public test::EditorTest
{
};

TEST_F (EditorBase, MatchChipFollowsTheProcessorsLevelMatch)
{
    auto& e = open();
    auto& chip = e.getMatchChip();
    EXPECT_FALSE (chip.on);
    EXPECT_EQ (chip.getText(), "Match");

    processor.levelMatchEnabled = true;
    e.refreshMatchChip();
    EXPECT_TRUE (chip.on);
    // The chip's on-amount is animated, so its target, not its current value, shows the new state.
    EXPECT_EQ (chip.onAmount.target, 1.0f);
    EXPECT_EQ (chip.getText(), "Match 0.0");

    test::click (chip); // off again: the label is plain at once
    EXPECT_FALSE (processor.levelMatchEnabled.load());
    EXPECT_EQ (chip.getText(), "Match");
}

TEST_F (EditorBase, ChipsDriveTheProcessorsFlags)
{
    processor.deltaEnabled = true;
    auto& e = open();
    // The editor reads the flag on opening, so a flag set before open is already shown.
    EXPECT_TRUE (e.getDeltaChip().on); // mirrored when the editor opens

    test::click (e.getDeltaChip());
    EXPECT_FALSE (processor.deltaEnabled.load());

    test::click (e.getMatchChip());
    EXPECT_TRUE (processor.levelMatchEnabled.load());
}

TEST_F (EditorBase, AltClickOnBypassFlipsACompareThatAPlainClickOnEitherChipEnds)
{
    auto& e = open();
    const auto bypassed = [this]
    {
        return processor.getBypassParameter()->getValue() > 0.5f;
    };
    const auto altClickBypass = [&e]
    {
        test::click (e.getBypassChip(), juce::ModifierKeys::altModifier);
    };

    // The first alt-click starts the compare: bypass on, with level match forced on and the label
    // refreshed without waiting.
    altClickBypass();
    EXPECT_TRUE (bypassed());
    EXPECT_TRUE (e.getMatchChip().on) << "refreshed at once";
    EXPECT_EQ (e.getMatchChip().getText(), "Match 0.0");

    altClickBypass();
    EXPECT_FALSE (bypassed());
    EXPECT_TRUE (e.getMatchChip().on) << "the processed side is heard matched";

    // A plain click on Match ends the compare and puts level match back to the user's setting,
    // which was off.
    test::click (e.getMatchChip());
    EXPECT_FALSE (processor.isBypassCompareActive());
    EXPECT_FALSE (processor.levelMatchEnabled.load()) << "level match as the user had it";
    EXPECT_FALSE (e.getMatchChip().on);
    EXPECT_EQ (e.getMatchChip().getText(), "Match");
    EXPECT_FALSE (bypassed());

    altClickBypass();
    // A plain click on Bypass during a compare ends it and also toggles bypass, from on back to
    // off.
    test::click (e.getBypassChip());
    EXPECT_FALSE (processor.isBypassCompareActive());
    EXPECT_FALSE (bypassed()) << "the plain click still switches bypass";
    EXPECT_FALSE (e.getMatchChip().on);
}

TEST_F (EditorBase, ChipsCarryTheirHelpTexts)
{
    auto& e = open();
    EXPECT_EQ (FooterBar::findHelpText (&e.getBypassChip()),
               "Bypass: effect off, no clicks. Alt-click = A/B at equal loudness (Match)");
    EXPECT_EQ (FooterBar::findHelpText (&e.getDeltaChip()),
               "Delta: listen to what the effect adds or removes (wet minus dry)");
    EXPECT_EQ (FooterBar::findHelpText (&e.getMatchChip()),
               "Match: level the effect to the input's loudness for a fair bypass A/B");
    // Bypass is the only chip in these tests shown with the alert style and an icon.
    EXPECT_TRUE (e.getBypassChip().alert);
    EXPECT_TRUE (e.getBypassChip().hasIcon);
}

TEST (NoiseTexture, SameGrainInEveryRun)
{
    const auto a = CorvelEditor::makeNoiseTexture (128);
    const auto b = CorvelEditor::makeNoiseTexture (128);
    ASSERT_EQ (a.getWidth(), 128);
    ASSERT_EQ (a.getHeight(), 128);

    // Same seed as the texture, so the alphas must follow this sequence pixel by pixel, row by
    // row; nextInt (7) gives 0 to 6.
    juce::Random reference (0x5eed);
    int maxAlpha = 0;

    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x)
        {
            const auto pixel = a.getPixelAt (x, y);
            ASSERT_EQ (pixel, b.getPixelAt (x, y));
            ASSERT_EQ ((int) pixel.getAlpha(), reference.nextInt (7)) << x << ", " << y;
            maxAlpha = juce::jmax (maxAlpha, (int) pixel.getAlpha());
        }

    // At least one pixel reaches the top alpha, so the full range is used.
    EXPECT_EQ (maxAlpha, 6);
}

//==============================================================================
class EditorSkin : public test::EditorTest
{
protected:
    // No skin is imposed, so the forced and product skins each test sets, or else the settings
    // file, decide.
    EditorSkin() : EditorTest (std::nullopt) {}
};

TEST_F (EditorSkin, ForcedSkinWinsOverTheSettingsFile)
{
    getSettingsFile().setValue (settingsKeys::skin, "dark");
    forcedSkin() = Skin::mirel;
    open();
    EXPECT_EQ (theme().skin, (int) Skin::mirel);
}

TEST_F (EditorSkin, ProductSkinWinsOverTheSettingsFile)
{
    getSettingsFile().setValue (settingsKeys::skin, "dark");
    productSkin() = Skin::instrument;
    open();
    EXPECT_EQ (theme().skin, (int) Skin::instrument);
}

TEST_F (EditorSkin, SettingsFileChoosesWhenNothingIsImposed)
{
    getSettingsFile().setValue (settingsKeys::skin, "dark");
    open();
    // The settings file stores studio as "dark"; a value it does not know falls back to
    // instrument.
    EXPECT_EQ (theme().skin, (int) Skin::studio);
    editor.reset();

    getSettingsFile().setValue (settingsKeys::skin, "something else");
    open();
    EXPECT_EQ (theme().skin, (int) Skin::instrument);
}

TEST_F (EditorSkin, ChoosingASkinSavesItAndRelaysTheChrome)
{
    getSettingsFile().setValue (settingsKeys::skin, "instrument");
    auto& e = open();
    test::TestProduct otherProcessor;
    // A second editor in the same process must be relaid by the skin chosen in the first.
    test::TestProductEditor other (otherProcessor); // another editor open in the same process
    EXPECT_FALSE (e.getContent().bezel.isEmpty());
    EXPECT_FALSE (other.getContent().bezel.isEmpty());

    e.getHeader().onSkinChosen (Skin::studio);
    EXPECT_EQ (theme().skin, (int) Skin::studio);

    for (auto* open : { static_cast<test::TestProductEditor*> (&e), &other })
    {
        EXPECT_TRUE (open->getContent().bezel.isEmpty());
        // After the switch, both editors use the studio product area from the chrome table.
        EXPECT_EQ (open->productArea, Rect (0, 52, 820, 536));
    }

    // Saved at once: a fresh read of the file sees the choice.
    juce::PropertiesFile reread (getSettingsFile().getFile(), settingsFileOptions());
    // Studio is written as "dark", the same value that reads back as studio above.
    EXPECT_EQ (reread.getValue (settingsKeys::skin), "dark");
}

TEST_F (EditorSkin, BackgroundOfEachSkin)
{
    getSettingsFile().setValue (settingsKeys::skin, "instrument");
    auto& e = open();
    const auto instrument = test::paintToImage (e.getContent());
    EXPECT_EQ (test::pixelAt (instrument, { 2.0f, 300.0f }), theme().windowFill);
    EXPECT_EQ (test::pixelAt (instrument, { 400.0f, 300.0f }), theme().widget); // the bezel's face

    e.getHeader().onSkinChosen (Skin::studio);
    const auto studio = test::paintToImage (e.getContent());
    EXPECT_NE (test::pixelAt (studio, { 400.0f, 100.0f }), test::pixelAt (studio, { 400.0f, 500.0f })); // gradient

    forcedSkin() = Skin::mirel;
    // With a skin forced, choosing studio in the header still paints the mirel background.
    e.getHeader().onSkinChosen (Skin::studio);
    const auto mirelImage = test::paintToImage (e.getContent());
    EXPECT_EQ (test::pixelAt (mirelImage, { 400.0f, 300.0f }), mirel::colours::surfaceBlack);
}

//==============================================================================
TEST_F (EditorBase, OneSharedLookAndFeelWhileAnyEditorIsOpen)
{
    auto& first = open();
    test::TestProduct otherProcessor;
    auto second = std::make_unique<test::TestProductEditor> (otherProcessor);

    EXPECT_EQ (&first.getSharedLookAndFeel(), &second->getSharedLookAndFeel());
    EXPECT_EQ (CorvelEditor::getLiveEditorCount(), 2);
    const auto* shared = &second->getSharedLookAndFeel();

    editor.reset();
    // The first editor is gone but the second still lives, so the shared look-and-feel stays the
    // default.
    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), shared);

    second.reset();
    EXPECT_EQ (CorvelEditor::getLiveEditorCount(), 0);
    // Once the last editor closes, the default look-and-feel is no longer the shared one.
    EXPECT_NE (&juce::LookAndFeel::getDefaultLookAndFeel(), shared);
}

TEST_F (EditorBase, NoControlTakesTheFocusOnOpening)
{
    auto& e = open();
    auto traverser = e.createKeyboardFocusTraverser();
    ASSERT_NE (traverser, nullptr);
    // With no default component, opening the editor gives focus to none of its controls.
    EXPECT_EQ (traverser->getDefaultComponent (&e), nullptr);
}
} // namespace
