/*
 * Drives and draws a two-column peak meter. On each display refresh the vblank attachment calls
 * tick, and advanceFrame takes a reading per source channel from the reader. applyReadings then
 * moves each ChannelMeter's falling level, timed hold and latching clip flag, and the readout
 * value, and repaints frameRepaintArea only when something shown changed. resized sizes the meter
 * well to leave room for the knob stack below it and lays the knobs out from the bottom up. paint
 * copies a cached background and a cached readout picture, then draws lamps, bars and hold lines
 * over them. A click resets holds, lamps and readout and calls onReset.
 */
#include "framework/ui/controls/OutputStrip.h"

#include "framework/ui/look/AnimatedValue.h"
#include "framework/ui/look/ControlHelpers.h"
#include "framework/ui/look/Fonts.h"
#include "framework/ui/surfaces/Surfaces.h"
#include "framework/ui/look/TextDrawing.h"
#include "framework/ui/look/Theme.h"

#include <cmath>

namespace corvel::mirel
{
namespace
{
// Layout, in component units (0.8 of the design values).
constexpr float readoutHalfWidth = 26.4f;
constexpr float readoutTop = 32.8f;
constexpr float readoutWidth = 52.8f;
constexpr float readoutHeight = 20.8f;
constexpr float meterLeft = 25.6f;
constexpr float meterTop = 83.2f;
constexpr float meterWidth = 44.0f;
// Stack heights are in design units: resized multiplies their sum by stackDesignUnit, so two knobs
// with an accessory reserve (127 + 171 + 40) × 0.8 = 270.4 units below the meter.
constexpr float stackDesignUnit = 0.8f;
constexpr float emptyStack = 40.0f;
constexpr float firstKnobStack = 171.0f;
constexpr float furtherKnobStack = 127.0f;
constexpr float accessoryStack = 40.0f;
constexpr float knobBottomGap = 14.4f;
constexpr float knobHalfWidth = 30.0f;
constexpr int knobWidth = 60;
constexpr int knobHeight = 86;
constexpr float knobRise = 85.6f;
constexpr float accessoryGap = 32.0f;
constexpr float accessoryHalfWidth = 25.6f;
constexpr float accessoryDrop = 95.2f;
constexpr int accessoryWidth = 51;
constexpr int accessoryHeight = 22;
constexpr float knobPitch = 101.6f;

constexpr float meterInset = 4.8f; // between the well's edge and the 0 dB and -60 dB lines
// Each lamp sits over the centre of its column: 30.4 + 14.4 / 2 = 37.6 and 50.4 + 7.2 = 57.6.
constexpr float columnLeft[2] { 30.4f, 50.4f };
constexpr float columnWidth = 14.4f;
constexpr float lampX[2] { 37.6f, 57.6f };
constexpr float lampY = 68.8f;
constexpr float lampRadius = 2.6f;
constexpr int plateVariant = 37;

// Texts.
constexpr float titleGlowY = 24.0f;
constexpr float titleGlowRadius = 32.0f;
constexpr float titleBaseline = 27.2f;
constexpr float titleSize = 11.5f;
constexpr float titleAlpha = 0.92f;
constexpr float titleMaxWidth = 65.6f;
constexpr float readoutTextSize = 13.5f;
constexpr int readoutMargin = 2;       // the readout text's picture reaches this far beyond its well
constexpr float scaleTextHeight = 11.0f;
constexpr float scaleTextGap = 5.0f;   // between the numbers and the meter well
constexpr float channelLabelDrop = 14.4f;
constexpr float channelLabelSize = 9.0f;
constexpr float channelLabelAlpha = 0.7f;

// Ballistics.
constexpr float floorDb = -120.0f;
// At 60 frames a second the level falls 15 / 60 = 0.25 dB per frame when no louder block arrives.
constexpr float fallDbPerSecond = 15.0f;
// A hold line older than this gives way to the current level on the next frame.
constexpr double holdSeconds = 1.5;
constexpr float clipDb = -0.001f; // full scale, allowing for the rounding of 20 log10 (1)
// Bars and hold lines at or below this level are not drawn; it is also the bottom of every scale.
constexpr float visibleDb = -60.0f;
// Readout values at or below this show as "-"; floorDb, the reset value, lies below it.
constexpr float emptyReadoutDb = -100.0f;

// dbToY: the upper 62 % of the span shows 0 to -24 dB, the lower 38 % -24 to -60 dB.
constexpr float upperSpanDb = 24.0f;
constexpr float lowerSpanDb = 36.0f;
constexpr float upperShare = 0.62f;

constexpr juce::uint32 barColours[4] { 0xff6e6a80, 0xffa6a2b6, 0xffd6d3e0, 0xfff6f4fa };
constexpr juce::uint32 scaleTextColour = 0xfff2f2f5;
constexpr juce::uint32 bezelColour = 0xffb9b9be;
constexpr juce::uint32 unlitLens[3] { 0xff58585e, 0xff2c2c30, 0xff141416 };
constexpr juce::uint32 litLens[3] { 0xffffffff, 0xffe8e8ec, 0xff9a9aa2 };

// Scale numbers are positive dB below full scale; each is drawn at dbToY of its negative.
constexpr int tallScale[] { 0, 3, 6, 9, 12, 18, 24, 36, 48, 60 };
constexpr int mediumScale[] { 0, 3, 6, 12, 18, 24, 36, 60 };
constexpr int shortScale[] { 0, 6, 12, 24, 60 };
// scaleValuesFor compares the meter height divided by stackDesignUnit with these: above 300 gets
// tallScale, above 260 gets mediumScale, anything else gets shortScale.
constexpr float tallScaleFrom = 300.0f; // design units of meter height
constexpr float mediumScaleFrom = 260.0f;

const char* const helpText = "Output: peak meter. Click it to reset the peak and the clip lamps";

juce::Colour barColour (int index)
{
    return juce::Colour (barColours[index]);
}

// Rounds to the device pixel grid: 10.3 at a pixel scale of 2 gives round (20.6) / 2 = 10.5.
float snapped (float value, float pixelScale)
{
    return std::round (value * pixelScale) / pixelScale;
}

int whole (float value)
{
    return static_cast<int> (std::round (value));
}

juce::Rectangle<float> disc (juce::Point<float> centre, float diameter)
{
    return juce::Rectangle<float> (diameter, diameter).withCentre (centre);
}

juce::ColourGradient glow (juce::Colour colour, juce::Point<float> centre, float radius)
{
    // A radial fade from the colour at the centre to transparent at radius.
    return juce::ColourGradient (colour, centre, colour.withAlpha (0.0f), centre.translated (radius, 0.0f), true);
}

juce::ColourGradient lens (juce::Point<float> centre, float r, const juce::Colour (&colours)[3])
{
    // The centre sits 1 unit up and left, which puts the highlight off centre. The outer colour is
    // reached at a distance of r√2, past the lens's edge, with the middle colour at 40 %.
    juce::ColourGradient gradient (colours[0], centre.translated (-1.0f, -1.0f), colours[2],
                                   centre.translated (r, r), true);
    gradient.addColour (0.4, colours[1]);
    return gradient;
}

void drawLampBase (juce::Graphics& g, juce::Point<float> centre, float r)
{
    // A dark disc 2.8 r wide and 1 unit lower shows as a drop shadow around the 2.6 r bezel;
    // callers then draw the 2 r lens on top.
    g.setColour (juce::Colours::black.withAlpha (0.6f));
    g.fillEllipse (disc (centre.translated (0.0f, 1.0f), 2.8f * r));
    g.setColour (juce::Colour (bezelColour));
    g.fillEllipse (disc (centre, 2.6f * r));
}

juce::Font scaleFont()
{
    // The scale font follows the theme's skin, which is why paint puts the skin into the
    // background cache key.
    return theme().skin == static_cast<int> (Skin::mirel) ? condensedFont (11.0f, 3, true)
                                                          : geistFont (11.88f, 3, true);
}

float decibels (float peak)
{
    // Converts a linear peak to dB, never below floorDb: 0.5 gives about -6.02 dB, while zero,
    // negative or tiny peaks (1e-7 would give -140) give -120.
    return peak > 0.0f ? juce::jmax (20.0f * std::log10 (peak), floorDb) : floorDb;
}

bool sameShownState (const OutputStrip::ChannelMeter& a, const OutputStrip::ChannelMeter& b)
{
    // holdSince is not compared, so a hold timer that restarts at an unchanged level does not by
    // itself cause a repaint.
    return a.levelDb == b.levelDb && a.holdDb == b.holdDb && a.clip == b.clip;
}
} // namespace

// The vblank attachment calls tick once per display refresh. The knob pointers are kept here but
// not owned.
OutputStrip::OutputStrip (LevelMeterSource& meterSource, std::vector<juce::Component*> stackedKnobs,
                          const juce::String& titleText)
    : reader (meterSource),
      knobs (std::move (stackedKnobs)),
      title (titleText),
      vblank (this, [this] (double timestamp) { tick (timestamp); })
{
    // Null entries keep their slot in knobs, so resized still counts them in the stack height, but
    // they are not added as children.
    for (auto* knob : knobs)
        if (knob != nullptr)
            addAndMakeVisible (knob);

    corvel::setHelpText (*this, helpText);
}

OutputStrip::~OutputStrip() = default;

void OutputStrip::tick (double timestampSeconds)
{
    // frameDelta works from lastFrameTime and this timestamp; its result is the dt that drives the
    // level fall and the hold timing.
    advanceFrame (static_cast<float> (frameDelta (lastFrameTime, timestampSeconds)));
}

bool OutputStrip::advanceFrame (float dt)
{
    const auto left = reader.take (0);

    // A mono source drives both columns; its second channel's values are not this strip's to take.
    const auto right = reader.numChannels() > 1 ? reader.take (1) : left;

    return applyReadings (left, right, dt);
}

bool OutputStrip::applyReadings (const LevelMeterSource::Reading& left, const LevelMeterSource::Reading& right,
                                 float dt)
{
    // Copies of what paint shows before this frame, compared at the end to decide whether to
    // repaint.
    const ChannelMeter before[2] { meters[0], meters[1] };
    const auto readoutBefore = readoutDb;

    // The strip's own clock is the sum of every dt; hold ages are measured against it.
    clock += static_cast<double> (dt);

    for (int channel = 0; channel < 2; ++channel)
    {
        const auto& reading = channel == 0 ? left : right;
        auto& m = meters[channel];

        // The writer adds a block's peak before its count: a take between the two sees the peak alone, and
        // that block must still count, or a clipping peak would be taken and thrown away.
        const auto fresh = reading.count > 0 || reading.peak > 0.0f;
        const auto db = decibels (reading.peak);

        // The level falls at fallDbPerSecond and jumps up to a louder fresh peak, never going
        // below floorDb. For example, at -10 dB with dt 0.1 it falls to -11.5, unless the new
        // block read -6, which wins.
        m.levelDb = juce::jmax (m.levelDb - fallDbPerSecond * dt, fresh ? db : floorDb, floorDb);

        // The hold moves on a peak at or above it, or once it is older than holdSeconds.
        if (db >= m.holdDb || clock - m.holdSince > holdSeconds)
        {
            // With no fresh block an expired hold drops to the falling level; a fresh block sets
            // it to the louder of level and peak.
            m.holdDb = fresh ? juce::jmax (m.levelDb, db) : m.levelDb;
            m.holdSince = clock;
        }

        if (fresh)
        {
            // The clip flag latches: in this code only resetPeaks clears it.
            if (db >= clipDb)
                m.clip = true;

            // Without a source the readout keeps the loudest fresh peak since the last reset.
            if (! readoutSource)
                readoutDb = juce::jmax (readoutDb, db);
        }
    }

    // A readout source replaces the value every frame, so its next frame overwrites a reset.
    if (readoutSource)
        readoutDb = readoutSource();

    const auto changed = ! sameShownState (before[0], meters[0]) || ! sameShownState (before[1], meters[1])
                         || readoutBefore != readoutDb;

    // Only frameRepaintArea repaints here, not the whole strip.
    if (changed)
        repaint (frameRepaintArea());

    return changed;
}

juce::Rectangle<int> OutputStrip::frameRepaintArea() const noexcept
{
    // Takes the union of the two wells, falling back to whichever is non-empty so that an empty
    // rectangle's origin cannot stretch the area.
    auto u = meterArea.isEmpty() ? readoutArea : (readoutArea.isEmpty() ? meterArea : meterArea.getUnion (readoutArea));

    // Pads the union by 4 units left and right and runs from y 0 to 4 units below its bottom. A
    // union spanning x 25.6 to 79.4 and y 32.8 to 300 gives x 22, width 62 and height 304.
    return { whole (u.getX() - 4.0f), 0, whole (juce::jmax (u.getWidth() + 8.0f, 0.0f)),
             whole (juce::jmax (juce::jmax (u.getHeight() + 8.0f, 0.0f) + u.getY() - 4.0f, 0.0f)) };
}

float OutputStrip::dbToY (float db) const noexcept
{
    // Maps dB to a share of the inset span: -12 dB gives 12 / 24 × 0.62 = 0.31, and -42 dB gives
    // 0.62 + 18 / 36 × 0.38 = 0.81.
    auto a = db > -upperSpanDb ? -db / upperSpanDb * upperShare
                               : upperShare + (-db - upperSpanDb) / lowerSpanDb * (1.0f - upperShare);
    // Levels above 0 dB pin to the top line and levels below -60 dB pin to the bottom line.
    a = juce::jlimit (0.0f, 1.0f, a);
    return meterArea.getY() + meterInset + (meterArea.getHeight() - 2.0f * meterInset) * a;
}

std::span<const int> OutputStrip::scaleValuesFor (float meterHeight) noexcept
{
    // A 240-unit meter is 300 design units, which is not above 300, so it gets mediumScale; a
    // 250-unit meter (312.5) gets tallScale.
    const auto designHeight = meterHeight / stackDesignUnit;

    if (designHeight > tallScaleFrom)
        return tallScale;

    if (designHeight > mediumScaleFrom)
        return mediumScale;

    return shortScale;
}

juce::String OutputStrip::readoutText() const
{
    // After a reset the readout is floorDb, below this threshold, so the text stays "-" until a
    // level above -100 dB arrives.
    if (readoutDb <= emptyReadoutDb)
        return "-";

    // Shows one decimal: -6.02 becomes "-6.0" before withMinusSign.
    return withMinusSign (juce::String (readoutDb, 1));
}

void OutputStrip::resetPeaks()
{
    for (auto& m : meters)
    {
        // Each hold restarts at the current level with a fresh timer; the bars keep falling as
        // before.
        m.holdDb = m.levelDb;
        m.clip = false;
        m.holdSince = clock;
    }

    readoutDb = floorDb;
}

void OutputStrip::mouseDown (const juce::MouseEvent&)
{
    resetPeaks();

    if (onReset)
        onReset();

    repaint();
}

void OutputStrip::resized()
{
    const auto w = static_cast<float> (getWidth());
    const auto h = static_cast<float> (getHeight());
    const auto cx = w * 0.5f;
    const auto n = static_cast<int> (knobs.size());
    const auto hasAccessory = accessory != nullptr;

    readoutArea = { cx - readoutHalfWidth, readoutTop, readoutWidth, readoutHeight };

    // With no knobs a fixed 40 design units is reserved. Otherwise the first knob takes 171, each
    // further knob 127, plus 40 whenever an accessory is set, whatever accessoryIndex is.
    const auto stack = n == 0 ? emptyStack
                              : static_cast<float> (n - 1) * furtherKnobStack + firstKnobStack
                                    + (hasAccessory ? accessoryStack : 0.0f);
    // The meter well fills from meterTop down to the stack: a 600-unit strip with two knobs and an
    // accessory gets 600 - 83.2 - 270.4 = 246.4 units.
    meterArea = { meterLeft, meterTop, meterWidth, h - meterTop - stackDesignUnit * stack };

    auto y = h - knobBottomGap;

    // Lays the knobs out from the bottom up, with each knob's top 85.6 above y and the next knob
    // 101.6 higher.
    for (int i = n - 1; i >= 0; --i)
    {
        const auto carriesAccessory = hasAccessory && i == accessoryIndex;

        // The knob that carries the accessory, and every knob above it, moves up 32 units to leave
        // room for it.
        if (carriesAccessory)
            y -= accessoryGap;

        if (auto* knob = knobs[static_cast<size_t> (i)])
            knob->setBounds (whole (cx - knobHalfWidth), whole (y - knobRise), knobWidth, knobHeight);

        if (carriesAccessory)
            accessory->setBounds (whole (cx - accessoryHalfWidth), whole (y - knobRise + accessoryDrop),
                                  accessoryWidth, accessoryHeight);

        y -= knobPitch;
    }
}

juce::ColourGradient OutputStrip::meterGradient (float alpha) const
{
    const auto x = meterArea.getCentreX();
    // The gradient runs vertically from the -60 dB line (darkest) to 0 dB (lightest) and is fixed
    // to the meter rather than to the bar, so a bar shows the colours of the levels it covers.
    const auto bottom = dbToY (-60.0f);
    const auto top = dbToY (0.0f);

    juce::ColourGradient gradient (barColour (0).withMultipliedAlpha (alpha), x, bottom,
                                   barColour (3).withMultipliedAlpha (alpha), x, top, false);
    const auto span = bottom - top;

    // The middle stops sit at each level's share of the span from the bottom: -24 dB at 1 - 0.62 =
    // 0.38 and -9 dB at about 0.77. They are skipped when the span is a pixel or less.
    if (span > 1.0f)
    {
        gradient.addColour (static_cast<double> ((bottom - dbToY (-24.0f)) / span),
                            barColour (1).withMultipliedAlpha (alpha));
        gradient.addColour (static_cast<double> ((bottom - dbToY (-9.0f)) / span),
                            barColour (2).withMultipliedAlpha (alpha));
    }

    return gradient;
}

juce::ColourGradient OutputStrip::meterBarShade (float x, float width)
{
    const auto shade = juce::Colour::fromRGB (16, 14, 24);
    // Shades one column horizontally: dark edges, a white highlight at 36 % and a clear band after
    // it.
    juce::ColourGradient gradient (shade.withAlpha (0.34f), x, 0.0f, shade.withAlpha (0.42f), x + width, 0.0f, false);
    gradient.addColour (0.16, shade.withAlpha (0.08f));
    gradient.addColour (0.36, juce::Colours::white.withAlpha (0.16f));
    gradient.addColour (0.58, shade.withAlpha (0.0f));
    gradient.addColour (0.84, shade.withAlpha (0.18f));
    return gradient;
}

void OutputStrip::drawLampSocket (juce::Graphics& g, juce::Point<float> centre, bool lit, float radius)
{
    drawLampBase (g, centre, radius);

    if (lit)
    {
        g.setGradientFill (glow (juce::Colours::white.withAlpha (0.45f), centre, 3.5f * radius));
        g.fillEllipse (disc (centre, 7.0f * radius));
    }

    // Built once on first use and reused by every later call.
    static const juce::Colour unlit[3] { juce::Colour (unlitLens[0]), juce::Colour (unlitLens[1]),
                                         juce::Colour (unlitLens[2]) };
    static const juce::Colour litColours[3] { juce::Colour (litLens[0]), juce::Colour (litLens[1]),
                                              juce::Colour (litLens[2]) };
    g.setGradientFill (lens (centre, radius, lit ? litColours : unlit));
    g.fillEllipse (disc (centre, 2.0f * radius));
}

void OutputStrip::drawClipLamp (juce::Graphics& g, juce::Point<float> centre, float radius)
{
    drawLampBase (g, centre, radius);

    // The clip lamp always glows red; paint calls it only for latched channels, over the unlit
    // socket in the background picture.
    g.setGradientFill (glow (colours::clipRed.withAlpha (0.5f), centre, 3.5f * radius));
    g.fillEllipse (disc (centre, 7.0f * radius));

    const juce::Colour red[3] { colours::clipRed.brighter (0.6f), colours::clipRed, colours::clipRed.darker (0.4f) };
    g.setGradientFill (lens (centre, radius, red));
    g.fillEllipse (disc (centre, 2.0f * radius));
}

void OutputStrip::preparePlate (float renderScale) const
{
    // Uses the same finish fallback and plateVariant as paint, so both ask the plate cache for the
    // same finish and variant.
    const auto finish = getFinish ? getFinish() : static_cast<int> (Finish::purple);
    mirel::preparePlateUnlessHeld (plate, getLocalBounds(), renderScale, finish, plateVariant);
}

void OutputStrip::paintMeterBackground (juce::Graphics& g, int finish)
{
    const auto cx = static_cast<float> (getWidth()) * 0.5f;

    // Draws back to front: plate, title glow and caption, readout well, unlit lamp sockets, meter
    // well, scale, troughs and channel labels.
    drawPlate (plate, g, *this, getLocalBounds(), finish, plateVariant);

    g.setGradientFill (glow (juce::Colours::black.withAlpha (0.45f), { cx, titleGlowY }, titleGlowRadius));
    g.fillRect (cx - titleGlowRadius, 14.4f, 2.0f * titleGlowRadius, 17.6f);
    drawTrackedCaption (g, title, cx, titleBaseline, titleSize, titleAlpha, titleMaxWidth);

    drawGlassWell (g, readoutArea, finish);
    for (const auto x : lampX)
        drawLampSocket (g, { x, lampY }, false, lampRadius);
    drawGlassWell (g, meterArea, finish);

    g.setFont (scaleFont());
    const auto textWidth = meterArea.getX() - scaleTextGap;
    const auto scaleText = juce::Colour (scaleTextColour);

    // Scale numbers fill the space left of the well, right-aligned and centred on each level's y.
    for (const auto value : scaleValuesFor (meterArea.getHeight()))
    {
        const auto y = dbToY (static_cast<float> (-value));
        const juce::String label (value);

        // Each number is drawn twice: a dark copy 0.6 units lower as a shadow, then the number
        // itself, with 0 dB brighter than the rest.
        g.setColour (juce::Colours::black.withAlpha (0.35f));
        drawFittedLine (g, label, { 0.0f, y - 5.4f, textWidth, scaleTextHeight }, juce::Justification::centredRight, true);
        g.setColour (scaleText.withAlpha (value == 0 ? 0.9f : 0.6f));
        drawFittedLine (g, label, { 0.0f, y - 6.0f, textWidth, scaleTextHeight }, juce::Justification::centredRight, true);
        g.setColour (scaleText.withAlpha (0.35f));
        // A short tick just left of the meter well marks each level.
        g.fillRect (meterArea.getX() - 3.5f, y - 0.4f, 2.5f, 0.8f);
    }

    // Physical pixels per unit, at least 0.5; the column ends are snapped to this so that troughs
    // and bars share exact edges.
    const auto p = juce::jmax (g.getInternalContext().getPhysicalPixelScaleFactor(), 0.5f);
    const auto top = snapped (meterArea.getY() + meterInset, p);
    const auto bottom = snapped (meterArea.getBottom() - meterInset, p);

    for (const auto x : columnLeft)
    {
        const juce::Rectangle<float> trough (x, top, columnWidth, bottom - top);
        // Each trough is a faint 7 % copy of the bar gradient with the column shading at half
        // opacity, so the empty column hints at the colours to come.
        g.setGradientFill (meterGradient (0.07f));
        g.fillRect (trough);
        g.setGradientFill (meterBarShade (x, columnWidth));
        g.setOpacity (0.5f);
        g.fillRect (trough);
    }

    const auto labelBaseline = meterArea.getBottom() + channelLabelDrop;
    drawTrackedCaption (g, "L", lampX[0], labelBaseline, channelLabelSize, channelLabelAlpha, 0.0f);
    drawTrackedCaption (g, "R", lampX[1], labelBaseline, channelLabelSize, channelLabelAlpha, 0.0f);
}

void OutputStrip::paint (juce::Graphics& g)
{
    const auto finish = getFinish ? getFinish() : static_cast<int> (Finish::purple);

    // Everything under the bars is still: painted once per finish, skin, title, size and scale, then copied.
    const auto key = PictureCache::makeKey ({ finish, theme().skin, title.hashCode64() });
    background.draw (g, *this, key, [this, finish] (juce::Graphics& picture) { paintMeterBackground (picture, finish); });

    // The readout's text changes a few times a second at most; laying it out is the dearest part of a frame.
    const auto text = readoutText();
    // A readout at full scale or above is drawn red.
    const auto clipped = readoutDb >= clipDb;
    // The key doubles the text hash and adds the clip flag, so the same text in red and in the
    // normal colour gets different keys. The picture area is the readout well grown by
    // readoutMargin on each side.
    readout.draw (g, *this, readoutArea.getSmallestIntegerContainer().expanded (readoutMargin),
                  static_cast<std::uint64_t> (text.hashCode64()) * 2u + (clipped ? 1u : 0u),
                  [this, &text, clipped] (juce::Graphics& picture)
                  {
                      drawValueText (picture, readoutArea, text, readoutTextSize, {}, 1.0f,
                                     juce::Justification::centred, clipped ? colours::clipRed : colours::pearlBright);
                  });

    // Lit lamps are drawn every frame over the unlit sockets in the background picture.
    for (int channel = 0; channel < 2; ++channel)
        if (meters[channel].clip)
            drawClipLamp (g, { lampX[channel], lampY }, lampRadius);

    const auto p = juce::jmax (g.getInternalContext().getPhysicalPixelScaleFactor(), 0.5f);
    const auto bottom = snapped (meterArea.getBottom() - meterInset, p);

    for (int channel = 0; channel < 2; ++channel)
    {
        const auto& m = meters[channel];
        const auto x = columnLeft[channel];

        // A bar runs from the snapped level down to the snapped bottom line and is drawn only
        // above -60 dB.
        if (m.levelDb > visibleDb)
        {
            const auto top = snapped (dbToY (m.levelDb), p);
            const juce::Rectangle<float> bar (x, top, columnWidth, bottom - top);
            g.setGradientFill (meterGradient (1.0f));
            g.fillRect (bar);
            g.setGradientFill (meterBarShade (x, columnWidth));
            g.fillRect (bar);
            g.setColour (juce::Colours::white.withAlpha (0.55f));
            // A highlight 1 / p units tall is one physical pixel at the bar's top edge.
            g.fillRect (x, top, columnWidth, 1.0f / p);
        }

        if (m.holdDb > visibleDb)
        {
            const auto y = snapped (dbToY (m.holdDb), p);
            // A hold at full scale shows red, otherwise near-white, 1.5 units thick and centred on
            // its y.
            g.setColour (m.holdDb >= clipDb ? colours::clipRed : juce::Colours::white.withAlpha (0.95f));
            g.fillRect (x, y - 0.75f, columnWidth, 1.5f);
        }
    }
}
} // namespace corvel::mirel
