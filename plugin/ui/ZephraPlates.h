#pragma once

#include "framework/ui/controls/ChoiceAttachment.h"
#include "framework/ui/controls/GlassDropdown.h"
#include "framework/ui/controls/Knob.h"
#include "framework/ui/surfaces/PictureCache.h"
#include "framework/ui/surfaces/Plates.h"
#include "framework/ui/controls/SegmentSwitch.h"
#include "framework/ui/controls/SwitchAttachment.h"
#include "framework/ui/surfaces/Surfaces.h"
#include "plugin/ui/LfoWindow.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>

namespace zephra
{
class ZephraProcessor;

/** The two metal plates in the lower part of the editor and every control on them: the filter
    plate (type, Cutoff, Reso, Drive, Env Amt, Attack, Release) and the LFO plate (shape, Sync, the
    LFO window, Rate, Depth, Spread, Mix).

    The component covers the filter screen but answers hits only inside the plates, so clicks
    around them reach the screen. The Rate knob is rebuilt whenever "lfoSync" flips, by any route
    (the switch, automation, undo, a preset): synced it sets the note value, free the rate in Hz.
*/
class ZephraPlates final : public juce::Component, public juce::Timer
{
public:
    explicit ZephraPlates (ZephraProcessor&);
    ~ZephraPlates() override;

    bool hitTest (int x, int y) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    /** The 10 Hz check of the sync state; a change rebuilds the Rate knob. */
    void timerCallback() override;

    /** Set by the editor; purple when empty. */
    std::function<corvel::mirel::Finish()> getFinish;

    /** Called as the plates are painted, with their render scale, so the owner can start rendering its
        other plates alongside. */
    std::function<void (float renderScale)> onPlatesPainting;

    /** Starts rendering, on workers, the plates that a paint with this context will need and that are not held
        yet, the owner's included (through onPlatesPainting): called before the parts painted ahead of the plates,
        the workers render while those paint. Asks once for each look of the plates (finish, skin, layout,
        render scale), so calling it on every paint costs nothing.
    */
    void prepareForPaint (juce::Graphics&);

    /** The filter plate and the LFO plate, in this component's coordinates; written by the editor. */
    std::array<juce::Rectangle<int>, 2> plateBounds;

    /** The type dropdown's icon for the current "type". */
    juce::Path typeIcon() const;

    corvel::Knob* getRateKnob() const noexcept { return rateKnob.get(); }
    corvel::mirel::GlassDropdown& getTypeDropdown() noexcept { return typeDropdown; }
    corvel::mirel::GlassDropdown& getShapeDropdown() noexcept { return shapeDropdown; }
    corvel::mirel::SegmentSwitch& getSyncSwitch() noexcept { return syncSwitch; }
    LfoWindow& getLfoWindow() noexcept { return lfoWindow; }

    /** The knobs in the order they sit: Cutoff, Reso, Drive, Env Amt, Attack, Release, Rate, Depth, Spread, Mix. */
    std::array<corvel::Knob*, 10> knobs() noexcept;

    static constexpr int filterPlateVariant = 17;
    static constexpr int lfoPlateVariant = 29;
    static constexpr int shadowMargin = 32;

private:
    corvel::mirel::Finish forwardFinish() const;
    void rebuildRateKnob();
    void drawDivider (juce::Graphics&, juce::Rectangle<int> plate, float x) const;
    void paintPlates (juce::Graphics&, int finish);
    std::uint64_t pictureKey (int finish) const;
    bool syncIsOn() const noexcept;

    ZephraProcessor& processor;
    corvel::mirel::GlassDropdown typeDropdown, shapeDropdown;
    corvel::mirel::SegmentSwitch syncSwitch;
    corvel::Knob cutoffKnob, resoKnob, driveKnob, envAmountKnob, attackKnob, releaseKnob;
    std::unique_ptr<corvel::Knob> rateKnob;
    bool cachedSync = false;
    corvel::Knob depthKnob, spreadKnob, mixKnob;
    LfoWindow lfoWindow;
    corvel::mirel::ChoiceAttachment typeAttachment, shapeAttachment;
    corvel::mirel::SwitchAttachment syncAttachment;
    std::array<corvel::mirel::PlateCache, 2> plateCaches;
    std::uint64_t preparedLook = 0;
    corvel::mirel::PictureCache platesPicture { false, "zephra plates" }; // both plates with their captions, dividers and the LFO well

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZephraPlates)
};
} // namespace zephra
