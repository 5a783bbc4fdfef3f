#include "tests/support/HostRunner.h"

#include <iostream>

namespace corvel::test
{
namespace
{
/** The host prints its report as the one line that starts with '{'. */
juce::var findReport (const juce::String& output)
{
    for (auto& line : juce::StringArray::fromLines (output))
        if (line.trimStart().startsWithChar ('{'))
            if (auto parsed = juce::JSON::parse (line); parsed.isObject())
                return parsed;

    return {};
}

/** The host's output is only looked at when a test fails; a JUCE assertion or a sanitizer report
    inside the host must fail the test even when the run otherwise succeeds, so those lines are
    passed on to the test's own output, where CTest sees them. */
void forwardDiagnostics (const juce::String& output)
{
    for (auto& line : juce::StringArray::fromLines (output))
        if (line.contains ("JUCE Assertion failure in") || line.contains ("Sanitizer") || line.contains ("runtime error:"))
            std::cerr << "corvel_host: " << line << std::endl;
}

/** Where the host run that opens the editor announces its window; one run at a time per test process. */
juce::File editorWindowFile()
{
    static const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                 .getChildFile ("corvel-editor-window-" + juce::Uuid().toString() + ".id");
    return file;
}

/** The host's arguments, with the window announcement added to a run that opens the editor. A scripted user
    of the window then acts on the window that run shows, found without searching the display for it. */
juce::StringArray withWindowAnnounced (const juce::StringArray& arguments)
{
    auto result = arguments;

    if (arguments.contains ("--open-editor") && ! arguments.contains ("--window-id"))
        result.addArray ({ "--window-id", editorWindowFile().getFullPathName() });

    return result;
}

/** Clears the announcement when a run ends, so the user of the next run never takes this run's window. */
struct WindowAnnouncementCleared
{
    ~WindowAnnouncementCleared() { editorWindowFile().deleteFile(); }
};
}

juce::String testHostPath()
{
    return CORVEL_TEST_HOST;
}

juce::String waitForEditorWindow()
{
    // The host may take a while to start on a busy machine: CTest runs other test processes beside it.
    for (int waited = 0; waited < 60000; waited += 50)
    {
        if (const auto id = editorWindowFile().loadFileAsString().trim(); id.containsOnly ("0123456789") && id.isNotEmpty())
            return id;

        juce::Thread::sleep (50);
    }

    return {};
}

HostRun runHost (const juce::StringArray& arguments, int timeoutMilliseconds)
{
    HostRun run;
    const WindowAnnouncementCleared cleared;
    juce::StringArray command (testHostPath());
    command.addArray (withWindowAnnounced (arguments));

    // The report is read from a file of its own, where nothing but the host's report can land.
    const juce::TemporaryFile reportFile (".json");

    if (! arguments.contains ("--report"))
        command.addArray ({ "--report", reportFile.getFile().getFullPathName() });

    juce::ChildProcess process;

    if (! process.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
    {
        run.output = "could not start " + testHostPath();
        return run;
    }

    // Reading while the host runs keeps a large report from filling the pipe and stalling it.
    juce::MemoryOutputStream collected;
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMilliseconds;
    char chunk[4096];

    for (;;)
    {
        const auto read = process.readProcessOutput (chunk, (int) sizeof (chunk));

        if (read > 0)
        {
            collected.write (chunk, (size_t) read);
            continue;
        }

        if (! process.isRunning())
            break;

        if (juce::Time::getMillisecondCounter() > deadline)
        {
            process.kill();
            run.output = collected.toString();
            forwardDiagnostics (run.output);
            return run;
        }

        juce::Thread::sleep (2);
    }

    run.finished = true;
    run.exitCode = (int) process.getExitCode();
    run.output = collected.toString();
    run.json = reportFile.getFile().existsAsFile() ? juce::JSON::parse (reportFile.getFile().loadFileAsString())
                                                   : findReport (run.output);
    forwardDiagnostics (run.output);
    return run;
}

HostStreams runHostSeparately (const juce::StringArray& arguments, int timeoutMilliseconds)
{
    HostStreams streams;
    const WindowAnnouncementCleared cleared;
    const juce::TemporaryFile outFile (".out"), errFile (".err");

    // A shell sends the two streams to files of their own; the host's path and the arguments are
    // passed as the shell's parameters, so nothing in them is parsed by it.
    juce::StringArray command;
    command.addArray ({ "/bin/sh", "-c", "out=$1; err=$2; shift 2; exec \"$@\" >\"$out\" 2>\"$err\"", "sh",
                        outFile.getFile().getFullPathName(), errFile.getFile().getFullPathName(), testHostPath() });
    command.addArray (withWindowAnnounced (arguments));

    juce::ChildProcess process;

    if (! process.start (command, 0))
        return streams;

    streams.finished = process.waitForProcessToFinish (timeoutMilliseconds);

    if (! streams.finished)
        process.kill();
    else
        streams.exitCode = (int) process.getExitCode();

    outFile.getFile().loadFileAsData (streams.standardOutput);
    errFile.getFile().loadFileAsData (streams.standardError);
    forwardDiagnostics (juce::String::fromUTF8 (static_cast<const char*> (streams.standardError.getData()),
                                                (int) streams.standardError.getSize()));
    return streams;
}
}
