/*
 * Draws the filter screen and turns bead drags into cutoff and resonance edits. On each vblank,
 * updateFrame reads the raw parameters into a snapshot and eases the shown cutoff toward the
 * engine's live cutoff. It resamples the response curve only when that cutoff or the snapshot has
 * changed, then repaints just the curve columns that moved on the transparent LiveLayer. paint
 * draws the still part: a backdrop image that editors share through a size-and-scale key, with the
 * modulation range over it, cached as one picture that must have stillVersion bumped whenever
 * either changes. The mouse handlers keep both parameter gestures open for a whole drag and close
 * them on release, double-click or destruction.
 */
#include "plugin/ui/ZephraScreen.h"

#include "framework/state/Params.h"
#include "framework/ui/look/ControlHelpers.h"
#include "framework/ui/look/Fonts.h"
#include "framework/ui/surfaces/Plates.h"
#include "framework/ui/surfaces/Surfaces.h"
#include "framework/ui/look/TextDrawing.h"
#include "framework/ui/look/Theme.h"
#include "plugin/ZephraParameters.h"
#include "plugin/ZephraProcessor.h"

#include <algorithm>
#include <cmath>

namespace zephra
{
namespace
{
// setBeadHover swaps the two help texts; rebuildHint and drawHint draw the hint's two lines.
const juce::String idleHelp { "Filter: drag the bead. Sideways = cutoff, up/down = resonance" };
const juce::String beadHelp { "Cutoff sideways, resonance up/down. Shift = fine, double-click = default" };
const juce::String hintTitle { "Turn Cutoff or Resonance" };
const juce::String hintLineText { "or pick a preset, or drag the bead" };

// takeSnapshot uses this when the processor reports a sample rate of zero or less, so the snapshot
// always carries a positive rate.
constexpr double fallbackSampleRate = 48000.0;

// Backdrop and grid.
constexpr float minRenderScale = 2.0f, maxRenderScale = 4.0f;
// Grid lines stop gridInset pixels short of each display edge.
constexpr float gridAlpha = 0.11f, gridInset = 4.0f;
// One grid line: its frequency in Hz or its level in dB, and the label drawn beside it.
struct GridLine
{
    float value;
    const char* label;
};
constexpr GridLine frequencyLines[] { { 50.0f, "50" },  { 100.0f, "100" }, { 200.0f, "200" }, { 500.0f, "500" },
                                      { 1000.0f, "1k" }, { 2000.0f, "2k" }, { 5000.0f, "5k" },  { 10000.0f, "10k" } };
constexpr GridLine levelLines[] { { 0.0f, "0" }, { -24.0f, "-24" } };

// The analyser behind the curve: faint, over the display's frequency span.
constexpr float analyzerFill = 0.4f, analyzerMinDb = -90.0f, analyzerMaxDb = 6.0f;

// Live layer.
const juce::Colour curveFillColour { 200, 200, 210 };
// clipMargin widens a partial repaint's column range by 12 px on each side, so the stroke is built
// from neighbouring columns across the clip edge as well.
constexpr float curveFillAlpha = 0.1f, curveThickness = 2.0f, clipMargin = 12.0f;
constexpr int roundBead = 0;
constexpr float readoutSize = 13.0f, readoutAlpha = 0.95f;
constexpr int readoutWeight = 3;

// Modulation range.
const juce::Colour bandColour { 230, 230, 236 };
const juce::Colour rangeInk { 237, 237, 241 };
constexpr float bandAlpha = 0.06f, edgeAlpha = 0.35f, edgeThickness = 1.1f, arrowAlpha = 0.6f;
constexpr float arrowY = 12.0f, arrowHead = 6.0f, arrowHalfHeight = 4.0f, arrowThickness = 1.2f;
constexpr float bandBottomMargin = 20.0f;

// The range's label.
constexpr float rangeLabelSize = 11.0f, rangeLabelAlpha = 0.6f;
constexpr int rangeLabelWeight = 2;

// Hint.
constexpr float hintTitleSize = 26.0f, hintBelowZeroDb = 38.0f, hintTilt = -0.0349066f;
constexpr float hintTitleAlpha = 0.9f, hintLineAlpha = 0.6f, hintVisible = 0.01f;

// Snaps a coordinate to a whole pixel; callers then add 0.5 so a one-pixel dashed line falls on a
// pixel's centre.
float rounded (float v) noexcept
{
    return std::round (v);   // halves away from zero
}

// The label depends on which sources have a non-zero magnitude: envAmount -0.3 with lfoDepth 0
// gives ENV, both set gives LFO + ENV, and every other case gives LFO.
juce::String rangeLabel (const ScreenSnapshot& s)
{
    const auto env = std::abs (s.envAmount) > 0.0f, lfo = std::abs (s.lfoDepth) > 0.0f;
    return env && lfo ? "LFO + ENV" : (env ? "ENV" : "LFO");
}

// Joins columns from..to inclusive into one path. Each column is a vertical segment from first to
// second, so the line runs through first and second of column i, then on to first of i+1. An end
// past the curve stops at the last column, which is why rebuildRangeEdges can pass size() for the
// whole curve.
juce::Path curvePath (const Curve& columns, size_t from, size_t to)
{
    juce::Path path;

    for (auto i = from; i <= to && i < columns.size(); ++i)
    {
        if (i == from)
            path.startNewSubPath (columns[i].first);
        else
            path.lineTo (columns[i].first);

        path.lineTo (columns[i].second);
    }

    return path;
}

juce::String readoutText (const ScreenSnapshot& s)
{
    // Resonance is rounded to a whole percent: 62.6 becomes "63 %".
    return corvel::params::frequencyText (s.cutoff) + "   " + juce::String (juce::roundToInt (s.resonance)) + " %";
}

juce::Font readoutFont()
{
    return corvel::condensedFont (readoutSize, readoutWeight, false);
}

juce::Font rangeLabelFont()
{
    return corvel::condensedFont (rangeLabelSize, rangeLabelWeight, false);
}

// Looked up once at construction, so each frame only loads the atomic; a missing id trips the
// assertion in debug builds.
const std::atomic<float>* rawValue (ZephraProcessor& processor, const juce::String& id)
{
    auto* value = processor.parameters.getRawParameterValue (id);
    jassert (value != nullptr);
    return value;
}
} // namespace

//==============================================================================
ZephraScreen::LiveLayer::LiveLayer (ZephraScreen& owner) : screen (owner)
{
    // Every click falls through to the screen, which owns the hover and drag state.
    setInterceptsMouseClicks (false, false);
}

ZephraScreen::LiveLayer::~LiveLayer() = default;

void ZephraScreen::LiveLayer::paint (juce::Graphics& g)
{
    screen.paintLive (g);
}

//==============================================================================
ZephraScreen::ZephraScreen (ZephraProcessor& p)
    : processor (p),
      analyzer (&p.inputAnalyzer, nullptr),
      liveLayer (*this),
      cutoffParam (*p.parameters.getParameter (ids::cutoff)),
      resonanceParam (*p.parameters.getParameter (ids::resonance)),
      cutoffAttachment (cutoffParam, [] (float) {}, &p.undoManager),
      resonanceAttachment (resonanceParam, [] (float) {}, &p.undoManager),
      typeValue (rawValue (p, ids::type)),
      cutoffValue (rawValue (p, ids::cutoff)),
      resonanceValue (rawValue (p, ids::resonance)),
      lfoDepthValue (rawValue (p, ids::lfoDepth)),
      envAmountValue (rawValue (p, ids::envAmount)),
      mixValue (rawValue (p, ids::mix)),
      vblank (this, [this] (double timestamp) { updateFrame (timestamp); })
{
    setOpaque (true);

    // The snapshot and the shown cutoff start from the current parameters, so the first frame
    // eases from the real cutoff rather than from the AnimatedValue's 1000 Hz start.
    snapshot = takeSnapshot();
    shownCutoff.current = shownCutoff.target = snapshot.cutoff;
    rebuildRangeEdges();

    corvel::setHelpText (*this, idleHelp);

    // The analyser draws only its spectrum, since the screen's backdrop supplies the grid. It
    // spans the model's frequency range so the spectrum lines up with the curve's axis.
    analyzer.setShowGrid (false);
    analyzer.setFillOpacity (analyzerFill);
    analyzer.setFrequencyRange (ScreenModel::minHz, ScreenModel::maxHz);
    analyzer.setLevelRange (analyzerMinDb, analyzerMaxDb);
    analyzer.setInterceptsMouseClicks (false, false);

    // The live layer is added second so it paints above the analyser.
    addAndMakeVisible (analyzer);
    addAndMakeVisible (liveLayer);
}

ZephraScreen::~ZephraScreen()
{
    // A drag cut short by closing the editor still hands the host balanced gestures.
    if (dragging)
    {
        cutoffAttachment.endGesture();
        resonanceAttachment.endGesture();
    }
}

ScreenModel ZephraScreen::model() const noexcept
{
    // Built fresh on every call from the current snapshot and display size, so it reflects
    // setDisplayArea and snapshot changes at once.
    return { snapshot, static_cast<float> (displayArea.getWidth()), static_cast<float> (displayArea.getHeight()) };
}

ZephraScreen::Snapshot ZephraScreen::takeSnapshot() const
{
    Snapshot s;
    // The raw value is a float; rounding makes a value such as 1.9999 count as type 1.
    s.type = juce::roundToInt (typeValue->load (std::memory_order_relaxed));
    s.cutoff = cutoffValue->load (std::memory_order_relaxed);
    s.resonance = resonanceValue->load (std::memory_order_relaxed);
    s.lfoDepth = lfoDepthValue->load (std::memory_order_relaxed);
    s.envAmount = envAmountValue->load (std::memory_order_relaxed);
    s.mix = mixValue->load (std::memory_order_relaxed);
    const auto rate = processor.getSampleRate();
    s.sampleRate = rate > 0.0 ? rate : fallbackSampleRate;
    return s;
}

float ZephraScreen::liveCutoffTarget() const noexcept
{
    // While the engine does not run (bypassed, no audio) its cutoff is that of audio long gone: the
    // curve then shows what the knobs set, which the engine takes up as soon as it runs again.
    const auto live = processor.liveCutoffHz.load (std::memory_order_relaxed);
    // Readings that are zero, negative or non-finite also fall back to the knob cutoff.
    return activity.isLive() && live > 0.0f && std::isfinite (live) ? live : snapshot.cutoff;
}

juce::Rectangle<int> ZephraScreen::liveArea() const noexcept
{
    // The bead is drawn whole at the display's edges, so its part past them belongs to the live drawing too.
    const auto margin = static_cast<int> (std::ceil (ScreenModel::beadExtent));
    // An empty display gives an empty area, so repaints aimed at it do nothing before layout.
    return displayArea.isEmpty() ? displayArea : displayArea.expanded (margin).getIntersection (getLocalBounds());
}

void ZephraScreen::resampleCurve (const ScreenModel& m)
{
    // The curve is sampled at the animated cutoff, not the snapshot's. That cutoff is stored in
    // curveCutoff so updateFrame can skip resampling while the two match, and curveSamplings lets
    // tests count the work.
    m.sampleCurve (shownCutoff.current, curve);
    curveCutoff = shownCutoff.current;
    curveCurrent = true;
    ++curveSamplings;
}

juce::Rectangle<float> ZephraScreen::rangeLabelBox() const
{
    const auto m = model();

    // Empty before layout or while the model shows no range. Otherwise the model receives both the
    // label's and the readout's text widths when it places the box.
    if (displayArea.isEmpty() || ! m.showsModulationRange())
        return {};

    return m.rangeLabelBox (juce::GlyphArrangement::getStringWidth (rangeLabelFont(), rangeLabel (snapshot)),
                            juce::GlyphArrangement::getStringWidth (readoutFont(), readoutText (snapshot)));
}

juce::Rectangle<float> ZephraScreen::readoutTextBox() const
{
    if (displayArea.isEmpty())
        return {};

    return model().readoutTextBox (juce::GlyphArrangement::getStringWidth (readoutFont(), readoutText (snapshot)));
}

// Rebuilds everything that depends on the display's size: analyser bounds, curve, range edges and
// hint path. The background is rebuilt in paint instead, because displayArea is part of its key.
void ZephraScreen::setDisplayArea (juce::Rectangle<int> area)
{
    displayArea = area;
    analyzer.setBounds (displayArea);
    resampleCurve (model());
    rebuildRangeEdges();
    rebuildHint();
    repaint();
}

void ZephraScreen::resized()
{
    // The live layer covers the whole component, not just the display, because the bead is drawn
    // past the display's edges.
    liveLayer.setBounds (getLocalBounds());
}

//==============================================================================
void ZephraScreen::updateFrame (double timestampSeconds)
{
    const auto dt = corvel::frameDelta (lastFrameTime, timestampSeconds);

    const auto latest = takeSnapshot();

    // A parameter change invalidates the curve and the range edges. The repaint also covers the
    // readout and the bead, since both show snapshot values.
    if (! (latest == snapshot))
    {
        snapshot = latest;
        curveCurrent = false;
        rebuildRangeEdges();
        repaint (liveArea());
    }

    // Activity must update before liveCutoffTarget reads isLive, or the target would follow the
    // engine's state a frame late.
    activity.update (processor, dt);

    shownCutoff.target = liveCutoffTarget();
    // The target is set before advancing, so this frame already moves toward the new cutoff.
    shownCutoff.advance (dt);

    // Sampling the curve is most of a frame's work: only a change of what it shows is worth it.
    const auto m = model();

    // A false curveCurrent forces a resample even when the shown cutoff is still, for example when
    // the filter type changes at a steady cutoff.
    if (! curveCurrent || shownCutoff.current != curveCutoff)
        resampleCurve (m);

    // The target is 1 while the model says the curve invites a first move, otherwise 0. The
    // display is repainted only on frames where advancing the opacity returns true.
    hintOpacity.target = ! displayArea.isEmpty() && m.invitesStart (curve) ? 1.0f : 0.0f;

    if (hintOpacity.advance (dt))
        repaint (displayArea);

    // curveRepaintArea compares each column with what paintLive last recorded in paintedCurve, and
    // only that region of the live layer is repainted.
    const auto moved = curveRepaintArea (curve, paintedCurve, displayArea);

    if (! moved.isEmpty())
        liveLayer.repaint (moved);
}

//==============================================================================
bool ZephraScreen::isOnBead (juce::Point<float> position) const noexcept
{
    // beadPosition is in display coordinates; adding the display's origin moves it into the
    // component coordinates that mouse positions use.
    const auto bead = beadPosition() + displayArea.getPosition().toFloat();
    // The comparison is strict, so a point exactly beadHitRadius away counts as a miss.
    return position.getDistanceFrom (bead) < beadHitRadius;
}

void ZephraScreen::setBeadHover (bool on)
{
    // Returning early avoids resetting the cursor, help text and repaint on every mouse move.
    if (hover == on)
        return;

    hover = on;
    setMouseCursor (on ? juce::MouseCursor::UpDownLeftRightResizeCursor : juce::MouseCursor::NormalCursor);
    corvel::setHelpText (*this, on ? beadHelp : idleHelp);
    repaint (liveArea());
}

void ZephraScreen::mouseMove (const juce::MouseEvent& e)
{
    setBeadHover (isOnBead (e.position));
}

void ZephraScreen::mouseExit (const juce::MouseEvent&)
{
    // While a drag is running, hover stays on after the pointer leaves, keeping the cursor,
    // readout and highlighted bead until mouseUp.
    if (! dragging)
        setBeadHover (false);
}

void ZephraScreen::mouseDown (const juce::MouseEvent& e)
{
    // Refreshes hover from the press position, since a press can arrive without a move before it.
    mouseMove (e);

    // Without a laid-out display there is no axis to drag along.
    if (! hover || displayArea.getWidth() < 1)
        return;

    dragging = true;
    // The drag starts from the snapshot's values, and lastMouse makes every later step relative,
    // so grabbing the bead off-centre does not make the parameters jump.
    drag = { snapshot.cutoff, snapshot.resonance };
    lastMouse = e.position;
    // Both gestures stay open until mouseUp, a double-click or the destructor ends them.
    cutoffAttachment.beginGesture();
    resonanceAttachment.beginGesture();
}

void ZephraScreen::mouseDrag (const juce::MouseEvent& e)
{
    if (! dragging)
        return;

    const auto delta = e.position - lastMouse;
    lastMouse = e.position;
    // drag.step takes the pixel deltas, the Shift state and the display width, and updates
    // drag.cutoff and drag.resonance. Those values then reach the host inside the open gestures.
    drag.step (delta.x, delta.y, e.mods.isShiftDown(), static_cast<float> (displayArea.getWidth()));

    cutoffAttachment.setValueAsPartOfGesture (drag.cutoff);
    resonanceAttachment.setValueAsPartOfGesture (drag.resonance);
}

void ZephraScreen::mouseUp (const juce::MouseEvent& e)
{
    if (dragging)
    {
        cutoffAttachment.endGesture();
        resonanceAttachment.endGesture();
    }

    // Hover is re-checked at the release point, which clears the hover that mouseExit left on
    // during the drag; the repaint removes the readout.
    dragging = false;
    mouseMove (e);
    repaint (liveArea());
}

void ZephraScreen::mouseDoubleClick (const juce::MouseEvent& e)
{
    // A double-click away from the bead does nothing.
    if (! isOnBead (e.position))
        return;

    // The double-click's second press opened the drag's gestures; close them first, so the host
    // never sees a gesture begin inside another one on the same parameter.
    if (dragging)
    {
        cutoffAttachment.endGesture();
        resonanceAttachment.endGesture();
        dragging = false;
    }

    // getDefaultValue is normalised while the attachment takes a plain value, hence the
    // conversion. Each reset is its own complete gesture.
    cutoffAttachment.setValueAsCompleteGesture (cutoffParam.convertFrom0to1 (cutoffParam.getDefaultValue()));
    resonanceAttachment.setValueAsCompleteGesture (resonanceParam.convertFrom0to1 (resonanceParam.getDefaultValue()));
}

//==============================================================================
void ZephraScreen::paint (juce::Graphics& g)
{
    // The scale is held between minRenderScale and maxRenderScale.
    const auto scale = corvel::mirel::plateRenderScale (g, *this, minRenderScale, maxRenderScale);
    const auto key = juce::String (getWidth()) + "x" + juce::String (getHeight()) + "@" + juce::String (scale, 2)
                   + "/" + juce::String (displayArea.getX()) + " " + juce::String (displayArea.getY()) + " "
                   + juce::String (displayArea.getWidth()) + " " + juce::String (displayArea.getHeight());

    if (key != backgroundKey)
    {
        // The backdrop with its grid and labels follows from the key alone: every editor shares one.
        const auto sharedKey = "zephra screen/" + juce::String (corvel::theme().skin) + "/" + key;
        // Another editor with the same skin and key may already have rendered this image; only a
        // cache miss renders and shares it.
        background = corvel::mirel::PictureCache::findSharedPicture (sharedKey);

        if (! background.isValid())
        {
            renderBackground (scale);
            corvel::mirel::PictureCache::sharePicture (sharedKey, background);
        }

        backgroundKey = key;
        // Bumping stillVersion makes stillPicture redraw with the new backdrop.
        ++stillVersion;
    }

    // The backdrop and the modulation range stand still while the curve and the spectrum move over them:
    // one picture of both at the device's own scale is copied pixel for pixel on every frame.
    stillPicture.draw (g, *this, stillVersion, [this, scale] (juce::Graphics& picture)
    {
        corvel::mirel::drawImageSnapped (picture, *this, background, {}, scale);
        drawModulationRange (picture);
    });
}

void ZephraScreen::renderBackground (float scale)
{
    // The image is sized in device pixels, and the scale transform lets the drawing below use
    // logical units.
    background = corvel::mirel::screenBackdropImage (getWidth(), getHeight(), scale);
    juce::Graphics g (background);
    g.addTransform (juce::AffineTransform::scale (scale));

    // Without a layout, only the plain backdrop is drawn.
    if (displayArea.isEmpty())
        return;

    const auto m = model();
    const auto w = m.width, h = m.height;
    // From here on, coordinates are relative to the display and nothing is drawn past it.
    g.setOrigin (displayArea.getPosition());
    g.reduceClipRegion (0, 0, displayArea.getWidth(), displayArea.getHeight());

    for (const auto& line : frequencyLines)
    {
        const auto x = rounded (m.xForFrequency (line.value)) + 0.5f;
        corvel::mirel::drawDashedLine (g, { x, gridInset, x, h - gridInset }, gridAlpha);
        // Each frequency label is centred under its line in a 60 px box near the display's bottom.
        corvel::mirel::drawScreenText (g, line.label, { x - 30.0f, h - 19.0f, 60.0f, 16.0f }, 0.5f, 11.5f,
                                       juce::Justification::centred, 2);
    }

    for (const auto& line : levelLines)
    {
        const auto y = rounded (m.yForLevel (line.value)) + 0.5f;
        corvel::mirel::drawDashedLine (g, { gridInset, y, w - gridInset, y }, gridAlpha);
        corvel::mirel::drawScreenText (g, corvel::withMinusSign (line.label), { 6.0f, y - 18.0f, 40.0f, 14.0f },
                                       0.45f, 11.0f, juce::Justification::centredLeft, 2);
    }
}

void ZephraScreen::rebuildRangeEdges()
{
    // The edges are drawn into the still picture, so every rebuild, including those on snapshot
    // changes in updateFrame, must invalidate it.
    ++stillVersion;
    const auto m = model();
    const auto [low, high] = m.modulationRange();
    const float edges[] { low, high };

    for (size_t i = 0; i < 2; ++i)
    {
        // Both edges are cleared first, so they stay empty while no range shows.
        rangeEdges[i].clear();

        if (displayArea.isEmpty() || ! m.showsModulationRange())
            continue;

        // Each edge is the response curve sampled at one end of the sweep. It is stroked into a
        // dashed outline (4 px on, 3 px off) that paint only has to fill.
        m.sampleCurve (edges[i], scratchCurve);
        const auto path = curvePath (scratchCurve, 0, scratchCurve.size());
        const float dashes[] { 4.0f, 3.0f };
        juce::PathStrokeType (edgeThickness).createDashedStroke (rangeEdges[i], path, dashes, 2);
    }
}

void ZephraScreen::drawModulationRange (juce::Graphics& g)
{
    if (displayArea.isEmpty())
        return;

    const auto m = model();
    const auto [low, high] = m.modulationRange();

    // The negated comparison also returns early when the ratio is NaN. For example, low 500 Hz and
    // high 2000 Hz give a ratio of 4, which is drawn only if 4 exceeds rangeThreshold.
    if (! (high / low > ScreenModel::rangeThreshold))
        return;

    juce::Graphics::ScopedSaveState saved (g);
    g.setOrigin (displayArea.getPosition());
    g.reduceClipRegion (0, 0, displayArea.getWidth(), displayArea.getHeight());

    const auto xl = m.xForFrequency (low), xh = m.xForFrequency (high);
    g.setColour (bandColour.withAlpha (bandAlpha));
    // The band stops bandBottomMargin pixels short of the bottom, above the row of frequency
    // labels.
    g.fillRect (juce::Rectangle<float> (xl, 0.0f, xh - xl, m.height - bandBottomMargin));

    g.setColour (rangeInk.withAlpha (edgeAlpha));

    for (const auto& edge : rangeEdges)
        g.fillPath (edge);

    // A double-headed arrow along arrowY from xl to xh: one shaft and two open heads pointing
    // outwards.
    juce::Path arrow;
    arrow.startNewSubPath (xl, arrowY);
    arrow.lineTo (xh, arrowY);
    arrow.startNewSubPath (xl + arrowHead, arrowY - arrowHalfHeight);
    arrow.lineTo (xl, arrowY);
    arrow.lineTo (xl + arrowHead, arrowY + arrowHalfHeight);
    arrow.startNewSubPath (xh - arrowHead, arrowY - arrowHalfHeight);
    arrow.lineTo (xh, arrowY);
    arrow.lineTo (xh - arrowHead, arrowY + arrowHalfHeight);
    g.setColour (rangeInk.withAlpha (arrowAlpha));
    g.strokePath (arrow, juce::PathStrokeType (arrowThickness));

    corvel::mirel::drawScreenText (g, rangeLabel (snapshot), rangeLabelBox(), rangeLabelAlpha, rangeLabelSize,
                                   juce::Justification::centred, rangeLabelWeight);
}

//==============================================================================
void ZephraScreen::paintLive (juce::Graphics& g)
{
    const auto clip = g.getClipBounds();

    // Skips repaints that touch neither the display nor the bead's margin around it.
    if (displayArea.isEmpty() || ! clip.intersects (liveArea()))
        return;

    const auto m = model();

    // The first paint can come before any frame has sampled the curve.
    if (curve.empty())
        resampleCurve (m);

    if (paintedCurve.size() != curve.size())   // every column counts as changed next frame
        paintedCurve.assign (curve.size(), { { -1000.0f, -1000.0f }, { -1000.0f, -1000.0f } });

    // Only a paint over the full height draws whole columns, so only such a paint is recorded.
    if (clip.getY() <= displayArea.getY() && clip.getBottom() >= displayArea.getBottom())
    {
        // Columns are 2 px apart from the display's left edge. Column 10, for example, sits at
        // displayArea.getX() + 20 and is recorded only if that x lies within the clip.
        for (size_t i = 0; i < curve.size(); ++i)
        {
            const auto x = displayArea.getX() + 2 * static_cast<int> (i);

            if (x >= clip.getX() && x <= clip.getRight())
                paintedCurve[i] = curve[i];
        }
    }

    if (curve.empty())
        return;

    {
        juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (displayArea);
        g.setOrigin (displayArea.getPosition());

        const auto local = g.getClipBounds().toFloat();
        const auto last = static_cast<float> (curve.size() - 1);
        // The clip, in display coordinates, is widened by clipMargin and divided by the 2 px
        // spacing. A clip from x 100 to 140 gives i0 = floor(88/2) = 44 and i1 = ceil(152/2) = 76,
        // both clamped to the last column.
        const auto i0 = static_cast<size_t> (std::clamp (std::floor ((local.getX() - clipMargin) / 2.0f), 0.0f, last));
        const auto i1 = static_cast<size_t> (std::clamp (std::ceil ((local.getRight() + clipMargin) / 2.0f), 0.0f, last));

        const auto path = curvePath (curve, i0, i1);
        // The fill copies the line and closes it down to the display's bottom under its first and
        // last drawn columns.
        auto fill = path;
        fill.lineTo (curve[i1].second.x, m.height);
        fill.lineTo (curve[i0].first.x, m.height);
        fill.closeSubPath();

        // The gradient starts at the highest point of the whole curve, not just the drawn span.
        // This way partial and full repaints shade alike and their seams match.
        const auto higher = [] (const CurveColumn& a, const CurveColumn& b) { return a.top() < b.top(); };
        const auto highest = std::min_element (curve.begin(), curve.end(), higher);
        const auto top = highest->top();
        g.setGradientFill (juce::ColourGradient::vertical (curveFillColour.withAlpha (curveFillAlpha), top,
                                                           curveFillColour.withAlpha (0.0f), m.height));
        g.fillPath (fill);

        corvel::mirel::strokeEngraved (g, path, curveThickness);

        // m.readoutFlipped chooses right justification instead of left.
        if (hover || dragging)
            corvel::mirel::drawScreenText (g, readoutText (snapshot), m.readoutBox(), readoutAlpha, readoutSize,
                                           m.readoutFlipped() ? juce::Justification::centredRight
                                                              : juce::Justification::centredLeft,
                                           readoutWeight);
    }

    // The bead is the screen's main handle: at 20 Hz and 20 kHz it sits on the display's edge and is
    // drawn whole, over the border.
    corvel::mirel::drawBead (g, m.beadPosition() + displayArea.getPosition().toFloat(), roundBead,
                             ScreenModel::beadSize, hover || dragging, {}, 0.0f);

    // The hint is drawn last, above the curve and the bead.
    drawHint (g);
}

void ZephraScreen::rebuildHint()
{
    // The title's path is built once per layout; clearing it first means an empty display leaves
    // no hint.
    hintLine.clear();

    if (displayArea.isEmpty())
        return;

    const auto font = corvel::handwrittenFont (hintTitleSize, false);
    // The baseline sits hintBelowZeroDb pixels below the 0 dB line, centred horizontally. drawHint
    // recomputes the same by and cx, so the two places must change together.
    const auto by = static_cast<float> (displayArea.getY()) + model().zeroDbY() + hintBelowZeroDb;
    const auto cx = static_cast<float> (displayArea.getX() + displayArea.getWidth() / 2);
    const auto w = std::ceil (juce::GlyphArrangement::getStringWidth (font, hintTitle));

    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (font, hintTitle, cx - w / 2.0f, by);
    glyphs.createPath (hintLine);
    // Rotating about the baseline's centre tilts the title by hintTilt radians without moving its
    // middle.
    hintLine.applyTransform (juce::AffineTransform::rotation (hintTilt, cx, by));
}

void ZephraScreen::drawHint (juce::Graphics& g)
{
    const auto opacity = hintOpacity.current;

    // Below hintVisible, the hint is skipped rather than drawn almost transparent.
    if (opacity < hintVisible || displayArea.isEmpty())
        return;

    const auto by = static_cast<float> (displayArea.getY()) + model().zeroDbY() + hintBelowZeroDb;
    const auto cx = static_cast<float> (displayArea.getX() + displayArea.getWidth() / 2);

    g.setColour (corvel::mirel::colours::pearl.withAlpha (hintTitleAlpha * opacity));
    g.fillPath (hintLine);
    // The second line sits 8 px below the title's baseline, in a 400 px box centred on cx.
    corvel::mirel::drawScreenText (g, hintLineText, { cx - 200.0f, by + 8.0f, 400.0f, 20.0f }, hintLineAlpha * opacity,
                                   13.0f, juce::Justification::centred, 2);
}
} // namespace zephra
