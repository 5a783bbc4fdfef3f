/*
 * Accepts bytes as text only after a strict UTF-8 check, then hands them to
 * juce::String::fromUTF8. The check rejects zero bytes, bad lead bytes, short sequences and
 * out-of-range second bytes before the library decodes anything.
 */
#include "framework/Utf8Text.h"

#include <cstring>
#include <limits>

namespace corvel
{
bool isWellFormedUtf8 (const void* data, size_t size) noexcept
{
    const auto* bytes = static_cast<const unsigned char*> (data);

    if (bytes == nullptr)
        return size == 0;

    for (size_t i = 0; i < size;)
    {
        const auto lead = bytes[i];

        // A zero byte inside the given size fails, so the text cannot end early.
        if (lead == 0)
            return false;

        if (lead < 0x80)
        {
            ++i;
            continue;
        }

        // Leads 0x80 to 0xc1 (continuation bytes and overlong two-byte forms) and 0xf5 upward get
        // 0 and fail.
        const auto extra = lead >= 0xc2 && lead <= 0xdf   ? 1
                           : lead >= 0xe0 && lead <= 0xef ? 2
                           : lead >= 0xf0 && lead <= 0xf4 ? 3
                                                          : 0;

        // The lead needs extra bytes after it: a lead 0xe2 with only one byte after it gives size
        // - i = 2, which is not above 2, so it fails.
        if (extra == 0 || size - i <= static_cast<size_t> (extra))
            return false;

        const auto second = bytes[i + 1];

        // The second byte's range rules out overlong forms, surrogates and code points past U+10FFFF.
        const auto low = lead == 0xe0 ? 0xa0 : lead == 0xf0 ? 0x90 : 0x80;
        const auto high = lead == 0xed ? 0x9f : lead == 0xf4 ? 0x8f : 0xbf;

        if (second < low || second > high)
            return false;

        for (int k = 2; k <= extra; ++k)
            if ((bytes[i + static_cast<size_t> (k)] & 0xc0) != 0x80)
                return false;

        i += static_cast<size_t> (extra) + 1;
    }

    return true;
}

std::optional<juce::String> textFromUtf8 (const void* data, size_t size)
{
    // No bytes give an empty string rather than nothing, even for a null pointer.
    if (size == 0)
        return juce::String();

    // fromUTF8 takes an int length, so a larger buffer is refused.
    if (size > static_cast<size_t> (std::numeric_limits<int>::max()) || ! isWellFormedUtf8 (data, size))
        return std::nullopt;

    return juce::String::fromUTF8 (static_cast<const char*> (data), static_cast<int> (size));
}

std::optional<juce::String> textFromUtf8 (const char* zeroTerminated)
{
    if (zeroTerminated == nullptr)
        return std::nullopt;

    return textFromUtf8 (zeroTerminated, std::strlen (zeroTerminated));
}
} // namespace corvel
