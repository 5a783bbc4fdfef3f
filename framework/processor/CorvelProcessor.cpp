#include "framework/processor/CorvelProcessor.h"

namespace corvel
{
namespace
{
    const juce::Identifier stateType { "CORVEL_STATE" };
}

CorvelProcessor::CorvelProcessor (juce::AudioProcessorValueTreeState::ParameterLayout layout,
                                  const juce::String& shortName,
                                  std::vector<FactoryPreset> factoryPresets)
    : CorvelProcessor (std::move (layout), shortName, std::move (factoryPresets), Options {})
{
}

// The parameter state gets no undo manager of its own: the library would otherwise record every
// value it flushes into the tree, host automation included. Undo steps come only from the gesture
// listener below, which writes through `undoManager` while a gesture is open.
CorvelProcessor::CorvelProcessor (juce::AudioProcessorValueTreeState::ParameterLayout layout,
                                  const juce::String& shortName,
                                  std::vector<FactoryPreset> factoryPresets,
                                  Options options)
    : juce::AudioProcessor (makeBusesProperties (options)),
      parameters (*this, nullptr, stateType, withBypassParameter (std::move (layout))),
      monoToStereo (options.monoToStereo),
      presetManager (parameters, shortName, std::move (factoryPresets), &undoManager, this),
      abCompare (parameters, &undoManager, this)
{
    bypassParameter = dynamic_cast<juce::AudioParameterBool*> (parameters.getParameter (ids::bypass));
    jassert (bypassParameter != nullptr);
    bypassIndex = bypassParameter != nullptr ? bypassParameter->getParameterIndex() : -1;

    addListener (this);
}

CorvelProcessor::~CorvelProcessor()
{
    removeListener (this);

    // A host may destroy the processor on a thread other than the plug-in's message thread, right
    // after a state load posted change messages; delivering them now leaves no update pending on
    // the message thread for objects that are about to go.
    presetManager.dispatchPendingMessages();
    undoManager.dispatchPendingMessages();
    abCompare.dispatchPendingMessages();
}

juce::AudioProcessor::BusesProperties CorvelProcessor::makeBusesProperties (Options options)
{
    auto buses = BusesProperties()
                     .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                     .withOutput ("Output", juce::AudioChannelSet::stereo(), true);

    if (options.sidechain)
        buses = buses.withInput ("Sidechain", juce::AudioChannelSet::stereo(), false);

    return buses;
}

juce::AudioProcessorValueTreeState::ParameterLayout CorvelProcessor::withBypassParameter (
    juce::AudioProcessorValueTreeState::ParameterLayout layout)
{
    layout.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { ids::bypass, 1 }, "Bypass", false));
    return layout;
}

//==============================================================================
const juce::String CorvelProcessor::getName() const
{
   #ifdef JucePlugin_Name
    return JucePlugin_Name;
   #else
    return "Corvel";
   #endif
}

double CorvelProcessor::getTailLengthSeconds() const
{
    const auto rate = getSampleRate();
    return rate > 0.0 ? (double) getLatencySamples() / rate : 0.0;
}

void CorvelProcessor::reset()
{
    resetRequested.exchange (true);
}

void CorvelProcessor::releaseResources()
{
    prepared.exchange (false);
}

bool CorvelProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto mainOutput = layouts.getMainOutputChannelSet();
    const auto mainInput = layouts.getMainInputChannelSet();

    const auto isMonoOrStereo = [] (const juce::AudioChannelSet& set)
    {
        return set == juce::AudioChannelSet::mono() || set == juce::AudioChannelSet::stereo();
    };

    if (! isMonoOrStereo (mainOutput))
        return false;

    const auto inputMatches = mainInput == mainOutput
                              || (monoToStereo && mainInput == juce::AudioChannelSet::mono()
                                  && mainOutput == juce::AudioChannelSet::stereo());
    if (! inputMatches)
        return false;

    if (layouts.inputBuses.size() > 1)
    {
        const auto sidechain = layouts.getChannelSet (true, 1);

        if (! sidechain.isDisabled() && ! isMonoOrStereo (sidechain))
            return false;
    }

    return true;
}

//==============================================================================
bool CorvelProcessor::copyDrySignal (juce::AudioBuffer<float>&, int, int)
{
    return false;
}

void CorvelProcessor::processWhileBypassed (juce::AudioBuffer<float>&) {}

void CorvelProcessor::upgradeState (juce::ValueTree&, int) {}

CorvelProcessor::InternalsForTests CorvelProcessor::internalsForTests() const noexcept
{
    return { latencySamples,
             dryDelay.getDelay(), dryDelay.getFadeRemaining(), dryDelay.getPendingDelay(),
             wetGain.getCurrentValue(),
             wetFadeRemaining, wetMuteSamples, latencyTrackedSamples,
             { lastOutput[0], lastOutput[1] },
             lastBlockTime,
             expectedHostPosition,
             firstBlock, resetRequested.load(),
             openGestures.size() };
}

float CorvelProcessor::getUiScale() const
{
    return (float) parameters.state.getProperty (ids::uiScale, 1.0);
}

void CorvelProcessor::setUiScale (float scale)
{
    parameters.state.setProperty (ids::uiScale, scale, nullptr);
}

