/*
 * Draws one or two analyser channels as spectrum curves, driven by a VBlank callback. Each tick
 * checks that the component is showing, then feeds both channels the display span, point count and
 * the speed preset's settings unless frozen. It also advances the hover fade and, about eight
 * times a second, re-runs the peak search near the pointer. Repaints go through repaintUnoccluded,
 * which leaves the rectangles in occlusion alone. paint draws the grid, then the first stream (as
 * a faint reference when both show), then the second, then the chosen channel's peak-hold trace.
 */
#include "framework/ui/analyser/SpectrumAnalyzer.h"

#include "framework/ui/look/Fonts.h"
#include "framework/ui/look/TextDrawing.h"
#include "framework/ui/look/Theme.h"

#include <algorithm>
#include <cmath>

namespace corvel
{
// Defaults for the process-wide options: speed 1 selects the normal preset and source 0 shows both
// streams.
int analyzerSpeed = 1;
float analyzerTilt = 4.5f;
int analyzerSource = 0;
bool analyzerFrozen = false;
// 0 turns the range override off, so lowDb falls back to minDb.
float analyzerRangeDb = 0.0f;

namespace
{
// Each display point owns a 2 px cell, so a 300 px wide component gets 150 points.
constexpr float pixelsPerPoint = 2.0f;
constexpr float curveOverhang = 2.0f;        // the fill's lower edge sits below the component
constexpr float hoverPeakInterval = 0.12f;   // seconds between peak searches, about eight a second
constexpr float hoverSearchOctaves = 0.4f;
constexpr float gridDbStep = 12.0f;

// Curve opacities. The stream's own fill fades from a quarter of the height to the bottom.
constexpr float fillTopAlpha = 0.3f;         // times the fill opacity
constexpr float fillBottomAlpha = 0.02f;
constexpr float fillTopAt = 0.25f;           // of the height
constexpr float lineAlpha = 0.9f;            // times the fill opacity
constexpr float lineWidth = 1.4f;
constexpr float referenceFillAlpha = 0.045f; // the first of two streams, a faint outline behind the second
constexpr float referenceLineAlpha = 0.16f;
constexpr float peakTraceAlpha = 0.55f;

// Grid colours (alpha multipliers) and label boxes.
constexpr float majorLineAlpha = 0.85f;
constexpr float minorFrequencyLineAlpha = 0.75f;
constexpr float minorLevelLineAlpha = 0.9f;
constexpr float labelInset = 3.0f;
constexpr float levelLabelWidth = 34.0f;
constexpr float levelLabelRightInset = 38.0f; // from the right edge to the box's left edge

// Indexed by analyzerSpeed clamped to 0..2; a slower preset smooths and releases over longer times
// and averages a wider band (1/8 octave against 1/12).
struct SpeedPreset
{
    float smoothingMs, attackMs, releaseMs, bandOctaves;
};

constexpr SpeedPreset speedPresets[] {
    { 110.0f, 35.0f, 650.0f, 1.0f / 8.0f },
    { 50.0f, 20.0f, 300.0f, 1.0f / 12.0f },
    { 20.0f, 8.0f, 130.0f, 1.0f / 12.0f },
};

// Vertical grid lines in whole steps within each decade, drawn only inside minHz..maxHz; decade
// lines get the major colour.
constexpr float gridFrequencies[] {
    20.0f, 30.0f, 40.0f, 50.0f, 60.0f, 70.0f, 80.0f, 90.0f,
    100.0f, 200.0f, 300.0f, 400.0f, 500.0f, 600.0f, 700.0f, 800.0f, 900.0f,
    1000.0f, 2000.0f, 3000.0f, 4000.0f, 5000.0f, 6000.0f, 7000.0f, 8000.0f, 9000.0f,
    10000.0f, 20000.0f,
};

struct FrequencyLabel
{
    float hz;
    const char* text;
};

// A sparser subset of the grid frequencies that also gets text along the bottom edge.
constexpr FrequencyLabel frequencyLabels[] {
    { 50.0f, "50" }, { 100.0f, "100" }, { 200.0f, "200" }, { 500.0f, "500" },
    { 1000.0f, "1k" }, { 2000.0f, "2k" }, { 5000.0f, "5k" }, { 10000.0f, "10k" },
};

// Exact float comparison holds because the values come straight from the gridFrequencies literals.
bool isDecade (float hz) noexcept
{
    return hz == 100.0f || hz == 1000.0f || hz == 10000.0f;
}

// Peak search: the hover label follows a peak that stands out of its surroundings, and sticks to it.
constexpr int fewestPointsForPeaks = 8;
// A candidate must stand at least this far above the lowest trace value within prominenceReach
// points on either side.
constexpr float leastProminenceDb = 3.0f;
// Pixels the candidate must sit above the component's bottom edge.
constexpr float leastHeightAboveBottom = 4.0f;
constexpr float distancePenaltyDb = 6.0f;    // score lost at the edge of the search width
// Added to the score of a point near the previously labelled one, so the label stays put between
// two peaks of nearly equal score.
constexpr float stickyBonusDb = 3.0f;
constexpr int stickyReach = 2;
// The engine's refinement searches fc / 2^(5/48) to fc * 2^(5/48), about a fifth of an octave in
// all.
constexpr float refineOctaves = 5.0f / 48.0f;
constexpr float sameFrequencyOctaves = 1.0f / 24.0f;
constexpr float sameLevelDb = 1.0f;
} // namespace

// vblank calls tick once per display refresh; clicks pass through because the display only draws.
SpectrumAnalyzer::SpectrumAnalyzer (AnalyzerFifo* first, AnalyzerFifo* second)
    : channelA (first), channelB (second), vblank (this, [this] (double timestamp) { tick (timestamp); })
{
    setInterceptsMouseClicks (false, false);
}

SpectrumAnalyzer::~SpectrumAnalyzer()
{
    // Replacing the attachment first stops tick from being called while the members it uses are
    // destroyed.
    vblank = juce::VBlankAttachment();
    occlusion.clear();
    // The channels leave their FIFOs' readers as they are destroyed, second first.
}

void SpectrumAnalyzer::setShowGrid (bool shouldShow)
{
    showGrid = shouldShow;
    repaint();
}

void SpectrumAnalyzer::setFillOpacity (float opacity)
{
    fillOpacity = opacity;
    repaint();
}

void SpectrumAnalyzer::setFrequencyRange (float lowHz, float highHz)
{
    minHz = lowHz;
    maxHz = highHz;
    repaint();
}

void SpectrumAnalyzer::setLevelRange (float lowDb, float highDb)
{
    minDb = lowDb;
    maxDb = highDb;
    repaint();
}

// Source 0 shows both, 1 the second and 2 the first; a stream without a FIFO never shows. Source 1
// falls back to the first only when the second has no FIFO.
bool SpectrumAnalyzer::showsFirstStream() const noexcept
{
    return channelA.hasFifo() ? (analyzerSource == 0 || analyzerSource == 2 || (analyzerSource == 1 && ! channelB.hasFifo()))
                              : false;
}

bool SpectrumAnalyzer::showsSecondStream() const noexcept
{
    return channelB.hasFifo() ? (analyzerSource == 0 || analyzerSource == 1 || (analyzerSource == 2 && ! channelA.hasFifo()))
                              : false;
}

// Maps numPoints cells of 2 px onto the log span. Example: width 301 gives 151 points and cells =
// 302/301, so 20..20000 Hz ends at 20 * 1000^(302/301), about 20.46 kHz.
float SpectrumAnalyzer::spanEndHz() const noexcept
{
    if (getWidth() <= 0)
        return maxHz;

    // With an odd width the last 2 px cell reaches one pixel past the right edge, and so does its span.
    const auto cells = pixelsPerPoint * static_cast<float> (numPoints) / static_cast<float> (getWidth());
    return minHz * std::pow (maxHz / minHz, cells);
}

void SpectrumAnalyzer::resized()
{
    // Rounds up so an odd width still has a point over its last pixel, and keeps at least one
    // point.
    numPoints = std::max (static_cast<int> (std::ceil (static_cast<float> (getWidth()) / pixelsPerPoint)), 1);
}

// With analyzerRangeDb above 0 the bottom follows maxDb: maxDb 6 and range 60 draw down to -54 dB
// instead of minDb.
float SpectrumAnalyzer::lowDb() const noexcept
{
    return analyzerRangeDb > 0.0f ? maxDb - analyzerRangeDb : minDb;
}

// A non-negative bandwidthOverride replaces the preset's band width; the tilt always comes from
// the global.
AnalyzerSettings SpectrumAnalyzer::frameSettings() const noexcept
{
    const auto& preset = speedPresets[std::clamp (analyzerSpeed, 0, 2)];
    AnalyzerSettings settings;
    settings.smoothingMs = preset.smoothingMs;
    settings.attackMs = preset.attackMs;
    settings.releaseMs = preset.releaseMs;
    settings.tiltDbPerOctave = analyzerTilt;
    settings.bandwidthOctaves = bandwidthOverride >= 0.0f ? bandwidthOverride : preset.bandOctaves;
    return settings;
}

bool SpectrumAnalyzer::tick (double timestampSeconds)
{
    const auto dt = static_cast<float> (frameDelta (lastFrameTime, timestampSeconds));

    // A hidden or minimised display feeds no channels and asks for no repaint.
    if (! showing.isShowing (*this, dt))
        return false;

    auto changed = false;

    // Frozen (locally or globally) or zero-width displays leave the curves as they were, while the
    // hover fade and peak search keep running.
    if (! frozen && ! analyzerFrozen && getWidth() >= 1)
    {
        // Applied every frame so a change of analyzerSource takes effect on the next one.
        channelA.setActive (showsFirstStream());
        channelB.setActive (showsSecondStream());

        const auto settings = frameSettings();
        // Both channels get the same span and point count, so their points line up on screen.
        const auto spanEnd = spanEndHz();
        const auto changedA = channelA.process (minHz, spanEnd, numPoints, dt, settings);
        const auto changedB = channelB.process (minHz, spanEnd, numPoints, dt, settings);
        changed = changedA || changedB;
    }

    hoverFade.target = (hovering || showPeaks) ? 1.0f : 0.0f;
    const auto fadeMoved = hoverFade.advance (dt);

    auto labelChanged = false;
    peakTimer += dt;

    if (peakTimer >= hoverPeakInterval)
    {
        // Restarts at zero rather than keeping the overshoot, so searches run at most once per
        // interval.
        peakTimer = 0.0f;
        labelChanged = updateHoverPeak();
    }

    // One more repaint after the last change draws the frame that settled.
    const auto repaintNow = changed || fadeMoved || lastChanged;
    lastChanged = changed;

    // updateHoverPeak already repainted when the label changed, so no second request is made.
    if (repaintNow && ! labelChanged)
        repaintUnoccluded();

    return repaintNow || labelChanged;
}

// Maps dB to y with maxDb at the top and lowDb at the bottom, clamped to curveOverhang px below
// the bottom so values under the range hide beneath the edge. Example: height 300, maxDb 6, low
// -84 gives 90 dB over 300 px, so -24 dB lands at y 100. Each point sits at the centre of its 2 px
// cell.
juce::Path SpectrumAnalyzer::makeCurvePath (const std::vector<float>& values, juce::Rectangle<float> rect,
                                            bool closed) const
{
    juce::Path path;

    if (values.empty())
        return path;

    const auto low = lowDb();
    const auto span = maxDb - low;
    const auto bottom = rect.getBottom() + curveOverhang;

    const auto yOf = [&] (float v)
    {
        return std::clamp (rect.getY() + (maxDb - v) * rect.getHeight() / span, rect.getY(), bottom);
    };

    path.preallocateSpace (static_cast<int> (values.size()) * 3 + 12);

    // A closed path starts and ends on the lower line so it can be filled; its first vertical edge
    // also covers the half cell left of the first point's centre.
    if (closed)
    {
        path.startNewSubPath (rect.getX(), bottom);
        path.lineTo (rect.getX(), yOf (values.front()));
    }
    else
    {
        path.startNewSubPath (rect.getX(), yOf (values.front()));
    }

    for (size_t i = 0; i < values.size(); ++i)
        path.lineTo (rect.getX() + pixelsPerPoint * (static_cast<float> (i) + 0.5f), yOf (values[i]));

    if (closed)
    {
        path.lineTo (rect.getRight(), bottom);
        path.closeSubPath();
    }

    return path;
}

void SpectrumAnalyzer::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();

