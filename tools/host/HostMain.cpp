/*  corvel_host: a small command-line VST3 host. The tests run it as a subprocess so they see a
    bundle exactly as a host does: through JUCE's VST3PluginFormat, the VST3 interfaces and the
    plug-in's own module, not through the classes compiled into the test.

    Command line: `corvel_host --help` prints it. Work happens in this order:
    load the bundle, apply --layout, --load-state, --set/--set-text, --bypass, --offline,
    --reload; then --info; then processing (--input/--signal); then --save-state and
    --print-state; then --open-editor (with --play the signal plays again, in real time, while
    the window is open).

    Output: exactly one JSON object, on one line, on stdout or in the --report file; whatever
    else writes to stdout while the host runs (JUCE's alert beep, a plug-in's prints) goes to
    stderr. Keys (present only when the step ran):
    {
      "ok": true | false,
      "error": "message",                       // only when ok is false (also on stderr)
      "bundle": "/abs/path.vst3",
      "plugin": { "name", "descriptiveName", "vendor", "version", "category",
                  "subcategories": [..], "format", "uid", "deprecatedUid", "identifier",
                  "isInstrument", "numInputs", "numOutputs", "instanceName", "acceptsMidi",
                  "producesMidi", "hasEditor", "numPrograms", "file" },
      "layout": "stereo",                       // when --layout was given
      "applied": [ { "index", "name", "paramID", "value", "valueText", "text"? } ],
      "bypassed": true,  "offline": true,  "reloaded": true,
      "buses": { "inputs": [ { "name", "channels", "layout", "enabled", "enabledByDefault",
                               "isMain" } ], "outputs": [ .. ] },                 // --info
      "layouts": { "mono", "stereo", "mono-stereo", "stereo-mono" : bool },      // --info
      "latency": { "beforePrepare", "samples", "tailSeconds" },                  // --info
      "bypassParameterIndex": n | -1,                                            // --info
      "parameters": [ { "index", "name", "paramID", "label", "default", "defaultText",
                        "value", "valueText", "texts": [ { "value", "text" } ], "numSteps",
                        "isDiscrete", "isBoolean", "isAutomatable", "isMetaParameter",
                        "isBypass" } ],                                          // --info
      "process": { "sampleRate", "samples", "inputChannels", "outputChannels",
                   "sourceChannels", "blocks", "minBlock", "maxBlock", "preparedBlockSize",
                   "resets": [ sample.. ], "latencySamples", "latencyAfterProcessing",
                   "tailSeconds", "offline", "output"?,
                   "channels"?: [ { "peak", "rms", "nonFinite" } ] },
      "state": { "bytes", "file"?, "hex" | "base64",                 // the host's blob
                 "component": { "bytes", "hex" | "base64" },         // the plug-in's own
                 "controller": { "bytes", "hex" | "base64" } },
      "editor": { "hasEditor", "opened", "width", "height",
                  "windowWidth", "windowHeight",        // the window's area, as the X server has it
                  "windowFits": [ { "offeredWidth", "offeredHeight", "width", "height" } ],
                                                        // the window manager's sizes and what it took
                  "resizable", "closedByUser", "seconds",
                  "screenshots"?: [ { "seconds", "ppq"?, "blocks"?, "source", "file" } ],
                  "screenshot"?, "screenshotSource"?: "screen" | "component", "screenshotSeconds"?,
                  "screenshotStill"?: bool,   // without --play: the window had stopped changing
                  "play"?: { "sampleRate", "blocksWhileOpen", "blocks", "samples", "lateBlocks",
                             "signalLoops", "bpm", "playing", "ppq" },               // --play
                  "closed",
                  "parameters": [ { "name", "paramID", "value", "valueText" } ] }
    }
    The state blob is JUCE's host form: XML "VST3PluginState" with the base64 (JUCE's own
    encoding) IComponent and IEditController states; "component" decodes the former, which
    is what the plug-in's getStateInformation wrote (plus the JUCE wrapper's trailer).
*/

#include "BlockSizes.h"
#include "EditorSession.h"
#include "HostError.h"
#include "HostOptions.h"
#include "LivePlayer.h"
#include "PluginSession.h"
#include "ProcessThreads.h"
#include "ReportOutput.h"
#include "StreamRunner.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>
#include <optional>

namespace corvel::host
{
namespace
{
constexpr int exitFailure = 1;
constexpr int exitUsage = 2;
constexpr int defaultBlockSize = 512;

juce::var makeObject() { return juce::var (new juce::DynamicObject()); }

juce::String encode (const juce::MemoryBlock& data, const juce::String& encoding)
{
    return encoding == "base64" ? juce::Base64::toBase64 (data.getData(), data.getSize())
                                : juce::String::toHexString (data.getData(), (int) data.getSize(), 0);
}

juce::var describeStateBlob (const juce::MemoryBlock& data, const juce::String& encoding)
{
    auto result = makeObject();
    result.getDynamicObject()->setProperty ("bytes", (juce::int64) data.getSize());

    if (encoding.isNotEmpty())
        result.getDynamicObject()->setProperty (encoding, encode (data, encoding));

    return result;
}

juce::var describeState (const juce::MemoryBlock& state, const juce::String& encoding)
{
    auto result = describeStateBlob (state, encoding);

    if (auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize()))
    {
        for (auto* part : { "IComponent", "IEditController" })
        {
            juce::MemoryBlock decoded;

            if (auto* element = xml->getChildByName (part); element != nullptr
                && decoded.fromBase64Encoding (element->getAllSubText()))
            {
                result.getDynamicObject()->setProperty (juce::String (part) == "IComponent" ? "component" : "controller",
                                                        describeStateBlob (decoded, encoding));
            }
        }
    }

