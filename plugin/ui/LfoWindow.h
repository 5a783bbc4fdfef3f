#pragma once

#include "framework/ui/surfaces/PictureCache.h"
#include "framework/ui/surfaces/Surfaces.h"
#include "plugin/ui/EngineActivity.h"
#include "plugin/ui/LfoWave.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>

namespace zephra
{
class ZephraProcessor;

/** The small glass window on the LFO plate: two cycles of the chosen shape, a dot that follows the
    engine's live phase and, with a stereo spread, a fainter dot for the right channel.

    Well and waveform are an image cached under `imageKey` (size, scale, well, finish, shape and the
    sign of the depth); a frame repaints only when the dot moved or a shown value changed.
*/
class LfoWindow final : public juce::Component
{
public:
    explicit LfoWindow (ZephraProcessor&);
    ~LfoWindow() override;

    void paint (juce::Graphics&) override;

    /** One display frame; the frame callback passes its timestamp, tests pass synthetic ones. */
    void updateFrame (double timestampSeconds);

    /** The waveform point at t (0..1) across the well, in the window's coordinates. */
    juce::Point<float> pointAt (float t) const noexcept { return wave().pointAt (t); }

    std::function<corvel::mirel::Finish()> getFinish;

    /** The glass well in the window's own coordinates; the window covers its inside only. */
    juce::Rectangle<float> well;

    double getPhase() const noexcept { return phase; }
    bool isLive() const noexcept { return activity.isLive(); }
    int getImageRenders() const noexcept { return imageRenders; }
    const juce::String& getImageKey() const noexcept { return imageKey; }

private:
    LfoWave wave() const noexcept { return { well, shape, depth }; }
    corvel::mirel::Finish currentFinish() const;
    void renderImage (float scale, corvel::mirel::Finish finish);

    ZephraProcessor& processor;
    const std::atomic<float>* shapeValue;
    const std::atomic<float>* depthValue;
    const std::atomic<float>* spreadValue;
    int shape = 0;
    float depth = 0.0f, spread = 0.0f;
    EngineActivity activity;
    double phase = 0.0;
    float lastDrawnPhase = -1.0f;
    juce::Image image;
    juce::String imageKey;
    int imageRenders = 0;
    corvel::mirel::PictureCache devicePicture { true }; // `image` at the device scale
    double lastFrameTime = 0.0;
    juce::VBlankAttachment vblank;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LfoWindow)
};
} // namespace zephra
