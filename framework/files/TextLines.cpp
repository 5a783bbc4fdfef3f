#include "framework/files/TextLines.h"

#include "framework/files/Utf8Text.h"

#include <cstring>
#include <string_view>

namespace corvel
{
namespace
{
constexpr juce::juce_wchar replacementCharacter = 0xfffd;

/** Builds a line's text from its characters at once: the library's strings grow by exactly what is added, so
    adding a long line character by character would copy it over and over. */
juce::String textFrom (std::vector<juce::juce_wchar>& characters)
{
    characters.push_back (0);
    return juce::String (juce::CharPointer_UTF32 (characters.data()));
}

bool isLineEnd (juce::juce_wchar c) noexcept
{
    return c == '\r' || c == '\n';
}

/** Calls `addLine` with each line's [begin, end) in `units`, where a line ends at CR, LF or CR LF. */
template <typename Unit, typename AddLine>
void forEachLine (const Unit* units, size_t count, AddLine&& addLine)
{
    size_t start = 0;

    for (size_t i = 0; i < count; ++i)
    {
        if (! isLineEnd (static_cast<juce::juce_wchar> (units[i])))
            continue;

        addLine (start, i);

        if (units[i] == '\r' && i + 1 < count && units[i + 1] == '\n')
            ++i;

        start = i + 1;
    }

    if (start < count)
        addLine (start, count);
}

TextLine decodeUtf8Line (const char* bytes, size_t size)
{
    if (auto text = textFromUtf8 (bytes, size))
        return { std::move (*text), {} };

    std::vector<juce::juce_wchar> characters;
    characters.reserve (size + 1);
    auto holdsZero = false;

    for (size_t i = 0; i < size; ++i)
    {
        const auto byte = static_cast<unsigned char> (bytes[i]);
        holdsZero = holdsZero || byte == 0;
        characters.push_back (byte == 0 ? replacementCharacter : static_cast<juce::juce_wchar> (byte));
    }

    // No text editor saves a zero byte: the file is in a wide encoding without its mark, or is no text. Its line
    // ends were found among the bytes of other characters, so writing the pieces back with new line ends would
    // break the file.
    return { textFrom (characters), juce::MemoryBlock (bytes, size), ! holdsZero };
}

std::vector<TextLine> decodeUtf8 (const char* bytes, size_t size)
{
    std::vector<TextLine> lines;
    forEachLine (bytes, size,
                 [&] (size_t begin, size_t end) { lines.push_back (decodeUtf8Line (bytes + begin, end - begin)); });
    return lines;
}

/** UTF-16 code units to text; a lone surrogate reads as U+FFFD. */
juce::String decodeUtf16Line (const char16_t* units, size_t count)
{
    std::vector<juce::juce_wchar> characters;
    characters.reserve (count + 1);

    for (size_t i = 0; i < count; ++i)
    {
        const auto unit = static_cast<juce::juce_wchar> (units[i]);
        auto character = unit;

        if (unit >= 0xd800 && unit < 0xdc00 && i + 1 < count && units[i + 1] >= 0xdc00 && units[i + 1] < 0xe000)
            character = 0x10000 + ((unit - 0xd800) << 10) + (static_cast<juce::juce_wchar> (units[++i]) - 0xdc00);
        else if ((unit >= 0xd800 && unit < 0xe000) || unit == 0)
            character = replacementCharacter;

        characters.push_back (character);
    }

    return textFrom (characters);
}

std::vector<TextLine> decodeUtf16 (const unsigned char* bytes, size_t size, bool bigEndian)
{
    std::vector<char16_t> units (size / 2);

    for (size_t i = 0; i < units.size(); ++i)
    {
        const auto first = bytes[2 * i], second = bytes[2 * i + 1];
        units[i] = static_cast<char16_t> (bigEndian ? (first << 8) | second : (second << 8) | first);
    }

    // An odd last byte is half a character: it cannot be read, so it is shown as not readable.
    if (size % 2 != 0)
        units.push_back (0);

    std::vector<TextLine> lines;
    forEachLine (units.data(), units.size(),
                 [&] (size_t begin, size_t end)
                 {
                     // Written back as UTF-8, so never as the bytes it was read from; and what looked like a
                     // byte-order mark may have been the first two characters of another encoding.
                     lines.push_back ({ decodeUtf16Line (units.data() + begin, end - begin), {}, false });
                 });
    return lines;
}

constexpr std::string_view utf8ByteOrderMark { "\xef\xbb\xbf" };

/** Whether decodeTextLines reads the start of these bytes as a byte-order mark. */
bool startsWithByteOrderMark (std::string_view bytes) noexcept
{
    return bytes.starts_with ("\xff\xfe") || bytes.starts_with ("\xfe\xff") || bytes.starts_with (utf8ByteOrderMark);
}

/** What encodeTextLines writes of a line: its kept bytes, else its text as UTF-8. */
std::string_view bytesOf (const TextLine& line) noexcept
{
    if (line.keptBytes.getSize() > 0)
        return { static_cast<const char*> (line.keptBytes.getData()), line.keptBytes.getSize() };

    return { line.text.toRawUTF8(), line.text.getNumBytesAsUTF8() };
}
} // namespace

std::vector<TextLine> decodeTextLines (const void* data, size_t size)
{
    const auto* bytes = static_cast<const unsigned char*> (data);

    if (bytes == nullptr || size == 0)
        return {};

    if (size >= 2 && bytes[0] == 0xff && bytes[1] == 0xfe)
        return decodeUtf16 (bytes + 2, size - 2, false);

    if (size >= 2 && bytes[0] == 0xfe && bytes[1] == 0xff)
        return decodeUtf16 (bytes + 2, size - 2, true);

    if (size >= 3 && juce::CharPointer_UTF8::isByteOrderMark (bytes))
        return decodeUtf8 (reinterpret_cast<const char*> (bytes + 3), size - 3);

    return decodeUtf8 (reinterpret_cast<const char*> (bytes), size);
}

juce::MemoryBlock encodeTextLines (const std::vector<TextLine>& lines, const char* lineEnd)
{
    juce::MemoryOutputStream out;

    // A first line beginning with what decodeTextLines takes for a byte-order mark would read back without it,
    // or the whole file in another encoding. Behind a mark of UTF-8 it reads back as the line it was.
    if (! lines.empty() && startsWithByteOrderMark (bytesOf (lines.front())))
        out.write (utf8ByteOrderMark.data(), utf8ByteOrderMark.size());

    for (const auto& line : lines)
    {
        const auto bytes = bytesOf (line);
        out.write (bytes.data(), bytes.size());
        out.write (lineEnd, std::strlen (lineEnd));
    }

    return out.getMemoryBlock();
}
} // namespace corvel
