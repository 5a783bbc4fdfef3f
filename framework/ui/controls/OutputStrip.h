#pragma once

#include "framework/audio/LevelMeterSource.h"
#include "framework/ui/surfaces/PictureCache.h"
#include "framework/ui/surfaces/Plates.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <span>
#include <vector>

namespace corvel::mirel
{
/** The output column: a plate with a title, the held-peak readout, left and right peak meters with a dB scale,
    hold lines and latching clip lamps, and a stack of the owner's knobs below. A click anywhere resets the holds,
    the readout and the lamps.
*/
class OutputStrip final : public juce::Component
{
public:
    /** One column's ballistics, in dB; holdSince is in the strip's clock seconds. */
    struct ChannelMeter
    {
        float levelDb = -120.0f;
        float holdDb = -120.0f;
        double holdSince = 0.0;
        bool clip = false;

        bool operator== (const ChannelMeter&) const = default;
    };

    /** The knobs are the owner's: they are shown and laid out here, never deleted. */
    OutputStrip (LevelMeterSource& meterSource, std::vector<juce::Component*> stackedKnobs,
                 const juce::String& titleText);
    ~OutputStrip() override;

    /** The surface finish to draw; purple when empty. */
    std::function<int()> getFinish;

    /** Optional: a small component under one knob, added as a child by the owner. */
    juce::Component* accessory = nullptr;
    int accessoryIndex = -1;

    /** Optional: a level in dB that the readout shows in place of the held peak. */
    std::function<float()> readoutSource;

    /** Called after a click has reset the strip. */
    std::function<void()> onReset;

    /** One display frame at a refresh timestamp in seconds (the frame tick; callable by tests). */
    void tick (double timestampSeconds);

    /** One frame of dt seconds: takes the meter's new blocks and moves the ballistics. Repaints the meter column
        and readout when anything shown changed; answers whether it did.
    */
    bool advanceFrame (float dt);

    /** The ballistics step for one frame's readings; advanceFrame's work after it has read the meter. */
    bool applyReadings (const LevelMeterSource::Reading& left, const LevelMeterSource::Reading& right, float dt);

    /** The y of a level in the meter: 0 to -24 dB fill the top 62 %, -24 to -60 dB the rest. */
    float dbToY (float db) const noexcept;

    /** Starts rendering the strip's plate at a render scale on a worker thread, for an owner painting several
        plates in one frame; nothing when the strip already holds that plate. */
    void preparePlate (float renderScale) const;

    /** The dB values of the scale for a meter of this height in component units: taller meters get more. */
    static std::span<const int> scaleValuesFor (float meterHeight) noexcept;

    /** The readout text: "-" for nothing, else one decimal with a true minus sign. */
    juce::String readoutText() const;

    /** The area a frame repaints: from the top of the strip down to just below the meter and readout wells. */
    juce::Rectangle<int> frameRepaintArea() const noexcept;

    const ChannelMeter& getMeter (int channel) const noexcept { return meters[channel == 0 ? 0 : 1]; }
    float getReadoutDb() const noexcept { return readoutDb; }
    double getClock() const noexcept { return clock; }
    juce::Rectangle<float> getMeterArea() const noexcept { return meterArea; }
    juce::Rectangle<float> getReadoutArea() const noexcept { return readoutArea; }
    const PlateCache& getPlateCache() const noexcept { return plate; }
    const PictureCache& getBackgroundCache() const noexcept { return background; }
    const PictureCache& getReadoutCache() const noexcept { return readout; }

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

private:
    juce::ColourGradient meterGradient (float alpha) const;
    static juce::ColourGradient meterBarShade (float x, float width);
    static void drawClipLamp (juce::Graphics& g, juce::Point<float> centre, float radius);
    static void drawLampSocket (juce::Graphics& g, juce::Point<float> centre, bool lit, float radius);
    void paintMeterBackground (juce::Graphics& g, int finish);
    void resetPeaks();

    // The strip's own view of the audio thread's meter: another editor's strip on the same processor takes nothing
    // from it, and closing that editor takes nothing away.
    LevelMeterSource::Reader reader;
    std::vector<juce::Component*> knobs;
    juce::String title;
    ChannelMeter meters[2];
    float readoutDb = -120.0f;
    double clock = 0.0;
    juce::Rectangle<float> meterArea;
    juce::Rectangle<float> readoutArea;
    PlateCache plate;
    PictureCache background { false, "output strip" }; // the plate and everything else paintMeterBackground draws
    PictureCache readout { false, "output strip readout" }; // the readout's text
    double lastFrameTime = 0.0;
    juce::VBlankAttachment vblank;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OutputStrip)
};
} // namespace corvel::mirel
