#include "plugin/ui/ScreenModel.h"

#include "plugin/FilterResponse.h"
#include "plugin/FilterType.h"

#include <algorithm>
#include <cmath>

namespace zephra
{
namespace
{
// The engine's response is evaluated below Nyquist only; the display runs to 20 kHz at any rate.
constexpr double responseLimitRatio = 0.49;
constexpr double rangeLimitRatio = 0.45;    // the engine never moves the cutoff above this
constexpr double fallbackSampleRate = 48000.0;
constexpr float octavesPerFullModulation = 4.0f;
constexpr float curveTopLimit = -4.0f;       // lets a peak run just off the top edge
constexpr float beadTopDb = 12.0f, beadBottomDb = -30.0f;
constexpr float beadTopY = 12.0f, beadBottomMargin = 28.0f;
constexpr float repaintThreshold = 0.2f;     // px of curve movement that counts as a change
constexpr float repaintMargin = 8.0f;        // covers the stroke and its engraved halo
constexpr float labelPadding = 3.0f;         // kept clear around the range label's text

double rateOf (const ScreenSnapshot& s) noexcept
{
    return s.sampleRate > 0.0 ? s.sampleRate : fallbackSampleRate;
}

float limitBelowThenAbove (float value, float low, float high) noexcept
{
    return value < low ? low : std::min (value, high);
}
} // namespace

float ScreenModel::xForFrequency (float hz) const noexcept
{
    const auto f = std::clamp (hz, minHz, maxHz);
    return std::log (f / minHz) / std::log (maxHz / minHz) * width;
}

float ScreenModel::frequencyForX (float x) const noexcept
{
    return width > 0.0f ? minHz * std::pow (maxHz / minHz, x / width) : minHz;
}

float ScreenModel::yForLevel (float db) const noexcept
{
    return (height - curveMargin) * (topDb - db) / levelSpanDb + curveTop;
}

float ScreenModel::responseDbAt (float hz, float cutoff) const noexcept
{
    const auto rate = rateOf (snapshot);
    const auto f = std::min (hz, static_cast<float> (responseLimitRatio * rate));
    const auto h = filterResponse (snapshot.type, f, cutoff, snapshot.resonance / 100.0f, rate);
    const auto m = snapshot.mix / 100.0f;
    const auto magnitude = std::abs ((1.0f - m) + m * h);

    if (! (magnitude > 0.0f))
        return floorDb;

    return std::max (20.0f * std::log10 (magnitude), floorDb);
}

Curve ScreenModel::sampleCurve (float cutoff) const
{
    Curve curve;
    sampleCurve (cutoff, curve);
    return curve;
}

namespace
{
/** The highest and lowest point met so far in one column. */
struct ColumnExtremes
{
    juce::Point<float> high, low;   // high has the smallest y

    explicit ColumnExtremes (juce::Point<float> p) noexcept : high (p), low (p) {}

    void add (juce::Point<float> p) noexcept
    {
        if (p.y < high.y)
            high = p;

        if (p.y > low.y)
            low = p;
    }

