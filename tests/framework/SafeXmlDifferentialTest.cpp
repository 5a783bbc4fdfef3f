// The screening against the library's parser, on documents made from a real state and a real
// preset with troublesome bytes put in at random places.

#include "DeepestDocument.h"
#include "StateBlobBytes.h"
#include "framework/files/SafeXml.h"
#include "framework/files/Utf8Text.h"
#include "support/HangWatchdog.h"
#include "support/TemporaryHome.h"
#include "support/TestProduct.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <optional>
#include <string>
#include <vector>

namespace
{
using corvel::SafeXml;
using corvel::test::deepestDocument;
using corvel::test::HangWatchdog;
using corvel::test::stateBlobOfBytes;
using corvel::test::TestProduct;

/** Byte sequences on which two readers of XML tend to part ways. Some are not UTF-8 at all. */
const std::vector<std::string> troublesomeBytes {
    // ill-formed UTF-8: a lead byte followed by '>', overlong zeros, a surrogate, past U+10FFFF
    "\xe0\xa2\x3e", "\xc0\x80", "\xe0\x80\x80", "\xed\xa0\x80", "\xf4\x90\x80\x80", "\x80", "\xff",
    // quotes, tag delimiters and whole tags
    "\"", "'", "<", ">", "/", "/>", "=", "</", "</n>", "<n>", "<n/>", "<n a=\"1\" b='2'/>", " a=\"1\"", " id=\"x\"",
    "< n/>", "<n =\"1\"/>", "<1n/>",
    // references, including those the library reads in its own way
    "&", "&amp;", "&AMP;", "&aMp;", "&#0;", "&#x0;", "&#x;", "&#60;", "&#x3C;", "&#1a;", "&#123456789012;",
    "&#xD800;", "&#x110000;", "&lt;", "&e;", "&apo\xc5\xbf;", "&<n>;",
    // comments, CDATA, instructions and declarations
    "<!--", "-->", "<!-- c -->", "<!-->", "]]>", "<![CDATA[", "<![CDATA[<n>]]>", "<?", "?>", "<?pi x?>", "<!DOCTYPE n>",
    "<!ENTITY e \"<n>\">", "<!",
    // blanks of XML, of the C library and of Unicode; a zero; a byte-order mark; letters
    " ", "\t", "\r", "\n", "\r\n", "\x0b", "\x0c", "\x1f", std::string (1, '\0'), "\xc2\xa0", "\xc2\x85", "\xe1\x9a\x80", "\xe2\x80\x83",
    "\xe2\x80\xa8", "\xe3\x80\x80", "\xef\xbb\xbf", "\xc3\xa9", "\xc5\xbf", "a", "-", ".",
};

/** What stands between elements; the library's parser reads a run of these in its own loop, which
    once went round for ever on an instruction followed by text. */
const std::vector<std::string> contentPieces {
    "<?p?>", "<?pi x?>", "<!-- c -->", "<!---->", " ", "\r\n", "x", "t u", "&amp;", "&#65;", "<![CDATA[c]]>",
    "<n/>", "<n>t</n>", "</n>",
};

std::string stateTextOf (TestProduct& processor)
{
    juce::MemoryBlock blob;
    processor.getStateInformation (blob);
    const auto length = juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (blob.getData(), 4));
    return { static_cast<const char*> (blob.getData()) + 8, length };
}

/** Counted as the screening counts: elements only, the root at depth 1. */
void measure (const juce::XmlElement& element, int depth, SafeXml::Shape& shape)
{
    if (element.isTextElement())
        return;

    const auto attributes = static_cast<size_t> (element.getNumAttributes());
    ++shape.elements;
    shape.depth = std::max (shape.depth, depth);
    shape.attributes += attributes;
    shape.mostAttributes = std::max (shape.mostAttributes, attributes);

    for (const auto* child : element.getChildIterator())
        measure (*child, depth + 1, shape);
}

juce::String printable (const std::string& bytes)
{
    juce::String shown;

    for (const auto c : bytes)
        shown << (c >= ' ' && c <= '~' ? juce::String::charToString (c)
                                       : "\\x" + juce::String::toHexString ((int) (unsigned char) c).paddedLeft ('0', 2));

    return shown;
}

struct Corpus
{
    HangWatchdog watchdog;
    int documents = 0, accepted = 0, notText = 0, failures = 0;
};

/** Screens one document as its readers see it (ill-formed bytes replaced) and checks the parser's
    tree against what the screening counted, and the state-blob path against both. A parse that
    does not end fails the test (see HangWatchdog). */
void check (const std::string& bytes, Corpus& corpus)
{
    ++corpus.documents;
    const auto text = corvel::textFromUtf8 (bytes.data(), bytes.size(), corvel::IllFormedUtf8::replace);
    const auto shape = text ? SafeXml::screen (*text) : std::nullopt;
    const auto blob = stateBlobOfBytes (bytes);
    const auto describe = [&bytes] { return printable (bytes).toStdString(); };
    const auto xml = corpus.watchdog.watch (describe, [&] { return text ? SafeXml::parse (*text) : nullptr; });
    const auto fromBlob = corpus.watchdog.watch (
        describe, [&] { return SafeXml::parseStateBlob (blob.getData(), (int) blob.getSize()); });

    corpus.notText += text ? 0 : 1;
    corpus.accepted += shape ? 1 : 0;

    auto sound = (xml != nullptr) == shape.has_value() && (fromBlob != nullptr) == shape.has_value();

    if (shape.has_value() && xml != nullptr && fromBlob != nullptr)
    {
        const auto counted = shape.value_or (SafeXml::Shape {});
        SafeXml::Shape parsed;
        measure (*xml, 1, parsed);

        sound = sound && parsed.elements == counted.elements && parsed.depth == counted.depth
                && parsed.attributes == counted.attributes && parsed.mostAttributes == counted.mostAttributes
                && counted.depth <= SafeXml::maxNestingDepth && counted.mostAttributes <= SafeXml::maxAttributesPerElement
                && bytes.size() <= SafeXml::maxDocumentBytes && fromBlob->isEquivalentTo (xml.get(), false);
    }

    if (! sound && ++corpus.failures <= 5)
        ADD_FAILURE() << "screening and parser part ways (screened " << (shape ? "in" : "out") << ", parsed "
                      << (xml != nullptr ? "a tree" : "nothing") << ", blob " << (fromBlob != nullptr ? "read" : "refused")
                      << ") on: " << printable (bytes);
}

