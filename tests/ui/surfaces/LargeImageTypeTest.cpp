#include "framework/ui/surfaces/LargeImageType.h"

#include "tests/support/GuiHarness.h"

using corvel::mirel::largeImage;

namespace
{
class LargeImageTypeTest : public corvel::test::GuiTest
{
protected:
    /** A drawing that reaches every kind of fill JUCE's renderer has: a gradient, an edge table, an image. */
    static void paintSomething (juce::Image& image, const juce::Image& source)
    {
        juce::Graphics g (image);
        g.setGradientFill (juce::ColourGradient (juce::Colours::red.withAlpha (0.7f), 0.0f, 0.0f, juce::Colours::blue,
                                                 300.0f, 200.0f, false));
        g.fillEllipse (3.3f, 5.7f, 500.0f, 300.0f);
        juce::Path star;
        star.addStar ({ 250.0f, 150.0f }, 7, 40.0f, 140.0f, 0.2f);
        g.setColour (juce::Colours::white.withAlpha (0.3f));
        g.strokePath (star, juce::PathStrokeType (1.5f));
        g.drawImageTransformed (source, juce::AffineTransform::rotation (0.3f).scaled (1.7f).translated (40.0f, 9.5f));
    }
};
} // namespace

TEST_F (LargeImageTypeTest, PaintsAndCopiesLikeJucesSoftwareImagesInEveryFormat)
{
    const juce::Image source (juce::Image::ARGB, 64, 48, true);
    juce::Graphics (source).fillCheckerBoard ({ 64.0f, 48.0f }, 7.0f, 5.0f, juce::Colours::yellow,
                                              juce::Colours::transparentBlack);

    // A large image of each format (odd widths, so rows carry padding) and one too small to be mapped.
    for (const auto& [format, width, height] : { std::tuple { juce::Image::ARGB, 901, 733 },
                                                 { juce::Image::RGB, 1023, 801 },
                                                 { juce::Image::SingleChannel, 2501, 1011 },
                                                 { juce::Image::ARGB, 97, 33 } })
    {
        auto large = largeImage (format, width, height, true);
        juce::Image plain (format, width, height, true);
        EXPECT_TRUE (corvel::test::samePixelBytes (large, plain)) << width << ": cleared";

        paintSomething (large, source);
        paintSomething (plain, source);
        EXPECT_TRUE (corvel::test::samePixelBytes (large, plain)) << width << ": painted";

        // A copy has the same pixels in memory of its own.
        auto copy = large.createCopy();
        EXPECT_TRUE (corvel::test::samePixelBytes (copy, plain)) << width << ": copied";
        copy.clear (copy.getBounds(), juce::Colours::green);
        EXPECT_TRUE (corvel::test::samePixelBytes (large, plain)) << width << ": copy cleared";

        // Pixels read through a bitmap that starts inside the image.
        const juce::Image::BitmapData a (large, 17, 9, 5, 3);
        const juce::Image::BitmapData b (plain, 17, 9, 5, 3);
        EXPECT_EQ (a.getPixelColour (4, 2), b.getPixelColour (4, 2)) << width;
    }
}

TEST_F (LargeImageTypeTest, AnImageNotClearedIsStillWritableEverywhere)
{
    auto image = largeImage (juce::Image::RGB, 1200, 900, false);
    image.clear (image.getBounds(), juce::Colours::orange);
    EXPECT_EQ (image.getPixelAt (1199, 899), juce::Colours::orange);
    EXPECT_EQ (image.getPixelAt (0, 0), juce::Colours::orange);
}
