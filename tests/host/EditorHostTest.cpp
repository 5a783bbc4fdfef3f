#include "tests/support/Artefacts.h"
#include "tests/support/DisplayLock.h"
#include "tests/support/HostRunner.h"
#include "tests/support/XdoTool.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <thread>

namespace
{
using corvel::test::runHost;

const juce::String bundle { CORVEL_TEST_PRODUCT_BUNDLE };

/** The host's saved state with the product's "uiScale" replaced: the host wraps the component state (the
    product's own blob, with whatever the wrapper appends after it) in base 64 inside an XML blob. */
juce::MemoryBlock withUiScale (const juce::MemoryBlock& hostState, double scale)
{
    auto outer = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
    if (outer == nullptr)
        return {};

    auto* componentNode = outer->getChildByName ("IComponent");
    if (componentNode == nullptr)
        return {};

    juce::MemoryBlock component;
    component.fromBase64Encoding (componentNode->getAllSubText());

    auto productState = juce::AudioProcessor::getXmlFromBinary (component.getData(), (int) component.getSize());
    if (productState == nullptr)
        return {};

    // The product's blob is "VC2!", a 32-bit length, the text and a zero; the wrapper's data follows it.
    const auto productLength = (size_t) 8 + (size_t) juce::ByteOrder::littleEndianInt (
                                                 static_cast<const char*> (component.getData()) + 4)
                               + 1;
    productState->setAttribute ("uiScale", scale);

    juce::MemoryBlock rebuilt;
    juce::AudioProcessor::copyXmlToBinary (*productState, rebuilt);
    if (productLength < component.getSize())
        rebuilt.append (static_cast<const char*> (component.getData()) + productLength, component.getSize() - productLength);

    componentNode->deleteAllTextElements();
    componentNode->addTextElement (rebuilt.toBase64Encoding());

    juce::MemoryBlock result;
    juce::AudioProcessor::copyXmlToBinary (*outer, result);
    return result;
}

class TestBundleEditor : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
            GTEST_SKIP() << "opening the editor needs a display";
    }
};

TEST_F (TestBundleEditor, OpensAtTheStoredInterfaceSizeAndIsPhotographed)
{
    const auto folder = corvel::test::artefactFolder();
    const auto baseState = folder.getChildFile ("test-product-state.bin");
    const auto saved = runHost ({ bundle, "--save-state", baseState.getFullPathName() });
    ASSERT_TRUE (saved.succeeded()) << saved.output;

    juce::MemoryBlock hostState;
    ASSERT_TRUE (baseState.loadFileAsData (hostState));

    const struct
    {
        double scale;
        int width, height;
    } cases[] { { 0.75, 615, 465 }, { 1.0, 820, 620 }, { 2.0, 1640, 1240 } };

    const corvel::test::ScopedDisplayLock displayLock;
    ASSERT_TRUE (displayLock.isHeld());

    for (const auto& c : cases)
    {
        const auto percent = juce::String (juce::roundToInt (c.scale * 100.0));
        const auto stateFile = folder.getChildFile ("test-product-state-" + percent + ".bin");
        const auto shot = folder.getChildFile ("test-product-editor-" + percent + ".png");
        const auto state = withUiScale (hostState, c.scale);
        ASSERT_GT (state.getSize(), 0u) << percent;
        ASSERT_TRUE (stateFile.replaceWithData (state.getData(), state.getSize()));
        shot.deleteFile();

        const juce::StringArray arguments { bundle, "--load-state", stateFile.getFullPathName(), "--open-editor", "1",
                                            "--screenshot", shot.getFullPathName() };
        auto run = runHost (arguments);

        // A window manager that is still busy with the windows of other tests may give the first window of a
        // run a size of its own; one more run tells that apart from an editor that opens at the wrong size.
        if (run.succeeded() && (int) run.json["editor"]["width"] != c.width)
            run = runHost (arguments);

        ASSERT_TRUE (run.succeeded()) << run.output;

        const auto editor = run.json["editor"];
        SCOPED_TRACE (juce::JSON::toString (editor, true).toStdString());
        EXPECT_TRUE ((bool) editor["opened"]) << percent;
        EXPECT_TRUE ((bool) editor["resizable"]) << percent;
        EXPECT_EQ ((int) editor["width"], c.width) << percent;
        EXPECT_EQ ((int) editor["height"], c.height) << percent;

        // A window taller than the screen is photographed as far as the screen shows it.
        const auto image = juce::ImageFileFormat::loadFrom (shot);
        ASSERT_TRUE (image.isValid()) << shot.getFullPathName();
        EXPECT_EQ (image.getWidth(), c.width) << percent;
        EXPECT_LE (image.getHeight(), c.height) << percent;

        if (image.getHeight() < c.height)
            continue;

        // The footer's help line runs across the bottom: its row differs from the empty product area above it.
        const auto productPixel = image.getPixelAt (c.width / 2, c.height / 2);
        int differing = 0;
        const auto footerRow = c.height - (int) std::lround (30.0 * c.scale);

        for (int x = 0; x < c.width; ++x)
            differing += image.getPixelAt (x, footerRow) != productPixel ? 1 : 0;

        EXPECT_GT (differing, c.width / 10) << percent;
    }
}