//==============================================================================
// Only the message thread records: changes from the audio thread or a host's automation thread
// never become undo steps, and `openGestures` needs no lock.
void CorvelProcessor::audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int parameterIndex)
{
    if (! juce::MessageManager::existsAndIsCurrentThread())
        return;

    // The compare's flips are listening, not edits.
    if (parameterIndex == bypassIndex && bypassSetByCompare)
        return;

    // A held transaction (a preset load, an A/B switch) takes in every gesture made inside it.
    const auto startsNewStep = heldUndoTransactions == 0;

    // An undo step sets back the value the state tree holds when the edit comes in, and the library
    // copies values into the tree only on a timer: a value set outside the history a moment ago (the
    // host's automation, the compare's ending) would be missing from it. This parameter's value alone
    // is brought in: the library's own flush takes the state's lock, which a restore on another
    // thread holds while it waits for this parameter's listener lock, held here.
    if (const auto* ranged = rangedParameter (parameterIndex))
        if (auto node = stateNodeOf (*ranged); node.isValid())
            node.setProperty (ids::value, ranged->convertFrom0to1 (ranged->getValue()), nullptr);

    if (openGestures.empty())
    {
        if (startsNewStep)
            undoManager.beginNewTransaction();
    }
    else if (openGestures.count (parameterIndex) > 0)
    {
        // The same parameter began again without having ended: a new edit, so a new undo step.
        openGestures.clear();

        if (startsNewStep)
            undoManager.beginNewTransaction();
    }

    openGestures.insert (parameterIndex);
}

void CorvelProcessor::audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int parameterIndex)
{
    if (! juce::MessageManager::existsAndIsCurrentThread())
        return;

    openGestures.erase (parameterIndex);
}

void CorvelProcessor::audioProcessorParameterChanged (juce::AudioProcessor*, int parameterIndex, float newValue)
{
    const auto onMessageThread = juce::MessageManager::existsAndIsCurrentThread();

    // Bypass moved by anyone but the compare itself (the host's automation on the audio thread, its
    // bypass switch, a plain click, a restored state) ends a compare and keeps the new bypass. The
    // compare moves it only on the message thread, so elsewhere its flag is not even read; there,
    // another value set from inside its gesture's callbacks (the host's code) is the host's.
    std::optional<BypassCompareState::Held> endedCompare;
    const auto on = newValue >= 0.5f;

    if (parameterIndex == bypassIndex && ! (onMessageThread && bypassSetByCompare && on == bypassValueByCompare))
    {
        // Listeners hear of a value after it is set. When bypass reads otherwise by now, a later
        // set has replaced this one and its own call follows or has come; the one a compare made
        // belongs to that compare, so this older move ends nothing.
        if (on == isBypassed())
        {
            bypassMovedElsewhere (on);
            endedCompare = releaseCompareHolds (false);
        }
    }

    if (! onMessageThread)
        return;

    if (prepared.load() && ! preparing.load())
    {
        const auto productLatency = currentLatencySamples();

        if (productLatency >= 0 && productLatency != getLatencySamples())
            setLatencySamples (productLatency);
    }

    if (openGestures.count (parameterIndex) == 0)
        return;

    const auto* ranged = rangedParameter (parameterIndex);

    if (ranged == nullptr)
        return;

    auto node = stateNodeOf (*ranged);

    if (! node.isValid())
        return;

    if (parameterIndex == bypassIndex)
        recordBypassGesture (node, newValue, endedCompare);
    else
        node.setProperty (ids::value, ranged->convertFrom0to1 (newValue), &undoManager);
}

const juce::RangedAudioParameter* CorvelProcessor::rangedParameter (int parameterIndex) const
{
    const auto& allParameters = getParameters();

    if (! juce::isPositiveAndBelow (parameterIndex, allParameters.size()))
        return nullptr;

    return dynamic_cast<const juce::RangedAudioParameter*> (allParameters[parameterIndex]);
}

juce::ValueTree CorvelProcessor::stateNodeOf (const juce::RangedAudioParameter& parameter) const
{
    return parameters.state.getChildWithProperty (ids::id, parameter.paramID);
}

namespace
{
/** A click on Bypass that ended a compare, as one undo step from the bypass the user had before
    the compare to the one the click set. The tree may still hold one of the compare's flips,
    which a step taken from the tree would set back. */
class BypassStep final : public juce::UndoableAction
{
public:
    BypassStep (juce::ValueTree nodeToSet, bool wasOn, bool isOn)
        : node (std::move (nodeToSet)), before (wasOn ? 1.0 : 0.0), after (isOn ? 1.0 : 0.0)
    {}

    bool perform() override
    {
        node.setProperty (ids::value, after, nullptr);
        return true;
    }

    bool undo() override
    {
        node.setProperty (ids::value, before, nullptr);
        return true;
    }

private:
    juce::ValueTree node;
    double before, after;
};
} // namespace

void CorvelProcessor::recordBypassGesture (juce::ValueTree& node, float newValue,
                                           const std::optional<BypassCompareState::Held>& endedCompare)
{
    const auto on = newValue >= 0.5f;

    if (! endedCompare.has_value())
    {
        node.setProperty (ids::value, on ? 1.0 : 0.0, &undoManager);
        return;
    }

    // The compare's flips were listening, not edits: only a click that leaves bypass other than the
    // user had it is a step of the user's. Either way the tree now holds the bypass that plays.
    if (on == endedCompare->bypass)
        node.setProperty (ids::value, on ? 1.0 : 0.0, nullptr);
    else
        undoManager.perform (new BypassStep (node, endedCompare->bypass, on));
}
} // namespace corvel
