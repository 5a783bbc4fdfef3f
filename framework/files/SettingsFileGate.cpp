#include "framework/files/SettingsFileGate.h"

#include "framework/files/SafeXml.h"
#include "framework/files/Utf8Text.h"

#include <cstring>

namespace corvel
{
namespace
{
    // The names juce::PropertiesFile reads and writes.
    constexpr const char* rootTag = "PROPERTIES";
    constexpr const char* valueTag = "VALUE";
    constexpr const char* nameAttribute = "name";
    constexpr const char* valueAttribute = "val";

    // A value parsed as XML is written as the child of a "VALUE" element, which is the root's child.
    constexpr int valueElementDepth = 2;

    constexpr size_t byteOrderMarkBytes = 3;

    bool isContinuationByte (char c) noexcept
    {
        return (static_cast<unsigned char> (c) & 0xc0) == 0x80;
    }

    /** The library's first pass reads the prologue and the root's start tag from the file's first
        firstPassBytes only: it finds the root there, or the file reads as empty. */
    bool rootStartTagIsInTheFirstPass (const char* bytes, size_t size, size_t textStart)
    {
        auto headEnd = juce::jmin (size, SettingsFileGate::firstPassBytes);

        // The text is well-formed: stepping back over continuation bytes ends on a whole character.
        while (headEnd > textStart && headEnd < size && isContinuationByte (bytes[headEnd]))
            --headEnd;

        const auto head = textFromUtf8 (bytes + textStart, headEnd - textStart);
        return head.has_value() && SafeXml::parseRootStartTag (*head) != nullptr;
    }

    /** The library's save parses the value as XML and, when that succeeds, writes it as elements.
        A value without '<' never gets past its first character there; any other must be one whose
        parse the screening bounds, and whose elements the gate passes again in the file saved. */
    bool valueSavesSoundly (const juce::String& value)
    {
        if (! value.containsChar ('<'))
            return true;

        const auto shape = SafeXml::screen (value);
        return shape.has_value() && shape->depth + valueElementDepth <= SafeXml::maxNestingDepth;
    }

    /** A value as juce::PropertiesFile::loadAsXml takes it from its element. */
    juce::String valueOf (const juce::XmlElement& element)
    {
        if (const auto* child = element.getFirstChildElement())
            return child->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());

        return element.getStringAttribute (valueAttribute);
    }
} // namespace

std::optional<juce::StringPairArray> SettingsFileGate::read (const void* data, size_t size)
try
{
    juce::StringPairArray settings (false);
    const auto* bytes = static_cast<const char*> (data);

    if (bytes == nullptr || size == 0)
        return settings;

    if (size > SafeXml::maxDocumentBytes || std::memchr (bytes, 0, size) != nullptr)
        return std::nullopt;

    const auto textStart = size >= byteOrderMarkBytes && juce::CharPointer_UTF8::isByteOrderMark (bytes)
                               ? byteOrderMarkBytes
                               : size_t { 0 };

    // The library parses the file's own bytes: no ill-formed byte may be read in any other way here.
    const auto text = textFromUtf8 (bytes + textStart, size - textStart);

    if (! text.has_value())
        return std::nullopt;

    if (text->isEmpty())
        return settings;

    if (! rootStartTagIsInTheFirstPass (bytes, size, textStart))
        return std::nullopt;

    const auto document = SafeXml::parse (*text);

    if (document == nullptr || document->getTagName() != rootTag)
        return std::nullopt;

    for (const auto* element : document->getChildIterator())
    {
        if (! element->getTagName().equalsIgnoreCase (valueTag))
            continue;

        if (element->getTagName() != valueTag)
            return std::nullopt;

        const auto name = element->getStringAttribute (nameAttribute);

        if (name.isEmpty())
            continue;

        const auto value = valueOf (*element);

        if (! valueSavesSoundly (value))
            return std::nullopt;

        settings.set (name, value);
    }

    return settings;
}
catch (...)
{
    return std::nullopt;
}
} // namespace corvel
