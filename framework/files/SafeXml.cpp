#include "framework/files/SafeXml.h"

#include "framework/files/ConfinedFiles.h"
#include "framework/files/Utf8Text.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace corvel
{
namespace
{
    // "VC2!" read as a little-endian number: the header of juce::AudioProcessor::copyXmlToBinary.
    constexpr juce::uint32 stateBlobMagic = 0x21324356;
    constexpr size_t stateBlobHeaderBytes = 8;

    const juce::String base64Prefix { "base64:" };

    // The last bytes of the component state JUCE's VST3 wrapper writes (see parseStateBlob).
    constexpr char vst3TrailerName[] = "JUCEPrivateData";
    constexpr size_t vst3TrailerNameBytes = sizeof (vst3TrailerName) - 1;

    // Ours write character references only for control characters; seven decimal or six hex
    // digits reach every code point.
    constexpr int maxDecimalDigits = 7;
    constexpr int maxHexDigits = 6;
    constexpr juce::uint32 maxCodePoint = 0x10ffff;

    // Our names are ASCII; XML lets digits, '-' and '.' continue a name but not start one (the
    // library asserts on such a name).
    bool isNameStartCharacter (juce::juce_wchar c) noexcept
    {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':';
    }

    bool isNameCharacter (juce::juce_wchar c) noexcept
    {
        return isNameStartCharacter (c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
    }

    // XML's own four. The library skips whatever its locale calls white space (vertical tab, form
    // feed, and in a UTF-8 locale also characters such as U+2003 or U+3000): where one of those
    // stands inside a tag or before the root the screening refuses, and in text it is text to
    // both, so the two never disagree about where markup starts.
    bool isBlank (juce::juce_wchar c) noexcept
    {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r';
    }

    juce::juce_wchar asciiLowerCase (juce::juce_wchar c) noexcept
    {
        return c >= 'A' && c <= 'Z' ? static_cast<juce::juce_wchar> (c + ('a' - 'A')) : c;
    }

    /** Walks a document the way the library's parser reads it, without recursion, and passes it
        only when every construct in it is one our documents use. Where the library would read a
        construct in a way of its own (an unquoted value, a stray '<' inside a tag, a comment
        between attributes, an unknown entity, which it may expand into markup, a blank that only
        its locale knows), the walk refuses instead of guessing, so the elements, depth and
        attributes it counts are those of the tree the parser will build. It steps through the
        text as the parser does (by whole characters of well-formed UTF-8) and never past the
        terminating zero. */
    class Screening
    {
    public:
        explicit Screening (juce::String::CharPointerType text) noexcept : p (text) {}

        /** The root's start tag passes: afterwards position() is just past it. */
        bool passesUpToTheRootsContent (bool& isEmpty) noexcept
        {
            return skipPrologue() && *p == '<' && skipStartTag (isEmpty);
        }

        juce::String::CharPointerType position() const noexcept { return p; }

        const SafeXml::Shape& shape() const noexcept { return counted; }

        bool passes() noexcept
        {
            auto isEmpty = false;

            if (! passesUpToTheRootsContent (isEmpty))
                return false;

            counted.depth = 1;

            // `depth` counts the open elements; a new element, empty or not, lies one below them.
            for (auto depth = isEmpty ? 0 : 1; depth > 0;)
            {
                if (*p == 0)
                    return false;

                if (*p != '<')
                {
                    if (! skipCharacterData())
                        return false;
                }
                else if (startsWith ("</"))
                {
                    // The library closes the open element at the next '>', whatever the name.
                    if (! skipPast (2, ">"))
                        return false;

                    --depth;
                }
                else if (startsWith ("<!--"))
                {
                    if (! skipPast (4, "-->"))
                        return false;
                }
                else if (startsWith ("<?"))
                {
                    // None of ours writes an instruction inside an element. The library steps over
                    // one there, and when text follows it (after blanks or comments too) it steps
                    // back to before the instruction and reads the same again, for ever.
                    return false;
                }
                else if (startsWith ("<![CDATA["))
                {
                    if (! skipPast (9, "]]>"))
                        return false;
                }
                else
                {
                    // Refuses "<!DOCTYPE", "<!ENTITY" and any other declaration: none starts with a name.
                    if (depth + 1 > SafeXml::maxNestingDepth || ! skipStartTag (isEmpty))
                        return false;

                    counted.depth = std::max (counted.depth, depth + 1);

                    if (! isEmpty)
                        ++depth;
                }
            }

            return true;
        }

    private:
        juce::String::CharPointerType p;
        SafeXml::Shape counted;

        bool startsWith (const char* ascii) const noexcept
        {
            const auto length = static_cast<int> (std::strlen (ascii));
            return juce::CharacterFunctions::compareUpTo (p, juce::CharPointer_ASCII (ascii), length) == 0;
        }

        void advance (int characters) noexcept
        {
            for (; characters > 0 && *p != 0; --characters)
                ++p;
        }

        /** From after an opening of `openingLength` characters, past the first `terminator`. */
        bool skipPast (int openingLength, const char* terminator) noexcept
        {
            advance (openingLength);
            const auto found = p.indexOf (juce::CharPointer_ASCII (terminator));

            if (found < 0)
                return false;

            advance (found + static_cast<int> (std::strlen (terminator)));
            return true;
        }

        void skipBlanks() noexcept
        {
            while (isBlank (*p))
                ++p;
        }

        /** Blanks, comments and processing instructions before the root element. */
        bool skipPrologue() noexcept
        {
            for (;;)
            {
                skipBlanks();

                if (! atCommentOrInstruction())
                    return true;

                if (! skipCommentOrInstruction())
                    return false;
            }
        }

        bool atCommentOrInstruction() const noexcept { return startsWith ("<!--") || startsWith ("<?"); }

        /** False when it is not closed. */
        bool skipCommentOrInstruction() noexcept
        {
            return startsWith ("<!--") ? skipPast (4, "-->") : skipPast (2, "?>");
        }

        bool skipName() noexcept
        {
            if (! isNameStartCharacter (*p))
                return false;

            while (isNameCharacter (*p))
                ++p;

            return true;
        }

        /** One of a tag's attribute names: where it starts and how many (ASCII) bytes it has. */
        struct Name
        {
            const char* start = nullptr;
            size_t bytes = 0;

            bool operator== (const Name& other) const noexcept
            {
                return bytes == other.bytes && std::memcmp (start, other.start, bytes) == 0;
            }
        };

        bool skipStartTag (bool& isEmpty) noexcept
        {
            ++p;

            if (! skipName())
                return false;

            // XML refuses an element that repeats an attribute name; the library would keep one value
            // for the element and the other for its tree.
            std::array<Name, SafeXml::maxAttributesPerElement> names {};
            size_t attributes = 0;

            for (;;)
            {
                skipBlanks();

                if (*p == '>' || *p == '/')
                {
                    isEmpty = *p == '/';
                    ++p;

                    if (isEmpty)
                    {
                        if (*p != '>')
                            return false;

                        ++p;
                    }

                    ++counted.elements;
                    counted.attributes += attributes;
                    counted.mostAttributes = std::max (counted.mostAttributes, attributes);
                    return true;
                }

                if (attributes == names.size())
                    return false;

                const auto* nameStart = p.getAddress();

                if (! skipName())
                    return false;

                const Name name { nameStart, static_cast<size_t> (p.getAddress() - nameStart) };

                if (std::find (names.begin(), names.begin() + static_cast<std::ptrdiff_t> (attributes), name)
                    != names.begin() + static_cast<std::ptrdiff_t> (attributes))
                    return false;

                names[attributes++] = name;

                skipBlanks();

                if (*p != '=')
                    return false;

                ++p;
                skipBlanks();

                if (! skipQuotedValue())
                    return false;
            }
        }

        bool skipQuotedValue() noexcept
        {
            const auto quote = *p;

            if (quote != '"' && quote != '\'')
                return false;

            ++p;

            if (! skipTextUpTo (quote))
                return false;

            ++p;
            return true;
        }

        bool skipCharacterData() noexcept { return skipTextUpTo ('<'); }

        /** Text with references, up to (not past) `end`; false when the document ends first. */
        bool skipTextUpTo (juce::juce_wchar end) noexcept
        {
            while (*p != end)
            {
                if (*p == 0)
                    return false;

                if (*p == '&')
                {
                    if (! skipReference())
                        return false;
                }
                else
                {
                    ++p;
                }
            }

            return true;
        }

        /** Whether the text goes on with this lower-case ASCII word, in any ASCII letter case.
            The library compares through its locale's case mapping, which may also fold other
            letters onto these; such a spelling is refused here, never read differently. */
        bool startsWithIgnoringAsciiCase (const char* word) const noexcept
        {
            auto q = p;

            for (; *word != 0; ++word, ++q)
                if (asciiLowerCase (*q) != static_cast<juce::juce_wchar> (*word))
                    return false;

            return true;
        }

        /** One of the five predefined entities (the library reads them in any letter case) or a
            character reference to a code point. */
        bool skipReference() noexcept
        {
            ++p;

            for (const auto* entity : { "amp;", "quot;", "apos;", "lt;", "gt;" })
            {
                if (startsWithIgnoringAsciiCase (entity))
                {
                    advance (static_cast<int> (std::strlen (entity)));
                    return true;
                }
            }

            if (*p != '#')
                return false;

            ++p;
            const auto isHex = *p == 'x' || *p == 'X';

            if (isHex)
                ++p;

            juce::uint32 code = 0;
            auto digits = 0;

            for (;; ++p)
            {
                const auto digit = isHex ? juce::CharacterFunctions::getHexDigitValue (*p)
                                         : (*p >= '0' && *p <= '9' ? static_cast<int> (*p - '0') : -1);

                if (digit < 0)
                    break;

                if (++digits > (isHex ? maxHexDigits : maxDecimalDigits))
                    return false;

                code = code * (isHex ? 16u : 10u) + static_cast<juce::uint32> (digit);
            }

            const auto isSurrogate = code >= 0xd800 && code <= 0xdfff;

            if (digits == 0 || *p != ';' || code == 0 || code > maxCodePoint || isSurrogate)
                return false;

            ++p;
            return true;
        }
    };

    /** JUCE's MemoryBlock::toBase64Encoding writes the byte count, a dot and then (count * 8 + 5) / 6
        characters; the decoder allocates the count before it looks at the characters. */
    bool isSoundBase64 (const juce::String& value)
    {
        const auto dot = value.indexOfChar ('.');

        if (dot <= 0 || dot > maxDecimalDigits || ! value.substring (0, dot).containsOnly ("0123456789"))
            return false;

        const auto bytes = static_cast<size_t> (value.substring (0, dot).getLargeIntValue());
        const auto characters = static_cast<size_t> (value.length() - dot - 1);
        return bytes <= SafeXml::maxDocumentBytes && (bytes * 8 + 5) / 6 <= characters;
    }

    bool holdsOnlySoundElements (const juce::XmlElement& xml)
    {
        if (xml.isTextElement())
            return false;

        for (int i = 0; i < xml.getNumAttributes(); ++i)
        {
            const auto& name = xml.getAttributeName (i);

            // A bare "base64:" would also name a property with an empty identifier.
            if (name.startsWith (base64Prefix)
                && (name.length() == base64Prefix.length() || ! isSoundBase64 (xml.getAttributeValue (i))))
                return false;
        }

        // Recursion is bounded: the document passed the nesting limit.
        for (const auto* child : xml.getChildIterator())
            if (! holdsOnlySoundElements (*child))
                return false;

        return true;
    }
} // namespace

std::optional<SafeXml::Shape> SafeXml::screen (const juce::String& text)
{
    // A string handed in may hold bytes that are not UTF-8 (the library's constructors let them
    // through); the library's parser would step over such bytes differently from the walk.
    const auto bytes = text.getNumBytesAsUTF8();

    if (bytes > maxDocumentBytes || ! isWellFormedUtf8 (text.toRawUTF8(), bytes))
        return std::nullopt;

    Screening screening (text.getCharPointer());

    if (! screening.passes())
        return std::nullopt;

    return screening.shape();
}

std::unique_ptr<juce::XmlElement> SafeXml::parse (const juce::String& text)
{
    try
    {
        if (! screen (text).has_value())
            return nullptr;

        // Parsed from text, the library has no file to resolve a name against; with no DOCTYPE
        // there is no entity to expand either.
        return juce::parseXML (text);
    }
    catch (...)
    {
        return nullptr;
    }
}

std::unique_ptr<juce::XmlElement> SafeXml::parseRootStartTag (const juce::String& head)
{
    try
    {
        const auto bytes = head.getNumBytesAsUTF8();

        if (bytes > maxDocumentBytes || ! isWellFormedUtf8 (head.toRawUTF8(), bytes))
            return nullptr;

        Screening screening (head.getCharPointer());
        auto isEmpty = false;

        if (! screening.passesUpToTheRootsContent (isEmpty))
            return nullptr;

        const juce::String startTag (head.getCharPointer(), screening.position());
        return juce::parseXML (isEmpty ? startTag : startTag.dropLastCharacters (1) + "/>");
    }
    catch (...)
    {
        return nullptr;
    }
}

std::unique_ptr<juce::XmlElement> SafeXml::parseFile (const juce::File& file, const juce::Array<juce::File>& folders)
{
    try
    {
        if (const auto text = readConfinedText (file, folders, maxDocumentBytes, IllFormedUtf8::replace))
            return parse (*text);
    }
    catch (...)
    {
    }

    return nullptr;
}

std::unique_ptr<juce::XmlElement> SafeXml::parseStateBlob (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes < static_cast<int> (stateBlobHeaderBytes)
        || juce::ByteOrder::littleEndianInt (data) != stateBlobMagic)
        return nullptr;

    const auto textBytes = static_cast<size_t> (juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4)));
    const auto bytesAfterHeader = static_cast<size_t> (sizeInBytes) - stateBlobHeaderBytes;

    if (textBytes == 0 || textBytes > bytesAfterHeader || textBytes > maxDocumentBytes)
        return nullptr;

    // One byte at a time: a text that stops early, at a zero byte or at the wrapper's trailer name,
    // is refused on the byte where it stops, before anything beyond is touched.
    const auto* text = static_cast<const char*> (juce::addBytesToPointer (data, stateBlobHeaderBytes));
    size_t matchedTrailerName = 0;

    for (size_t i = 0; i < textBytes; ++i)
    {
        if (text[i] == 0)
            return nullptr;

        matchedTrailerName = text[i] == vst3TrailerName[matchedTrailerName] ? matchedTrailerName + 1
                                                                             : (text[i] == vst3TrailerName[0] ? 1 : 0);

        if (matchedTrailerName == vst3TrailerNameBytes)
            return nullptr;
    }

    try
    {
        if (const auto decoded = textFromUtf8 (text, textBytes, IllFormedUtf8::replace))
            return parse (*decoded);
    }
    catch (...)
    {
    }

    return nullptr;
}

juce::MemoryBlock SafeXml::makeStateBlob (const juce::XmlElement& xml)
{
    auto text = xml.toString (juce::XmlElement::TextFormat().singleLine());

    // Only in a value (a preset's name) can it stand; there a character reference reads the same.
    if (text.contains (vst3TrailerName))
        text = text.replace (vst3TrailerName, "&#74;" + juce::String (vst3TrailerName + 1));

    const auto textBytes = text.getNumBytesAsUTF8();
    juce::MemoryOutputStream out;
    out.writeInt (static_cast<int> (stateBlobMagic));
    out.writeInt (static_cast<int> (textBytes));
    out.write (text.toRawUTF8(), textBytes);
    out.writeByte (0);
    return out.getMemoryBlock();
}

juce::ValueTree SafeXml::toValueTree (const juce::XmlElement& xml)
{
    try
    {
        if (holdsOnlySoundElements (xml))
            return juce::ValueTree::fromXml (xml);
    }
    catch (...)
    {
    }

    return {};
}
} // namespace corvel
