#pragma once

#include <juce_core/juce_core.h>

namespace corvel::test
{
/** What one run of the test host left behind. */
struct HostRun
{
    bool finished = false;      // false when the host had to be killed at the timeout
    int exitCode = -1;
    juce::String output;        // stdout and stderr, in the order the pipe delivered them
    juce::var json;             // the report object; void when the output held none

    bool succeeded() const { return finished && exitCode == 0 && json.getProperty ("ok", false).operator bool(); }
    juce::String error() const { return json.getProperty ("error", {}).toString(); }
};

/** Runs the test host (CORVEL_TEST_HOST) with the given arguments and waits for it. The host
    writes its one JSON report to a temporary file (--report) unless the arguments name one; a
    run that wrote none (--help, a usage error before the report's file was read) is searched
    for a report on its output. */
HostRun runHost (const juce::StringArray& arguments, int timeoutMilliseconds = 60000);

/** What a run of the test host wrote to its standard output and to its standard error, each
    captured on its own. */
struct HostStreams
{
    bool finished = false;      // false when the host had to be killed at the timeout
    int exitCode = -1;
    juce::MemoryBlock standardOutput, standardError;
};

/** Runs the test host with the given arguments (and no --report of its own), keeping its two
    output streams apart: what a caller that reads the host's standard output gets. */
HostStreams runHostSeparately (const juce::StringArray& arguments, int timeoutMilliseconds = 60000);

/** The path of the test host binary built with the tests. */
juce::String testHostPath();

/** The X window id of the editor window of the host run now going on, once the window is mapped: the runs
    that open the editor are asked to write it (--window-id) to a file of this process's own. Empty when no
    window was announced within a minute. */
juce::String waitForEditorWindow();
}
