#pragma once

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <memory>

namespace zephra
{
/** Every oversampling factor from 2x to 16x, prepared at once so one can be selected on the audio
    thread without allocating. Factor index 0 passes the signal through; index n runs at 2^n times
    the host rate. Half-band polyphase IIR filters at maximum quality, with a whole-sample latency
    so the dry path can be delayed to match exactly.
*/
class OversamplerBank
{
public:
    static constexpr int numStages = 4;

    /** Builds all four oversamplers; allocates. The selected factor is kept. */
    void prepare (int numChannels, int maxBlockSize);

    /** Selects a factor index, clamped to 0..numStages; a newly selected oversampler starts cleared. */
    void setFactor (int newFactorIndex) noexcept;

    int getFactorIndex() const noexcept { return factorIndex; }

    /** The whole-sample latency in host samples of a factor index; 0 outside 1..numStages. */
    int getLatencySamples (int index) const noexcept;

    /** The block to process at the selected rate; the input itself at index 0. The input must not be
        longer than the prepared maximum block size.
    */
    juce::dsp::AudioBlock<float> processUp (const juce::dsp::AudioBlock<float>& input) noexcept;

    /** Brings the block that the last `processUp` returned back into `output`. */
    void processDown (juce::dsp::AudioBlock<float>& output) noexcept;

    void reset() noexcept;

private:
    juce::dsp::Oversampling<float>* selected() const noexcept;

    std::array<std::unique_ptr<juce::dsp::Oversampling<float>>, numStages> stages;
    int factorIndex = 0;
};
} // namespace zephra
