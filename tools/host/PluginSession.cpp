/*
 * Loads the first VST3 plug-in type found in a bundle and answers a host's questions about it as
 * juce::var objects ready for JSON. The constructor scans the bundle and keeps its description.
 * createInstance builds an instance from that description, and reinstantiate swaps in a fresh one,
 * so every describe method and findParameter works on whichever instance is current. The layout
 * last applied successfully is remembered and applied again to each new instance. Every failure
 * leaves as a HostError.
 */
#include "PluginSession.h"
#include "MessagePump.h"

#include "HostError.h"

namespace corvel::host
{
namespace
{
// Passed to getName and getText so that long names and value texts are cut to at most this many
// characters.
constexpr int maximumTextLength = 1024;

juce::var makeObject() { return juce::var (new juce::DynamicObject()); }

// Maps one of four names onto bus 0 of each direction and returns nullopt for any other name; both
// describeLayouts and applyLayout treat nullopt as not available. Because it starts from the
// processor's current layout, auxiliary buses keep their sets. For example, "mono-stereo" on a
// plug-in with one input and two output buses changes input 0 to mono and output 0 to stereo, and
// leaves output 1 untouched. A plug-in without an input bus gets only its output replaced.
std::optional<juce::AudioProcessor::BusesLayout> makeMainLayout (const juce::AudioProcessor& processor,
                                                                 const juce::String& name)
{
    const auto mono = juce::AudioChannelSet::mono();
    const auto stereo = juce::AudioChannelSet::stereo();
    juce::AudioChannelSet in, out;

    // juce::String equality is case-sensitive, so "Stereo" is not recognised.
    if (name == "mono")                 { in = mono;   out = mono; }
    else if (name == "stereo")          { in = stereo; out = stereo; }
    else if (name == "mono-stereo")     { in = mono;   out = stereo; }
    else if (name == "stereo-mono")     { in = stereo; out = mono; }
    else                                return std::nullopt;

    auto layout = processor.getBusesLayout();

    if (! layout.inputBuses.isEmpty())
        layout.inputBuses.getReference (0) = in;

    if (! layout.outputBuses.isEmpty())
        layout.outputBuses.getReference (0) = out;

    return layout;
}

// Reports the bus's current layout, so the result changes after applyLayout.
juce::var describeBus (const juce::AudioProcessor::Bus& bus)
{
    auto result = makeObject();
    auto* o = result.getDynamicObject();
    const auto set = bus.getCurrentLayout();
    o->setProperty ("name", bus.getName());
    o->setProperty ("channels", set.size());
    o->setProperty ("layout", set.getDescription());
    o->setProperty ("enabled", bus.isEnabled());
    o->setProperty ("enabledByDefault", bus.isEnabledByDefault());
    o->setProperty ("isMain", bus.isMain());
    return result;
}

// Only parameters of a hosted plug-in carry a parameter ID; any other parameter reports an empty
// ID.
juce::String parameterIdOf (const juce::AudioProcessorParameter& parameter)
{
    if (auto* hosted = dynamic_cast<const juce::HostedAudioProcessorParameter*> (&parameter))
        return hosted->getParameterID();

    return {};
}
}

// The base entry that describeParameters extends and that assign returns after setting a value.
juce::var describeParameterBrief (const juce::AudioProcessorParameter& parameter)
{
    auto result = makeObject();
    auto* o = result.getDynamicObject();
    o->setProperty ("index", parameter.getParameterIndex());
    o->setProperty ("name", parameter.getName (maximumTextLength));
    o->setProperty ("paramID", parameterIdOf (parameter));
    return result;
}

// The bundle's existence, the format's acceptance of the path, and a non-empty scan are checked in
// that order, each with its own message. Only the first description found is kept, so other types
// in the same bundle are never loaded.
PluginSession::PluginSession (const juce::File& bundle, double rate, int blockSize)
    : sampleRate (rate), maximumBlockSize (blockSize)
{
    if (! bundle.exists())
        throw HostError ("bundle not found: " + bundle.getFullPathName());

    if (! format.fileMightContainThisPluginType (bundle.getFullPathName()))
        throw HostError ("not a .vst3 bundle: " + bundle.getFullPathName());

    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, bundle.getFullPathName());

    if (found.isEmpty())
        throw HostError ("no VST3 plug-in found in " + bundle.getFullPathName());

    description = *found.getFirst();
    createInstance();
}

PluginSession::~PluginSession()
{
    // What the plug-in posted (change messages after a state load, a latency change for the host) is
    // delivered before it goes: an instance destroyed with updates pending trips JUCE's threading check.
    if (instance != nullptr)
        deliverPendingMessages();
}

