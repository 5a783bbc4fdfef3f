#include "plugin/ui/ScreenModel.h"

#include "plugin/FilterResponse.h"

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

std::vector<float> ScreenModel::sampleCurve (float cutoff) const
{
    std::vector<float> curve;
    sampleCurve (cutoff, curve);
    return curve;
}

void ScreenModel::sampleCurve (float cutoff, std::vector<float>& into) const
{
    into.clear();

    if (width < 1.0f || height < 1.0f)
        return;

    const auto count = static_cast<size_t> (std::floor ((width + 0.5f) / curveStep)) + 1;
    into.reserve (count);

    for (size_t i = 0; i < count; ++i)
    {
        const auto x = curveStep * static_cast<float> (i);
        const auto level = responseDbAt (frequencyForX (x), cutoff);
        into.push_back (limitBelowThenAbove (yForLevel (level), curveTopLimit, height));
    }
}

juce::Point<float> ScreenModel::beadPosition() const noexcept
{
    const auto c = snapshot.cutoff;
    const auto db = std::clamp (responseDbAt (c, c), beadBottomDb, beadTopDb);
    return { xForFrequency (c), limitBelowThenAbove (yForLevel (db), beadTopY, height - beadBottomMargin) };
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

bool ScreenModel::invitesStart (const std::vector<float>& curve) const noexcept
{
    if (width < 1.0f || height < 1.0f || curve.empty() || showsModulationRange())
        return false;

    const auto y0 = zeroDbY();
    return std::all_of (curve.begin(), curve.end(),
                        [y0] (float y) { return std::abs (y - y0) <= flatTolerance; });
}

juce::Rectangle<int> curveRepaintArea (const std::vector<float>& curve, const std::vector<float>& painted,
                                       juce::Rectangle<int> displayArea)
{
    if (curve.size() != painted.size())
        return displayArea;

    std::optional<size_t> first, last;

    for (size_t i = 0; i < curve.size(); ++i)
    {
        if (std::abs (curve[i] - painted[i]) > repaintThreshold)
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