const std::string& pick (const std::vector<std::string>& sequences, juce::Random& random)
{
    return sequences[(size_t) random.nextInt ((int) sequences.size())];
}

/** The same text with, now and then, a run of content put in after the end of a tag, and one to
    three troublesome sequences put in anywhere (and now and then a stretch taken out, for
    truncated constructs). */
std::string mutated (const std::string& base, juce::Random& random)
{
    auto bytes = base;

    if (random.nextInt (8) == 0)
    {
        const auto start = (size_t) random.nextInt ((int) bytes.size());
        bytes.erase (start, (size_t) random.nextInt (8) + 1);
    }

    if (const auto tagEnd = bytes.find ('>', (size_t) random.nextInt ((int) bytes.size()));
        tagEnd != std::string::npos && random.nextBool())
    {
        std::string run;

        for (auto n = random.nextInt (4) + 1; n > 0; --n)
            run += pick (contentPieces, random);

        bytes.insert (tagEnd + 1, run);
    }

    for (auto n = random.nextInt (3) + 1; n > 0; --n)
        bytes.insert ((size_t) random.nextInt ((int) bytes.size() + 1), pick (troublesomeBytes, random));

    return bytes;
}

/** Sets the C library's character classes for a scope: the library's parser asks them what a
    blank and a letter are, so a host's UTF-8 locale changes how it reads the same text. */
class ScopedCharacterLocale
{
public:
    explicit ScopedCharacterLocale (const char* name)
        : previous (std::setlocale (LC_CTYPE, nullptr)), active (std::setlocale (LC_CTYPE, name) != nullptr) {}

    ~ScopedCharacterLocale() { std::setlocale (LC_CTYPE, previous.c_str()); }

    bool isActive() const { return active; }

private:
    std::string previous;
    bool active;
};

struct SafeXmlDifferential : ::testing::Test
{
    corvel::test::ScopedTemporaryHome home { "differential-home" };
    juce::ScopedJuceInitialiser_GUI juce;

    /** A real state (preset name with markup in it, slot B filled) and a real preset file. */
    std::vector<std::string> realDocuments()
    {
        TestProduct processor;
        auto& gain = *processor.parameters.getParameter ("gain");
        gain.setValueNotifyingHost (0.75f);
        processor.abCompare.copyToOther();
        processor.parameters.state.setProperty (corvel::ids::presetName,
                                               juce::String (juce::CharPointer_UTF8 ("Lead & <Pad> \xc3\xa9")), nullptr);

        EXPECT_TRUE (processor.presetManager.saveUserPreset ("Lead Pad", "warm & \"wide\" <pad>"));
        juce::MemoryBlock preset;
        const auto file = home.documents().getChildFile ("Tamsel Engineering/TestProduct/Presets/Lead Pad.corvelpreset");
        EXPECT_TRUE (file.loadFileAsData (preset));

        return { stateTextOf (processor), { static_cast<const char*> (preset.getData()), preset.getSize() },
                 deepestDocument() };
    }
};

//==============================================================================
TEST_F (SafeXmlDifferential, TheParserBuildsTheTreeTheScreeningCounted)
{
    const auto bases = realDocuments();

    for (const auto& base : bases)
        ASSERT_TRUE (SafeXml::screen (juce::String::fromUTF8 (base.data(), (int) base.size())).has_value()) << base;

    for (const auto* locale : { "C", "C.UTF-8" })
    {
        const ScopedCharacterLocale characters (locale);

        if (! characters.isActive())
            continue;

        juce::Random random (39);
        Corpus corpus;

        for (const auto& base : bases)
            check (base, corpus);

        for (int i = 0; i < 4000; ++i)
            check (mutated (bases[(size_t) i % bases.size()], random), corpus);

        // Both outcomes must be common, or the corpus proves nothing.
        EXPECT_GT (corpus.accepted, corpus.documents / 10) << locale;
        EXPECT_GT (corpus.documents - corpus.accepted - corpus.notText, corpus.documents / 10) << locale;
        EXPECT_EQ (corpus.failures, 0) << locale;
    }
}

TEST_F (SafeXmlDifferential, TheDeepestAcceptedDocumentIsCountedExactly)
{
    const auto deepest = SafeXml::screen (deepestDocument());
    ASSERT_TRUE (deepest.has_value());
    EXPECT_EQ (deepest->depth, SafeXml::maxNestingDepth);
    EXPECT_EQ (deepest->elements, SafeXml::maxNestingDepth);
    EXPECT_EQ (deepest->mostAttributes, SafeXml::maxAttributesPerElement);

    // An empty element is as deep as any: one below the limit is refused like an open one.
    auto oneEmptyTooDeep = deepestDocument();
    oneEmptyTooDeep.insert (oneEmptyTooDeep.find ("</n>"), "<n/>");
    EXPECT_FALSE (SafeXml::screen (oneEmptyTooDeep).has_value());
    EXPECT_EQ (SafeXml::parse (oneEmptyTooDeep), nullptr);
}
} // namespace
