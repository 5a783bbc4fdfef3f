#pragma once

#include <juce_graphics/juce_graphics.h>
#include <juce_events/juce_events.h>

#include "framework/ui/surfaces/RenderedImageBudget.h"

#include <unordered_map>

namespace corvel::mirel
{
/** The process-wide store of rendered drop shadows, shared by every control whose shape, sub-pixel phase, colour,
    blur and offset match. Controls draw their shadows from here on every paint, so the store is bounded by its
    number of shadows, not by the RenderedImageBudget, in which its bytes count all the same. Message thread only:
    nothing here is locked.
*/
class ShadowCache final : private juce::DeletedAtShutdown
{
public:
    /** The map is emptied before a new shadow is added once it holds more than this many. */
    static constexpr size_t maxEntries = 256;

    static ShadowCache& getInstance();

    /** The store if anything made it, else nullptr. */
    static ShadowCache* getInstanceWithoutCreating() noexcept { return instance; }
    ~ShadowCache() override;

    /** The image stored under a key, or null. */
    const juce::Image* find (const juce::String& key) const;

    /** Stores an image, emptying the map first when it holds more than maxEntries. */
    const juce::Image& add (const juce::String& key, juce::Image image);

    size_t size() const noexcept { return shadows.size(); }
    size_t storedBytes() const noexcept { return bytes.get(); }
    void clear();

private:
    ShadowCache();

    std::unordered_map<juce::String, juce::Image> shadows;
    RenderedImageBudget::StoredBytes bytes;

    static inline ShadowCache* instance = nullptr;

    JUCE_DECLARE_NON_COPYABLE (ShadowCache)
};

/** The cache key of a shadow: the caller's text, the shape's size and quarter-pixel phase, colour, blur and offset. */
juce::String shadowKey (const juce::Path& path, juce::Colour colour, int radius, juce::Point<int> offset,
                        const juce::String& keyText);

/** Draws the juce::DropShadow of a path from the process-wide cache, rendering it on the first use of its key.
    The radius must be above 0.
*/
void drawCachedShadow (juce::Graphics& g, const juce::Path& path, juce::Colour colour, int radius,
                       juce::Point<int> offset, const juce::String& keyText);
} // namespace corvel::mirel
