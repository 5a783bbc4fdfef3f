#pragma once

#include "framework/ui/look/AnimatedValue.h"
#include "framework/ui/surfaces/PictureCache.h"
#include "framework/ui/analyser/SpectrumAnalyzer.h"
#include "plugin/ui/EngineActivity.h"
#include "plugin/ui/ScreenModel.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <utility>
#include <vector>

namespace zephra
{
class ZephraProcessor;

/** The filter screen: the dark glass display above the plates, with the input spectrum, the live
    response curve, the span the modulation sweeps and a bead that drags cutoff (sideways) and
    resonance (up and down).

    The backdrop and grid are an image cached under `backgroundKey`; it and the modulation range are kept
    again as one picture at the device scale. The moving parts are drawn by a transparent child layer, and a
    frame repaints only the columns of the curve that moved.
*/
class ZephraScreen final : public juce::Component
{
public:
    using Snapshot = ScreenSnapshot;

    explicit ZephraScreen (ZephraProcessor&);
    ~ZephraScreen() override;

    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    /** Set by the editor's layout; everything is drawn and measured inside this area. */
    void setDisplayArea (juce::Rectangle<int> area);
    juce::Rectangle<int> getDisplayArea() const noexcept { return displayArea; }

    /** One display frame; the frame callback passes its timestamp, tests pass synthetic ones. */
    void updateFrame (double timestampSeconds);

    Snapshot takeSnapshot() const;
    float xForFrequency (float hz) const noexcept { return model().xForFrequency (hz); }
    float responseDbAt (float hz, float cutoff) const noexcept { return model().responseDbAt (hz, cutoff); }
    Curve sampleCurve (float cutoff) const { return model().sampleCurve (cutoff); }
    juce::Point<float> beadPosition() const noexcept { return model().beadPosition(); }
    std::pair<float, float> modulationRange() const noexcept { return model().modulationRange(); }

    // What the frame and the paint routines share; read by tests.
    const Snapshot& getSnapshot() const noexcept { return snapshot; }
    const Curve& getCurve() const noexcept { return curve; }
    const Curve& getPaintedCurve() const noexcept { return paintedCurve; }
    float getShownCutoff() const noexcept { return shownCutoff.current; }
    bool isLive() const noexcept { return activity.isLive(); }
    int getCurveSamplings() const noexcept { return curveSamplings; }

    /** Where the range's label is drawn, in display coordinates (empty while no range shows). */
    juce::Rectangle<float> rangeLabelBox() const;

    /** What the readout's text covers while the bead is hovered or dragged, in display coordinates. */
    juce::Rectangle<float> readoutTextBox() const;
    float getHintOpacity() const noexcept { return hintOpacity.current; }
    bool isBeadHovered() const noexcept { return hover; }
    bool isDragging() const noexcept { return dragging; }
    const juce::String& getBackgroundKey() const noexcept { return backgroundKey; }
    const corvel::mirel::PictureCache& getStillPicture() const noexcept { return stillPicture; }

    /** Everything the analyser draws; the screen embeds it under its live layer. */
    corvel::SpectrumAnalyzer& getAnalyzer() noexcept { return analyzer; }

    static constexpr float beadHitRadius = 13.0f;

    /** The transparent layer of the moving parts; it takes no clicks, so the screen gets them all. */
    class LiveLayer final : public juce::Component
    {
    public:
        explicit LiveLayer (ZephraScreen& owner);
        ~LiveLayer() override;
        void paint (juce::Graphics&) override;

    private:
        ZephraScreen& screen;
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LiveLayer)
    };

private:
    ScreenModel model() const noexcept;
    void setBeadHover (bool on);
    bool isOnBead (juce::Point<float> position) const noexcept;
    void paintLive (juce::Graphics&);
    void drawModulationRange (juce::Graphics&);
    void drawHint (juce::Graphics&);
    void renderBackground (float scale);
    void rebuildRangeEdges();
    void rebuildHint();
    float liveCutoffTarget() const noexcept;
    juce::Rectangle<int> liveArea() const noexcept;
    void resampleCurve (const ScreenModel&);

    ZephraProcessor& processor;
    juce::Rectangle<int> displayArea;
    Snapshot snapshot;
    corvel::AnimatedValue shownCutoff { 1000.0f, 1000.0f, 25.0f };
    EngineActivity activity;
    Curve curve;
    Curve paintedCurve;
    float curveCutoff = 0.0f;   // the cutoff `curve` was sampled at
    bool curveCurrent = false;  // false once the snapshot or the display moved on
    int curveSamplings = 0;
    bool hover = false, dragging = false;
    BeadDrag drag;
    juce::Point<float> lastMouse;
    corvel::SpectrumAnalyzer analyzer;
    LiveLayer liveLayer;
    corvel::AnimatedValue hintOpacity { 0.0f, 0.0f, 260.0f };
    juce::Image background;
    juce::String backgroundKey;
    corvel::mirel::PictureCache stillPicture { true }; // the backdrop with the modulation range over it
    std::uint64_t stillVersion = 0;                     // moves whenever either of them changes
    double lastFrameTime = 0.0;

    // Bound for the bead's two gestures; the processor turns overlapping gestures into one undo step.
    juce::RangedAudioParameter& cutoffParam;
    juce::RangedAudioParameter& resonanceParam;
    juce::ParameterAttachment cutoffAttachment, resonanceAttachment;

    // Raw parameter values, read once per frame.
    const std::atomic<float>* typeValue;
    const std::atomic<float>* cutoffValue;
    const std::atomic<float>* resonanceValue;
    const std::atomic<float>* lfoDepthValue;
    const std::atomic<float>* envAmountValue;
    const std::atomic<float>* mixValue;

    // Built when the snapshot or the display changes, so paint only draws them.
    juce::Path rangeEdges[2];
    juce::Path hintLine;
    Curve scratchCurve;

    juce::VBlankAttachment vblank;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZephraScreen)
};
} // namespace zephra
