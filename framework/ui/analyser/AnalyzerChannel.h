#pragma once

#include "framework/audio/AnalyzerFifo.h"
#include "framework/ui/analyser/AnalyzerEngine.h"

#include <vector>

namespace corvel
{
/** One analyser stream: a FIFO that the audio thread fills, the engine that turns it into display levels and
    the buffer it drains into. Without a FIFO the channel does nothing. While active the channel is one of
    the FIFO's readers, so the audio thread feeds it.
*/
struct AnalyzerChannel
{
    explicit AnalyzerChannel (AnalyzerFifo* fifoToRead);
    ~AnalyzerChannel();

    /** Switches the feed on or off; switching on clears the curve, which reappears once fresh data came. */
    void setActive (bool on) noexcept;

    /** One display frame: drains the FIFO and updates the engine. minHz and maxHz are the lower edge of the
        first point and the upper edge of the last. Answers whether the display arrays changed.
    */
    bool process (float minHz, float maxHz, int numPoints, float dt, const AnalyzerSettings& settings);

    bool hasFifo() const noexcept { return fifo != nullptr; }
    float sampleRate() const noexcept;

    AnalyzerFifo* const fifo;
    AnalyzerEngine engine;
    std::vector<float> readBuffer;
    bool active = true;

private:
    void drain() noexcept;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AnalyzerChannel)
};
} // namespace corvel
