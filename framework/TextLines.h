#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace corvel
{
/** One line of a text file that people edit by hand. */
struct TextLine
{
    /** The line's text. A line that is not valid text in the file's encoding reads as its bytes taken one
        character each (ISO 8859-1, as such a line mostly is), with a zero byte read as U+FFFD. */
    juce::String text;

    /** Only for a line that was not valid text: its bytes, so it is written back exactly as it was read. */
    juce::MemoryBlock keptBytes;

    bool operator== (const TextLine&) const = default;
};

/** The lines of a text file as editors save it: UTF-8 with or without a byte-order mark, or UTF-16 little- or
    big-endian by its byte-order mark; lines end with CR, LF or CR LF. An empty last line (the text ends with a
    line end) is no line. Every other line is kept, in order, blank or not. */
std::vector<TextLine> decodeTextLines (const void* data, size_t size);

/** The lines as UTF-8 without a byte-order mark, each one followed by `lineEnd`; a line read with kept bytes is
    written as those bytes. */
juce::MemoryBlock encodeTextLines (const std::vector<TextLine>& lines, const char* lineEnd);
} // namespace corvel