/** The size xdotool sees a window at; empty when it cannot tell. */
juce::Rectangle<int> windowSize (const juce::String& window)
{
    juce::StringPairArray values;

    for (const auto& line : juce::StringArray::fromLines (corvel::test::xdotool ({ "getwindowgeometry", "--shell", window })))
        values.set (line.upToFirstOccurrenceOf ("=", false, false), line.fromFirstOccurrenceOf ("=", false, false));

    return { values["WIDTH"].getIntValue(), values["HEIGHT"].getIntValue() };
}

/** Waits until a window has kept one size for a while, or the time is up; answers the size it last had. */
juce::Rectangle<int> sizeOnceSettled (const juce::String& window, int milliseconds)
{
    constexpr int stepMs = 50, stillSteps = 10;
    auto last = windowSize (window);
    int still = 0;

    for (int waited = 0; waited < milliseconds && still < stillSteps; waited += stepMs)
    {
        juce::Thread::sleep (stepMs);
        const auto now = windowSize (window);
        still = now == last ? still + 1 : 0;
        last = now;
    }

    return last;
}

TEST_F (TestBundleEditor, AWindowResizedByTheWindowManagerTakesTheSizeTheEditorSettlesOn)
{
    // The editor keeps its 820:620 aspect: a window made wider keeps the editor's height, one made taller its width.
    const struct
    {
        int offeredWidth, offeredHeight, width, height;
    } cases[] { { 1000, 620, 820, 620 }, { 1000, 900, 1000, 756 } };

    const corvel::test::ScopedDisplayLock displayLock;
    ASSERT_TRUE (displayLock.isHeld());

    for (const auto& c : cases)
    {
        const auto offered = juce::String (c.offeredWidth) + "x" + juce::String (c.offeredHeight);
        SCOPED_TRACE (offered.toStdString());
        juce::String userFailure;
        juce::Rectangle<int> settledOnScreen;

        // The user resizes the window as the window manager lets it (a corner drag ends the same way), then
        // closes it once it has settled; every wait has its limit, so a window that never settles fails the test.
        std::thread user ([&]
                          {
                              const auto window = corvel::test::waitForEditorWindow();

                              if (window.isEmpty())
                              {
                                  userFailure = "no editor window appeared";
                                  return;
                              }

                              sizeOnceSettled (window, 5000);
                              corvel::test::xdotool ({ "windowsize", window, juce::String (c.offeredWidth),
                                                       juce::String (c.offeredHeight) });
                              settledOnScreen = sizeOnceSettled (window, 10000);
                              corvel::test::closeWindowAsUser (window);
                          });

        const auto run = runHost ({ bundle, "--open-editor", "30" });
        user.join();
        ASSERT_TRUE (userFailure.isEmpty()) << userFailure;
        ASSERT_TRUE (run.succeeded()) << run.output;

        const auto editor = run.json["editor"];
        SCOPED_TRACE (juce::JSON::toString (editor, true).toStdString());
        EXPECT_TRUE ((bool) editor["closedByUser"]) << "the window never settled";

        // The window heard of the size it was given and fitted itself to the editor's answer.
        const auto* fits = editor["windowFits"].getArray();
        ASSERT_NE (fits, nullptr);
        EXPECT_TRUE (std::any_of (fits->begin(), fits->end(), [&] (const juce::var& fit)
                                  {
                                      return (int) fit["offeredWidth"] == c.offeredWidth
                                             && (int) fit["offeredHeight"] == c.offeredHeight;
                                  }));

        // The window, as the X server has it, holds exactly the editor: no strip beside or below it.
        EXPECT_EQ ((int) editor["width"], c.width);
        EXPECT_EQ ((int) editor["height"], c.height);
        EXPECT_EQ ((int) editor["windowWidth"], (int) editor["width"]);
        EXPECT_EQ ((int) editor["windowHeight"], (int) editor["height"]);
        EXPECT_EQ (settledOnScreen.toString(), juce::Rectangle<int> (c.width, c.height).toString());
    }
}
} // namespace
