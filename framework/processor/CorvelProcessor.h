#pragma once

#include "framework/audio/AnalyzerFifo.h"
#include "framework/audio/DryDelayLine.h"
#include "framework/audio/LevelMeterSource.h"
#include "framework/audio/LoudnessMatcher.h"
#include "framework/presets/FactoryPreset.h"
#include "framework/presets/PresetManager.h"
#include "framework/state/ABCompare.h"
#include "framework/state/BypassCompareState.h"
#include "framework/state/CorvelIds.h"
#include "framework/state/ScopedUndoTransaction.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <atomic>
#include <set>
#include <vector>

namespace corvel
{
/** The host-facing audio processor every product of the family derives from.

    The base owns what is the same in every product: buses and the layout rule, the parameter state
    with the appended "bypass" parameter, the undo history fed by parameter gestures, meters and
    analyser feeds, the latency-aligned dry path with bypass, delta and level match, and the host
    state. A product supplies its parameter layout, short name and factory presets, and implements
    the processing hooks.
*/
class CorvelProcessor : public juce::AudioProcessor,
                        public SettingsReplacementListener,
                        private juce::AudioProcessorListener
{
public:
    struct Options
    {
        bool sidechain = false;      // an optional stereo "Sidechain" input, disabled by default
        bool monoToStereo = false;   // accept a mono main input with a stereo main output
    };

    CorvelProcessor (juce::AudioProcessorValueTreeState::ParameterLayout layout,
                     const juce::String& shortName,
                     std::vector<FactoryPreset> factoryPresets,
                     Options options);

    CorvelProcessor (juce::AudioProcessorValueTreeState::ParameterLayout layout,
                     const juce::String& shortName,
                     std::vector<FactoryPreset> factoryPresets);

    ~CorvelProcessor() override;

    //==============================================================================
    const juce::String getName() const override;
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    bool hasEditor() const override { return true; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return "Default"; }
    void changeProgramName (int, const juce::String&) override {}
    double getTailLengthSeconds() const override;
    void reset() override;
    juce::AudioProcessorParameter* getBypassParameter() const override { return bypassParameter; }
    void releaseResources() override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;
    void prepareToPlay (double newSampleRate, int maximumExpectedSamplesPerBlock) override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    //==============================================================================
    // Product hooks.
    virtual void prepareDsp (double newSampleRate, int maxBlockSize) = 0;
    virtual void processDsp (juce::AudioBuffer<float>& main, juce::AudioBuffer<float>* sidechain) = 0;
    virtual void resetDsp() {}
    /** Fills `destination` with the product's own dry signal; false when it has none. */
    virtual bool copyDrySignal (juce::AudioBuffer<float>& destination, int numChannels, int numSamples);
    virtual void processWhileBypassed (juce::AudioBuffer<float>& main);
    virtual void upgradeState (juce::ValueTree& state, int fromVersion);
    /** The product's latency outside setLatency(), or -1 when it has none to report. */
    virtual int currentLatencySamples() const { return -1; }

    //==============================================================================
    /** The product reports its processing latency here. */
    void setLatency (int samples);

    /** Alt-click on the Bypass chip, a compare at equal loudness. The first starts the compare on
        the dry side: bypass on, level match forced on, delta held off, and the processed signal
        still computed unheard so the match keeps measuring. Each further one flips between the dry
        signal and the processed signal at the dry signal's loudness. The flips are listening, not
        edits: they never enter the undo history. While another thread is still ending the last
        compare, the click starts nothing. Message thread; returns true when the dry side is heard
        now.
    */
    bool flipBypassCompare();

    /** Ends a running compare (a click on Match or Delta, a preset load, an A/B switch, an undo, the
        last editor closing): bypass, level match and delta return to what the user had set before
        it began. A change of the bypass parameter that is not the compare's own (a plain click on
        Bypass, the host's automation or bypass switch, a state restore) ends it by itself and keeps
        the new bypass. Message thread.
    */
    void endBypassCompare();

    /** True from a compare's start until its ending has given back all it held. Any thread. */
    bool isBypassCompareActive() const noexcept { return compare.phase() != BypassCompareState::Phase::idle; }

    /** The editor's undo and redo: a running compare ends first, so the history steps through the
        user's own edits from the settings the user had, and each takes back or redoes exactly one
        of them. Message thread. */
    void undo();
    void redo();

    /** The level-match gain in decibels that the audio thread publishes for the Match chip. */
    float getLevelMatchGainDb() const noexcept { return loudnessMatcher.gainDb.load(); }

    /** The editor's interface scale, kept in the state without the undo manager. */
    float getUiScale() const;
    void setUiScale (float scale);

    //==============================================================================
    /** What the framework's own tests observe of the audio path's bookkeeping, copied out at the
        moment of the call. Not for products or editors: they read the members below. */
    struct InternalsForTests
    {
        int latencySamples;
        int dryDelaySamples, dryDelayFadeRemaining, dryDelayPending;
        float wetGain;
        int wetFadeRemaining, wetMuteSamples, latencyTrackedSamples;
        float lastOutput[2];
        juce::uint32 lastBlockTime;
        juce::int64 expectedHostPosition;
        bool firstBlock, resetRequested;
        size_t openGestures;
    };

    InternalsForTests internalsForTests() const noexcept;

    //==============================================================================
    // The public members are read and written directly by the product and the editor (message
    // thread, except the atomics and the meters and analyser feeds, which the audio thread fills).
    // The members keep one declaration order, the order they are constructed in (the parameter
    // state before the preset manager and the A/B store that refer to it), so the public and
    // private ones interleave.
    juce::UndoManager undoManager { 30000, 30 };

private:
    std::set<int> openGestures;
    /** While above 0, gestures join the undo transaction already begun, so a preset load or an A/B
        switch stays one undo step; see ScopedUndoTransaction. Message thread only. */
    int heldUndoTransactions = 0;

public:
    juce::AudioProcessorValueTreeState parameters;

private:
    juce::AudioParameterBool* bypassParameter = nullptr;   // the host sees it through getBypassParameter()
    bool monoToStereo = false;

public:
    PresetManager presetManager;
    ABCompare abCompare;

    LevelMeterSource inputMeter, outputMeter;
    AnalyzerFifo inputAnalyzer, outputAnalyzer;

private:
    // The audio path's working state: the audio thread's alone.
    juce::AudioBuffer<float> dryBuffer;
    juce::AudioBuffer<float> productDry;
    juce::AudioBuffer<float> sidechainCopy;
    DryDelayLine dryDelay;

    int latencyFadeSamples = 441;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> wetGain { 0.0f };
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> deltaGain { 0.0f };

public:
    std::atomic<bool> deltaEnabled { false };

    LoudnessMatcher loudnessMatcher;
    std::atomic<bool> levelMatchEnabled { false };

private:
    /** While a compare is active, bypassed blocks still run the product, unheard, for the level
        match; the state also holds the user's own bypass, match and delta for the ending and for a
        state saved meanwhile. */
    BypassCompareState compare;
    bool bypassSetByCompare = false; // message thread: the compare itself is moving "bypass" now,
    bool bypassValueByCompare = false; // to this value
    // Every move of "bypass" that is not the compare's own, counted, with the last one's value: the
    // compare puts back what another thread set while its own set was on the way.
    std::atomic<std::uint32_t> bypassChangesFromElsewhere { 0 };
    std::atomic<bool> lastBypassFromElsewhere { false };
    int bypassIndex = -1;

    int latencySamples = 0;

protected:
    /** True while the product's processDsp runs the first block after construction, preparation, a
        reset, a transport gap or a bypassed block: the product clears its state and jumps its
        smoothers. */
    bool firstBlock = true;

private:
    std::atomic<bool> resetRequested { false };
    int samplesSinceFirstBlock = 1 << 30;
    int productDryStart = 0;
    /** How much of the product's own dry the dry signal carries at most: it follows the wet gain
        down while bypass comes on, so the hand-over to the plain delayed input is complete when
        the ramp ends, and climbs back at the fade-in's pace when bypass goes off again. */
    float productDryShare = 1.0f;
    bool jumpRamps = true;
    int wetMuteSamples = 0;
    bool latencyTracking = false;
    int latencyTrackedSamples = 0;
    int wetFadeRemaining = 0, wetFadeLength = 0;
    int muteAfterFade = 0;
    float wetFadeStartGain = 0.0f;
    double sampleRate = 44100.0;
    int declickLength = 308, declickPosition = 308;
    bool declickArmed = false;
    float lastOutput[2] {};
    float declickStep[2] {};
    juce::uint32 lastBlockTime = 0;
    juce::int64 expectedHostPosition = -1;
    std::atomic<bool> prepared { false };
    std::atomic<bool> preparing { false };

    static BusesProperties makeBusesProperties (Options options);
    static juce::AudioProcessorValueTreeState::ParameterLayout withBypassParameter (
        juce::AudioProcessorValueTreeState::ParameterLayout layout);

    // The steps of processBlock, in the order the block runs them (CorvelProcessorAudioPath.cpp).
    bool isBypassed() const noexcept;
    int dryDelayTarget() const noexcept;
    void resetDryDelay() noexcept;
    void restartProcessing();
    void honourResetRequest (juce::uint32 now);
    juce::int64 readHostPosition() const;
    void detectTransportGap (juce::uint32 now, juce::int64 hostPosition, bool bypassed);
    void copySidechainForMonoToStereo (juce::AudioBuffer<float>& sidechain, int numSamples);
    void growDryBuffers (int numSamples);
    void updateBypassTarget (bool bypassed) noexcept;
    void processActive (juce::AudioBuffer<float>& main, juce::AudioBuffer<float>* sidechain,
                        int numCh, int numSamples, bool bypassed);
    void followLatencyChange (int latencyBefore, bool mutedForLatency) noexcept;
    void crossfadeToProductDry (int numCh, int numSamples) noexcept;
    void mixWetAndDry (juce::AudioBuffer<float>& main, int numCh, int numSamples, bool bypassed,
                       bool withProductDry) noexcept;
    void processBypassed (juce::AudioBuffer<float>& main, int numCh);
    void applyDelta (juce::AudioBuffer<float>& main, int numCh, int numSamples) noexcept;
    void applyDeclick (juce::AudioBuffer<float>& main, int numCh, int numSamples) noexcept;
    void rememberBlockEnd (const juce::AudioBuffer<float>& main, int numCh, int numSamples) noexcept;
    void setBypassByCompare (bool on, std::uint32_t movesSeen);
    void storeBypassByCompare (bool on);
    std::optional<BypassCompareState::Held> releaseCompareHolds (bool moveBypassBack);
    void bypassMovedElsewhere (bool on);
    const juce::RangedAudioParameter* rangedParameter (int parameterIndex) const;
    juce::ValueTree stateNodeOf (const juce::RangedAudioParameter& parameter) const;
    void recordBypassGesture (juce::ValueTree& node, float newValue,
                              const std::optional<BypassCompareState::Held>& endedCompare);
    void bringStateTreeUpToDate();

    // A preset load, the default or init load or an A/B switch begins (ScopedUndoTransaction).
    void settingsReplacementBegins() override { endBypassCompare(); }
    void holdUndoTransaction() override { ++heldUndoTransactions; }
    void releaseUndoTransaction() override { --heldUndoTransactions; }

    /** A host state is about to replace every setting, bypass included: a compare ends without
        moving bypass, which the state sets. Any thread; lock-free. */
    void stateRestoreBegins() { (void) releaseCompareHolds (false); }

    // Gestures from the message thread become undo transactions; see the .cpp.
    void audioProcessorParameterChanged (juce::AudioProcessor*, int parameterIndex, float newValue) override;
    void audioProcessorChanged (juce::AudioProcessor*, const juce::AudioProcessorListener::ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int parameterIndex) override;
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int parameterIndex) override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CorvelProcessor)
};
} // namespace corvel
