/*
 * For its lifetime, it keeps a duplicate of the original standard-output descriptor and points
 * descriptor 1 at standard error; reports are written to the duplicate.
 */
#include "ReportOutput.h"

#include <unistd.h>

#include <cstdio>

namespace corvel::host
{
ReportOutput::ReportOutput()
{
    // Flushed first so that text already buffered for stdout still reaches the original output
    // before the redirect.
    std::fflush (stdout);
    reportDescriptor = ::dup (STDOUT_FILENO);

    // If dup fails, standard output is left as it is and printing falls back to descriptor 1.
    if (reportDescriptor >= 0)
        ::dup2 (STDERR_FILENO, STDOUT_FILENO);
}

ReportOutput::~ReportOutput()
{
    std::fflush (stdout);

    if (reportDescriptor >= 0)
    {
        ::dup2 (reportDescriptor, STDOUT_FILENO);
        ::close (reportDescriptor);
    }
}

void ReportOutput::printToStandardOutput (const juce::String& text) const
{
    const auto descriptor = reportDescriptor >= 0 ? reportDescriptor : STDOUT_FILENO;
    const auto utf8 = text.toStdString();
    size_t written = 0;

    while (written < utf8.size())
    {
        const auto result = ::write (descriptor, utf8.data() + written, utf8.size() - written);

        // An error or a zero-byte write drops the rest of the text without reporting it.
        if (result <= 0)
            return;

        written += (size_t) result;
    }
}

bool ReportOutput::write (const juce::var& report, const juce::File& file) const
{
    const auto line = juce::JSON::toString (report, true) + "\n";

    // A default-constructed File means no file was named.
    if (file == juce::File())
    {
        printToStandardOutput (line);
        return true;
    }

    return file.replaceWithText (line, false, false, "\n");
}
}
