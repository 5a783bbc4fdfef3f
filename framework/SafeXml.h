#pragma once

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

#include <memory>

namespace corvel
{
/** The way in for every XML document from outside: host states, preset files, the Default preset
    and the settings file.

    The library's parser recurses once per nesting level, expands entities recursively and reads
    whatever file a DOCTYPE names, and ValueTree allocates whatever size a "base64:" attribute
    claims. A document of ours is small, shallow and plain, so anything else is refused before the
    library sees it: a refused document gives null (or an invalid tree), exactly like one that does
    not parse, and nothing here throws.
*/
struct SafeXml
{
    /** Far above any state, preset or settings file (a few kilobytes), far below what would take
        noticeable time or memory to parse. */
    static constexpr size_t maxDocumentBytes = 1 << 20;

    /** A state nests four deep, a preset two; the library's parser needs one stack frame per level. */
    static constexpr int maxNestingDepth = 64;

    /** Our elements carry at most five attributes. The library's tree looks for each property it
        sets among those set before it, so an element with tens of thousands of attributes takes many
        seconds to load and again to save; an element with more than this is refused. */
    static constexpr size_t maxAttributesPerElement = 16;

    /** Parses text made only of what our documents use: elements with quoted attributes, text,
        the five predefined entities and character references, comments, CDATA and processing
        instructions (the XML declaration is one), names of ASCII letters, digits, '_', ':', '-' and
        '.' that start as XML wants. A DOCTYPE or any other declaration, other entity
        references, a repeated attribute name, more than maxAttributesPerElement attributes on an
        element, nesting deeper than maxNestingDepth or text longer than maxDocumentBytes are
        refused. */
    static std::unique_ptr<juce::XmlElement> parse (const juce::String& text);

    /** The root element alone, its tag and attributes, from the start of a document: the text up
        to the end of the root's start tag must pass the screening above; what follows is not read,
        so a document's head is enough. */
    static std::unique_ptr<juce::XmlElement> parseRootStartTag (const juce::String& head);

    /** A file that qualifies for readConfinedText (see ConfinedFiles.h) with at most
        maxDocumentBytes, parsed as above. */
    static std::unique_ptr<juce::XmlElement> parseFile (const juce::File& file, const juce::Array<juce::File>& folders);

    /** The library's binary form of an XML state ("VC2!", a 32-bit little-endian text length, the
        UTF-8 text). Its length must lie within the data and within maxDocumentBytes: the text is
        read no further than that length and ends at the first zero byte. */
    static std::unique_ptr<juce::XmlElement> parseStateBlob (const void* data, int sizeInBytes);

    /** The tree of an element (as juce::ValueTree::fromXml builds it), or an invalid tree when an
        element holds text or a "base64:" attribute does not carry the bytes its size promises. */
    static juce::ValueTree toValueTree (const juce::XmlElement& xml);
};
} // namespace corvel
