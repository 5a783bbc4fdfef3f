#pragma once

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

#include <memory>
#include <optional>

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

    /** What the screening counted in a document it passed: the tree the library's parser builds
        from that document has exactly these elements and attributes (text and CDATA are not
        elements), so the limits hold for the tree itself and not only for the text. */
    struct Shape
    {
        int elements = 0;
        int depth = 0;              ///< the root is at depth 1
        size_t attributes = 0;      ///< on all elements together
        size_t mostAttributes = 0;  ///< on the element that has the most
    };

    /** The screening alone, without the library: the shape of a document that parse hands on, or
        nothing for one that parse refuses.

        It passes only text made of what our documents use: elements with quoted attributes, text,
        the five predefined entities (in any letter case, as the library reads them) and character
        references, comments, CDATA, processing instructions before the root (the XML declaration
        is one; inside an element the library may read one for ever), names
        of ASCII letters, digits, '_', ':', '-' and '.' that start as XML wants, and only space, tab,
        CR and LF as blanks inside tags and before the root. A DOCTYPE or any other declaration,
        other entity references, a repeated attribute name, more than maxAttributesPerElement
        attributes on an element, an element deeper than maxNestingDepth, text longer than
        maxDocumentBytes or a string that is not well-formed UTF-8 are refused. */
    static std::optional<Shape> screen (const juce::String& text);

    /** The library's tree of a document that passes screen(), else null. */
    static std::unique_ptr<juce::XmlElement> parse (const juce::String& text);

    /** The root element alone, its tag and attributes, from the start of a document: the text up
        to the end of the root's start tag must pass the screening above; what follows is not read,
        so a document's head is enough. */
    static std::unique_ptr<juce::XmlElement> parseRootStartTag (const juce::String& head);

    /** A file that qualifies for readConfinedText (see ConfinedFiles.h) with at most
        maxDocumentBytes, parsed as above once its ill-formed bytes are replaced (see
        IllFormedUtf8::replace): a preset whose description an earlier release stored in a legacy
        code page keeps its values. */
    static std::unique_ptr<juce::XmlElement> parseFile (const juce::File& file, const juce::Array<juce::File>& folders);

    /** The library's binary form of an XML state ("VC2!", a 32-bit little-endian text length, the
        UTF-8 text, a zero byte). The length must lie within the data and within maxDocumentBytes,
        and the text must run that whole length: a zero byte inside it is damage. Ill-formed
        bytes are replaced before the text is screened (see IllFormedUtf8::replace): an earlier
        release stored a preset's name as the raw bytes of its legacy code page, and such a state
        must keep its settings.

        The bytes are read one at a time, and never past a zero byte nor past the VST3 wrapper's
        trailer name "JUCEPrivateData". When the trailer's size field is damaged the wrapper hands
        on a size beyond the bytes it holds, and then only its trailer name, which it found at
        the very end of them, marks where they stop: a text that reaches it is refused before a
        byte past it is read. Our own writer never puts that name into a state's text. */
    static std::unique_ptr<juce::XmlElement> parseStateBlob (const void* data, int sizeInBytes);

    /** The same binary form as the library's AudioProcessor::copyXmlToBinary writes (single-line
        text with the XML declaration), except that the wrapper's trailer name is written with its
        first letter as a character reference, so parseStateBlob reads back every state written. */
    static juce::MemoryBlock makeStateBlob (const juce::XmlElement& xml);

    /** The tree of an element (as juce::ValueTree::fromXml builds it), or an invalid tree when an
        element holds text or a "base64:" attribute does not carry the bytes its size promises. */
    static juce::ValueTree toValueTree (const juce::XmlElement& xml);
};
} // namespace corvel
