#pragma once

#include <juce_core/juce_core.h>

namespace corvel::host
{
/** Keeps the host's standard output for its report alone. From construction on, whatever else
    writes to standard output (JUCE's alert beep writes a bell character there on Linux, a
    plug-in may print) goes to standard error instead; the report is written once, to a file
    when one is named, else to the original standard output. */
class ReportOutput
{
public:
    ReportOutput();
    ~ReportOutput();

    /** Writes the text to the original standard output. */
    void printToStandardOutput (const juce::String& text) const;

    /** Writes the report as one JSON line to the file, or to the original standard output when
        the file is unset; answers false when the file cannot be written. */
    bool write (const juce::var& report, const juce::File& file) const;

private:
    int reportDescriptor = -1;

    JUCE_DECLARE_NON_COPYABLE (ReportOutput)
};
}
