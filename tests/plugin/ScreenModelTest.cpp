/*
 * Checks ScreenModel, which turns a ScreenSnapshot and a display size into the frequency and level
 * axes, a sampled response curve, the bead, the modulation range with its label, and the start
 * hint; it also checks curveRepaintArea and BeadDrag. Most tests edit the neutral() snapshot and
 * build a 682 by 180 px model through baseModel. Curve columns lie every curveStep px. The helpers
 * columnsAt, highestAt and lowestAt read a curve's extremes around a display x. The repaint and
 * drag tests need no snapshot: one compares two curves, the other adds up mouse moves.
 */
#include "plugin/ui/ScreenModel.h"

#include <gtest/gtest.h>

#include <cmath>

namespace zephra
{
namespace
{
// The baseline every test edits: type 1 (called a low-pass at 1 kHz in the hint cases), cutoff 1
// kHz, full mix, 48 kHz; other fields keep ScreenSnapshot's defaults.
ScreenSnapshot neutral()
{
    ScreenSnapshot s;
    s.type = 1;
    s.cutoff = 1000.0f;
    s.mix = 100.0f;
    s.sampleRate = 48000.0;
    return s;
}

// The base display is 682 px wide and 180 high; tests needing another size build ScreenModel
// directly.
ScreenModel baseModel (ScreenSnapshot s = neutral())
{
    return { s, 682.0f, 180.0f };
}

struct AxisCase
{
    float hz;
    float x;
};

// x spans 20 Hz to 20 kHz on a log scale, three decades over 682 px: 1 kHz gives log10(50) / 3 ×
// 682 = 386.23, and 632.456 Hz, the geometric middle of the range, lands at 341. Frequencies
// outside the range stick to the edges.
constexpr AxisCase frequencyAxis[] {
    { 20.0f, 0.0f },     { 10.0f, 0.0f },      { 1000.0f, 386.23f }, { 10000.0f, 613.57f },
    { 20000.0f, 682.0f }, { 40000.0f, 682.0f }, { 632.456f, 341.0f },
};

struct LevelCase
{
    float db;
    float y;
};

// About 2.233 px per dB with +12 dB at y = 24: 0 dB is 24 + 12 × 2.233 = 50.8, and +1 dB is
// 48.567.
constexpr LevelCase levelAxis[] {
    { 12.0f, 24.0f }, { 0.0f, 50.8f }, { -24.0f, 104.4f }, { -48.0f, 158.0f }, { 1.0f, 48.567f },
};
} // namespace

TEST (ScreenModel, MapsFrequencyAndLevelOntoTheBaseDisplay)
{
    const auto model = baseModel();

    for (const auto& c : frequencyAxis)
        EXPECT_NEAR (model.xForFrequency (c.hz), c.x, 0.01f) << c.hz << " Hz";

    for (const auto& c : levelAxis)
        EXPECT_NEAR (model.yForLevel (c.db), c.y, 0.01f) << c.db << " dB";

    // The inverse mapping gives the geometric middle back for the centre x; at the right edge the
    // tolerance is 0.5 Hz, in scale with 20 kHz.
    EXPECT_NEAR (model.frequencyForX (341.0f), 632.456f, 0.01f);
    EXPECT_NEAR (model.frequencyForX (682.0f), 20000.0f, 0.5f);
}

TEST (ScreenModel, ResponseMixesTheFilterWithTheDrySignal)
{
    auto s = neutral();
    s.type = 5;   // notch: no filter output at its centre
    s.mix = 0.0f;
    EXPECT_FLOAT_EQ (baseModel (s).responseDbAt (1000.0f, 1000.0f), 0.0f) << "no mix, no filter";

    s.mix = 100.0f;
    EXPECT_LT (baseModel (s).responseDbAt (1000.0f, 1000.0f), -30.0f) << "the notch alone";

    s.type = 7;   // no such type: the filter passes everything
    EXPECT_FLOAT_EQ (baseModel (s).responseDbAt (1000.0f, 300.0f), 0.0f);

    s.type = 0;   // LP 24 far above its cutoff, mixed half and half: the dry half is left, -6 dB
    s.mix = 50.0f;
    EXPECT_NEAR (baseModel (s).responseDbAt (18000.0f, 50.0f), -6.02f, 0.05f);

    s.mix = 100.0f;   // far above a low cutoff the ladder's level runs into the floor
    EXPECT_GE (baseModel (s).responseDbAt (20000.0f, 20.0f), ScreenModel::floorDb);
}

TEST (ScreenModel, SamplesTheCurveEveryTwoPixels)
{
    auto s = neutral();
    s.mix = 0.0f;
    // With mix 0 the response is flat, so every column is a zero-height span on the 0 dB line, y =
    // 50.8. 682 px at one column per 2 px gives 342 columns, with the outer ones at x = 0 and 682.
    const auto flat = baseModel (s).sampleCurve (1000.0f);
    ASSERT_EQ (flat.size(), 342u);

    for (size_t i = 0; i < flat.size(); ++i)
    {
        EXPECT_NEAR (flat[i].top(), 50.8f, 1.0e-4f);
        EXPECT_NEAR (flat[i].bottom(), 50.8f, 1.0e-4f);
        EXPECT_LE (flat[i].first.x, flat[i].second.x);
        // Column i need not start exactly at x = 2i, only within 1 px of it.
        EXPECT_LE (std::abs (flat[i].first.x - 2.0f * (float) i), 1.0f) << "inside its column";
    }

    // 683 px still gives 342 columns while 683.6 px gives 343; a width under 1 px or a zero height
    // gives none.
    EXPECT_EQ ((ScreenModel { s, 683.0f, 180.0f }.sampleCurve (1000.0f).size()), 342u);
    EXPECT_EQ ((ScreenModel { s, 683.6f, 180.0f }.sampleCurve (1000.0f).size()), 343u);
    EXPECT_TRUE ((ScreenModel { s, 0.5f, 180.0f }.sampleCurve (1000.0f).empty())) << "before layout";
    EXPECT_TRUE ((ScreenModel { s, 682.0f, 0.0f }.sampleCurve (1000.0f).empty()));

    s = neutral();
    s.type = 0;
    s.resonance = 100.0f;   // a self-oscillating peak runs off the top, the stop band to the bottom
    const auto peaked = baseModel (s).sampleCurve (500.0f);
    // y grows downward, so the smallest top is the highest point: the peak is held at y = -4, just
    // above the display, and the last column's top rests on the bottom edge, 180.
    EXPECT_FLOAT_EQ (std::min_element (peaked.begin(), peaked.end(),
                                       [] (auto& a, auto& b) { return a.top() < b.top(); })->top(), -4.0f);
    EXPECT_FLOAT_EQ (peaked.back().top(), 180.0f);
}

TEST (ScreenModel, BeadSitsAtTheSetCutoffInsideTheDisplay)
{
    auto s = neutral();
    s.mix = 0.0f;
    // 386.23 is the 1 kHz x from frequencyAxis, and 50.8 the 0 dB y.
    EXPECT_NEAR (baseModel (s).beadPosition().x, 386.23f, 0.01f);
    EXPECT_NEAR (baseModel (s).beadPosition().y, 50.8f, 0.01f) << "flat: on the 0 dB line";

    s = neutral();
    s.type = 0;
    s.resonance = 100.0f;   // a peak far above +12 dB
    EXPECT_NEAR (baseModel (s).beadPosition().y, 24.0f, 0.01f);

    s.type = 5;
    s.resonance = 0.0f;     // deep in the notch: held at -30 dB
    // -30 dB maps to 50.8 + 30 × 2.233 = 117.8.
    EXPECT_NEAR (baseModel (s).beadPosition().y, 117.8f, 0.01f);

    EXPECT_NEAR ((ScreenModel { s, 682.0f, 60.0f }.beadPosition().y), 32.0f, 0.01f) << "bottom clamp H - 28";
    EXPECT_NEAR ((ScreenModel { s, 682.0f, 20.0f }.beadPosition().y), 12.0f, 0.01f) << "top clamp";
}

namespace
{
/** The columns of a curve whose span holds display x. */
std::vector<CurveColumn> columnsAt (const Curve& curve, float x)
{
    std::vector<CurveColumn> found;

    // Column i stands for x = curveStep × i. Any column within half a step is kept, so an x
    // halfway between two columns returns both.
    for (size_t i = 0; i < curve.size(); ++i)
        if (std::abs (ScreenModel::curveStep * static_cast<float> (i) - x) <= ScreenModel::curveStep / 2.0f)
            found.push_back (curve[i]);

    return found;
}

float highestAt (const Curve& curve, float x)
{
    // The minimum top is the highest point drawn; 1e6 comes back when no column covers x.
    auto y = 1.0e6f;

    for (const auto& c : columnsAt (curve, x))
        y = std::min (y, c.top());

    return y;
}

float lowestAt (const Curve& curve, float x)
{
    // The maximum bottom is the lowest point drawn; -1e6 comes back when no column covers x.
    auto y = -1.0e6f;

    for (const auto& c : columnsAt (curve, x))
        y = std::max (y, c.bottom());

    return y;
}
} // namespace

// Extremes narrower than a column: a comb's teeth far up, a notch's null. Sampled once per column they
// came out as irregular teeth 11 to 18 dB short of 0 dB, and a notch 30 to 80 dB too shallow.
TEST (ScreenModel, EveryCombToothReachesZeroDecibels)
{
    auto s = neutral();
    s.type = 6;
    s.cutoff = 200.0f;
    s.resonance = 80.0f;
    // Type 6 at 200 Hz with resonance 80 gives teeth at each multiple of 200 Hz. Each tooth's
    // highest point up to 16 kHz must lie within half a dB of the 0 dB line.
    const auto model = baseModel (s);
    const auto curve = model.sampleCurve (s.cutoff);
    const auto pxPerDb = (180.0f - ScreenModel::curveMargin) / ScreenModel::levelSpanDb;

    for (auto tooth = 200.0f; tooth <= 16000.0f; tooth += 200.0f)
        EXPECT_NEAR (highestAt (curve, model.xForFrequency (tooth)), model.zeroDbY(), 0.5f * pxPerDb) << tooth << " Hz";

    // Between the teeth the troughs are drawn at their full depth too: (1 - fb) / (1 + fb), fb = 0.776.
    const auto trough = 20.0f * std::log10 ((1.0f - 0.776f) / (1.0f + 0.776f));
    // The trough is 20 × log10(0.224 / 1.776), about -18 dB, checked at 7.9 kHz, halfway between
    // the teeth at 7.8 and 8 kHz.
    EXPECT_NEAR (lowestAt (curve, model.xForFrequency (7900.0f)), model.yForLevel (trough), 0.5f * pxPerDb);
}

TEST (ScreenModel, TheNotchReachesTheFloor)
{
    for (auto resonance : { 0.0f, 50.0f, 80.0f })
    {
        auto s = neutral();
        s.type = 5;
        s.resonance = resonance;
        const auto model = baseModel (s);
        // At the notch's centre the lowest drawn point must reach the bottom edge, 180, at every
        // resonance tried.
        EXPECT_FLOAT_EQ (lowestAt (model.sampleCurve (1000.0f), model.xForFrequency (1000.0f)), 180.0f) << resonance;
    }
}

TEST (ScreenModel, TheBeadSitsOnTheCurveForEveryType)
{
    for (int type = 0; type <= 6; ++type)
    {
        for (auto resonance : { 80.0f, 95.0f })
        {
            auto s = neutral();
            s.type = type;
            s.resonance = resonance;
            const auto model = baseModel (s);
            const auto curve = model.sampleCurve (s.cutoff);
            const auto bead = model.beadPosition();
            const auto label = juce::String ("type ") + juce::String (type) + " at " + juce::String (resonance) + " %";

            // A peak above +12 dB holds the bead at y = 24, under the curve's top.
            EXPECT_LE (highestAt (curve, bead.x), bead.y + 0.5f) << label;

            // A bead held at y = 24 can sit under a taller peak's whole column. The check that the
            // column reaches down to the bead therefore applies only below that clamp.
            if (bead.y > 24.0f)
            {
                EXPECT_GE (lowestAt (curve, bead.x), bead.y - 0.5f) << label;
            }
        }
    }
}

namespace
{
struct LabelCase
{
    const char* what;
    float cutoff, lfoDepth;
    int type;
    float resonance;
    // Where the label must lie: centred at the range's geometric middle, or touching the bead on
    // its right or its left.
    enum { centred, rightOfBead, leftOfBead } where;
};

constexpr LabelCase labelCases[] {
    { "bead low: under the arrow's middle", 1000.0f, 50.0f, 1, 0.0f, LabelCase::centred },
    { "peak at the top: beside the bead", 1000.0f, 50.0f, 0, 100.0f, LabelCase::rightOfBead },
    { "near the right edge: on the bead's left", 19000.0f, 2.0f, 3, 100.0f, LabelCase::leftOfBead },
};
} // namespace

TEST (ScreenModel, TheRangeLabelStaysClearOfTheBead)
{
    for (const auto& c : labelCases)
    {
        auto s = neutral();
        s.cutoff = c.cutoff;
        s.lfoDepth = c.lfoDepth;
        s.type = c.type;
        s.resonance = c.resonance;
        const auto model = baseModel (s);
        const auto box = model.rangeLabelBox (20.0f, 80.0f);
        const auto bead = model.beadBounds();
        const auto [low, high] = model.modulationRange();

        // In every case the box must miss beadBounds(), sit at y = 16 and be 26 px wide; only its
        // x changes.
        EXPECT_FALSE (box.intersects (bead)) << c.what;
        EXPECT_FLOAT_EQ (box.getY(), 16.0f) << c.what << ": under the arrow";
        EXPECT_FLOAT_EQ (box.getWidth(), 26.0f) << c.what;

        if (c.where == LabelCase::centred)
            EXPECT_NEAR (box.getCentreX(), model.xForFrequency (std::sqrt (low * high)), 0.01f) << c.what;
        else if (c.where == LabelCase::rightOfBead)
            EXPECT_FLOAT_EQ (box.getX(), bead.getRight()) << c.what;
        else
            EXPECT_FLOAT_EQ (box.getRight(), bead.getX()) << c.what;
    }
}

namespace
{
struct RangeCase
{
    float cutoff, envAmount, lfoDepth;
    double sampleRate;
    float low, high;
    bool shown;
};

// LFO depth of either sign reaches four octaves each way at 100 %, so 50 % gives 1000 / 4 = 250
// and 1000 × 4 = 4000. The envelope adds octaves on its sign's side, 25 % being one. Depth 0.1 %
// gives 2^0.004, about 997.23 to 1002.78, which shows no range; 0.3 % gives 991.72 to 1008.35,
// which shows. The top is held at 0.45 × 48000 = 21600, and a rate of 0 is read as 48 kHz.
constexpr RangeCase rangeCases[] {
    { 1000.0f, 0.0f, 0.0f, 48000.0, 1000.0f, 1000.0f, false },
    { 1000.0f, 0.0f, 50.0f, 48000.0, 250.0f, 4000.0f, true },
    { 1000.0f, 0.0f, -50.0f, 48000.0, 250.0f, 4000.0f, true },      // either sign reaches both ways
    { 1000.0f, 25.0f, 0.0f, 48000.0, 1000.0f, 2000.0f, true },      // the envelope only opens
    { 1000.0f, -25.0f, 25.0f, 48000.0, 250.0f, 2000.0f, true },
    { 10000.0f, 0.0f, 100.0f, 48000.0, 625.0f, 21600.0f, true },    // the engine's 0.45 fs limit
    { 10000.0f, 0.0f, 100.0f, 0.0, 625.0f, 21600.0f, true },        // no rate yet: 48 kHz
    { 20.0f, -100.0f, 0.0f, 48000.0, 20.0f, 20.0f, false },         // the 20 Hz floor
    { 1000.0f, 0.0f, 0.1f, 48000.0, 997.23f, 1002.78f, false },     // under 1 %: no range
    { 1000.0f, 0.0f, 0.3f, 48000.0, 991.72f, 1008.35f, true },
};
} // namespace

TEST (ScreenModel, ModulationRangeIsTheSpanTheEngineCanReach)
{
    for (const auto& c : rangeCases)
    {
        auto s = neutral();
        s.cutoff = c.cutoff;
        s.envAmount = c.envAmount;
        s.lfoDepth = c.lfoDepth;
        s.sampleRate = c.sampleRate;
        const auto model = baseModel (s);
        const auto [low, high] = model.modulationRange();
        const auto label = juce::String (c.cutoff) + " Hz env " + juce::String (c.envAmount) + " lfo "
                         + juce::String (c.lfoDepth);
        // Tolerances are relative, one part in 10^4 of the expected value.
        EXPECT_NEAR (low, c.low, c.low * 1.0e-4f) << label;
        EXPECT_NEAR (high, c.high, c.high * 1.0e-4f) << label;
        EXPECT_EQ (model.showsModulationRange(), c.shown) << label;
    }
}

namespace
{
struct HintCase
{
    const char* what;
    int type;
    float mix, resonance, lfoDepth, envAmount;
    float width;
    bool invites;
};

// The hint invites only when the curve stays flat and no range shows: mix 0, a comb without
// feedback, or a depth too small for a range. A bend in the curve, a shown range or an empty curve
// from a zero width all turn it off.
constexpr HintCase hintCases[] {
    { "mix 0", 1, 0.0f, 50.0f, 0.0f, 0.0f, 682.0f, true },
    { "comb without feedback is flat", 6, 100.0f, 0.0f, 0.0f, 0.0f, 682.0f, true },
    { "a tiny depth shows no range", 1, 0.0f, 0.0f, 0.1f, 0.0f, 682.0f, true },
    { "low-pass at 1 kHz", 1, 100.0f, 0.0f, 0.0f, 0.0f, 682.0f, false },
    { "a little mix bends the curve", 1, 10.0f, 0.0f, 0.0f, 0.0f, 682.0f, false },
    { "a range shows", 1, 0.0f, 0.0f, 1.0f, 0.0f, 682.0f, false },
    { "an envelope range shows", 1, 0.0f, 0.0f, 0.0f, -5.0f, 682.0f, false },
    { "no display yet", 1, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, false },
};
} // namespace

TEST (ScreenModel, HintInvitesOnlyWhenNothingAudibleHappens)
{
    for (const auto& c : hintCases)
    {
        auto s = neutral();
        s.type = c.type;
        s.mix = c.mix;
        s.resonance = c.resonance;
        s.lfoDepth = c.lfoDepth;
        s.envAmount = c.envAmount;
        const ScreenModel model { s, c.width, 180.0f };
        EXPECT_EQ (model.invitesStart (model.sampleCurve (s.cutoff)), c.invites) << c.what;
    }
}

TEST (ScreenModel, SnapshotsWithANanNeverCompareEqual)
{
    auto a = neutral();
    auto b = a;
    EXPECT_EQ (a, b);
    b.cutoff = std::nanf ("");
    auto c = b;
    // NaN never equals itself, so a snapshot holding one differs even from its own copy.
    EXPECT_NE (b, c);
}

namespace
{
struct RepaintCase
{
    const char* what;
    int changedFrom, changedTo;   // indices moved by `by` px; -1 for none
    float by;
    juce::Rectangle<int> expected;
};

// Column i lies at x = 22 + 2i in the area. A change repaints 10 px either side of it, over the
// full height. Column 100, at 222, gives 212..232, and the stretch 100..120 gives 212..272. The
// edges are cut to the area: column 0 gives 22..32, and column 341, at 704, gives 694..704. A move
// of 0.15 px stays under the threshold; 0.3 px does not.
const RepaintCase repaintCases[] {
    { "nothing moved", -1, -1, 1.0f, {} },
    { "under the threshold", 50, 60, 0.15f, {} },
    { "one column", 100, 100, 0.3f, { 212, 10, 20, 180 } },
    { "a stretch", 100, 120, 5.0f, { 212, 10, 60, 180 } },
    { "cut at the left edge", 0, 0, 1.0f, { 22, 10, 10, 180 } },
    { "cut at the right edge", 341, 341, 1.0f, { 694, 10, 10, 180 } },
};
} // namespace

TEST (CurveRepaint, RepaintsOnlyTheColumnsThatMoved)
{
    const juce::Rectangle<int> area { 22, 10, 682, 180 };
    // 342 flat columns at y = 50, each a 1 px span, fill the 682 px area.
    const Curve painted (342, CurveColumn { { 0.0f, 50.0f }, { 1.0f, 50.0f } });

    for (const auto& c : repaintCases)
    {
        auto curve = painted;

        if (c.changedFrom >= 0)
            for (int i = c.changedFrom; i <= c.changedTo; ++i)
                curve[static_cast<size_t> (i)].second.y += c.by;

        EXPECT_EQ (curveRepaintArea (curve, painted, area), c.expected) << c.what;
    }

    auto slid = painted;   // a comb tooth moving along inside its column, at the same height
    slid[100].first.x += 0.5f;
    // A change of x alone, at the same heights, still repaints that column.
    EXPECT_EQ (curveRepaintArea (slid, painted, area), (juce::Rectangle<int> { 212, 10, 20, 180 }));

    EXPECT_EQ (curveRepaintArea ({}, {}, area), juce::Rectangle<int>()) << "both empty";
    // With nothing painted before, the whole area repaints; two empty curves repaint nothing.
    EXPECT_EQ (curveRepaintArea (painted, {}, area), area) << "first paint";
}

namespace
{
struct DragCase
{
    const char* what;
    float startCutoff, startResonance;
    std::vector<juce::Point<float>> moves;
    bool fine;
    float cutoff, resonance;
};
} // namespace

TEST (BeadDrag, MovesCutoffAndResonanceFromWhereTheyAre)
{
    // 682 px covers the three decades from 20 Hz to 20 kHz, so 227.33 px is one decade, and 160 px
    // up (negative y) spans the whole resonance. Fine mode scales moves by 0.15. In the last case,
    // 400 px would take 10 kHz past 20 kHz and 100 px up would take resonance 90 past 100; both
    // are held at their limits, and the next move counts from there: a decade down to 2 kHz, and
    // 16 px down, 10 %, back to 90.
    const DragCase cases[] {
        { "a third of the width is a decade", 1000.0f, 0.0f, { { 227.33f, 0.0f } }, false, 10000.0f, 0.0f },
        { "the full width is a factor of 1000", 20.0f, 0.0f, { { 682.0f, 0.0f } }, false, 20000.0f, 0.0f },
        { "held at 20 kHz", 10000.0f, 0.0f, { { 682.0f, 0.0f } }, false, 20000.0f, 0.0f },
        { "held at 20 Hz", 100.0f, 0.0f, { { -682.0f, 0.0f } }, false, 20.0f, 0.0f },
        { "160 px up is full resonance", 1000.0f, 0.0f, { { 0.0f, -160.0f } }, false, 1000.0f, 100.0f },
        { "80 px down halves it", 1000.0f, 100.0f, { { 0.0f, 80.0f } }, false, 1000.0f, 50.0f },
        { "Shift counts 0.15", 1000.0f, 0.0f, { { 227.33f, -160.0f } }, true, 1000.0f * std::pow (10.0f, 0.15f), 15.0f },
        { "back past a limit moves at once", 10000.0f, 90.0f, { { 400.0f, -100.0f }, { -227.33f, 16.0f } }, false,
          2000.0f, 90.0f },
    };

    for (const auto& c : cases)
    {
        BeadDrag drag { c.startCutoff, c.startResonance };

        for (auto m : c.moves)
            drag.step (m.x, m.y, c.fine, 682.0f);

        EXPECT_NEAR (drag.cutoff, c.cutoff, c.cutoff * 2.0e-4f) << c.what;
        EXPECT_NEAR (drag.resonance, c.resonance, 1.0e-3f) << c.what;
    }
}

TEST (BeadDrag, MovesNothingBeforeTheDisplayHasAWidth)
{
    for (auto width : { 0.0f, 0.5f })
    {
        BeadDrag drag { 1000.0f, 20.0f };
        // Below 1 px of width, a step leaves cutoff and resonance unchanged and finite.
        drag.step (50.0f, -50.0f, false, width);
        EXPECT_FLOAT_EQ (drag.cutoff, 1000.0f) << width;
        EXPECT_FLOAT_EQ (drag.resonance, 20.0f) << width;
        EXPECT_TRUE (std::isfinite (drag.cutoff));
    }
}
} // namespace zephra
