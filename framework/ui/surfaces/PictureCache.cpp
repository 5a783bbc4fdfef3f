#include "framework/ui/surfaces/PictureCache.h"

#include "framework/ui/surfaces/LargeImageType.h"
#include "framework/ui/surfaces/PlateScaleState.h"
#include "framework/ui/surfaces/RenderedImageBudget.h"

#include <cmath>
#include <list>
#include <utility>
#include <vector>

namespace corvel::mirel
{
namespace
{
constexpr float scaleTolerance = 0.001f; // a picture is copied pixel for pixel only at its own scale
constexpr float largestScale = 8.0f;     // beyond this a picture costs more memory than it saves time
constexpr float offsetTolerance = 0.01f; // device pixels: less moves no edge by a level

/** A picture being painted: its graphics, the component it shows and where its pixel grid lies. */
struct Surface
{
    const juce::Graphics* graphics;
    const juce::Component* owner;
    juce::Point<int> areaOrigin; // component units
    float scale;                 // image pixels per component unit
    juce::Point<float> offset;   // image pixels from the image's corner to the area's
};

/** The pictures being painted now, innermost last: a picture may be painted while another one is. */
std::vector<Surface>& surfacesBeingPainted()
{
    static std::vector<Surface> surfaces;
    return surfaces;
}

size_t imageBytes (const juce::Image& image)
{
    return static_cast<size_t> (image.getWidth()) * static_cast<size_t> (image.getHeight())
           * static_cast<size_t> (image.getFormat() == juce::Image::RGB ? 3 : 4);
}

/** The pictures every editor of the process shares, the least recently used dropped when the budget is spent. */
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
        bytes.add (imageBytes (image));

        while (RenderedImageBudget::isSpent() && pictures.size() > 1)
        {
            bytes.remove (imageBytes (pictures.back().second));
            pictures.pop_back();
        }
    }

    void clear()
    {
        pictures.clear();
        bytes.clear();
    }

private:
    SharedPictures() = default;

    std::list<std::pair<juce::String, juce::Image>> pictures; // most recently used first
    RenderedImageBudget::StoredBytes bytes;

    static inline SharedPictures* instance = nullptr;
};
} // namespace

PictureCache::ScopedSurface::ScopedSurface (const juce::Graphics& graphics, const juce::Component& owner,
                                            juce::Point<int> areaOrigin, float pixelsPerUnit, juce::Point<float> offset)
{
    surfacesBeingPainted().push_back ({ &graphics, &owner, areaOrigin, pixelsPerUnit, offset });
}

PictureCache::ScopedSurface::~ScopedSurface()
{
    surfacesBeingPainted().pop_back();
}

juce::Point<float> PictureCache::deviceOrigin (const juce::Graphics& g, const juce::Component& component)
{
    const auto& surfaces = surfacesBeingPainted();

    for (auto it = surfaces.rbegin(); it != surfaces.rend(); ++it)
        if (it->graphics == &g)
            return (it->owner->getLocalPoint (&component, juce::Point<float>()) - it->areaOrigin.toFloat()) * it->scale
                   + it->offset;

    // In the window. Between the component and the window there may be a scaling transform (an editor scaled
    // by its host), so the device scale per unit of the top-level component is the context's device scale
    // divided by that transform's scale.
    const auto* top = component.getTopLevelComponent();

    if (top == nullptr)
        return {};

    const auto deviceScale = juce::jmax (g.getInternalContext().getPhysicalPixelScaleFactor(), 0.01f);
    const auto origin = top->getLocalPoint (&component, juce::Point<float>());
    const auto unit = top->getLocalPoint (&component, juce::Point<float> (1.0f, 0.0f)).x - origin.x;
    return origin * (unit > 0.0f ? deviceScale / unit : deviceScale);
}

juce::Point<float> PictureCache::subPixelOffset (const juce::Graphics& g, const juce::Component& component,
                                                 juce::Rectangle<int> area, float deviceScale)
{
    const auto corner = deviceOrigin (g, component) + area.getPosition().toFloat() * deviceScale;
    return { corner.x - std::floor (corner.x), corner.y - std::floor (corner.y) };
}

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

    const auto* editor = component.findParentComponentOfClass<PlateScaleState>();
    return editor == nullptr || ! editor->liveResize;
}