// The old instance gets its pending messages delivered while it still exists, and is destroyed
// before the new one is created, so two instances never coexist. If creation fails, instance stays
// null and the call throws. layoutName is empty on the first call, so the plug-in starts with its
// default layout; later calls apply the stored layout, and a refusal then throws.
void PluginSession::createInstance()
{
    if (instance != nullptr)
        deliverPendingMessages();

    instance.reset();
    juce::String error;
    instance = format.createInstanceFromDescription (description, sampleRate, maximumBlockSize, error);

    if (instance == nullptr)
        throw HostError ("could not create the plug-in " + description.name
                         + (error.isNotEmpty() ? ": " + error : juce::String()));

    if (layoutName.isNotEmpty())
        applyLayout (layoutName);
}

juce::var PluginSession::describeIdentity() const
{
    // The instance fills in what the bundle scan alone cannot know, such as channel counts.
    const auto identity = instance->getPluginDescription();
    auto result = makeObject();
    auto* o = result.getDynamicObject();
    o->setProperty ("name", identity.name);
    o->setProperty ("descriptiveName", identity.descriptiveName);
    o->setProperty ("vendor", identity.manufacturerName);
    o->setProperty ("version", identity.version);
    o->setProperty ("category", identity.category);

    juce::Array<juce::var> subcategories;

    // The category is split on '|' into the subcategory list, so "Fx|Delay" gives ["Fx", "Delay"].
    for (auto& s : juce::StringArray::fromTokens (identity.category, "|", {}))
        subcategories.add (s);

    o->setProperty ("subcategories", subcategories);
    o->setProperty ("format", identity.pluginFormatName);
    o->setProperty ("uid", identity.uniqueId);
    o->setProperty ("deprecatedUid", identity.deprecatedUid);
    o->setProperty ("identifier", identity.createIdentifierString());
    o->setProperty ("isInstrument", identity.isInstrument);
    o->setProperty ("numInputs", identity.numInputChannels);
    o->setProperty ("numOutputs", identity.numOutputChannels);
    o->setProperty ("instanceName", instance->getName());
    o->setProperty ("acceptsMidi", instance->acceptsMidi());
    o->setProperty ("producesMidi", instance->producesMidi());
    o->setProperty ("hasEditor", instance->hasEditor());
    o->setProperty ("numPrograms", instance->getNumPrograms());
    o->setProperty ("file", identity.fileOrIdentifier);
    return result;
}

// Inputs first, then outputs, with every bus of each direction listed in index order.
juce::var PluginSession::describeBuses() const
{
    auto result = makeObject();

    for (const auto isInput : { true, false })
    {
        juce::Array<juce::var> buses;

        for (int i = 0; i < instance->getBusCount (isInput); ++i)
            buses.add (describeBus (*instance->getBus (isInput, i)));

        result.getDynamicObject()->setProperty (isInput ? "inputs" : "outputs", buses);
    }

    return result;
}

// Each name maps to true only when makeMainLayout builds a layout and the plug-in accepts it. The
// layout is only checked, never applied, so the instance's buses stay as they are.
juce::var PluginSession::describeLayouts() const
{
    auto result = makeObject();

    for (auto* name : { "mono", "stereo", "mono-stereo", "stereo-mono" })
    {
        const auto layout = makeMainLayout (*instance, name);
        result.getDynamicObject()->setProperty (name, layout.has_value() && instance->checkBusesLayoutSupported (*layout));
    }

    return result;
}

// Each point in textPoints is passed to getText as a normalised value, narrowed to float, giving
// one text per point. For example, {0, 0.5, 1} gives three texts for every parameter. isBypass is
// a pointer comparison with the plug-in's bypass parameter, so it is false everywhere when there
// is none.
juce::var PluginSession::describeParameters (const std::vector<double>& textPoints) const
{
    juce::Array<juce::var> result;
    const auto* bypass = instance->getBypassParameter();

    for (auto* parameter : instance->getParameters())
    {
        auto entry = describeParameterBrief (*parameter);
        auto* o = entry.getDynamicObject();
        const auto defaultValue = parameter->getDefaultValue();
        o->setProperty ("label", parameter->getLabel());
        o->setProperty ("default", defaultValue);
        o->setProperty ("defaultText", parameter->getText (defaultValue, maximumTextLength));
        o->setProperty ("value", parameter->getValue());
        o->setProperty ("valueText", parameter->getCurrentValueAsText());

        juce::Array<juce::var> texts;

        for (const auto point : textPoints)
        {
            auto text = makeObject();
            text.getDynamicObject()->setProperty ("value", point);
            text.getDynamicObject()->setProperty ("text", parameter->getText ((float) point, maximumTextLength));
            texts.add (text);
        }

        o->setProperty ("texts", texts);
        o->setProperty ("numSteps", parameter->getNumSteps());
        o->setProperty ("isDiscrete", parameter->isDiscrete());
        o->setProperty ("isBoolean", parameter->isBoolean());
        o->setProperty ("isAutomatable", parameter->isAutomatable());
        o->setProperty ("isMetaParameter", parameter->isMetaParameter());
        o->setProperty ("isBypass", parameter == bypass);
        result.add (entry);
    }

    return result;
}

