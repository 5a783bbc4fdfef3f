#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace corvel
{
/** The one door through which bytes from outside (file contents, directory entries, link targets,
    environment variables, anything a host or the system hands over as text) become a juce::String.

    The library's own check (CharPointer_UTF8::isValidString) looks only at the ranges of the lead
    bytes, and its decoder then misreads what that check let through: an overlong zero counts as the
    end of the text while the whole buffer is copied, past the block the string allocated. Nothing
    that fails this check ever reaches the library's text functions.
*/

/** What a reader makes of bytes that are not well-formed UTF-8. */
enum class IllFormedUtf8
{
    /** Nothing is read: names, keys and settings must come back as the very bytes they were. */
    refuse,

    /** Each ill-formed sequence becomes U+FFFD, one for each maximal subpart (the practice Unicode
        recommends and the WHATWG decoder follows), so a document keeps all it holds around a
        damaged name. The result is well-formed, and writing it back gives well-formed bytes. */
    replace
};

/** Well-formed UTF-8 without zero bytes: every continuation byte in place, no overlong form, no
    surrogate and nothing past U+10FFFF. */
bool isWellFormedUtf8 (const void* data, size_t size) noexcept;

/** The bytes as text when they are well-formed UTF-8 (see above), or with their ill-formed
    sequences replaced when asked to; nothing for bytes that hold a zero, in either case. */
std::optional<juce::String> textFromUtf8 (const void* data, size_t size,
                                          IllFormedUtf8 illFormed = IllFormedUtf8::refuse);

/** A zero-terminated byte string from the system (a file name, an environment variable) as text;
    nothing for a null pointer or ill-formed bytes. */
std::optional<juce::String> textFromUtf8 (const char* zeroTerminated);
} // namespace corvel