    if (showGrid)
        drawGrid (lowDb(), g, bounds, true, gridDbStep);

    const auto first = showsFirstStream();
    const auto second = showsSecondStream();

    // An activity of 0, once the stream has stopped long enough, draws nothing for that channel.
    if (first && channelA.engine.activity > 0.0f)
    {
        if (second)
            paintReference (g, channelA, bounds);
        else
            paintChannel (g, channelA, bounds);
    }

    if (second && channelB.engine.activity > 0.0f)
        paintChannel (g, channelB, bounds);

    // The peak trace fades with hoverFade and follows the second stream when it shows, else the
    // first, scaled by that channel's activity.
    if (hoverFade.current > 0.001f && (first || second))
    {
        const auto& chosen = second ? channelB : channelA;
        const auto activity = chosen.engine.activity;

        if (activity > 0.0f)
        {
            g.setColour (screenTheme().text.withAlpha (peakTraceAlpha * hoverFade.current * activity));
            g.strokePath (makeCurvePath (chosen.engine.peaks, bounds, false), juce::PathStrokeType (1.0f));
        }
    }
}

void SpectrumAnalyzer::paintReference (juce::Graphics& g, const AnalyzerChannel& channel,
                                       juce::Rectangle<float> rect) const
{
    // Every alpha scales by fill opacity and activity, so the outline fades out with its stream.
    const auto c = fillOpacity * channel.engine.activity;
    const auto colour = screenTheme().highlight;

    g.setColour (colour.withAlpha (referenceFillAlpha * c));
    g.fillPath (makeCurvePath (channel.engine.levels, rect, true));

    g.setColour (colour.withAlpha (referenceLineAlpha * c));
    g.strokePath (makeCurvePath (channel.engine.levels, rect, false),
                  juce::PathStrokeType (1.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

void SpectrumAnalyzer::paintChannel (juce::Graphics& g, const AnalyzerChannel& channel,
                                     juce::Rectangle<float> rect) const
{
    const auto a = channel.engine.activity;
    const auto& accent = screenTheme().accent;

    // The fill gradient runs vertically from fillTopAt of the height to the bottom and sets
    // absolute alphas; the line gradient below runs across the width and multiplies the accent
    // colours' own alpha.
    g.setGradientFill (juce::ColourGradient (accent.primary.withAlpha (fillOpacity * fillTopAlpha * a),
                                             rect.getX(), rect.getY() + fillTopAt * rect.getHeight(),
                                             accent.secondary.withAlpha (fillBottomAlpha * a),
                                             rect.getX(), rect.getBottom(), false));
    g.fillPath (makeCurvePath (channel.engine.levels, rect, true));

    const auto alpha = fillOpacity * lineAlpha * a;
    g.setGradientFill (juce::ColourGradient (accent.primary.withMultipliedAlpha (alpha),
                                             rect.getX(), rect.getY(),
                                             accent.secondary.withMultipliedAlpha (alpha),
                                             rect.getRight(), rect.getY(), false));
    g.strokePath (makeCurvePath (channel.engine.levels, rect, false), juce::PathStrokeType (lineWidth));
}

void SpectrumAnalyzer::drawGrid (float low, juce::Graphics& g, juce::Rectangle<float> bounds, bool labels,
                                 float dbStep) const
{
    const auto& t = screenTheme();
    const auto logSpan = std::log (maxHz / minHz);
    const auto span = maxDb - low;

    // Example: 20..20000 Hz over 600 px puts 1 kHz at 600 * ln 50 / ln 1000, about 340 px; x is
    // rounded so the 1 px lines stay sharp.
    const auto xOf = [&] (float hz) { return bounds.getX() + std::log (hz / minHz) * bounds.getWidth() / logSpan; };
    const auto yOf = [&] (float db) { return std::round (bounds.getY() + (maxDb - db) * bounds.getHeight() / span); };

    for (const auto hz : gridFrequencies)
    {
        if (hz < minHz || hz > maxHz)
            continue;

        g.setColour (isDecade (hz) ? t.gridMajor.withMultipliedAlpha (majorLineAlpha)
                                   : t.gridMinor.withMultipliedAlpha (minorFrequencyLineAlpha));
        g.fillRect (juce::Rectangle<float> (std::round (xOf (hz)), bounds.getY(), 1.0f, bounds.getHeight()));
    }

    // The lowest multiple of dbStep at or above low: low -54 with step 12 gives lines at -48, -36,
    // -24, -12 and 0 when maxDb is 6.
    const auto firstLevel = std::ceil (low / dbStep) * dbStep;

    for (auto level = firstLevel; level <= maxDb; level += dbStep)
    {
        // The 0 dB line is matched exactly because ceil yields a whole multiple of the
        // whole-number step.
        g.setColour (level == 0.0f ? t.gridMajor.withMultipliedAlpha (majorLineAlpha)
                                   : t.gridMinor.withMultipliedAlpha (minorLevelLineAlpha));
        g.fillRect (juce::Rectangle<float> (bounds.getX(), yOf (level), bounds.getWidth(), 1.0f));
    }

    if (! labels)
        return;

    const auto font = theme().skin == static_cast<int> (Skin::mirel) ? condensedFont (12.0f, 1, true)
                                                                     : geistFont (12.96f, 1, true);
    // Label boxes are the font height rounded up plus 2 px.
    const auto fh = std::ceil (font.getHeight()) + 2.0f;
    g.setFont (font);
    g.setColour (t.textDim);

    for (const auto& label : frequencyLabels)
    {
        if (label.hz < minHz || label.hz > maxHz)
            continue;

        const auto text = juce::String (label.text);
        const auto lw = std::ceil (juce::GlyphArrangement::getStringWidth (font, text)) + 2.0f;
        const auto leftmost = bounds.getX() + labelInset;
        // Centred on its line but kept inside the insets; the max keeps the clamp's bounds ordered
        // when the component is narrower than one label.
        const auto left = std::clamp (xOf (label.hz) - lw * 0.5f, leftmost,
                                      std::max (leftmost, bounds.getRight() - labelInset - lw));
        drawFittedLine (g, text, { left, bounds.getBottom() - fh - labelInset, lw, fh },
                        juce::Justification::centred, false);
    }

    for (auto level = firstLevel; level <= maxDb; level += dbStep)
    {
        const auto y = yOf (level);

        // Clear of the top edge and of the frequency labels along the bottom.
        if (y < bounds.getY() + fh * 0.5f + 1.0f || y > bounds.getBottom() - 1.5f * fh - labelInset)
            continue;

        // Whole-dB text, right-aligned in a fixed box 38 px in from the right edge.
        drawFittedLine (g, juce::String (juce::roundToInt (level)),
                        { bounds.getRight() - levelLabelRightInset, y - fh * 0.5f, levelLabelWidth, fh },
                        juce::Justification::centredRight, false);
    }
}

// Searches the peak-hold trace within reach points of the pointer for a local maximum that stands
// out, scoring candidates by level minus a distance penalty. It prefers a peak next to the
// previous one, then refines the frequency with the engine's bin search.
SpectrumAnalyzer::PeakLabel SpectrumAnalyzer::findPeakNear (const AnalyzerChannel& channel, bool usePeakHold,
                                                            float pointerX, float octaves, int previousIndex) const
{
    const auto& values = channel.engine.peaks;
    const auto n = static_cast<int> (values.size());

    if (n < fewestPointsForPeaks || getWidth() <= 0)
        return {};

    const auto width = static_cast<float> (getWidth());
    const auto height = static_cast<float> (getHeight());
    const auto low = lowDb();
    const auto scale = height / (maxDb - low);
    const auto pxPerOctave = width / std::log2 (maxHz / minHz);
    const auto pointer = static_cast<int> (pointerX / pixelsPerPoint);
    // Search half-width in points: 0.4 octave over 20..20000 Hz at 600 px (about 60 px per octave)
    // gives 24 px, so 12 points; never fewer than 2.
    const auto reach = std::max (2, static_cast<int> (pxPerOctave * octaves / pixelsPerPoint));
    // pxPerOctave / 4 is used as a point count, never below 3; 60 px per octave gives 15 points.
    const auto prominenceReach = std::max (3, static_cast<int> (pxPerOctave / 4.0f));

    const auto value = [&values] (int i) { return values[static_cast<size_t> (i)]; };

    const auto qualifies = [&] (int i)
    {
        // Indices 2..n-3 keep the two-neighbour checks inside the vector, so callers need no
        // bounds of their own.
        if (i < 2 || i > n - 3)
            return false;

        const auto v = value (i);

        // Ties pass, so each point of a flat top qualifies and the score decides among them.
        if (v < value (i - 1) || v < value (i - 2) || v < value (i + 1) || v < value (i + 2))
            return false;

        auto lowest = v;

        for (int j = std::max (0, i - prominenceReach); j <= std::min (n - 1, i + prominenceReach); ++j)
            lowest = std::min (lowest, value (j));

        return v - lowest >= leastProminenceDb && (maxDb - v) * scale <= height - leastHeightAboveBottom;
    };

    const auto score = [&] (int i)
    {
        // Example: with reach 12, a candidate 6 points from the pointer loses 6 * 6 / 12 = 3 dB.
        return value (i) - distancePenaltyDb * static_cast<float> (std::abs (i - pointer)) / static_cast<float> (reach);
    };

    auto best = -1;

    for (int i = std::max (2, pointer - reach); i <= std::min (pointer + reach, n - 3); ++i)
        if (qualifies (i) && (best < 0 || score (i) > score (best)))
            best = i;

    if (previousIndex >= 0)
    {
        auto sticky = -1;

        // Among qualifying points within stickyReach of the previous index and within reach of the
        // pointer, the highest value wins; it replaces best unless best scores at least 3 dB more.
        for (int i = previousIndex - stickyReach; i <= previousIndex + stickyReach; ++i)
            if (std::abs (i - pointer) <= reach && qualifies (i) && (sticky < 0 || value (i) > value (sticky)))
                sticky = i;

        if (sticky >= 0 && (best < 0 || score (sticky) + stickyBonusDb > score (best)))
            best = sticky;
    }

    // No candidate, or a channel without a FIFO, gives an invalid label.
    if (best < 0 || ! channel.hasFifo())
        return {};

    const auto ratio = maxHz / minHz;
    // Centre of the chosen 2 px cell, by the same log mapping the curve points use.
    const auto fc = minHz * std::pow (ratio, pixelsPerPoint * (static_cast<float> (best) + 0.5f) / width);
    const auto refine = std::exp2 (refineOctaves);
    const auto [frequency, level] = channel.engine.findPeak (fc / refine, fc * refine, channel.sampleRate(),
                                                             usePeakHold);

    // The negated test also rejects NaN; 0 Hz means the engine has no frame yet.
    if (! (frequency > 0.0f))
        return {};

    PeakLabel label;
    label.frequency = frequency;
    label.levelDb = level;
    // x follows the refined frequency while y follows the trace value at the chosen point, both
    // clamped to the component.
    label.x = std::clamp (std::log (frequency / minHz) * width / std::log (ratio), 0.0f, width);
    label.y = std::clamp ((maxDb - value (best)) * scale, 0.0f, height);
    label.valid = true;
    return label;
}

bool SpectrumAnalyzer::updateHoverPeak()
{
    if (! hovering)
        return false;

    const auto first = showsFirstStream();
    const auto second = showsSecondStream();
    // The second stream is searched when it shows, else the first, matching the trace that paint
    // draws.
    const auto* chosen = second ? &channelB : (first ? &channelA : nullptr);

    PeakLabel result;

    if (chosen != nullptr && chosen->engine.activity > 0.0f)
        result = findPeakNear (*chosen, true, hoverX, hoverSearchOctaves, hoverIndex);

    auto next = result;

    // Small moves of a labelled peak keep its figures still, so the label does not flicker.
    if (result.valid && hoverLabel.valid
        && std::abs (std::log2 (result.frequency / hoverLabel.frequency)) < sameFrequencyOctaves)
    {
        // Shifts under 1/24 octave keep the shown frequency, and the shown level too when it moved
        // less than 1 dB.
        next.frequency = hoverLabel.frequency;

        if (std::abs (result.levelDb - hoverLabel.levelDb) < sameLevelDb)
            next.levelDb = hoverLabel.levelDb;
    }

    // Taken from the label's x, that is from the refined frequency, so it may land a point away
    // from the index searched.
    hoverIndex = result.valid ? static_cast<int> (result.x / pixelsPerPoint) : -1;

    // The level is compared after rounding to whole dB, so sub-dB jitter causes no repaint.
    const auto changed = next.valid != hoverLabel.valid
                         || (next.valid
                             && (std::abs (next.frequency - hoverLabel.frequency) > 0.001f || next.x != hoverLabel.x
                                 || next.y != hoverLabel.y
                                 || juce::roundToInt (next.levelDb) != juce::roundToInt (hoverLabel.levelDb)));
    hoverLabel = next;

    if (changed)
        repaintUnoccluded();

    return changed;
}

juce::RectangleList<int> SpectrumAnalyzer::uncoveredParts (juce::Rectangle<int> area,
                                                           const std::vector<juce::Rectangle<int>>& covered)
{
    // Subtracting cuts each rectangle that meets a covered one into the up to four pieces around it.
    juce::RectangleList<int> parts (area);

    for (const auto& r : covered)
        parts.subtract (r);

    return parts;
}

void SpectrumAnalyzer::repaintUnoccluded()
{
    // Without occlusion one full repaint; otherwise one repaint per uncovered rectangle, so
    // covering components are not redrawn by frames.
    if (occlusion.empty())
    {
        repaint();
        return;
    }

    for (const auto& r : uncoveredParts (getLocalBounds(), occlusion))
        repaint (r);
}
} // namespace corvel
