#pragma once

#include "framework/processor/CorvelProcessor.h"
#include "plugin/EnvelopeFollower.h"
#include "plugin/FilterSlot.h"
#include "plugin/OversamplerBank.h"
#include "plugin/ZephraParameters.h"

#include <atomic>
#include <cstdint>
#include <vector>

namespace zephra
{
/** The Kestrin Filter processor.

    Runs drive and filter at four times the host rate, moves the cutoff with the LFO and the
    envelope follower at a control rate of 16 host samples (gliding in log frequency in between),
    crossfades between two filter slots when the type changes, and mixes against a dry signal that
    has the same latency and, from a small mix amount on, the same oversampler phase response.
*/
class ZephraProcessor : public corvel::CorvelProcessor
{
public:
    ZephraProcessor();
    ~ZephraProcessor() override;

    double getTailLengthSeconds() const override;
    juce::AudioProcessorEditor* createEditor() override;

    void prepareDsp (double newSampleRate, int newMaxBlockSize) override;
    void processDsp (juce::AudioBuffer<float>& main, juce::AudioBuffer<float>* sidechain) override;
    void resetDsp() override;
    bool copyDrySignal (juce::AudioBuffer<float>& destination, int numChannels, int numSamples) override;

    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();
    static std::vector<corvel::FactoryPreset> createFactoryPresets();

    /** Host samples per control step: the rate at which modulation and coefficients are computed. */
    static constexpr int controlStep = 16;

    juce::AudioParameterChoice* typeParam = nullptr;
    juce::AudioParameterChoice* lfoNoteParam = nullptr;
    juce::AudioParameterChoice* lfoShapeParam = nullptr;
    juce::AudioParameterFloat* cutoffParam = nullptr;
    juce::AudioParameterFloat* resonanceParam = nullptr;
    juce::AudioParameterFloat* driveParam = nullptr;
    juce::AudioParameterFloat* lfoRateParam = nullptr;
    juce::AudioParameterFloat* lfoDepthParam = nullptr;
    juce::AudioParameterFloat* stereoPhaseParam = nullptr;
    juce::AudioParameterFloat* envAmountParam = nullptr;
    juce::AudioParameterFloat* envAttackParam = nullptr;
    juce::AudioParameterFloat* envReleaseParam = nullptr;
    juce::AudioParameterFloat* mixParam = nullptr;
    juce::AudioParameterFloat* outputParam = nullptr;
    juce::AudioParameterBool* lfoSyncParam = nullptr;

    // Written by the audio thread, read by the editor once per frame (relaxed on both sides).
    std::atomic<float> liveCutoffHz { 0.0f }, liveLfoPhase { 0.0f }, liveLfoRateHz { 0.0f };

    /** Moves on with every block the engine runs. The live values above keep their last stores while the
        engine does not run (bypassed, or a host that has stopped processing), so the editor watches this
        count to tell current values from stale ones. Relaxed, like the values; it wraps harmlessly. */
    std::atomic<std::uint32_t> processedBlocks { 0 };

private:
    using MultiplicativeSmoother = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Multiplicative>;
    using LinearSmoother = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;

    //==============================================================================
    // The engine's state. Only the audio thread touches it after preparation.
    double sampleRate = 44100.0;
    double oversampledRate = 88200.0;
    int maxBlockSize = 0;
    int preparedChannels = 2;
    OversamplerBank wetOversampler;
    OversamplerBank dryOversampler;
    FilterSlot slots[2];
    int activeSlot = 0;
    int currentType = 0;
    int previousType = 0;
    int fadeRemaining = 0;
    int fadeLength = 1;
    EnvelopeFollower envelope;
    juce::AudioBuffer<float> dryInput;
    juce::AudioBuffer<float> dryReference;
    std::vector<float> delayMemory[2];
    std::vector<float> delayedDry[2];
    double lfoPhase = 0.0;
    float randomHeld = 0.0f, randomNext = 0.0f;
    bool hostPlaying = false;
    double hostPpq = 0.0;
    double hostBpm = 120.0;
    int chunkOffset = 0;
    juce::Random random;
    MultiplicativeSmoother cutoffSmoother { 1.0f }, outputSmoother { 1.0f };
    LinearSmoother mixSmoother { 0.0f }, lfoDepthSmoother { 0.0f }, envAmountSmoother { 0.0f },
        resonanceSmoother { 0.0f }, driveSmoother { 0.0f };
    float previousDrive = 1.0f;
    float lfoSmooth1[2] {}, lfoSmooth2[2] {}, previousLog2Cutoff[2] {};
    bool jumpToTargets = true;

    void clearForFirstBlock() noexcept;
    void readHostPosition() noexcept;
    void processChunk (juce::AudioBuffer<float>& chunk);

    void startCrossfadeOnTypeChange (int type) noexcept;
    double updateLfoRate() noexcept;
    void updateTargets() noexcept;
    void setSmoothedTarget (MultiplicativeSmoother& smoother, float value) noexcept;
    void setSmoothedTarget (LinearSmoother& smoother, float value) noexcept;
    void advanceRandomStep() noexcept;

    void copyDryInput (const juce::AudioBuffer<float>& chunk, int numChannels, int numSamples);
    void runFilter (juce::dsp::AudioBlock<float>& oversampled, int numChannels, int numSamples, LfoShape shape,
                    double spreadOffset, double lfoRateHz);
    void runDryPathAndMix (juce::AudioBuffer<float>& chunk, int numChannels, int numSamples);

    /** Where one channel's cutoff goes during a control step. */
    struct CutoffGlide
    {
        float cutoffHz = 0.0f, log2Cutoff = 0.0f, previousLog2 = 0.0f;
    };

    /** What both slots share during one control step. */
    struct SlotStep
    {
        const CutoffGlide* glides;
        int numChannels, length;
        float resonance, driveEnd, combFeedback, limit;
    };

    static constexpr int maxOversampledStep = 64;   // controlStep host samples at 4x

    // One control step of every channel at the oversampled rate; returns the crossfade samples left.
    int filterStep (float* const* samples, int numChannels, int numOversampled, const CutoffGlide* glides,
                    float resonance, float driveEnd, float combFeedback, int fadeStart, float limit) noexcept;

    // The first `numSamples` samples of a step through one slot, its channels side by side so their
    // independent feedback loops overlap (in SIMD lanes for the ladder).
    void runSlot (FilterSlot& slot, FilterType type, const float* const* input, float* const* output, int numSamples,
                  const SlotStep& step) noexcept;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZephraProcessor)
};
} // namespace zephra
