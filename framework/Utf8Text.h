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

/** Well-formed UTF-8 without zero bytes: every continuation byte in place, no overlong form, no
    surrogate and nothing past U+10FFFF. */
bool isWellFormedUtf8 (const void* data, size_t size) noexcept;

/** The bytes as text when they are well-formed UTF-8 (see above); nothing otherwise. */
std::optional<juce::String> textFromUtf8 (const void* data, size_t size);

/** A zero-terminated byte string from the system (a file name, an environment variable) as text;
    nothing for a null pointer or ill-formed bytes. */
std::optional<juce::String> textFromUtf8 (const char* zeroTerminated);
} // namespace corvel
