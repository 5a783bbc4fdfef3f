#include "tests/framework/StateBlobBytes.h"
#include "support/HostRunner.h"
#include "support/TemporaryHome.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

namespace
{
using corvel::test::runHost;

const juce::String bundle { CORVEL_TEST_PRODUCT_BUNDLE };

/** The plug-in's own blob inside the component state the VST3 wrapper wrote (which adds a trailer). */
juce::MemoryBlock pluginBlobOf (const corvel::test::HostRun& run)
{
    juce::MemoryBlock component;
    component.loadFromHexString (run.json["state"]["component"]["hex"].toString());

    if (component.getSize() < 9)
        return {};

    const auto length = juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (component.getData(), 4));
    return { component.getData(), juce::jmin ((size_t) length + 9, component.getSize()) };
}

juce::String xmlTextOf (const juce::MemoryBlock& blob)
{
    return juce::String::fromUTF8 (static_cast<const char*> (blob.getData()) + 8, (int) blob.getSize() - 9);
}

/** A parameter's normalised value in the host's --info report, found by its name. */
double parameterValue (const corvel::test::HostRun& run, const char* name)
{
    if (const auto* parameters = run.json["parameters"].getArray())
        for (const auto& parameter : *parameters)
            if (parameter["name"].toString() == name)
                return parameter["value"];

    ADD_FAILURE() << "no parameter " << name << " in the report";
    return -1.0;
}

/** Wraps a plug-in blob the way JUCE's VST3 host stores it, for --load-state. */
juce::File writeHostState (const juce::File& folder, const juce::String& name, const juce::MemoryBlock& pluginBlob)
{
    juce::XmlElement head ("VST3PluginState");
    head.createNewChildElement ("IComponent")->addTextElement (pluginBlob.toBase64Encoding());

    juce::MemoryBlock hostBlob;
    juce::AudioProcessor::copyXmlToBinary (head, hostBlob);

    const auto file = folder.getChildFile (name + ".state");
    EXPECT_TRUE (file.replaceWithData (hostBlob.getData(), hostBlob.getSize()));
    return file;
}

juce::MemoryBlock blobOf (const juce::String& xmlText)
{
    juce::MemoryBlock blob;
    if (const auto xml = juce::parseXML (xmlText))
        juce::AudioProcessor::copyXmlToBinary (*xml, blob);
    return blob;
}

struct StateBlob : ::testing::Test
{
    corvel::test::ScopedTemporaryHome home { "blob-home" };
};

//==============================================================================
TEST_F (StateBlob, FreshInstanceWritesTheDocumentedBytes)
{
    const auto run = runHost ({ bundle, "--print-state", "hex" });
    ASSERT_TRUE (run.succeeded()) << run.output;

    const auto blob = pluginBlobOf (run);
    ASSERT_GT (blob.getSize(), 9u) << run.output;
    const auto* bytes = static_cast<const char*> (blob.getData());

    EXPECT_EQ (juce::String (bytes, 4), "VC2!");
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes + 4), (juce::uint32) blob.getSize() - 9);
    EXPECT_EQ (bytes[blob.getSize() - 1], 0);

    const auto xml = xmlTextOf (blob);
    EXPECT_FALSE (xml.containsAnyOf ("\r\n")) << xml;
    EXPECT_EQ (xml,
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?> "
               "<CORVEL_STATE stateVersion=\"1\" savedBy=\"" JucePlugin_VersionString "\">"
               "<PARAM id=\"delay\" value=\"64.0\"/>"
               "<PARAM id=\"gain\" value=\"0.0\"/>"
               "<PARAM id=\"bypass\" value=\"0.0\"/>"
               "<AB_COMPARE active=\"0\"/>"
               "</CORVEL_STATE>");
}

TEST_F (StateBlob, ReloadIntoANewInstanceKeepsValuesAndOneVersion)
{
    const auto run = runHost ({ bundle, "--set", "delay=0.5", "--set", "gain=0.25", "--reload", "--info",
                                "--print-state", "hex" });
    ASSERT_TRUE (run.succeeded()) << run.output;
    EXPECT_TRUE ((bool) run.json["reloaded"]);

    EXPECT_NEAR (parameterValue (run, "Delay"), 0.5, 1.0e-3);
    EXPECT_NEAR (parameterValue (run, "Gain"), 0.25, 1.0e-6);

    const auto xml = xmlTextOf (pluginBlobOf (run));
    EXPECT_EQ (xml.indexOf ("stateVersion"), xml.lastIndexOf ("stateVersion")) << xml;
    EXPECT_TRUE (xml.contains ("<PARAM id=\"gain\" value=\"-12.0\"/>")) << xml;
}

