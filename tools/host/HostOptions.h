#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

namespace corvel::host
{
/** A parameter assignment from the command line: `--set key=0.5` (normalised) or
    `--set-text key=text` (through the plug-in's own text parser). The key is an index,
    a parameter name or a VST3 parameter ID. */
struct ParameterAssignment
{
    juce::String key;
    juce::String value;
    bool isText = false;
};

/** A host automation point: `--automate key@sample=value`, normalised. */
struct AutomationPoint
{
    juce::String key;
    juce::int64 sample = 0;
    float value = 0.0f;
};

/** Transport the play head reports; it advances by each processed block while playing. */
struct TransportSettings
{
    double bpm = 120.0;
    double ppqStart = 0.0;
    bool playing = true;
    int numerator = 4;
    int denominator = 4;
};

enum class ResetMode { reset, reprepare };

/** A screenshot taken while the editor is open: `--screenshot-at SECONDS=FILE`. */
struct TimedScreenshot
{
    double seconds = 0.0;                // after the window opened
    juce::File file;
};

/** Everything one run of the host is asked to do, parsed from the command line. */
struct HostOptions
{
    juce::File bundle;
    bool help = false;
    bool info = false;
    std::vector<double> textPoints { 0.0, 0.25, 0.5, 0.75, 1.0 };

    juce::String layout;                 // empty: keep the plug-in's default layout
    double sampleRate = 48000.0;
    juce::String blocks = "512";

    juce::File inputWav;
    juce::String signal;                 // generated signal spec; empty when none
    double seconds = 1.0;
    int channels = 0;                    // 0: the main input's channel count
    juce::File outputWav;
    bool measure = false;
    TransportSettings transport;

    std::vector<ParameterAssignment> assignments;
    std::vector<AutomationPoint> automation;
    std::vector<juce::int64> resetsAt;
    ResetMode resetMode = ResetMode::reset;
    bool bypass = false;
    bool offline = false;

    juce::File loadState;
    juce::File saveState;
    juce::String printState;             // "", "hex" or "base64"
    bool reload = false;

    double editorSeconds = -1.0;         // below 0: no editor
    double editorScale = 0.0;            // above 0: the host sizes the editor to this factor
    juce::File screenshot;
    juce::File windowIdFile;
    std::vector<TimedScreenshot> timedScreenshots;
    bool play = false;                   // the signal plays in real time while the editor is open

    juce::File report;                   // unset: the report goes to standard output

    bool wantsProcessing() const { return inputWav != juce::File() || signal.isNotEmpty(); }
};

struct ParseResult
{
    HostOptions options;
    juce::String error;                  // empty on success
};

ParseResult parseCommandLine (const juce::StringArray& args);

juce::String usageText();
}