// Latency is read before and after prepareToPlay because a plug-in may report its latency only
// once it is prepared. releaseResources afterwards leaves the instance unprepared, as
// describeLayouts expects.
juce::var PluginSession::describeLatency()
{
    auto result = makeObject();
    auto* o = result.getDynamicObject();
    o->setProperty ("beforePrepare", instance->getLatencySamples());

    instance->prepareToPlay (sampleRate, maximumBlockSize);
    o->setProperty ("samples", instance->getLatencySamples());
    o->setProperty ("tailSeconds", instance->getTailLengthSeconds());
    instance->releaseResources();
    return result;
}

// Answers -1 when the plug-in has no bypass parameter.
int PluginSession::getBypassParameterIndex() const
{
    const auto* bypass = instance->getBypassParameter();
    return bypass != nullptr ? bypass->getParameterIndex() : -1;
}

// Unknown names throw before the plug-in is touched. Support is checked before the layout is set,
// and both must succeed. layoutName changes only on success, so a refused layout is never applied
// again by createInstance.
void PluginSession::applyLayout (const juce::String& name)
{
    const auto layout = makeMainLayout (*instance, name);

    if (! layout.has_value())
        throw HostError ("unknown layout " + name + " (mono, stereo, mono-stereo or stereo-mono)");

    if (! instance->checkBusesLayoutSupported (*layout) || ! instance->setBusesLayout (*layout))
        throw HostError ("layout refused by the plug-in: " + name);

    layoutName = name;
}

// A key made only of digits and within range is taken as an index; "3" with ten parameters gives
// parameter 3, while "12" falls through to the name and ID search. The search returns the first
// parameter whose name matches ignoring case or whose ID matches exactly.
juce::AudioProcessorParameter& PluginSession::findParameter (const juce::String& key) const
{
    const auto& parameters = instance->getParameters();

    if (key.containsOnly ("0123456789") && juce::isPositiveAndBelow (key.getIntValue(), parameters.size()))
        return *parameters[key.getIntValue()];

    for (auto* parameter : parameters)
        if (parameter->getName (maximumTextLength).equalsIgnoreCase (key) || parameterIdOf (*parameter) == key)
            return *parameter;

    throw HostError ("no parameter named " + key);
}

// Text goes through the plug-in's own getValueForText. Any other value is read as a normalised
// number, and getDoubleValue reads unparseable text as 0. Value and text are read back after
// setting, so the report shows what the plug-in actually holds.
juce::var PluginSession::assign (const ParameterAssignment& assignment)
{
    auto& parameter = findParameter (assignment.key);
    const auto value = assignment.isText ? parameter.getValueForText (assignment.value)
                                         : (float) assignment.value.getDoubleValue();
    parameter.setValueNotifyingHost (value);

    auto result = describeParameterBrief (parameter);
    auto* o = result.getDynamicObject();

    if (assignment.isText)
        o->setProperty ("text", assignment.value);

    o->setProperty ("value", parameter.getValue());
    o->setProperty ("valueText", parameter.getCurrentValueAsText());
    return result;
}

// 1.0 is the normalised "on" value of the bypass parameter.
void PluginSession::switchBypassOn()
{
    auto* bypass = instance->getBypassParameter();

    if (bypass == nullptr)
        throw HostError ("the plug-in has no host bypass parameter");

    bypass->setValueNotifyingHost (1.0f);
}

// The bytes come from the instance as they are; loadState takes back only blobs whose XML carries
// the VST3PluginState tag.
juce::MemoryBlock PluginSession::saveState()
{
    juce::MemoryBlock state;
    instance->getStateInformation (state);
    return state;
}

void PluginSession::loadState (const juce::MemoryBlock& state)
{
    // JUCE's VST3 host wraps the component and controller states in an XML blob; anything
    // else would be silently ignored by setStateInformation, so refuse it here.
    const auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());

    if (xml == nullptr || ! xml->hasTagName ("VST3PluginState"))
        throw HostError ("not a state saved by this host (expected a VST3PluginState blob)");

    instance->setStateInformation (state.getData(), (int) state.getSize());
}

// State is captured before createInstance destroys the old instance, and the layout is applied
// again inside createInstance before the state is loaded. If creation throws, the saved state goes
// with the stack and instance is left null.
void PluginSession::reinstantiate()
{
    const auto state = saveState();
    createInstance();
    loadState (state);
}
}
