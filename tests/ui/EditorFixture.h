#pragma once

#include "framework/ui/chrome/CorvelEditor.h"
#include "framework/ui/look/Theme.h"

#include "tests/support/Artefacts.h"
#include "tests/support/GuiHarness.h"
#include "tests/support/TemporaryHome.h"
#include "tests/support/TestProduct.h"
#include "tests/support/TestProductEditor.h"

#include <memory>
#include <optional>

namespace corvel::test
{
/** A test product with its editor in a temporary home; the forced and product skins are put back afterwards,
    since they are process-wide.
*/
class EditorTest : public GuiTest
{
protected:
    explicit EditorTest (std::optional<Skin> forced = Skin::mirel)
    {
        forcedSkin() = forced;
        productSkin().reset();
    }

    ~EditorTest() override
    {
        editor.reset();
        pumpPendingMessages();
        forcedSkin().reset();
        productSkin().reset();
        Accent accent;
        applySkin (Skin::studio, accent);
    }

    TestProductEditor& open()
    {
        editor = std::make_unique<TestProductEditor> (processor);
        return *editor;
    }

    ScopedTemporaryHome home { "editor-home" };
    TestProduct processor;
    std::unique_ptr<TestProductEditor> editor;
};

/** Writes a picture into the build folder's artefacts, for people to look at; answers whether it was written. */
inline bool keepPicture (const juce::Image& image, const juce::String& fileName)
{
    const auto file = artefactFolder().getChildFile (fileName);
    file.deleteFile();
    juce::FileOutputStream stream (file);
    return stream.openedOk() && juce::PNGImageFormat().writeImageToStream (image, stream);
}

/** Bounds of a child in the content's (base-size) coordinates. */
inline juce::Rectangle<int> inContent (juce::Component& content, juce::Component& child)
{
    return content.getLocalArea (&child, child.getLocalBounds());
}
} // namespace corvel::test
