#include "plugin/ui/LfoWindow.h"

#include "framework/ui/look/AnimatedValue.h"
#include "framework/ui/surfaces/Plates.h"
#include "framework/ui/look/Theme.h"
#include "plugin/ZephraParameters.h"
#include "plugin/ZephraProcessor.h"

#include <cmath>

namespace zephra
{
namespace
{
constexpr float minRenderScale = 2.0f, maxRenderScale = 4.0f;
constexpr int wavePoints = 240;
constexpr float waveThickness = 1.6f, zeroDepthOpacity = 0.35f;
constexpr float centreLineAlpha = 0.2f, centreLineInset = 4.0f;
constexpr float spreadVisible = 0.5f;            // percent; below this the channels look the same
constexpr float spreadDotSize = 5.6f, spreadDotAlpha = 0.45f, mainDotSize = 6.8f;
constexpr float dotMoveThreshold = 0.1f;         // px of dot movement worth a repaint
constexpr double drawnCycles = 2.0;

int signOf (float v) noexcept
{
    return v > 0.0f ? 1 : (v < 0.0f ? -1 : 0);
}

void fillDot (juce::Graphics& g, juce::Point<float> centre, float diameter)
{
    g.fillEllipse (juce::Rectangle<float> (diameter, diameter).withCentre (centre));
}
} // namespace

LfoWindow::LfoWindow (ZephraProcessor& p)
    : processor (p),
      shapeValue (p.parameters.getRawParameterValue (ids::lfoShape)),
      depthValue (p.parameters.getRawParameterValue (ids::lfoDepth)),
      spreadValue (p.parameters.getRawParameterValue (ids::stereoPhase)),
      vblank (this, [this] (double timestamp) { updateFrame (timestamp); })
{
    setOpaque (true);
    setInterceptsMouseClicks (false, false);
    shape = juce::roundToInt (shapeValue->load (std::memory_order_relaxed));
    depth = depthValue->load (std::memory_order_relaxed);
    spread = spreadValue->load (std::memory_order_relaxed);
}

LfoWindow::~LfoWindow() = default;

corvel::mirel::Finish LfoWindow::currentFinish() const
{
    return getFinish ? getFinish() : corvel::mirel::Finish::purple;
}

void LfoWindow::updateFrame (double timestampSeconds)
{
    const auto dt = corvel::frameDelta (lastFrameTime, timestampSeconds);

    const auto newShape = juce::roundToInt (shapeValue->load (std::memory_order_relaxed));
    const auto newDepth = depthValue->load (std::memory_order_relaxed);
    const auto newSpread = spreadValue->load (std::memory_order_relaxed);

    // != is true for a NaN, so a broken value always counts as a change.
    if (newShape != shape || newDepth != depth || newSpread != spread)
    {
        shape = newShape;
        depth = newDepth;
        spread = newSpread;
        repaint();
    }

    // The dot is pulled toward the engine's phase only when the engine has just published it. Pulled toward
    // an older phase, it would run ahead at the rate and be dragged back again and again: between the blocks
    // of a host whose blocks outlast a frame it runs on at the rate, and while the engine does not run
    // (bypassed, no audio) neither does its LFO, as the filter screen's unmodulated curve shows: it rests.
    activity.update (processor, dt);
    const auto rate = processor.liveLfoRateHz.load (std::memory_order_relaxed);

    if (activity.hasNewValues())
        phase = followLfoPhase (phase, processor.liveLfoPhase.load (std::memory_order_relaxed), rate, dt);
    else if (activity.isLive() && std::isfinite (rate))
        phase = std::fmod (phase + static_cast<double> (rate) * dt, drawnCycles);

    if (std::abs (static_cast<float> (phase) - lastDrawnPhase) * static_cast<float> (getWidth()) > dotMoveThreshold)
        repaint();
}

void LfoWindow::renderImage (float scale, corvel::mirel::Finish finish)
{
    image = juce::Image (juce::Image::RGB, std::max (1, juce::roundToInt ((float) getWidth() * scale)),
                         std::max (1, juce::roundToInt ((float) getHeight() * scale)), true);
    ++imageRenders;

    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (scale));
    corvel::mirel::drawGlassWell (g, well, static_cast<int> (finish));

    const auto centreY = std::round (well.getY() + well.getHeight() / 2.0f);
    g.setColour (corvel::mirel::colours::pearl.withAlpha (centreLineAlpha));
    g.fillRect (juce::Rectangle<float> (well.getX() + centreLineInset, centreY,
                                        well.getWidth() - 2.0f * centreLineInset, 1.0f));

    const auto w = wave();
    juce::Path path;
    path.startNewSubPath (w.pointAt (0.0f));

    for (int i = 1; i <= wavePoints; ++i)
        path.lineTo (w.pointAt (static_cast<float> (i) / static_cast<float> (wavePoints)));

    if (depth == 0.0f)
    {
        g.beginTransparencyLayer (zeroDepthOpacity);
        corvel::mirel::strokeEngraved (g, path, waveThickness);
        g.endTransparencyLayer();
    }
    else
    {
        corvel::mirel::strokeEngraved (g, path, waveThickness);
    }
}

void LfoWindow::paint (juce::Graphics& g)
{
    const auto scale = corvel::mirel::plateRenderScale (g, *this, minRenderScale, maxRenderScale);
    const auto finish = currentFinish();
    const auto key = juce::String (getWidth()) + "x" + juce::String (getHeight()) + "@" + juce::String (scale, 2)
                   + "/" + juce::String (well.getX()) + " " + juce::String (well.getY()) + " "
                   + juce::String (well.getWidth()) + " " + juce::String (well.getHeight()) + "/"
                   + juce::String (static_cast<int> (finish)) + "/" + juce::String (shape) + "/"
                   + juce::String (signOf (depth));

    if (key != imageKey)
    {
        renderImage (scale, finish);
        imageKey = key;
    }

    // Copied at the device's own scale, so the dot's every move does not resample the well and the wave.
    devicePicture.draw (g, *this, static_cast<std::uint64_t> (imageRenders), [this, scale] (juce::Graphics& picture)
                        { corvel::mirel::drawImageSnapped (picture, *this, image, {}, scale); });
    lastDrawnPhase = static_cast<float> (phase);

    if (spread > spreadVisible)
    {
        // The engine runs the right channel spread/200 of a cycle behind: spread/400 of the two drawn cycles.
        auto t = spread / 100.0f * 0.25f + lastDrawnPhase / 2.0f;
        t -= std::floor (t);
        g.setColour (corvel::mirel::colours::pearlBright.withAlpha (spreadDotAlpha));
        fillDot (g, pointAt (t), spreadDotSize);
    }

    g.setColour (juce::Colours::white);
    fillDot (g, pointAt (lastDrawnPhase / 2.0f), mainDotSize);
}
} // namespace zephra
