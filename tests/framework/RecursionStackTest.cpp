// Every walk over a document from outside recurses once per nesting level (the library's parser,
// its tree and XML writers, ValueTree::fromXml, our own check of the elements). The nesting limit
// must keep all of them well inside the smallest stack a host may run them on: 1 MiB, the main
// thread's default on Windows.

#include "DeepestDocument.h"
#include "StateBlobBytes.h"
#include "framework/files/SafeXml.h"
#include "framework/state/Snapshots.h"
#include "support/TemporaryHome.h"
#include "support/TestProduct.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <functional>

namespace
{
using corvel::SafeXml;
using corvel::test::deepestDocument;
using corvel::test::stateBlobOfBytes;
using corvel::test::TestProduct;

constexpr size_t hostStackBytes = 1 << 20;

/** Runs `work` on a new thread with a stack of `bytes` and waits for it; a stack overflow ends
    the test process. */
bool runOnStackOf (size_t bytes, std::function<void()> work)
{
    pthread_attr_t attributes;
    pthread_attr_init (&attributes);
    pthread_attr_setstacksize (&attributes, bytes);

    pthread_t thread;
    const auto started = pthread_create (&thread, &attributes, [] (void* w) -> void*
    {
        (*static_cast<std::function<void()>*> (w))();
        return nullptr;
    }, &work) == 0;

    if (started)
        pthread_join (thread, nullptr);

    pthread_attr_destroy (&attributes);
    return started;
}

struct RecursionStack : ::testing::Test
{
    corvel::test::ScopedTemporaryHome home { "stack-home" };
    juce::ScopedJuceInitialiser_GUI juce;
    TestProduct processor;

    float gain()
    {
        auto& parameter = *processor.parameters.getParameter ("gain");
        return parameter.convertFrom0to1 (parameter.getValue());
    }
};

TEST_F (RecursionStack, TheDeepestAcceptedStateLoadsAndSavesOnAOneMebibyteStack)
{
    const auto text = deepestDocument ("CORVEL_STATE", "<PARAM id=\"gain\" value=\"-6\"/>");
    ASSERT_TRUE (SafeXml::screen (text).has_value());
    const auto blob = stateBlobOfBytes (text);
    juce::MemoryBlock saved;

    ASSERT_TRUE (runOnStackOf (hostStackBytes, [&]
    {
        processor.setStateInformation (blob.getData(), (int) blob.getSize());
        processor.getStateInformation (saved);
    }));

    EXPECT_FLOAT_EQ (gain(), -6.0f);
    EXPECT_NE (SafeXml::parseStateBlob (saved.getData(), (int) saved.getSize()), nullptr);
}

TEST_F (RecursionStack, TheDeepestAcceptedPresetIsReadAndAppliedOnAOneMebibyteStack)
{
    const auto text = deepestDocument ("SNAPSHOT", "<PARAM id=\"gain\" value=\"-9\"/>");
    juce::String written;

    ASSERT_TRUE (runOnStackOf (hostStackBytes, [&]
    {
        const auto xml = SafeXml::parse (text);

        if (xml == nullptr)
            return;

        const auto tree = SafeXml::toValueTree (*xml);
        corvel::applySnapshot (processor.parameters, tree);

        // The library's writers walk a tree the same way, should one ever be written back whole.
        written = tree.toXmlString();
    }));

    EXPECT_FLOAT_EQ (gain(), -9.0f);
    EXPECT_TRUE (SafeXml::screen (written).has_value());
}
} // namespace
