/*
 * Turns the host's argument list into a HostOptions value plus an error text, and supplies the
 * matching usage text. parseCommandLine walks the arguments once. Options that take a value pull
 * the following argument through a shared index, and the walk stops at the first error recorded.
 * Small helpers check number, integer and key=value texts. After the walk it checks options
 * against each other, fills in editor timing defaults, test-parses the block and signal specs, and
 * assumes --info when no action was asked for. The options come back even when error is set, so
 * callers read error first.
 */
#include "HostOptions.h"

#include "BlockSizes.h"
#include "SignalSource.h"

namespace corvel::host
{
namespace
{
// Trims the text, then accepts it only if it is non-empty and made of digits, signs, points and
// exponent letters, and converts it with getDoubleValue. On failure result is not written, so the
// caller's default or earlier value stays in place.
bool parseNumber (const juce::String& text, double& result)
{
    const auto trimmed = text.trim();

    if (trimmed.isEmpty() || ! trimmed.containsOnly ("0123456789+-.eE"))
        return false;

    result = trimmed.getDoubleValue();
    return true;
}

// Only plain digits pass, so signs, decimals and exponents are refused and a sample position can
// never be negative; result is written only on success.
bool parseInteger (const juce::String& text, juce::int64& result)
{
    const auto trimmed = text.trim();

    if (trimmed.isEmpty() || ! trimmed.containsOnly ("0123456789") )
        return false;

    result = trimmed.getLargeIntValue();
    return true;
}

/** Splits "key=value" at the first '=' so texts such as "1.00 kHz" or "a=b" survive. */
bool splitAssignment (const juce::String& text, juce::String& key, juce::String& value)
{
    const auto equals = text.indexOfChar ('=');

    // An index of -1 (no '=') or 0 (text starting with '=') leaves no key, so both are refused.
    if (equals <= 0)
        return false;

    key = text.substring (0, equals).trim();
    // Only the key is trimmed: "gain = 0.5" gives key "gain" and value " 0.5", so a --set-text
    // value keeps its spaces while parseNumber trims numeric values itself.
    value = text.substring (equals + 1);
    // A key made only of spaces trims to empty and is refused here.
    return key.isNotEmpty();
}
}

ParseResult parseCommandLine (const juce::StringArray& args)
{
    ParseResult result;
    auto& o = result.options;
    juce::String error;

    int i = 0;
    // Advances the shared index onto the value, so the loop's own ++i then moves past it: for
    // {"x.vst3", "--rate", "44100"}, i goes from 1 to 2 here and to 3 in the loop. With no
    // argument left it records an error and returns an empty string.
    const auto next = [&] (const juce::String& option) -> juce::String
    {
        if (i + 1 >= args.size())
        {
            error = option + " needs a value";
            return {};
        }

        return args[++i];
    };

    // Parses only when next found a value; a bad number records an error and leaves target
    // unchanged.
    const auto number = [&] (const juce::String& option, double& target)
    {
        const auto text = next (option);

        if (error.isEmpty() && ! parseNumber (text, target))
            error = option + ": not a number: " + text;
    };

    // The loop ends as soon as any branch has set error, so only the first problem is reported.
    for (; i < args.size() && error.isEmpty(); ++i)
    {
        const auto& arg = args[i];

        if (arg == "--help" || arg == "-h")            o.help = true;
        else if (arg == "--info")                      o.info = true;
        else if (arg == "--points")
        {
            // Given points replace the five defaults rather than adding to them.
            o.textPoints.clear();

            // "0,0.5,1" splits into three tokens, each of which must lie in 0..1.
            for (auto& token : juce::StringArray::fromTokens (next (arg), ",", {}))
            {
                double v = 0.0;

                if (! parseNumber (token, v) || v < 0.0 || v > 1.0)
                    error = "--points: not a normalised value: " + token;

                o.textPoints.push_back (v);
            }
        }
        else if (arg == "--layout")                    o.layout = next (arg);
        else if (arg == "--rate")                      number (arg, o.sampleRate);
        else if (arg == "--blocks")                    o.blocks = next (arg);
        else if (arg == "--input")                     o.inputWav = juce::File::getCurrentWorkingDirectory().getChildFile (next (arg));
        else if (arg == "--signal")                    o.signal = next (arg);
        else if (arg == "--seconds")                   number (arg, o.seconds);
        else if (arg == "--channels")
        {
            double channels = 0.0;
            number (arg, channels);
            // The cast truncates, so "2.9" gives 2 channels; 0 keeps the main-input default.
            o.channels = (int) channels;
        }
        else if (arg == "--output")                    o.outputWav = juce::File::getCurrentWorkingDirectory().getChildFile (next (arg));
        else if (arg == "--measure")                   o.measure = true;
        else if (arg == "--tempo")                     number (arg, o.transport.bpm);
        else if (arg == "--ppq")                       number (arg, o.transport.ppqStart);
        else if (arg == "--stopped")                   o.transport.playing = false;
        else if (arg == "--timesig")
        {
            const auto text = next (arg);
            // "3/4" gives 3 and 4. Text without '/' such as "6" leaves an empty denominator, which
            // reads as 0 and is refused below.
            o.transport.numerator = text.upToFirstOccurrenceOf ("/", false, false).getIntValue();
            o.transport.denominator = text.fromFirstOccurrenceOf ("/", false, false).getIntValue();

            if (o.transport.numerator <= 0 || o.transport.denominator <= 0)
                error = "--timesig: expected N/D, got " + text;
        }
        else if (arg == "--set" || arg == "--set-text")
        {
            ParameterAssignment a;
            // Both options share this branch; only --set values are range-checked, since
            // --set-text texts go to the plug-in's parser later.
            a.isText = arg == "--set-text";

            if (! splitAssignment (next (arg), a.key, a.value))
                error = arg + ": expected parameter=value";
            else if (! a.isText)
            {
                double v = 0.0;

                if (! parseNumber (a.value, v) || v < 0.0 || v > 1.0)
                    error = "--set: not a normalised value: " + a.value;
            }

            o.assignments.push_back (a);
        }
        else if (arg == "--automate")
        {
            const auto text = next (arg);
            juce::String target, value;
            AutomationPoint p;
            double v = 0.0;

            // For "gain@4800=0.5" the part after the last '@' gives sample 4800 and the value 0.5
            // must lie in 0..1; splitting at the first '=' and the last '@' lets keys containing
            // '@' survive.
            if (! splitAssignment (text, target, value) || ! target.containsChar ('@')
                || ! parseInteger (target.fromLastOccurrenceOf ("@", false, false), p.sample)
                || ! parseNumber (value, v) || v < 0.0 || v > 1.0)
            {
                error = "--automate: expected parameter@sample=normalised, got " + text;
            }

            // Everything before the last '@' is the key, so "a@b@10" targets key "a@b".
            p.key = target.upToLastOccurrenceOf ("@", false, false).trim();
            p.value = (float) v;
            o.automation.push_back (p);
        }
        else if (arg == "--reset-at")
        {
            const auto text = next (arg);
            juce::int64 sample = 0;

            if (! parseInteger (text, sample))
                error = "--reset-at: not a sample position: " + text;

            o.resetsAt.push_back (sample);
        }
        else if (arg == "--reset-mode")
        {
            const auto mode = next (arg);

            // Only the two exact words are accepted.
            if (mode == "reset")            o.resetMode = ResetMode::reset;
            else if (mode == "reprepare")   o.resetMode = ResetMode::reprepare;
            else                            error = "--reset-mode: expected reset or reprepare";
        }
        else if (arg == "--bypass")                    o.bypass = true;
        else if (arg == "--offline")                   o.offline = true;
        else if (arg == "--load-state")                o.loadState = juce::File::getCurrentWorkingDirectory().getChildFile (next (arg));
        else if (arg == "--save-state")                o.saveState = juce::File::getCurrentWorkingDirectory().getChildFile (next (arg));
        else if (arg == "--print-state")
        {
            // The format argument is optional and defaults to hex.
            o.printState = "hex";

            // The following argument is taken only when it is hex or base64; anything else is left
            // for the loop to read as its own option or as the bundle.
            if (i + 1 < args.size() && (args[i + 1] == "hex" || args[i + 1] == "base64"))
                o.printState = args[++i];
        }
        else if (arg == "--reload")                    o.reload = true;
        else if (arg == "--open-editor")               number (arg, o.editorSeconds);
        else if (arg == "--editor-scale")              number (arg, o.editorScale);
        else if (arg == "--screenshot")                o.screenshot = juce::File::getCurrentWorkingDirectory().getChildFile (next (arg));
        else if (arg == "--screenshot-at")
        {
            const auto text = next (arg);
            juce::String seconds, file;
            TimedScreenshot shot;

            // "2.5=shots/a.png" gives 2.5 seconds and a file relative to the working directory;
            // seconds must not be negative and the file name must not be empty.
            if (! splitAssignment (text, seconds, file) || ! parseNumber (seconds, shot.seconds) || shot.seconds < 0.0
                || file.isEmpty())
                error = "--screenshot-at: expected SECONDS=FILE.png, got " + text;

            shot.file = juce::File::getCurrentWorkingDirectory().getChildFile (file);
            o.timedScreenshots.push_back (shot);
        }
        else if (arg == "--window-id")                 o.windowIdFile = juce::File::getCurrentWorkingDirectory().getChildFile (next (arg));
        else if (arg == "--play")                      o.play = true;
        else if (arg == "--report")                    o.report = juce::File::getCurrentWorkingDirectory().getChildFile (next (arg));
        else if (arg.startsWith ("--"))                error = "unknown option " + arg;
        else if (o.bundle == juce::File())             o.bundle = juce::File::getCurrentWorkingDirectory().getChildFile (arg);
        else                                           error = "more than one bundle given: " + arg;
    }

    // Cross-checks run only when parsing succeeded and help was not asked for; each else-if stops
    // at the first failing rule.
    if (error.isEmpty() && ! o.help)
    {
        if (o.bundle == juce::File())
            error = "no .vst3 bundle given";
        else if (o.sampleRate <= 0.0)
            error = "--rate must be above 0";
        else if (o.seconds < 0.0)
            error = "--seconds must not be negative";
        else if (o.inputWav != juce::File() && o.signal.isNotEmpty())
            error = "give either --input or --signal, not both";
        else if (o.editorScale < 0.0)
            error = "--editor-scale must not be negative";
        else if (o.play && ! o.wantsProcessing())
            error = "--play needs a signal: give --signal or --input";

        if (error.isEmpty())
        {
            // The latest timed screenshot decides how long the editor must stay open; with none it
            // stays 0.
            auto lastShot = 0.0;

            for (auto& shot : o.timedScreenshots)
                lastShot = std::max (lastShot, shot.seconds);

            // An explicit --open-editor must cover every timed shot: shots at 1.5 and 3 with
            // --open-editor 2 fail. Without it the editor is opened until just after the last
            // shot, here 3.1 s. A plain --screenshot alone opens it for 0.5 s.
            if (o.editorSeconds >= 0.0 && lastShot > o.editorSeconds)
                error = "--screenshot-at: the editor is open only " + juce::String (o.editorSeconds) + " s";
            else if (o.editorSeconds < 0.0 && ! o.timedScreenshots.empty())
                o.editorSeconds = lastShot + 0.1;
            else if (o.screenshot != juce::File() && o.editorSeconds < 0.0)
                o.editorSeconds = 0.5;

            // Checked after the defaults above, so a screenshot that opened the editor also lets
            // --play through.
            if (o.play && o.editorSeconds < 0.0)
                error = "--play plays while the editor is open: give --open-editor";
        }

        // Specs are checked here so a mistyped one never costs a plug-in load.
        BlockSizes blockSizes;
        SignalSpec signalSpec;

        // Both parsers write into error; the parsed values are dropped, as only the check matters
        // here.
        if (error.isEmpty())
            blockSizes.parse (o.blocks, error);

        if (error.isEmpty() && o.signal.isNotEmpty())
            SignalSpec::parse (o.signal, signalSpec, error);
    }

    // Runs even after an error. With no processing, editor, saved or printed state asked for, the
    // report defaults to --info.
    if (! o.info && ! o.help && ! o.wantsProcessing() && o.editorSeconds < 0.0
        && o.saveState == juce::File() && o.printState.isEmpty())
        o.info = true;

    result.error = error;
    return result;
}

// The raw string is returned as it stands and lists the options the parser above reads, with their
// defaults.
juce::String usageText()
{
    return R"(usage: corvel_host <bundle.vst3> [options]

Loads the VST3 bundle with JUCE's VST3 hosting and prints one JSON object to stdout (or to
the --report file); anything else that writes to stdout goes to stderr instead.
With no action given, --info is assumed.

Report
  --info                   identity, buses, accepted layouts, latency, tail, parameters
  --points a,b,...         normalised points for the parameter texts (default 0,0.25,0.5,0.75,1)

Set-up (applied in this order, before processing)
  --layout L               mono | stereo | mono-stereo | stereo-mono (main input-output)
  --rate HZ                sample rate (default 48000)
  --load-state FILE        restore a state blob saved by --save-state
  --set P=V                set parameter P (index, name or parameter ID) to normalised V
  --set-text P=TEXT        set parameter P from a value text through the plug-in's parser
  --bypass                 switch the plug-in's host bypass parameter on
  --offline                setNonRealtime (true)
  --reload                 save the state, destroy the instance, restore it into a fresh one

Processing
  --input FILE.wav         process a WAV file, or
  --signal SPEC            sine[:HZ[:DBFS]] | noise[:DBFS[:SEED]] | impulse[:AMP[:SAMPLE]]
                           | silence | dc[:VALUE]   (defaults 1000 Hz, -6 dBFS; -12 dBFS, 1; 1, 0; 0.5)
  --seconds S              length of a generated signal (default 1)
  --channels N             channels of a generated signal (default: main input channels)
  --blocks SPEC            N | N1,N2,... (cycled) | random:MIN:MAX[:SEED] (default 512)
  --tempo BPM --ppq P --timesig N/D --stopped    play head (default 120, 0, 4/4, playing)
  --automate P@SAMPLE=V    set P to normalised V before the block that starts at SAMPLE
  --reset-at SAMPLE        host reset before the block that starts at SAMPLE (repeatable)
  --reset-mode M           reset (AudioProcessor::reset, default) | reprepare
                           (releaseResources then prepareToPlay)
  --output FILE.wav        write the output as 32-bit float WAV
  --measure                peak, rms and non-finite count per output channel

After processing
  --save-state FILE        write getStateInformation to FILE
  --print-state [hex|base64]   include the state blob in the JSON (default hex)
  --open-editor SECONDS    open the editor in a window, run the message loop, close it
                           (sooner when the user closes the window)
  --editor-scale S         the host sizes the editor to S times its opening size
  --screenshot FILE.png    snapshot of the editor when it closes, once it has stopped changing
                           (without --play); opens it for 0.5 s unless given
  --screenshot-at S=FILE   snapshot S seconds after the window opened (repeatable)
  --window-id FILE         write the editor window's X window id to FILE once the window is mapped
  --play                   while the editor is open, play the signal (--signal or --input, looped)
                           in real time from the host's audio thread, with the play head running

Output
  --report FILE            write the JSON report to FILE instead of standard output

Exit codes: 0 success, 1 failure (message in "error" and on stderr), 2 usage error.
)";
}
}
