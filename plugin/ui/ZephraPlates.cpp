/*
 * Builds every control on the two plates, binds them to the processor's parameters with undo, lays
 * them out from plateBounds through PlateLayout and paints the plates as one cached picture. A 10
 * Hz timer watches "lfoSync" and, when it flips, replaces the Rate knob so it binds "lfoNote" when
 * synced and "lfoRate" when free. Painting runs in two steps: prepareForPaint starts the plate
 * renders on workers once per look (finish, skin, layout, render scale), then paint draws
 * platesPicture, whose renderer paintPlates draws the cached plates, captions, dividers and the
 * LFO well. Until the editor writes a non-empty filter plate, resized, paint and prepareForPaint
 * do nothing.
 */
#include "plugin/ui/ZephraPlates.h"

#include "framework/ui/look/ControlHelpers.h"
#include "framework/ui/look/Theme.h"
#include "plugin/ZephraParameters.h"
#include "plugin/ZephraProcessor.h"
#include "plugin/ui/EditorLayout.h"
#include "plugin/ui/TypeIcons.h"

#include <cmath>

namespace zephra
{
namespace
{
// One help line per type choice, in the order of the type parameter's choices; handed to the type
// dropdown's attachment.
const juce::StringArray typeHelp {
    "Type LP 24: fat 24 dB/oct ladder low-pass",   "Type LP 12: clean 12 dB/oct low-pass",
    "Type HP 24: fat 24 dB/oct ladder high-pass",  "Type HP 12: clean 12 dB/oct high-pass",
    "Type Band: keeps a band around the cutoff",   "Type Notch: cuts a narrow band at the cutoff",
    "Type Comb: metallic, tuned comb filter",
};

// One help line per LFO shape, in the order of the shape parameter's choices.
const juce::StringArray shapeHelp {
    "LFO Shape Sine: smooth, even sweep",          "LFO Shape Triangle: straight up and down",
    "LFO Shape Saw Up: rises, then drops back",    "LFO Shape Saw Down: drops, then jumps back up",
    "LFO Shape Square: jumps between two cutoffs", "LFO Shape Random: a new cutoff every cycle (sample and hold)",
};

const juce::String rateHelp { "Rate: LFO speed (note values when Sync is on)" };

// How often per second the timer compares "lfoSync" with cachedSync, so a flip from automation or
// a preset reaches the Rate knob within about 100 ms.
constexpr int syncCheckHz = 10;

// Captions and dividers, relative to a plate.
constexpr float captionCentre = 66.0f, captionBaseline = 30.0f, syncCaptionBaseline = 96.0f;
constexpr float captionSize = 11.5f, captionAlpha = 0.92f, syncCaptionAlpha = 0.8f;
// leftDivider is measured from a plate's left edge, mixDividerFromRight from the LFO plate's right
// edge.
constexpr float leftDivider = 132.0f, filterDividerOffset = 2.0f, mixDividerFromRight = 102.0f;
// Each divider runs from 22 px to 128 px below its plate's top.
constexpr int dividerTop = 22, dividerHeight = 106;
const juce::Colour dividerLight { 235, 235, 242 };
constexpr float dividerShadeAlpha = 0.55f, dividerLightAlpha = 0.12f;

// The id must exist in the processor's parameter tree; debug builds assert on it.
juce::RangedAudioParameter& parameter (ZephraProcessor& p, const juce::String& id)
{
    auto* found = p.parameters.getParameter (id);
    jassert (found != nullptr);
    return *found;
}

// As parameter(), but the id must also name a choice parameter, because the choice attachments
// take an AudioParameterChoice.
juce::AudioParameterChoice& choiceParameter (ZephraProcessor& p, const juce::String& id)
{
    auto* found = dynamic_cast<juce::AudioParameterChoice*> (p.parameters.getParameter (id));
    jassert (found != nullptr);
    return *found;
}

// Empty or not yet written plate bounds have no area, which is how layout and painting know to
// wait for the editor.
bool hasArea (juce::Rectangle<int> r) noexcept
{
    return r.getWidth() > 0 && r.getHeight() > 0;
}
} // namespace

// Members initialise in declaration order, so the dropdowns and the switch exist before the
// attachments that bind them; rateKnob stays empty until rebuildRateKnob below.
ZephraPlates::ZephraPlates (ZephraProcessor& p)
    : processor (p),
      syncSwitch ({ "OFF", "ON" }, "Sync"),
      cutoffKnob (parameter (p, ids::cutoff), &p.undoManager, "Cutoff", corvel::Knob::Style::normal),
      resoKnob (parameter (p, ids::resonance), &p.undoManager, "Reso", corvel::Knob::Style::normal),
      driveKnob (parameter (p, ids::drive), &p.undoManager, "Drive", corvel::Knob::Style::normal),
      envAmountKnob (parameter (p, ids::envAmount), &p.undoManager, "Env Amt", corvel::Knob::Style::bipolar),
      attackKnob (parameter (p, ids::envAttack), &p.undoManager, "Attack", corvel::Knob::Style::normal),
      releaseKnob (parameter (p, ids::envRelease), &p.undoManager, "Release", corvel::Knob::Style::normal),
      depthKnob (parameter (p, ids::lfoDepth), &p.undoManager, "Depth", corvel::Knob::Style::bipolar),
      spreadKnob (parameter (p, ids::stereoPhase), &p.undoManager, "Spread", corvel::Knob::Style::normal),
      mixKnob (parameter (p, ids::mix), &p.undoManager, "Mix", corvel::Knob::Style::normal),
      lfoWindow (p),
      typeAttachment (typeDropdown, choiceParameter (p, ids::type), &p.undoManager, typeHelp),
      shapeAttachment (shapeDropdown, choiceParameter (p, ids::lfoShape), &p.undoManager, shapeHelp),
      syncAttachment (syncSwitch, parameter (p, ids::lfoSync), &p.undoManager)
{
    // Asked at draw time, so the icon follows "type" however it changes.
    typeDropdown.getIcon = [this] { return typeIcon(); };

    // Every control asks through forwardFinish, so an unset getFinish still yields purple.
    const auto finishNumber = [this] { return static_cast<int> (forwardFinish()); };
    typeDropdown.getFinish = finishNumber;
    shapeDropdown.getFinish = finishNumber;
    syncSwitch.getFinish = finishNumber;
    lfoWindow.getFinish = [this] { return forwardFinish(); };

    // Set after the attachments, so the dropdowns show the general line until their choice first changes.
    corvel::setHelpText (typeDropdown, "Type: LP/HP 24 fat ladder, LP/HP 12 clean SVF, Band, Notch, Comb");
    corvel::setHelpText (shapeDropdown, "LFO Shape: the waveform that sweeps the cutoff");
    corvel::setHelpText (syncSwitch, "Sync: lock the LFO rate to the host tempo");
    corvel::setHelpText (cutoffKnob, "Cutoff: filter frequency. Drag the bead on the screen too");
    corvel::setHelpText (resoKnob, "Reso: boost at the cutoff. LP/HP 24 self-oscillates near 100%. Drag the bead up/down too");
    corvel::setHelpText (driveKnob, "Drive: pushes the filter into analog-style saturation");
    corvel::setHelpText (envAmountKnob, "Env Amt (Touch): louder playing opens the filter, negative closes it. Auto-wah");
    corvel::setHelpText (attackKnob, "Attack: how fast the envelope follows rising level");
    corvel::setHelpText (releaseKnob, "Release: how fast the envelope falls back");
    corvel::setHelpText (depthKnob, "Depth: LFO sweep range in octaves. Negative inverts");
    corvel::setHelpText (spreadKnob, "Spread: offsets the right LFO for wide, swirling movement");
    corvel::setHelpText (mixKnob, "Mix: dry/wet balance");

    for (auto* child : std::initializer_list<juce::Component*> { &typeDropdown, &shapeDropdown, &syncSwitch,
                                                                 &cutoffKnob, &resoKnob, &driveKnob, &envAmountKnob,
                                                                 &attackKnob, &releaseKnob, &depthKnob, &spreadKnob,
                                                                 &mixKnob, &lfoWindow })
        addAndMakeVisible (child);

    // Creates the first Rate knob and sets cachedSync; its resized() call returns early because
    // plateBounds is still empty, and the first real layout places the knob.
    rebuildRateKnob();
    startTimerHz (syncCheckHz);
}

ZephraPlates::~ZephraPlates()
{
    // Stops the sync check before the members it rebuilds are torn down.
    stopTimer();
}

corvel::mirel::Finish ZephraPlates::forwardFinish() const
{
    return getFinish ? getFinish() : corvel::mirel::Finish::purple;
}

bool ZephraPlates::syncIsOn() const noexcept
{
    // The switch parameter counts as on from 0.5 up.
    return processor.parameters.getRawParameterValue (ids::lfoSync)->load (std::memory_order_relaxed) >= 0.5f;
}

juce::Path ZephraPlates::typeIcon() const
{
    // Rounds the raw value to an index; filterTypeIcon turns an index out of range into the first
    // icon.
    return filterTypeIcon (juce::roundToInt (processor.parameters.getRawParameterValue (ids::type)->load()));
}

std::array<corvel::Knob*, 10> ZephraPlates::knobs() noexcept
{
    // The order is the layout's slot order: the filter plate's slots take the first entries, the
    // LFO plate's slots the rest, with Rate at index 6.
    return { &cutoffKnob,  &resoKnob,      &driveKnob, &envAmountKnob, &attackKnob,
             &releaseKnob, rateKnob.get(), &depthKnob, &spreadKnob,    &mixKnob };
}

void ZephraPlates::timerCallback()
{
    // Polling catches a flip by any route, with no listener on the parameter.
    if (syncIsOn() != cachedSync)
        rebuildRateKnob();
}

void ZephraPlates::rebuildRateKnob()
{
    // Updated before the new knob is built, so the next tick compares against the binding the knob
    // actually has.
    cachedSync = syncIsOn();

    // Synced binds the note value, free the rate in Hz.
    auto& target = parameter (processor, cachedSync ? ids::lfoNote : ids::lfoRate);
    auto knob = std::make_unique<corvel::Knob> (target, &processor.undoManager, "Rate", corvel::Knob::Style::normal);

    // A drag on the old knob may still be open (sync flipped by automation mid-drag); the knob
    // ends its gesture as it is destroyed, so the host never sees a begin without an end.
    std::swap (rateKnob, knob);
    knob.reset();

    corvel::setHelpText (*rateKnob, rateHelp);
    // The new knob is added as a child; the old one was destroyed by the reset above.
    addAndMakeVisible (*rateKnob);
    // Places the new knob in the Rate slot at once when a layout exists.
    resized();
}

bool ZephraPlates::hitTest (int x, int y)
{
    // Only the plates themselves take hits; their shadows and the rest of the component pass
    // clicks down to the screen below.
    return plateBounds[0].contains (x, y) || plateBounds[1].contains (x, y);
}

void ZephraPlates::resized()
{
    if (! hasArea (plateBounds[0]))
        return;

    const auto layout = PlateLayout::forPlates (plateBounds[0], plateBounds[1]);
    typeDropdown.setBounds (layout.typeDropdown);
    shapeDropdown.setBounds (layout.shapeDropdown);
    syncSwitch.setBounds (layout.syncSwitch);

    const auto all = knobs();

    for (size_t i = 0; i < layout.filterKnobs.size(); ++i)
        all[i]->setBounds (layout.filterKnobs[i]);

    // LFO slot i takes knobs()[filterKnobs.size() + i], so the two slot counts together must not
    // exceed the 10 knobs.
    for (size_t i = 0; i < layout.lfoKnobs.size(); ++i)
        if (auto* knob = all[layout.filterKnobs.size() + i])
            knob->setBounds (layout.lfoKnobs[i]);

    lfoWindow.setBounds (layout.lfoWindow);
    // The well moves into the window's own coordinates: a well at (300, 40) in a window at (280,
    // 20) becomes (20, 20).
    lfoWindow.well = layout.lfoWell - layout.lfoWindow.getPosition().toFloat();
}

void ZephraPlates::drawDivider (juce::Graphics& g, juce::Rectangle<int> plate, float x) const
{
    // Rounded to a whole pixel so the dark line and the light line one pixel to its right each
    // stay one pixel wide.
    const auto column = plate.getX() + juce::roundToInt (std::round (x));
    g.setColour (juce::Colours::black.withAlpha (dividerShadeAlpha));
    g.fillRect (column, plate.getY() + dividerTop, 1, dividerHeight);
    g.setColour (dividerLight.withAlpha (dividerLightAlpha));
    g.fillRect (column + 1, plate.getY() + dividerTop, 1, dividerHeight);
}

void ZephraPlates::paint (juce::Graphics& g)
{
    if (! hasArea (plateBounds[0]))
        return;

    // The plates stand still under the moving LFO dot and the knobs: one picture of them, renewed only when the
    // finish, the skin or the layout changes.
    const auto finish = static_cast<int> (forwardFinish());
    const auto& p0 = plateBounds[0];
    const auto& p1 = plateBounds[1];
    // The plates lie over the screen: the picture reaches only as far as their shadows, so the screen's frames
    // do not copy its transparent rest.
    const auto area = p0.expanded (shadowMargin).getUnion (p1.expanded (shadowMargin)).getIntersection (getLocalBounds());

    // paintPlates renders the picture for this key; frames whose clip misses the plates skip the
    // cache altogether.
    if (g.clipRegionIntersects (area))
        platesPicture.draw (g, *this, area, pictureKey (finish),
                            [this, finish] (juce::Graphics& picture) { paintPlates (picture, finish); });
}

std::uint64_t ZephraPlates::pictureKey (int finish) const
{
    const auto& p0 = plateBounds[0];
    const auto& p1 = plateBounds[1];
    // Finish, skin and both plates' positions and sizes form the key, so a change to any of them
    // renders a new picture.
    return corvel::mirel::PictureCache::makeKey ({ finish, corvel::theme().skin, p0.getX(), p0.getY(), p0.getWidth(),
                                                   p0.getHeight(), p1.getX(), p1.getY(), p1.getWidth(),
                                                   p1.getHeight() });
}

void ZephraPlates::prepareForPaint (juce::Graphics& g)
{
    if (! hasArea (plateBounds[0]))
        return;

    // Once for each look of the plates: a second editor copies the picture of them and never holds the plates
    // themselves, and asking on every frame would render them again each time the store had let them go.
    const auto finish = static_cast<int> (forwardFinish());
    // The scale enters the key in thousandths (1.5 gives 1500), so scales closer than that count
    // as the same look.
    const auto scale = corvel::mirel::plateImageScale (g, *this);
    const auto look = corvel::mirel::PictureCache::makeKey ({ static_cast<std::int64_t> (pictureKey (finish)),
                                                              juce::roundToInt (scale * 1000.0f) });

    if (look == preparedLook)
        return;

    // Recorded before any render starts, so the call from paintPlates for the same look returns at
    // once.
    preparedLook = look;

    // The filter plate last: it is the one the painting thread renders itself when no worker has begun it yet.
    corvel::mirel::preparePlateUnlessHeld (plateCaches[1], plateBounds[1], scale, finish, lfoPlateVariant);

    // Starts the owner's other plates between the two plates of this component, with the same
    // scale.
    if (onPlatesPainting)
        onPlatesPainting (scale);

    corvel::mirel::preparePlateUnlessHeld (plateCaches[0], plateBounds[0], scale, finish, filterPlateVariant);
}

void ZephraPlates::paintPlates (juce::Graphics& g, int finish)
{
    const auto& p0 = plateBounds[0];
    const auto& p1 = plateBounds[1];
    const auto clip = g.getClipBounds();
    // Indexed like plateBounds and plateCaches: the filter plate first, then the LFO plate.
    const int variants[] { filterPlateVariant, lfoPlateVariant };

    // Every plate of the frame renders at once, the others on workers while this thread renders the first;
    // nothing more when the editor has started them already as its content began to paint.
    prepareForPaint (g);

    // A plate is drawn only where its shadowed area meets the clip.
    for (size_t i = 0; i < 2; ++i)
        if (plateBounds[i].expanded (shadowMargin).intersects (clip))
            corvel::mirel::drawPlate (plateCaches[i], g, *this, plateBounds[i], finish, variants[i]);

    if (! clip.isEmpty() && p0.intersects (clip))
    {
        corvel::mirel::drawTrackedCaption (g, "Type", (float) p0.getX() + captionCentre,
                                           (float) p0.getY() + captionBaseline, captionSize, captionAlpha, 0.0f);
        drawDivider (g, p0, leftDivider);
        // The second filter divider sits at PlateLayout's fraction of the plate's width, plus 2
        // px.
        drawDivider (g, p0, PlateLayout::dividerFraction * (float) p0.getWidth() + filterDividerOffset);
    }

    if (p1.intersects (clip))
    {
        const auto cx = (float) p1.getX() + captionCentre;
        corvel::mirel::drawTrackedCaption (g, "LFO Shape", cx, (float) p1.getY() + captionBaseline, captionSize,
                                           captionAlpha, 0.0f);
        corvel::mirel::drawTrackedCaption (g, "Sync", cx, (float) p1.getY() + syncCaptionBaseline, captionSize,
                                           syncCaptionAlpha, 0.0f);
        drawDivider (g, p1, leftDivider);
        drawDivider (g, p1, (float) p1.getWidth() - mixDividerFromRight);
        // The well's bounds are relative to the LFO plate, so they shift by its position into this
        // component's coordinates.
        corvel::mirel::drawGlassWell (g, PlateLayout::lfoWellBounds + p1.getPosition().toFloat(), finish);
    }
}
} // namespace zephra