bool PictureCache::matches (juce::Rectangle<int> area, float deviceScale, juce::Point<float> offset,
                            std::uint64_t key) const noexcept
{
    return image.isValid() && area == pictureArea && std::abs (scale - deviceScale) <= scaleTolerance
           && std::abs (offset.x - pictureOffset.x) <= offsetTolerance
           && std::abs (offset.y - pictureOffset.y) <= offsetTolerance && pictureKey == key;
}

void PictureCache::makeImage (juce::Rectangle<int> area, float deviceScale, juce::Point<float> offset,
                              std::uint64_t key)
{
    pictureArea = area;
    pictureOffset = offset;
    scale = deviceScale;
    pictureKey = key;

    const auto extent = [deviceScale] (int units, float unitOffset)
    {
        return static_cast<float> (units) * deviceScale + unitOffset;
    };
    const auto onWholePixel = [] (float pixels)
    {
        return std::abs (pixels - std::round (pixels)) <= offsetTolerance;
    };
    const auto right = extent (area.getWidth(), offset.x), bottom = extent (area.getHeight(), offset.y);
    const auto pixelWidth = juce::jmax (1, static_cast<int> (std::ceil (right - offsetTolerance)));
    const auto pixelHeight = juce::jmax (1, static_cast<int> (std::ceil (bottom - offsetTolerance)));

    // An area whose edges fall between pixels leaves its edge pixels partly covered: only an alpha channel lets
    // them blend with what lies under the picture as painting straight would, so only an area on whole pixels
    // is kept without one.
    const auto withoutAlpha = opaque && onWholePixel (offset.x) && onWholePixel (offset.y) && onWholePixel (right)
                              && onWholePixel (bottom);
    const auto format = withoutAlpha ? juce::Image::RGB : juce::Image::ARGB;

    // A picture of the same pixel size reuses its image, cleared: painting leaves earlier pixels under whatever
    // is transparent, and at fractional scales the last column is only partly covered. A shared one is left to
    // the editors still copying it.
    if (image.isValid() && image.getWidth() == pixelWidth && image.getHeight() == pixelHeight
        && image.getFormat() == format && image.getReferenceCount() == 1)
        image.clear (image.getBounds());
    else
        image = largeImage (format, pixelWidth, pixelHeight, true);
}

void PictureCache::blit (juce::Graphics& g) const
{
    // The image's corner lies on the whole device pixel at or before the area's corner, so its pixels are
    // copied onto the surface's pixels one for one. The picture was clipped to its area as it was painted, so
    // the copy needs no clip of its own, which would cover the partly covered edge pixels a second time; and it
    // is always copied whole.
    const juce::Graphics::ScopedSaveState state (g);
    g.setOpacity (1.0f);
    g.drawImageTransformed (image,
                            juce::AffineTransform::scale (1.0f / scale)
                                .translated (pictureArea.getPosition().toFloat() - pictureOffset / scale),
                            false);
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
                                      juce::Point<float> offset, std::uint64_t key) const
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
         << juce::String (origin.y, 4) << "x" << juce::String (unit, 6) << "+" << juce::String (offset.x, 3) << ","
         << juce::String (offset.y, 3);
    return text;
}

bool PictureCache::adoptShared (juce::Component& component, juce::Rectangle<int> area, float deviceScale,
                                juce::Point<float> offset, std::uint64_t key)
{
    if (sharedAs == nullptr)
        return false;

    auto found = SharedPictures::getInstance().find (sharedKey (component, area, deviceScale, offset, key));

    if (! found.isValid())
        return false;

    image = std::move (found);
    pictureArea = area;
    scale = deviceScale;
    pictureOffset = offset;
    pictureKey = key;
    ++renderCount;
    return true;
}

void PictureCache::share (juce::Component& component) const
{
    if (sharedAs != nullptr)
        SharedPictures::getInstance().add (sharedKey (component, pictureArea, scale, pictureOffset, pictureKey), image);
}
} // namespace corvel::mirel
