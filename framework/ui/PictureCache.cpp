#include "framework/ui/PictureCache.h"

#include "framework/ui/CorvelEditor.h"
#include "framework/ui/Plates.h"

#include <cmath>
#include <list>
#include <utility>

namespace corvel::mirel
{
namespace
{
constexpr float scaleTolerance = 0.001f; // a picture is copied pixel for pixel only at its own scale
constexpr float largestScale = 8.0f;     // beyond this a picture costs more memory than it saves time
constexpr size_t sharedByteLimit = size_t { 32 } << 20;

size_t imageBytes (const juce::Image& image)
{
    return static_cast<size_t> (image.getWidth()) * static_cast<size_t> (image.getHeight())
           * static_cast<size_t> (image.getFormat() == juce::Image::RGB ? 3 : 4);
}

/** The pictures every editor of the process shares, the least recently used dropped beyond the byte limit. */
class SharedPictures final : private juce::DeletedAtShutdown
{
public:
    static SharedPictures& getInstance()
    {
        if (instance == nullptr)
            instance = new SharedPictures();

        return *instance;
    }

    ~SharedPictures() override { instance = nullptr; }

    juce::Image find (const juce::String& key)
    {
        for (auto it = pictures.begin(); it != pictures.end(); ++it)
            if (it->first == key)
            {
                pictures.splice (pictures.begin(), pictures, it);
                return pictures.front().second;
            }

        return {};
    }

    void add (const juce::String& key, const juce::Image& image)
    {
        pictures.emplace_front (key, image);
        bytes += imageBytes (image);

        while (bytes > sharedByteLimit && pictures.size() > 1)
        {
            bytes -= imageBytes (pictures.back().second);
            pictures.pop_back();
        }
    }

    void clear()
    {
        pictures.clear();
        bytes = 0;
    }

private:
    SharedPictures() = default;

    std::list<std::pair<juce::String, juce::Image>> pictures; // most recently used first
    size_t bytes = 0;

    static inline SharedPictures* instance = nullptr;
};
} // namespace

std::uint64_t PictureCache::makeKey (std::initializer_list<std::int64_t> values) noexcept
{
    // FNV-1a over the values' bytes.
    std::uint64_t hash = 0xcbf29ce484222325ull;

    for (const auto value : values)
        for (int byte = 0; byte < 8; ++byte)
            hash = (hash ^ ((static_cast<std::uint64_t> (value) >> (8 * byte)) & 0xffu)) * 0x100000001b3ull;

    return hash;
}

bool PictureCache::isCacheable (juce::Component& component, juce::Rectangle<int> area, float deviceScale)
{
    if (! (deviceScale > 0.0f) || deviceScale > largestScale || area.isEmpty())
        return false;

    const auto* editor = component.findParentComponentOfClass<CorvelEditor>();
    return editor == nullptr || ! editor->liveResize;
}

bool PictureCache::matches (juce::Rectangle<int> area, float deviceScale, std::uint64_t key) const noexcept
{
    return image.isValid() && area == pictureArea && std::abs (scale - deviceScale) <= scaleTolerance
           && pictureKey == key;
}

void PictureCache::makeImage (juce::Rectangle<int> area, float deviceScale, std::uint64_t key)
{
    pictureArea = area;
    scale = deviceScale;
    pictureKey = key;

    const auto pixels = [deviceScale] (int units)
    {
        return juce::jmax (1, static_cast<int> (std::ceil (static_cast<float> (units) * deviceScale)));
    };
    const auto pixelWidth = pixels (area.getWidth());
    const auto pixelHeight = pixels (area.getHeight());

    // A picture of the same pixel size reuses its image, cleared: painting leaves earlier pixels under whatever
    // is transparent, and at fractional scales the last column is only partly covered. A shared one is left to
    // the editors still copying it.
    if (image.isValid() && image.getWidth() == pixelWidth && image.getHeight() == pixelHeight
        && image.getReferenceCount() == 1)
        image.clear (image.getBounds());
    else
        image = juce::Image (opaque ? juce::Image::RGB : juce::Image::ARGB, pixelWidth, pixelHeight, true);
}

void PictureCache::blit (juce::Graphics& g, juce::Component& component) const
{
    const juce::Graphics::ScopedSaveState state (g);
    g.reduceClipRegion (pictureArea);
    drawImageSnapped (g, component, image, pictureArea.getPosition().toFloat(), scale);
}
} // namespace corvel::mirel

namespace corvel::mirel
{
void PictureCache::forgetSharedPictures()
{
    SharedPictures::getInstance().clear();
}

juce::Image PictureCache::findSharedPicture (const juce::String& key)
{
    return SharedPictures::getInstance().find (key);
}

void PictureCache::sharePicture (const juce::String& key, const juce::Image& picture)
{
    SharedPictures::getInstance().add (key, picture);
}

juce::String PictureCache::sharedKey (juce::Component& component, juce::Rectangle<int> area, float deviceScale,
                                      std::uint64_t key) const
{
    // Snapped images inside a picture land on the window's device pixels, so where the component sits in its
    // window counts too.
    const auto* top = component.getTopLevelComponent();
    const auto origin = top != nullptr ? top->getLocalPoint (&component, juce::Point<float>()) : juce::Point<float>();
    const auto unit = top != nullptr ? top->getLocalPoint (&component, juce::Point<float> (1.0f, 0.0f)).x - origin.x
                                     : 1.0f;

    juce::String text;
    text << sharedAs << (opaque ? "/rgb/" : "/argb/") << juce::String (static_cast<juce::int64> (key)) << "/"
         << area.toString() << "@" << juce::String (deviceScale, 4) << "/" << juce::String (origin.x, 4) << ","
         << juce::String (origin.y, 4) << "x" << juce::String (unit, 6);
    return text;
}

bool PictureCache::adoptShared (juce::Component& component, juce::Rectangle<int> area, float deviceScale,
                                std::uint64_t key)
{
    if (sharedAs == nullptr)
        return false;

    auto found = SharedPictures::getInstance().find (sharedKey (component, area, deviceScale, key));

    if (! found.isValid())
        return false;

    image = std::move (found);
    pictureArea = area;
    scale = deviceScale;
    pictureKey = key;
    ++renderCount;
    return true;
}

void PictureCache::share (juce::Component& component) const
{
    if (sharedAs != nullptr)
        SharedPictures::getInstance().add (sharedKey (component, pictureArea, scale, pictureKey), image);
}
} // namespace corvel::mirel
