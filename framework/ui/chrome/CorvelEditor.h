#pragma once

#include "framework/ui/chrome/FooterBar.h"
#include "framework/ui/chrome/HeaderBar.h"
#include "framework/ui/look/LookAndFeel.h"
#include "framework/ui/surfaces/PlateScaleState.h"
#include "framework/ui/chrome/QueuedWindowEvents.h"
#include "framework/ui/look/Theme.h"
#include "framework/ui/controls/ToggleChip.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace corvel
{
class CorvelProcessor;

/** The base of every product editor of the family.

    It owns the window's chrome: one content component laid out at the product's fixed base size and scaled as a
    whole into the window, the header bar at its top, the footer bar with the help line and the Bypass, Delta and
    Match chips at its bottom. It decides the skin when it opens, installs the shared look-and-feel, paints each
    skin's background and hands the area between header and footer to the product through layoutContent.

    A product editor adds its controls to `content` in base-size coordinates and ends its constructor with
    finishSetup(). Message thread only.
*/
class CorvelEditor : public juce::AudioProcessorEditor, public mirel::PlateScaleState
{
public:
    /** The content component: always at the base size, scaled by the editor's transform. */
    class Content final : public juce::Component
    {
    public:
        Content();

        void paint (juce::Graphics&) override;
        void resized() override;

        std::function<void (juce::Rectangle<int>)> layoutHook;

        /** Called as the content starts to paint, before any of its parts: a product starts there, on workers,
            what its later parts will render, so the workers run while the earlier parts paint. */
        std::function<void (juce::Graphics&)> paintStarting;
        juce::Rectangle<float> bezel; // the instrument skin's frame; empty in the other skins
        juce::Image noise;            // the studio background's tile

    private:
        void paintStudio (juce::Graphics&);
        void paintInstrumentBezel (juce::Graphics&);

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Content)
    };

    /** Keeps the base ratio while the user drags the corner; host and programmatic resizes get only the limits,
        and a drifted ratio is snapped back when the resize settles.
    */
    class Constrainer final : public juce::ComponentBoundsConstrainer
    {
    public:
        void checkBounds (juce::Rectangle<int>& bounds, const juce::Rectangle<int>& previousBounds,
                          const juce::Rectangle<int>& limits, bool isStretchingTop, bool isStretchingLeft,
                          bool isStretchingBottom, bool isStretchingRight) override;

        std::function<bool()> isUserDragging;
    };

    CorvelEditor (CorvelProcessor& processor, const juce::String& shortName, Accent accent, int baseWidth,
                  int baseHeight);
    ~CorvelEditor() override;

    std::unique_ptr<juce::ComponentTraverser> createKeyboardFocusTraverser() override;
    void paint (juce::Graphics&) override;
    void resized() override;
    void parentSizeChanged() override;

    /** The product lays its controls out in the area between header and footer, in base-size coordinates. */
    virtual void layoutContent (juce::Rectangle<int> area) = 0;

    /** A size x size white image whose alpha bytes run from 0 to 6, the same in every run. */
    static juce::Image makeNoiseTexture (int size);

    /** The Match chip's label for a level-match state and gain: "Match", or the gain to the nearest 0.5 dB. */
    static juce::String matchLabel (bool levelMatchOn, float gainDb);

    /** Mirrors the processor's level match in the Match chip. */
    void refreshMatchChip();

    /** Mirrors the processor's level match and delta in their chips (4 Hz, and after the chips act): a compare
        holds both and may end on another thread. */
    void refreshChips();

    /** The scale chosen in the settings menu, clamped to the editor's range. */
    void interfaceSizeChosen (float scale);

    /** The end of a live resize: called 180 ms after the last size step, and again while a button is held. */
    void settleSize();

    /** Answers a host window that did not follow the editor's size, once per parent size. */
    void hostSizeCheck();

    /** The number of editors open in this process. */
    static int getLiveEditorCount() noexcept;

    HeaderBar& getHeader() noexcept { return header; }
    FooterBar& getFooter() noexcept { return footer; }
    ToggleChip& getBypassChip() noexcept { return bypassChip; }
    ToggleChip& getDeltaChip() noexcept { return deltaChip; }
    ToggleChip& getMatchChip() noexcept { return matchChip; }
    Content& getContent() noexcept { return content; }
    const LookAndFeel& getSharedLookAndFeel() const noexcept { return *lookAndFeel; }
    bool isSettling() const { return settleTimer.isTimerRunning(); }
    bool isHostCheckPending() const { return hostSizeTimer.isTimerRunning(); }

    static constexpr float minimumScale = 0.6f;
    static constexpr float maximumScale = 3.0f;
    static constexpr int settleDelayMs = 180;         // a live resize is over this long after its last step
    static constexpr double ratioSnapTolerance = 0.004; // proportions closer than this to the base are left alone
    static constexpr int hostSizeDelayMs = 250;       // the host has this long to follow the editor's size
    static constexpr int hostSizeTolerance = 2;       // pixels a host window may differ without an answer

protected:
    /** The product calls this at the end of its constructor, once its controls exist. */
    void finishSetup();

    CorvelProcessor& processor;
    const int baseWidth, baseHeight;
    const Accent accent;

private:
    std::shared_ptr<LookAndFeel> lookAndFeel;

protected:
    Content content;

private:
    HeaderBar header;
    FooterBar footer;
    Constrainer constrainer;
    ToggleChip bypassChip, deltaChip, matchChip;
    juce::TimedCallback matchRefresh;

    int settledWidth = 0, settledHeight = 0;
    int snappedWidth = 0, snappedHeight = 0;
    bool fitPending = false;
    int savedEngine = -1;
    juce::TimedCallback settleTimer;
    juce::SharedResourcePointer<QueuedWindowEvents> queuedWindowEvents; // no event waits unseen while open
    juce::TimedCallback hostSizeTimer;
    int lastHostWidth = 0, lastHostHeight = 0;

    // True once finishSetup has run: before that a size change must neither scale nor store a scale.
    bool setupFinished = false;

    void bypassAltClicked();
    void bypassToggled();
    void deltaToggled (bool on);
    void matchToggled (bool on);
    void skinChosen (Skin skin);
    void layoutChrome (juce::Rectangle<int> area);
    void applyResolvedSkin();
    bool isCornerDragged() const;
    void spareTheFooterItems();
    juce::Rectangle<int> parentAreaInOwnUnits() const;
    float applyContentTransform();
    void pinGraphicsLibrariesOnce();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CorvelEditor)
};
} // namespace corvel
