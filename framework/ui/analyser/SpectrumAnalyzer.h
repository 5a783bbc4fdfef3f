#pragma once

#include "framework/audio/AnalyzerFifo.h"
#include "framework/ui/analyser/AnalyzerChannel.h"
#include "framework/ui/look/AnimatedValue.h"
#include "framework/ui/analyser/ShowingState.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace corvel
{
// Process-wide analyser options, read by every analyser at each frame (message thread).
extern int analyzerSpeed;          // speed preset 0 slow, 1 normal, 2 fast
extern float analyzerTilt;         // dB per octave around 1 kHz
extern int analyzerSource;         // 0 both streams; 1 the second (else the first); 2 the first (else the second)
extern bool analyzerFrozen;        // no analyser feeds its channels
extern float analyzerRangeDb;      // above 0: the drawn level range is maxDb - value .. maxDb

/** The spectrum display: one or two analyser streams as filled curves in the screen theme's accent, an optional
    grid with labels, a peak-hold trace and a peak search near a pointer position that the owner reports.
    Mouse clicks go to the owner; the display only draws.
*/
class SpectrumAnalyzer : public juce::Component
{
public:
    /** Either FIFO may be null; a channel with a FIFO switches that FIFO's feed on at once. */
    SpectrumAnalyzer (AnalyzerFifo* first, AnalyzerFifo* second);
    ~SpectrumAnalyzer() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    /** The peak found near the pointer, in local coordinates. */
    struct PeakLabel
    {
        float frequency = 0.0f;
        float levelDb = 0.0f;
        float x = 0.0f;
        float y = 0.0f;
        bool valid = false;
    };

    // Owner settings; each change that shows repaints the display.
    void setShowGrid (bool shouldShow);
    void setFillOpacity (float opacity);
    void setFrequencyRange (float lowHz, float highHz);
    void setLevelRange (float lowDb, float highDb);
    void setBandwidthOverride (float octaves) noexcept { bandwidthOverride = octaves; } // negative: the preset's
    void setFrozen (bool shouldFreeze) noexcept { frozen = shouldFreeze; }

    bool getShowGrid() const noexcept { return showGrid; }
    float getFillOpacity() const noexcept { return fillOpacity; }
    float getMinHz() const noexcept { return minHz; }
    float getMaxHz() const noexcept { return maxHz; }
    float getMinDb() const noexcept { return minDb; }
    float getMaxDb() const noexcept { return maxDb; }

    /** One display frame at a refresh timestamp in seconds: the VBlank callback, callable by tests. Answers
        whether it asked for a repaint.
    */
    bool tick (double timestampSeconds);

    /** Visibility of the two streams under analyzerSource and the FIFOs present. */
    bool showsFirstStream() const noexcept;
    bool showsSecondStream() const noexcept;

    /** The upper edge of the last display point's 2 px cell, handed to the channels as the span's end. */
    float spanEndHz() const noexcept;

    int getNumPoints() const noexcept { return numPoints; }
    const PeakLabel& getHoverLabel() const noexcept { return hoverLabel; }
    const AnalyzerChannel& getChannelA() const noexcept { return channelA; }
    const AnalyzerChannel& getChannelB() const noexcept { return channelB; }

    /** The parts of an area not covered by any of the rectangles. */
    static juce::RectangleList<int> uncoveredParts (juce::Rectangle<int> area,
                                                    const std::vector<juce::Rectangle<int>>& covered);

    // Pointer state, reported by the owner.
    float hoverX = 0.0f;
    bool hovering = false;
    bool showPeaks = false; // the peak trace without hovering

    /** Areas covered by other components, in local coordinates; frames do not repaint them. */
    std::vector<juce::Rectangle<int>> occlusion;

private:
    PeakLabel hoverLabel;
    int hoverIndex = -1;
    float peakTimer = 0.0f;
    AnimatedValue hoverFade { 0.0f, 0.0f, 120.0f };
    float minHz = 20.0f, maxHz = 20000.0f, minDb = -84.0f, maxDb = 6.0f;
    AnalyzerChannel channelA, channelB;
    bool showGrid = true;
    bool frozen = false;
    float fillOpacity = 1.0f;
    float bandwidthOverride = -1.0f;
    int numPoints = 0;
    bool lastChanged = false;
    double lastFrameTime = 0.0;
    ShowingState showing;
    juce::VBlankAttachment vblank;

    float lowDb() const noexcept;
    AnalyzerSettings frameSettings() const noexcept;
    juce::Path makeCurvePath (const std::vector<float>& values, juce::Rectangle<float> rect, bool closed) const;
    void paintChannel (juce::Graphics& g, const AnalyzerChannel& channel, juce::Rectangle<float> rect) const;
    void paintReference (juce::Graphics& g, const AnalyzerChannel& channel, juce::Rectangle<float> rect) const;
    void drawGrid (float low, juce::Graphics& g, juce::Rectangle<float> bounds, bool labels, float dbStep) const;
    PeakLabel findPeakNear (const AnalyzerChannel& channel, bool usePeakHold, float pointerX, float octaves,
                            int previousIndex) const;
    bool updateHoverPeak(); // answers whether the label changed (and was repainted)
    void repaintUnoccluded();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SpectrumAnalyzer)
};
} // namespace corvel
