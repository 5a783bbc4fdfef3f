/*
 * Keeps one JUCE oversampler per factor from 2x to 16x, all built up front in prepare, and sends
 * processUp and processDown through whichever one the factor index selects, passing the block
 * through unchanged at index 0. prepare must run before any stage is used. setFactor only switches
 * between the prepared stages and clears the one it switches to, so no old filter state carries
 * over.
 */
#include "plugin/OversamplerBank.h"

#include <algorithm>
#include <cmath>

namespace zephra
{
void OversamplerBank::prepare (int numChannels, int maxBlockSize)
{
    using Oversampling = juce::dsp::Oversampling<float>;

    for (size_t i = 0; i < stages.size(); ++i)
    {
        // Stage i gets i + 1 two-times stages, so factor index i + 1 runs at 2^(i+1) times the
        // rate; using at least one channel and one sample keeps the construction valid.
        stages[i] = std::make_unique<Oversampling> (static_cast<size_t> (std::max (numChannels, 1)), i + 1,
                                                    Oversampling::filterHalfBandPolyphaseIIR,
                                                    true,   // maximum quality
                                                    true);  // integer latency
        stages[i]->initProcessing (static_cast<size_t> (std::max (maxBlockSize, 1)));
    }
}

void OversamplerBank::setFactor (int newFactorIndex) noexcept
{
    const auto index = std::clamp (newFactorIndex, 0, numStages);

    // Selecting the factor that is already selected leaves its filter state untouched.
    if (index == factorIndex)
        return;

    factorIndex = index;

    if (auto* oversampler = selected())
        oversampler->reset();
}

int OversamplerBank::getLatencySamples (int index) const noexcept
{
    // A null stage means prepare has not run yet, so no latency is reported.
    if (index < 1 || index > numStages || stages[static_cast<size_t> (index - 1)] == nullptr)
        return 0;

    return static_cast<int> (std::round (stages[static_cast<size_t> (index - 1)]->getLatencyInSamples()));
}

juce::dsp::AudioBlock<float> OversamplerBank::processUp (const juce::dsp::AudioBlock<float>& input) noexcept
{
    if (auto* oversampler = selected())
        return oversampler->processSamplesUp (juce::dsp::AudioBlock<const float> (input));

    return input;
}

void OversamplerBank::processDown (juce::dsp::AudioBlock<float>& output) noexcept
{
    if (auto* oversampler = selected())
        oversampler->processSamplesDown (output);
}

void OversamplerBank::reset() noexcept
{
    for (auto& stage : stages)
        if (stage != nullptr)
            stage->reset();
}

juce::dsp::Oversampling<float>* OversamplerBank::selected() const noexcept
{
    return factorIndex > 0 ? stages[static_cast<size_t> (factorIndex - 1)].get() : nullptr;
}
} // namespace zephra