    return result;
}

int blockSizeToCreateWith (const HostOptions& options)
{
    juce::String ignored;
    BlockSizes probe;
    return probe.parse (options.blocks, ignored) ? probe.maximum() : defaultBlockSize;
}

void run (const HostOptions& options, juce::DynamicObject& report)
{
    report.setProperty ("bundle", options.bundle.getFullPathName());

    PluginSession session (options.bundle, options.sampleRate, blockSizeToCreateWith (options));
    report.setProperty ("plugin", session.describeIdentity());

    if (options.layout.isNotEmpty())
    {
        session.applyLayout (options.layout);
        report.setProperty ("layout", options.layout);
    }

    if (options.loadState != juce::File())
    {
        juce::MemoryBlock state;

        if (! options.loadState.loadFileAsData (state))
            throw HostError ("cannot read state file: " + options.loadState.getFullPathName());

        session.loadState (state);
        report.setProperty ("loadedState", options.loadState.getFullPathName());
    }

    if (! options.assignments.empty())
    {
        juce::Array<juce::var> applied;

        for (auto& assignment : options.assignments)
            applied.add (session.assign (assignment));

        report.setProperty ("applied", applied);
    }

    if (options.bypass)
    {
        session.switchBypassOn();
        report.setProperty ("bypassed", true);
    }

    if (options.offline)
    {
        session.plugin().setNonRealtime (true);
        report.setProperty ("offline", true);
    }

    if (options.reload)
    {
        session.reinstantiate();

        if (options.offline)
            session.plugin().setNonRealtime (true);

        report.setProperty ("reloaded", true);
    }

    if (options.info)
    {
        report.setProperty ("buses", session.describeBuses());
        report.setProperty ("layouts", session.describeLayouts());
        report.setProperty ("latency", session.describeLatency());
        report.setProperty ("bypassParameterIndex", session.getBypassParameterIndex());
        report.setProperty ("parameters", session.describeParameters (options.textPoints));
    }

    if (options.wantsProcessing())
        report.setProperty ("process", runStream (session, options));

    if (options.saveState != juce::File() || options.printState.isNotEmpty())
    {
        const auto state = session.saveState();
        auto described = describeState (state, options.printState);

        if (options.saveState != juce::File())
        {
            if (! options.saveState.replaceWithData (state.getData(), state.getSize()))
                throw HostError ("cannot write state file: " + options.saveState.getFullPathName());

            described.getDynamicObject()->setProperty ("file", options.saveState.getFullPathName());
        }

        report.setProperty ("state", described);
    }

    if (options.editorSeconds >= 0.0)
    {
        EditorRequest request;
        request.seconds = options.editorSeconds;
        request.scale = options.editorScale;
        request.screenshot = options.screenshot;
        request.timedScreenshots = options.timedScreenshots;
        request.windowIdFile = options.windowIdFile;

        std::optional<LivePlayer> player;

        if (options.play)
            request.player = &player.emplace (session, options);

        report.setProperty ("editor", showEditor (session.plugin(), request));
    }
}
}
}

int main (int argc, char* argv[])
{
    using namespace corvel::host;

    juce::StringArray args;

    for (int i = 1; i < argc; ++i)
        args.add (juce::CharPointer_UTF8 (argv[i]));

    const ReportOutput output;
    const auto parsed = parseCommandLine (args);

    if (parsed.options.help)
    {
        output.printToStandardOutput (usageText());
        return 0;
    }

    auto report = juce::var (new juce::DynamicObject());
    auto* o = report.getDynamicObject();
    o->setProperty ("ok", false); // first key of the report

    const auto print = [&]
    {
        if (output.write (report, parsed.options.report))
            return true;

        std::cerr << "corvel_host: error: cannot write the report to "
                  << parsed.options.report.getFullPathName() << std::endl;
        return false;
    };

    const auto fail = [&] (const juce::String& message, int code)
    {
        o->setProperty ("ok", false);
        o->setProperty ("error", message);
        print();
        std::cerr << "corvel_host: error: " << message << std::endl;
        return code;
    };

    if (parsed.error.isNotEmpty())
    {
        std::cerr << usageText() << std::flush;
        return fail (parsed.error, exitUsage);
    }

    const auto exitCode = [&]
    {
        const juce::ScopedJuceInitialiser_GUI juceRuntime;

        try
        {
            run (parsed.options, *o);
        }
        catch (const HostError& e)
        {
            return fail (e.what(), exitFailure);
        }
        catch (const std::exception& e)
        {
            return fail (juce::String ("unexpected failure: ") + e.what(), exitFailure);
        }

        o->setProperty ("ok", true);
        return print() ? 0 : exitFailure;
    }();

    // The runtime's and the plug-in's threads were told to stop; they end before the process does.
    constexpr auto threadEndLimit = std::chrono::seconds (5);
    waitUntilOnlyThisThreadRuns (threadEndLimit);
    return exitCode;
}