    CurveColumn column() const noexcept
    {
        return high.x <= low.x ? CurveColumn { high, low } : CurveColumn { low, high };
    }
};
} // namespace

void ScreenModel::sampleCurve (float cutoff, Curve& into) const
{
    into.clear();

    if (width < 1.0f || height < 1.0f)
        return;

    const auto pointAt = [this, cutoff] (float x, float hz)
    {
        const auto y = yForLevel (responseDbAt (hz, cutoff));
        return juce::Point<float> { x, limitBelowThenAbove (y, curveTopLimit, height) };
    };

    // Narrow extremes that samples a column apart step over: the notch's null, a sharp peak, the comb's
    // teeth (multiples of the turning frequency) and troughs (halfway between), and the bead.
    const auto turning = responseTurningHz (snapshot.type, cutoff, snapshot.resonance / 100.0f, rateOf (snapshot));
    const auto combHalfPeriod = snapshot.type == toIndex (FilterType::comb) ? turning / 2.0f : 0.0f;
    const float landmarks[] { turning, snapshot.cutoff };

    const auto count = static_cast<size_t> (std::floor ((width + 0.5f) / curveStep)) + 1;
    into.reserve (count);

    // Adjacent columns share an edge, so each edge is evaluated once.
    auto leftEdge = pointAt (0.0f, minHz);

    for (size_t i = 0; i < count; ++i)
    {
        const auto centre = curveStep * static_cast<float> (i);
        const auto right = std::min (centre + curveStep / 2.0f, width);
        const auto lowHz = frequencyForX (leftEdge.x), highHz = frequencyForX (right);

        ColumnExtremes extremes (leftEdge);
        extremes.add (pointAt (centre, frequencyForX (centre)));
        const auto rightEdge = pointAt (right, highHz);
        extremes.add (rightEdge);

        const auto addInside = [&] (float hz)
        {
            const auto inside = hz > lowHz && hz < highHz;

            if (inside)
                extremes.add (pointAt (xForFrequency (hz), hz));

            return inside;
        };

        for (auto hz : landmarks)
            addInside (hz);

        auto column = extremes.column();

        if (combHalfPeriod > 0.0f)
        {
            // Every tooth reaches the same height and every trough the same depth: the first of each is enough.
            const auto first = std::ceil (lowHz / combHalfPeriod) * combHalfPeriod;
            addInside (first);
            addInside (first + combHalfPeriod);
            column = extremes.column();

            // Where a tooth or a trough falls into every column, the curve is a band: run from the end of the
            // column before to the far extreme, so the stroke zig-zags over the band's height without gaps.
            if (highHz - lowHz >= combHalfPeriod && ! into.empty())
            {
                const auto previous = into.back().second.y;

                if (std::abs (column.first.y - previous) < std::abs (column.second.y - previous))
                    std::swap (column.first, column.second);
            }
        }

        into.push_back (column);

        if (right > leftEdge.x)
            leftEdge = rightEdge;
    }
}

juce::Point<float> ScreenModel::beadPosition() const noexcept
{
    const auto c = snapshot.cutoff;
    const auto db = std::clamp (responseDbAt (c, c), beadBottomDb, beadTopDb);
    return { xForFrequency (c), limitBelowThenAbove (yForLevel (db), beadTopY, height - beadBottomMargin) };
}

juce::Rectangle<float> ScreenModel::beadBounds() const noexcept
{
    return juce::Rectangle<float> (2.0f * beadExtent, 2.0f * beadExtent).withCentre (beadPosition());
}

bool ScreenModel::readoutFlipped() const noexcept
{
    return beadPosition().x + readoutGap + readoutWidth > width;
}

juce::Rectangle<float> ScreenModel::readoutBox() const noexcept
{
    const auto bead = beadPosition();
    const auto left = readoutFlipped() ? bead.x - readoutGap - readoutWidth : bead.x + readoutGap;
    return { left, bead.y - readoutRise, readoutWidth, readoutHeight };
}

juce::Rectangle<float> ScreenModel::readoutTextBox (float textWidth) const noexcept
{
    const auto box = readoutBox();
    const auto w = std::clamp (textWidth, 0.0f, readoutWidth);
    return readoutFlipped() ? box.withLeft (box.getRight() - w) : box.withWidth (w);
}

juce::Rectangle<float> ScreenModel::rangeLabelBox (float textWidth, float readoutTextWidth) const noexcept
{
    const auto [low, high] = modulationRange();
    const auto middle = xForFrequency (std::sqrt (low * high));
    const auto textWidthPadded = textWidth + 2.0f * labelPadding;
    const juce::Rectangle<float> centred { middle - textWidthPadded / 2.0f, rangeLabelTop, textWidthPadded,
                                           rangeLabelHeight };
    const auto bead = beadBounds();
    const auto readout = readoutTextBox (readoutTextWidth);
    const auto clear = [&] (juce::Rectangle<float> box)
    {
        return ! box.intersects (bead) && ! box.intersects (readout);
    };
    const auto inside = [this] (juce::Rectangle<float> box)
    {
        return box.getX() >= 0.0f && box.getRight() <= width;
    };

    // Beside the bead, right first, as the text reads on from the bead; then past the readout on its side.
    const juce::Rectangle<float> candidates[] { centred, centred.withX (bead.getRight()),
                                                centred.withRightX (bead.getX()),
                                                readoutFlipped() ? centred.withRightX (readout.getX())
                                                                 : centred.withX (readout.getRight()) };

    for (const auto& box : candidates)
        if (clear (box) && inside (box))
            return box;

    // A display too narrow for the label beside both: clear of them past the edge, where the clip cuts it.
    for (const auto& box : candidates)
        if (clear (box))
            return box;

    return centred;
}

std::pair<float, float> ScreenModel::modulationRange() const noexcept
{
    const auto env = snapshot.envAmount / 100.0f * octavesPerFullModulation;
    const auto lfo = std::abs (snapshot.lfoDepth) / 100.0f * octavesPerFullModulation;
    const auto limit = static_cast<float> (rangeLimitRatio * rateOf (snapshot));
    const auto low = snapshot.cutoff * std::exp2 (std::min (env, 0.0f) - lfo);
    const auto high = snapshot.cutoff * std::exp2 (std::max (env, 0.0f) + lfo);
    return { limitBelowThenAbove (low, minHz, limit), limitBelowThenAbove (high, minHz, limit) };
}

bool ScreenModel::showsModulationRange() const noexcept
{
    const auto [low, high] = modulationRange();
    return high / low > rangeThreshold;
}

bool ScreenModel::invitesStart (const Curve& curve) const noexcept
{
    if (width < 1.0f || height < 1.0f || curve.empty() || showsModulationRange())
        return false;

    const auto y0 = zeroDbY();
    const auto flat = [y0] (float y) { return std::abs (y - y0) <= flatTolerance; };
    return std::all_of (curve.begin(), curve.end(),
                        [&flat] (const CurveColumn& c) { return flat (c.top()) && flat (c.bottom()); });
}

namespace
{
bool movedApart (juce::Point<float> a, juce::Point<float> b) noexcept
{
    return std::abs (a.x - b.x) > repaintThreshold || std::abs (a.y - b.y) > repaintThreshold;
}
} // namespace

juce::Rectangle<int> curveRepaintArea (const Curve& curve, const Curve& painted, juce::Rectangle<int> displayArea)
{
    if (curve.size() != painted.size())
        return displayArea;

    std::optional<size_t> first, last;

    for (size_t i = 0; i < curve.size(); ++i)
    {
        if (movedApart (curve[i].first, painted[i].first) || movedApart (curve[i].second, painted[i].second))
        {
            if (! first)
                first = i;
            last = i;
        }
    }

    if (! first)
        return {};

    const auto step = ScreenModel::curveStep;
    const auto left = static_cast<float> (displayArea.getX()) + step * (static_cast<float> (*first) - 1.0f) - repaintMargin;
    const auto right = static_cast<float> (displayArea.getX()) + step * (static_cast<float> (*last) + 1.0f) + repaintMargin;
    const auto span = juce::Rectangle<float>::leftTopRightBottom (left, static_cast<float> (displayArea.getY()), right,
                                                                  static_cast<float> (displayArea.getBottom()));
    return span.getSmallestIntegerContainer().getIntersection (displayArea);
}

void BeadDrag::step (float dx, float dy, bool fine, float width) noexcept
{
    if (width < 1.0f)
        return;

    const auto factor = fine ? fineFactor : 1.0f;
    cutoff = std::clamp (cutoff * std::pow (ScreenModel::maxHz / ScreenModel::minHz, dx * factor / width),
                         ScreenModel::minHz, ScreenModel::maxHz);
    resonance = std::clamp (resonance - dy * factor / pixelsPerFullResonance * 100.0f, 0.0f, 100.0f);
}
} // namespace zephra