TEST_F (StateBlob, DamagedBlobsNeitherCrashNorCorrupt)
{
    auto good = blobOf ("<CORVEL_STATE stateVersion=\"1\"><PARAM id=\"delay\" value=\"1024\"/></CORVEL_STATE>");
    juce::MemoryBlock random (300);
    juce::Random (7).fillBitsRandomly (random.getData(), random.getSize());

    // JUCE's VST3 wrapper takes a trailer off the end of the component state; when the size in it
    // runs past the start, the wrapper hands on more bytes than there are. Only the blob's own
    // length may be read (the sanitizer build sees any byte beyond).
    auto overstated = good;
    {
        juce::MemoryOutputStream trailer (overstated, true);
        trailer.writeInt64 (0);
        trailer.writeInt64 (-100000);
        trailer << "JUCEPrivateData";
    }

    // A component stream of 2,057 bytes whose trailer's size is -300,000 makes the wrapper pass
    // 302,026 bytes; the blob in it claims 250,000 and holds no zero byte, so nothing but the
    // trailer name at the end of the stream marks where its bytes stop. Once more with the size
    // chosen so that what the wrapper passes agrees with the blob's claim exactly.
    const auto overreaching = [] (juce::int64 trailerSize)
    {
        constexpr int streamBytes = 2057, trailerBytes = 8 + 15;
        juce::MemoryOutputStream stream;
        stream.write ("VC2!", 4);
        stream.writeInt (250000);
        stream << "<CORVEL_STATE stateVersion=\"1\"><PARAM id=\"delay\" value=\"1024\"/></CORVEL_STATE>";
        stream.writeRepeatedByte (' ', (size_t) streamBytes - trailerBytes - stream.getDataSize());
        stream.writeInt64 (trailerSize);
        stream << "JUCEPrivateData";
        EXPECT_EQ (stream.getDataSize(), (size_t) streamBytes);
        return stream.getMemoryBlock();
    };

    // The library's parser would read the text after the instruction for ever (and so would a
    // blob built through it: this one is built by hand).
    const auto instructionBeforeText = corvel::test::stateBlobOfBytes (
        "<CORVEL_STATE stateVersion=\"1\"><?p?>x<PARAM id=\"delay\" value=\"1024\"/></CORVEL_STATE>");

    struct Case { const char* name; juce::MemoryBlock blob; double delay; double gain; };
    const Case cases[] {
        { "foreign root", blobOf ("<SNAPSHOT><PARAM id=\"delay\" value=\"1024\"/></SNAPSHOT>"), 64.0 / 4096.0, 0.5 },
        { "random bytes", random, 64.0 / 4096.0, 0.5 },
        { "truncated", juce::MemoryBlock (good.getData(), good.getSize() - 20), 64.0 / 4096.0, 0.5 },
        { "negative version", blobOf ("<CORVEL_STATE stateVersion=\"-2147483648\"><PARAM id=\"delay\" value=\"1024\"/></CORVEL_STATE>"),
          0.25, 0.5 },
        { "nan value", blobOf ("<CORVEL_STATE stateVersion=\"1\"><PARAM id=\"delay\" value=\"1024\"/>"
                               "<PARAM id=\"gain\" value=\"nan\"/></CORVEL_STATE>"), 0.25, 0.5 },
        { "missing parameter", good, 0.25, 0.5 },
        { "wrapper trailer size past the start", overstated, 0.25, 0.5 },
        { "wrapper trailer size past the start, blob length past the stream", overreaching (-300000),
          64.0 / 4096.0, 0.5 },
        { "the same, both lengths agreeing", overreaching (-(250000 + 9 - 2057 + 31)), 64.0 / 4096.0, 0.5 },
        { "an instruction before text", instructionBeforeText, 64.0 / 4096.0, 0.5 },
    };

    for (const auto& c : cases)
    {
        const auto file = writeHostState (home.get(), c.name, c.blob);
        const auto run = runHost ({ bundle, "--load-state", file.getFullPathName(), "--info" });

        ASSERT_TRUE (run.succeeded()) << c.name << ": " << run.output;
        EXPECT_NEAR (parameterValue (run, "Delay"), c.delay, 1.0e-6) << c.name;
        EXPECT_NEAR (parameterValue (run, "Gain"), c.gain, 1.0e-6) << c.name;
    }
}
} // namespace
