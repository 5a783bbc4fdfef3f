/*
 * Turns the embedded font files into shared typefaces and builds the fonts the skins use from
 * them. A lazily made FontCache holds one typeface per slot and fills a slot from its embedded
 * bytes on first request. The per-family accessors clamp a weight index into that family's slot
 * range. The role fonts (title, caption, value, text) choose the condensed or Inter family in the
 * mirel skin and a scaled Geist otherwise, reading the skin again on every call, so callers name
 * only a role and a size.
 */
#include "framework/ui/look/Fonts.h"

#include "framework/ui/look/EmbeddedResources.h"
#include "framework/ui/look/Theme.h"

namespace corvel
{
namespace
{
constexpr int geistCuts = 5;
constexpr int condensedCuts = 2;
constexpr int interCuts = 4;

// These scales turn a caller's nominal size into the height each family is given; for example a
// text size of 20 becomes a Geist height of 22.4, and a condensed size of 10 becomes 13.55.
constexpr float interMinimumHeight = 12.5f;
constexpr float condensedSizeScale = 1.355f;
constexpr float condensedKerning = 0.02f;
constexpr float geistTextScale = 1.12f;
constexpr float geistValueScale = 1.08f;
constexpr float captionKerning = 0.01f;
constexpr float smallSizeLimit = 13.0f;
constexpr float smallSizeFloor = 11.0f;

// The kerning factor is a fraction of the font height: 0 keeps the cut's normal spacing, positive
// values spread letters apart and negative ones draw them together.
juce::Font makeFont (juce::Typeface::Ptr typeface, float height, float kerning = 0.0f)
{
    return juce::Font (juce::FontOptions (typeface).withHeight (height).withKerningFactor (kerning));
}

/** Captions and values below 13 px grow by one pixel, but never below 11 px, so small texts stay readable. */
float smallTextSize (float size)
{
    // For example 10 becomes 11, 8 is raised to the 11 floor, 12 becomes 13, and 13 or more passes
    // unchanged.
    return size < smallSizeLimit ? juce::jmax (size + 1.0f, smallSizeFloor) : size;
}
} // namespace

namespace detail
{
// Made on the first call and kept in a static pointer; DeletedAtShutdown deletes it at shutdown,
// and the destructor clears the pointer so a later call makes a new cache rather than reaching a
// deleted one.
FontCache& FontCache::getInstance()
{
    if (instance == nullptr)
        instance = new FontCache();

    return *instance;
}

FontCache::~FontCache()
{
    instance = nullptr;
}

juce::Typeface::Ptr FontCache::typeface (int slot)
{
    // Built on first use: the file-name lookup walks the embedded resource list once per process.
    static const auto files = []
    {
        // The names must follow the Slot enum's order, because slot i is filled from names[i].
        constexpr const char* names[numSlots] {
            "Geist-Regular.ttf",         "Geist-Medium.ttf",         "Geist-SemiBold.ttf",
            "Geist-Bold.ttf",            "Geist-ExtraBold.ttf",      "RobotoCondensed-Medium.ttf",
            "RobotoCondensed-Bold.ttf",  "Inter-Regular.ttf",        "Inter-Medium.ttf",
            "Inter-SemiBold.ttf",        "Inter-Bold.ttf",           "SedgwickAve-Regular.ttf",
            "SedgwickAveDisplay-Regular.ttf",
        };

        std::array<EmbeddedResource, numSlots> result;
        for (size_t i = 0; i < result.size(); ++i)
            result[i] = embeddedResource (names[i]);
        return result;
    }();

    // A bad slot stops debug builds; release builds clamp it instead, so slot 20 is served as slot
    // 12.
    jassert (juce::isPositiveAndBelow (slot, static_cast<int> (numSlots)));
    const auto index = static_cast<size_t> (juce::jlimit (0, numSlots - 1, slot));
    return cachedTypeface (slots[index], files[index].data, files[index].size);
}

// An empty slot is filled at most once when bytes exist; if the file is absent or creation yields
// nothing, the slot stays null, null is returned and the next request tries again.
juce::Typeface::Ptr cachedTypeface (juce::Typeface::Ptr& slot, const void* fontData, size_t numBytes)
{
    if (slot == nullptr && fontData != nullptr && numBytes > 0)
        slot = juce::Typeface::createSystemTypefaceFor (fontData, numBytes);

    return slot;
}
} // namespace detail

juce::Typeface::Ptr geistTypeface (int index)
{
    // Index 7 is clamped to 4, giving slot 4; index -1 gives slot 0.
    return detail::FontCache::getInstance().typeface (detail::FontCache::geistFirst
                                                      + juce::jlimit (0, geistCuts - 1, index));
}

juce::Typeface::Ptr condensedTypeface (int index)
{
    // With two cuts, any index above 1 selects slot 6 and any below 0 selects slot 5.
    return detail::FontCache::getInstance().typeface (detail::FontCache::condensedFirst
                                                      + juce::jlimit (0, condensedCuts - 1, index));
}

juce::Typeface::Ptr interTypeface (int index)
{
    return detail::FontCache::getInstance().typeface (detail::FontCache::interFirst
                                                      + juce::jlimit (0, interCuts - 1, index));
}

juce::Typeface::Ptr handwrittenTypeface (bool display)
{
    return detail::FontCache::getInstance().typeface (display ? detail::FontCache::sedgwickDisplay
                                                              : detail::FontCache::sedgwick);
}

juce::Font geistFont (float height, int weight, bool tabular)
{
    juce::ignoreUnused (tabular);
    return makeFont (geistTypeface (weight), height);
}

juce::Font interFont (float height, int weight)
{
    return makeFont (interTypeface (weight), juce::jmax (height, interMinimumHeight));
}

juce::Font condensedFont (float size, int weight, bool tabular)
{
    juce::ignoreUnused (tabular);
    // Weights 0 to 3 all pick cut 0 and 4 or more pick cut 1; a size of 12 becomes a height of
    // 16.26.
    return makeFont (condensedTypeface (weight > 3 ? 1 : 0), size * condensedSizeScale, condensedKerning);
}

juce::Font handwrittenFont (float height, bool display)
{
    return makeFont (handwrittenTypeface (display), height);
}

juce::Font titleFont (float size, float weight)
{
    // Maps a CSS-style weight to a cut index at the midpoints between hundreds: 400 gives 0, 600
    // gives 2, 700 gives 3 and 800 gives 4.
    const int index = weight < 450.0f ? 0 : weight < 550.0f ? 1 : weight < 650.0f ? 2 : weight < 750.0f ? 3 : 4;

    // In mirel only index 4 reaches the bold condensed cut, so a weight of 700 still draws in
    // Medium.
    if (isSkin (Skin::mirel))
        return condensedFont (size, index, false);

    // Heavier Geist cuts run wide at heading sizes; they are tracked tighter than the lighter ones.
    const float kerning = index <= 2 ? -0.005f : -0.025f;
    // For example size 20 at weight 700 becomes Geist Bold at 22.4 px tracked at -0.025.
    return geistFont (size * geistTextScale, index, false).withExtraKerningFactor (kerning);
}

juce::Font captionFont (float size)
{
    // The small-size floor comes before either skin's scaling: a caption of 10 becomes 11, then
    // 12.32 px of Geist Medium, or 14.905 px of condensed Medium in mirel.
    size = smallTextSize (size);

    if (isSkin (Skin::mirel))
        return condensedFont (size, 2, false);

    return geistFont (size * geistTextScale, 1, false).withExtraKerningFactor (captionKerning);
}

juce::Font valueFont (float size, int weight)
{
    size = smallTextSize (size);

    if (isSkin (Skin::mirel))
        return condensedFont (size, weight, true);

    return geistFont (size * geistValueScale, weight, true);
}

juce::Font textFont (float size, int weight)
{
    // Inter's 12.5 px floor applies in mirel, so a size of 11 draws at 12.5 there, while the other
    // skins draw it as 12.32 px of Geist.
    if (isSkin (Skin::mirel))
        return interFont (size, weight);

    return geistFont (size * geistTextScale, weight, false);
}
} // namespace corvel
