#include "framework/SafeXml.h"

#include "framework/ConfinedFiles.h"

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

    bool isBlank (juce::juce_wchar c) noexcept
    {
        return c == ' ' || (c >= '\t' && c <= '\r');
    }

    /** Walks a document the way the library's parser reads it, without recursion, and passes it
        only when every construct in it is one our documents use. Where the library would read a
        construct in a way of its own (an unquoted value, a stray '<' inside a tag, an unknown
        entity, which it may expand into markup), the walk refuses instead of guessing, so the
        depth it counts is the depth the parser will reach. It never steps past the terminating
        zero. */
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

        bool passes() noexcept
        {
            auto isEmpty = false;

            if (! passesUpToTheRootsContent (isEmpty))
                return false;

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
                else if (atCommentOrInstruction())
                {
                    if (! skipCommentOrInstruction())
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
                    if (! skipStartTag (isEmpty))
                        return false;

                    if (! isEmpty && ++depth > SafeXml::maxNestingDepth)
                        return false;
                }
            }

            return true;
        }

    private:
        juce::String::CharPointerType p;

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

                if (*p == '>')
                {
                    ++p;
                    isEmpty = false;
                    return true;
                }

                if (*p == '/')
                {
                    ++p;

                    if (*p != '>')
                        return false;

                    ++p;
                    isEmpty = true;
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

        /** One of the five predefined entities (the library compares them ignoring case) or a
            character reference to a code point. */
        bool skipReference() noexcept
        {
            ++p;

            for (const auto* entity : { "amp;", "quot;", "apos;", "lt;", "gt;" })
            {
                const auto length = static_cast<int> (std::strlen (entity));

                if (p.compareIgnoreCaseUpTo (juce::CharPointer_ASCII (entity), length) == 0)
                {
                    advance (length);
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

std::unique_ptr<juce::XmlElement> SafeXml::parse (const juce::String& text)
{
    try
    {
        if (text.getNumBytesAsUTF8() > maxDocumentBytes || ! Screening (text.getCharPointer()).passes())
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
        if (head.getNumBytesAsUTF8() > maxDocumentBytes)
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
        if (const auto text = readConfinedText (file, folders, maxDocumentBytes))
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

    try
    {
        if (const auto text = decodeUtf8Text (juce::addBytesToPointer (data, stateBlobHeaderBytes), textBytes))
            return parse (*text);
    }
    catch (...)
    {
    }

    return nullptr;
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
