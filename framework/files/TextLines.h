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

    /** Whether encodeTextLines gives the line back as the bytes it was read from. Well-formed UTF-8 does, and so
        does a line kept as its bytes. A line read from UTF-16 does not (it is written as UTF-8), nor does one
        holding a zero byte: no editor saves one, so its line ends were found among the bytes of other characters
        (a wide encoding without its mark) or it is no text. A file whose lines all come back can be rewritten
        without losing what it held. */
    bool writesBackAsRead = true;

    bool operator== (const TextLine&) const = default;
};

/** The lines of a text file as editors save it: UTF-8 with or without a byte-order mark, or UTF-16 little- or
    big-endian by its byte-order mark; lines end with CR, LF or CR LF. An empty last line (the text ends with a
    line end) is no line. Every other line is kept, in order, blank or not. A file that is none of these (UTF-32,
    UTF-16 without its mark, text in a legacy code page that happens to start like a mark) is read as one of them
    all the same, so a caller that rewrites the file checks writesBackAsRead first. */
std::vector<TextLine> decodeTextLines (const void* data, size_t size);

/** The lines as UTF-8 without a byte-order mark, each one followed by `lineEnd`; a line read with kept bytes is
    written as those bytes. Only when the first line itself begins with bytes that decodeTextLines takes for a
    byte-order mark does a UTF-8 mark go first, so that the lines read back as they were. */
juce::MemoryBlock encodeTextLines (const std::vector<TextLine>& lines, const char* lineEnd);
} // namespace corvel
