/*
 * Checks SafeXml against tables of inputs, each paired with the verdict it must get. The parse
 * tests cover the full parser, which must refuse what the library misreads and enforce limits on
 * nesting, attribute count and size. Other tests cover reading only the root's start tag, and
 * reading and writing state blobs that carry a length header. The last test covers turning an
 * element into a value tree. Each case is checked only for whether the result is null or valid,
 * and its description is streamed so that a failure names it.
 */
#include "framework/files/SafeXml.h"

#include "StateBlobBytes.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <string>

namespace
{
using corvel::SafeXml;
using namespace std::string_literals;

// Opens every E before closing any, so depth 3 gives <E><E><E></E></E></E> and depth 0 gives an
// empty string.
juce::String nestedDocument (int depth)
{
    juce::String open, close;

    for (int i = 0; i < depth; ++i)
    {
        open << "<E>";
        close << "</E>";
    }

    return open + close;
}

// One row of the screening table: a description streamed on failure, the document, and whether
// parse must return non-null.
struct ScreenCase
{
    const char* what;
    juce::String text;
    bool accepted;
};

// Builds one self-closing A with count distinct attributes a0, a1 and so on, each set to 1. For
// example, count 2 gives <A a0="1" a1="1"/>, so only the count can make parse refuse it.
juce::String elementWithAttributes (int count)
{
    juce::MemoryOutputStream text;
    text << "<A";

    for (int i = 0; i < count; ++i)
        text << " a" << i << "=\"1\"";

    text << "/>";
    return text.toString();
}

// Each near-limit pair, with the value at the limit accepted and one past refused, pins the exact
// bound of maxNestingDepth, maxAttributesPerElement or maxDocumentBytes.
TEST (SafeXml, AcceptsWhatOurDocumentsUseAndRefusesEverythingElse)
{
    // In the empty-element row, every closing tag gets an <F/> before it, so the innermost F sits
    // one level past the limit. Its refusal shows that a self-closing element counts toward depth.
    // In the size row, the attribute value alone is maxDocumentBytes long, so the markup around it
    // pushes the document over.
    const ScreenCase cases[] {
        { "the library's own output, XML declaration first",
          juce::ValueTree ("CORVEL_STATE").setProperty ("presetName", "A & <B>", nullptr).createXml()->toString(),
          true },
        { "entities, character references, comments, CDATA, an instruction before the root, single quotes",
          "<?pi x?><!-- c --><A a=\"&amp;&lt;&gt;&quot;&apos;&#10;&#x41;&AMP;\" b='x\"y'>"
          "<B />t &amp; u<![CDATA[<no>]]><!-- d --></A>",
          true },
        // The library reads the text after an instruction inside an element for ever.
        { "an instruction, then text", "<A><?p?>x<B/></A>", false },
        { "an instruction, a comment and blanks, then text", "<A><?p?><!-- c --> \r\nx</A>", false },
        { "text, then an instruction", "<A>x<?p?></A>", false },
        { "an instruction before an element", "<A><?p?><B/></A>", false },
        { "an instruction deeper down", "<A><B><?xml version=\"1.0\"?></B></A>", false },
        { "nesting at the limit", nestedDocument (SafeXml::maxNestingDepth), true },
        { "nesting one past the limit", nestedDocument (SafeXml::maxNestingDepth + 1), false },
        { "a DOCTYPE of any kind", "<!DOCTYPE A><A/>", false },
        { "a self-referencing entity", "<!DOCTYPE A [ <!ENTITY a \"xxxxx&a;\"> ]><A b=\"&a;\"/>", false },
        { "an external DTD", "<!DOCTYPE A SYSTEM \"/etc/passwd\"><A b=\"&e;\"/>", false },
        { "a declaration inside the root", "<A><!ENTITY a \"x\"></A>", false },
        { "an undeclared entity", "<A>&e;</A>", false },
        // The library takes everything up to the next ';' as the entity's name and parses a name
        // that starts with '<' as elements.
        { "an entity the library would read as markup", "<A>&<B><B>;</A>", false },
        // Past twelve digits the library skips one more character: here the closing quote, so the
        // elements in the next value would be real ones to it.
        { "an overlong character reference", "<A b=\"&#123456789012\" c=\"><B><B>\"/>", false },
        { "a character reference to no character", "<A b=\"&#0;&#xD800;\"/>", false },
        { "an unquoted value", "<A b=1><B/></A>", false },
        { "a comment inside a tag", "<A <!-- x --> b=\"1\"/>", false },
        { "a truncated document", "<A><B>", false },
        { "names that go on with digits, dashes and dots", "<A1-b.c d2-e.f=\"1\"/>", true },
        { "an attribute name starting with a dash", "<A -x=\"1\"/>", false },
        { "an attribute name starting with a dot", "<A .d=\"1\"/>", false },
        { "an attribute name starting with a digit", "<A 1d=\"1\"/>", false },
        { "a tag name starting with a digit", "<A><1B/></A>", false },
        { "a repeated attribute name", "<A id=\"gain\" value=\"1\" id=\"delay\"/>", false },
        { "attributes at the limit", elementWithAttributes ((int) SafeXml::maxAttributesPerElement), true },
        { "one attribute past the limit", elementWithAttributes ((int) SafeXml::maxAttributesPerElement + 1), false },
        { "80000 attributes", elementWithAttributes (80000), false },
        { "text before the root", "x<A/>", false },
        // Blanks the library's locale may know but XML does not.
        { "a vertical tab between attributes", "<A\vb=\"1\"/>", false },
        { "an ideographic space before the root", juce::String (juce::CharPointer_UTF8 ("\xe3\x80\x80<A/>")), false },
        { "an ideographic space inside text", juce::String (juce::CharPointer_UTF8 ("<A>\xe3\x80\x80<B/></A>")), true },
        { "an entity spelt with a letter the locale folds onto an ASCII one",
          juce::String (juce::CharPointer_UTF8 ("<A b=\"&apo\xc5\xbf;\"/>")), false },
        { "an empty element one past the limit",
          nestedDocument (SafeXml::maxNestingDepth).replace ("</E>", "<F/></E>"), false },
        { "no root", "<!-- only -->", false },
        { "more than the size limit",
          "<A b=\"" + juce::String::repeatedString ("x", (int) SafeXml::maxDocumentBytes) + "\"/>", false },
    };

    // Only whether the result is null is compared; the parsed content is not checked here.
    for (const auto& c : cases)
        EXPECT_EQ (SafeXml::parse (c.text) != nullptr, c.accepted) << c.what;
}

// parseRootStartTag stops at the end of the root's start tag, so the head may break off
// mid-document, as the first one does inside a PARAM value. The result has the root's name and
// decoded attributes but no children.
TEST (SafeXml, TheRootStartTagIsReadFromTheHeadAlone)
{
    const auto root = SafeXml::parseRootStartTag (
        "<?xml version=\"1.0\"?>\r\n<!-- c --><SNAPSHOT plugin=\"X\" description=\"a &amp; &#x41;\"><PARAM id=\"ga");
    ASSERT_NE (root, nullptr);
    EXPECT_EQ (root->getTagName(), "SNAPSHOT");
    EXPECT_EQ (root->getStringAttribute ("description"), "a & A");
    EXPECT_EQ (root->getNumChildElements(), 0);

    // A self-closing root also counts as a complete start tag.
    ASSERT_NE (SafeXml::parseRootStartTag ("<SNAPSHOT description=\"d\"/>"), nullptr);

    // These heads are refused: a value cut off before its quote, a character reference with no
    // semicolon, a repeated attribute, a DOCTYPE, and empty input.
    for (const auto* head : { "<SNAPSHOT description=\"cut off", "<SNAPSHOT description=\"&#x41\">",
                              "<SNAPSHOT a=\"1\" a=\"2\">", "<!DOCTYPE SNAPSHOT><SNAPSHOT description=\"d\">", "" })
        EXPECT_EQ (SafeXml::parseRootStartTag (head), nullptr) << head;
}

//==============================================================================
juce::MemoryBlock blobWithHeader (juce::uint32 declaredLength, const juce::MemoryBlock& text, size_t padding = 0)
{
    // Writes the magic number, then the declared length, then the text and any zero padding. The
    // length is passed in separately from the text, so a case can make it disagree with the bytes
    // that follow.
    juce::MemoryOutputStream out;
    out.writeInt (0x21324356); // "VC2!"
    out.writeInt ((int) declaredLength);
    out.write (text.getData(), text.getSize());
    out.writeRepeatedByte (0, padding);
    return out.getMemoryBlock();
}

TEST (SafeXml, StateBlobLengthMustLieWithinTheData)
{
    juce::MemoryBlock written;
    // copyXmlToBinary gives the library's own blob layout, which parseStateBlob must accept as
    // written.
    juce::AudioProcessor::copyXmlToBinary (juce::XmlElement ("CORVEL_STATE"), written);
    ASSERT_NE (SafeXml::parseStateBlob (written.getData(), (int) written.getSize()), nullptr);

    // JUCE's VST3 wrapper hands on a size past the data when the trailer it appends is damaged;
    // the blob's own length keeps the read inside (the sanitizer build sees any byte beyond).
    EXPECT_NE (SafeXml::parseStateBlob (written.getData(), (int) written.getSize() + 4096), nullptr);

    const juce::String text ("<CORVEL_STATE/>");
    // getNumBytesAsUTF8 leaves out the terminator, so these are the 15 bytes of <CORVEL_STATE/>
    // with no zero after them.
    const juce::MemoryBlock bytes (text.toRawUTF8(), text.getNumBytesAsUTF8());
    const auto length = (juce::uint32) bytes.getSize();

    struct BlobCase
    {
        const char* what;
        juce::MemoryBlock blob;
        bool accepted;
    };

    // Length plus one with no padding runs a byte past the data, while with 8 padding bytes it
    // stays inside but takes in a zero. The trailer row declares 30 bytes: the 15 of the text plus
    // the 15 of the trailer name. A length of zero or one that does not fit an int is refused
    // outright.
    const BlobCase cases[] {
        { "length exactly the text, no terminator", blobWithHeader (length, bytes), true },
        { "padding after the terminator, as some hosts add", blobWithHeader (length, bytes, 64), true },
        { "length one past the end", blobWithHeader (length + 1, bytes), false },
        { "length that wraps to negative", blobWithHeader (0xffffffffu, bytes), false },
        { "length zero", blobWithHeader (0, bytes), false },
        { "a zero byte inside the length", blobWithHeader (length + 1, bytes, 8), false },
        { "the wrapper's trailer name inside the length",
          blobWithHeader (length + 15, juce::MemoryBlock ("<CORVEL_STATE/>JUCEPrivateData", 30)), false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (SafeXml::parseStateBlob (c.blob.getData(), (int) c.blob.getSize()) != nullptr, c.accepted) << c.what;

    // Well-formed XML without the header is refused.
    EXPECT_EQ (SafeXml::parseStateBlob (bytes.getData(), (int) bytes.getSize()), nullptr) << "no header";
}

/** A blob of the state text `<CORVEL_STATE` + attributes + `>` + content + `</CORVEL_STATE>`. */
juce::MemoryBlock stateBlobAround (const std::string& attributes, const std::string& content = {})
{
    // Joining with std::string keeps a zero byte inside attributes, which a C string would cut
    // off.
    return corvel::test::stateBlobOfBytes ("<CORVEL_STATE" + attributes + ">" + content + "</CORVEL_STATE>");
}

// The same nesting as nestedDocument, as bytes to splice into a blob.
std::string nestedBytes (int depth)
{
    return nestedDocument (depth).toStdString();
}

// Accepted rows must also give a presetName equal to the expected UTF-8, where each ill-formed
// sequence reads as the replacement character.
TEST (SafeXml, IllFormedBytesInAStateAreReadAsReplacementCharacters)
{
    struct DamageCase
    {
        const char* what;
        juce::MemoryBlock blob;
        const char* presetName; // UTF-8; null when the blob is refused
    };

    // The root is one deep, so content nested to one below the limit reaches it.
    const auto belowTheRoot = SafeXml::maxNestingDepth - 1;
    // In the three rows that put the same ill-formed bytes before nested content, only the depth
    // changes. They show the nesting limit still holds right after damaged bytes: belowTheRoot
    // levels pass and one more is refused.
    const DamageCase cases[] {
        { "a lead byte before an ASCII letter", stateBlobAround (" presetName=\"Caf\xc3\x28\""), "Caf\xef\xbf\xbd(" },
        { "a code page 1252 byte at the end", stateBlobAround (" presetName=\"Lead\x80\""), "Lead\xef\xbf\xbd" },
        // Were the lead byte and its followers one character, the quote would be inside it.
        { "a lead byte before the closing quote", stateBlobAround (" presetName=\"\xe0\xa2\" uiScale=\"1\""),
          "\xef\xbf\xbd" },
        { "E0 A2 3E before nesting at the limit",
          stateBlobAround (" presetName=\"x\"", "\xe0\xa2\x3e" + nestedBytes (belowTheRoot)), "x" },
        { "E0 A2 3E before nesting one past the limit",
          stateBlobAround (" presetName=\"x\"", "\xe0\xa2\x3e" + nestedBytes (belowTheRoot + 1)), nullptr },
        { "E0 A2 3E before nesting 20000 deep",
          stateBlobAround (" presetName=\"x\"", "\xe0\xa2\x3e" + nestedBytes (20000)), nullptr },
        { "ill-formed bytes in a name", stateBlobAround (" preset\xc3Name=\"x\""), nullptr },
        { "a zero byte in a value", stateBlobAround (" presetName=\"a\0b\""s), nullptr },
        { "the wrapper's trailer name after ill-formed bytes", stateBlobAround (" presetName=\"\x80JUCEPrivateData\""),
          nullptr },
    };

    for (const auto& c : cases)
    {
        const auto xml = SafeXml::parseStateBlob (c.blob.getData(), (int) c.blob.getSize());
        // ASSERT ends the whole test at the first wrong verdict, before the presetName check runs
        // for that row.
        ASSERT_EQ (xml != nullptr, c.presetName != nullptr) << c.what;

        if (xml != nullptr)
        {
            EXPECT_EQ (xml->getStringAttribute ("presetName"), juce::String::fromUTF8 (c.presetName)) << c.what;
        }
    }
}

// makeStateBlob must match copyXmlToBinary byte for byte. A presetName holding the trailer name
// and an ampersand must survive a write and a read.
TEST (SafeXml, EveryStateBlobWrittenReadsBack)
{
    juce::XmlElement state ("CORVEL_STATE");
    state.setAttribute ("presetName", "JUCEPrivateData & more");
    const auto blob = SafeXml::makeStateBlob (state);

    juce::MemoryBlock library;
    juce::AudioProcessor::copyXmlToBinary (juce::XmlElement ("CORVEL_STATE"), library);
    EXPECT_EQ (SafeXml::makeStateBlob (juce::XmlElement ("CORVEL_STATE")), library) << "the library's bytes";

    const auto read = SafeXml::parseStateBlob (blob.getData(), (int) blob.getSize());
    ASSERT_NE (read, nullptr);
    EXPECT_EQ (read->getStringAttribute ("presetName"), "JUCEPrivateData & more");
}

//==============================================================================
TEST (SafeXml, TreesKeepBinaryPropertiesWhoseSizesFitTheirText)
{
    // createXml writes a binary property as an attribute prefixed base64:, whose value begins with
    // the byte count and a dot. toValueTree must turn that back into a MemoryBlock.
    juce::ValueTree tree ("SNAPSHOT");
    const char bytes[] { 1, 2, 3, 4, 5 };
    tree.setProperty ("blob", juce::var (juce::MemoryBlock (bytes, sizeof (bytes))), nullptr);
    const auto written = tree.createXml();
    ASSERT_TRUE (written->hasAttribute ("base64:blob"));

    const auto read = SafeXml::toValueTree (*written);
    ASSERT_TRUE (read.isValid());
    ASSERT_NE (read.getProperty ("blob").getBinaryData(), nullptr);
    EXPECT_EQ (*read.getProperty ("blob").getBinaryData(), juce::MemoryBlock (bytes, sizeof (bytes)));

    // An empty block, written as "0.", holds no data at all: read back, it still equals the one written.
    juce::ValueTree empty ("SNAPSHOT");
    empty.setProperty ("blob", juce::var (juce::MemoryBlock()), nullptr);
    const auto emptyWritten = empty.createXml();
    ASSERT_EQ (emptyWritten->getStringAttribute ("base64:blob"), "0.");
    EXPECT_TRUE (SafeXml::toValueTree (*emptyWritten).isEquivalentTo (empty));

    // Sizes the decoder would allocate before looking at the text.
    for (const auto* value : { "-1.AAAA", "4611686018427387904.AAAA", "2147483648.AAAA", "5.AAA", " 3.AAAA", ".AAAA" })
    {
        // Each value has a negative size, a size beyond what the text could hold, too little text,
        // a leading blank or no size at all. Any one of these makes the whole tree invalid rather
        // than being skipped.
        juce::XmlElement xml ("SNAPSHOT");
        xml.setAttribute ("base64:blob", value);
        EXPECT_FALSE (SafeXml::toValueTree (xml).isValid()) << value;
    }

    juce::XmlElement bare ("SNAPSHOT");
    bare.setAttribute ("base64:", "0.");
    // A bare base64: prefix names no property.
    EXPECT_FALSE (SafeXml::toValueTree (bare).isValid()) << "a property without a name";

    // Text content also invalidates the tree, since a value tree holds only properties and
    // children.
    const auto withText = SafeXml::parse ("<SNAPSHOT><PARAM id=\"gain\" value=\"1\"/>text</SNAPSHOT>");
    ASSERT_NE (withText, nullptr);
    EXPECT_FALSE (SafeXml::toValueTree (*withText).isValid()) << "text content";
}
} // namespace
