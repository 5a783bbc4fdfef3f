#include "framework/files/Utf8Text.h"

#include <cstring>
#include <limits>
#include <string>

namespace corvel
{
namespace
{
    /** The character that starts at `bytes[0]`: how many bytes it takes when it is well-formed,
        else how many the maximal subpart there takes (the longest start of a well-formed sequence,
        at least one byte), which one replacement character stands for. */
    struct Sequence
    {
        size_t bytes = 1;
        bool wellFormed = true;
    };

    Sequence sequenceAt (const unsigned char* bytes, size_t available) noexcept
    {
        const auto lead = bytes[0];

        if (lead < 0x80)
            return {};

        const size_t extra = lead >= 0xc2 && lead <= 0xdf   ? 1
                             : lead >= 0xe0 && lead <= 0xef ? 2
                             : lead >= 0xf0 && lead <= 0xf4 ? 3
                                                            : 0;

        if (extra == 0)
            return { 1, false };

        // The second byte's range rules out overlong forms, surrogates and code points past U+10FFFF.
        const unsigned char secondLow = lead == 0xe0 ? 0xa0 : lead == 0xf0 ? 0x90 : 0x80;
        const unsigned char secondHigh = lead == 0xed ? 0x9f : lead == 0xf4 ? 0x8f : 0xbf;

        for (size_t k = 1; k <= extra; ++k)
        {
            const auto low = k == 1 ? secondLow : static_cast<unsigned char> (0x80);
            const auto high = k == 1 ? secondHigh : static_cast<unsigned char> (0xbf);

            if (k >= available || bytes[k] < low || bytes[k] > high)
                return { k, false };
        }

        return { extra + 1, true };
    }

    constexpr char replacementCharacter[] = "\xef\xbf\xbd"; // U+FFFD

    /** The bytes, zero-free, with every ill-formed sequence replaced. */
    std::string withReplacements (const unsigned char* bytes, size_t size)
    {
        std::string repaired;
        repaired.reserve (size);

        for (size_t i = 0; i < size;)
        {
            const auto sequence = sequenceAt (bytes + i, size - i);

            if (sequence.wellFormed)
                repaired.append (reinterpret_cast<const char*> (bytes + i), sequence.bytes);
            else
                repaired.append (replacementCharacter, sizeof (replacementCharacter) - 1);

            i += sequence.bytes;
        }

        return repaired;
    }

    std::optional<juce::String> textOfWellFormed (const char* bytes, size_t size)
    {
        if (size > static_cast<size_t> (std::numeric_limits<int>::max()))
            return std::nullopt;

        return juce::String::fromUTF8 (bytes, static_cast<int> (size));
    }
} // namespace

bool isWellFormedUtf8 (const void* data, size_t size) noexcept
{
    const auto* bytes = static_cast<const unsigned char*> (data);

    if (bytes == nullptr)
        return size == 0;

    for (size_t i = 0; i < size;)
    {
        const auto sequence = sequenceAt (bytes + i, size - i);

        if (bytes[i] == 0 || ! sequence.wellFormed)
            return false;

        i += sequence.bytes;
    }

    return true;
}

std::optional<juce::String> textFromUtf8 (const void* data, size_t size, IllFormedUtf8 illFormed)
{
    if (size == 0)
        return juce::String();

    if (data == nullptr)
        return std::nullopt;

    const auto* bytes = static_cast<const char*> (data);

    if (isWellFormedUtf8 (data, size))
        return textOfWellFormed (bytes, size);

    // A zero is no damage to mend: the text would end there for the library and not for us.
    if (illFormed == IllFormedUtf8::refuse || std::memchr (data, 0, size) != nullptr)
        return std::nullopt;

    const auto repaired = withReplacements (static_cast<const unsigned char*> (data), size);
    return textOfWellFormed (repaired.data(), repaired.size());
}

std::optional<juce::String> textFromUtf8 (const char* zeroTerminated)
{
    if (zeroTerminated == nullptr)
        return std::nullopt;

    return textFromUtf8 (zeroTerminated, std::strlen (zeroTerminated));
}
} // namespace corvel
