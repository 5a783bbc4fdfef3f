#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

namespace corvel
{
namespace detail
{
/** The typefaces made from the embedded font files, each parsed once on first use and kept until shutdown. */
class FontCache final : private juce::DeletedAtShutdown
{
public:
    /** Slot order: Geist 0-4, Roboto Condensed 0-1, Inter 0-3, Sedgwick Ave, Sedgwick Ave Display. */
    enum Slot
    {
        geistFirst = 0,
        condensedFirst = 5,
        interFirst = 7,
        sedgwick = 11,
        sedgwickDisplay = 12,
        numSlots = 13
    };

    static FontCache& getInstance();

    /** The typeface of a slot, made from its embedded file on the first request. */
    juce::Typeface::Ptr typeface (int slot);

    ~FontCache() override;

private:
    FontCache() = default;

    std::array<juce::Typeface::Ptr, numSlots> slots;

    static inline FontCache* instance = nullptr;

    JUCE_DECLARE_NON_COPYABLE (FontCache)
};

/** Fills an empty slot from font-file bytes and returns what the slot holds. */
juce::Typeface::Ptr cachedTypeface (juce::Typeface::Ptr& slot, const void* fontData, size_t numBytes);
} // namespace detail

// Weight indices: Geist 0 Regular, 1 Medium, 2 SemiBold, 3 Bold, 4 ExtraBold; Inter 0-3 the same without
// ExtraBold. Out-of-range indices are clamped.

juce::Typeface::Ptr geistTypeface (int index);
juce::Typeface::Ptr condensedTypeface (int index); // 0 Medium, 1 Bold
juce::Typeface::Ptr interTypeface (int index);
juce::Typeface::Ptr handwrittenTypeface (bool display);

/** Geist at a height in pixels.

    JUCE 8.0.6's FontOptions has no OpenType feature switch, so `tabular` cannot select "tnum": digits keep the
    cut's default advances. The flag is kept so callers state their intent where a later library can honour it.
*/
juce::Font geistFont (float height, int weight, bool tabular);

/** Inter; heights below 12.5 px are raised to it, the smallest size at which it stays legible on the mirel glass. */
juce::Font interFont (float height, int weight);

/** Roboto Condensed: Bold for weights above 3, else Medium; the size is scaled to the cut's smaller x-height.
    Its digits are tabular by default, so `tabular` needs no feature switch here.
*/
juce::Font condensedFont (float size, int weight, bool tabular);

/** Sedgwick Ave, or its display cut, for hand-lettered accents. */
juce::Font handwrittenFont (float height, bool display);

/** Headings; weight is CSS-style (400 regular ... 800 extra bold). */
juce::Font titleFont (float size, float weight);

/** Small captions under controls. */
juce::Font captionFont (float size);

/** Numbers, with tabular figures where the font allows. */
juce::Font valueFont (float size, int weight);

/** The plain-text font of the chrome and the controls: Inter at `size` in the mirel skin, Geist 12 % larger in the
    others. Weights 0-3: Regular, Medium, SemiBold, Bold.
*/
juce::Font textFont (float size, int weight);
} // namespace corvel
