#include "framework/ui/surfaces/RenderedImageBudget.h"

#include "framework/ui/surfaces/PictureCache.h"
#include "framework/ui/surfaces/PlateImageCache.h"
#include "framework/ui/surfaces/PlateRendering.h"
#include "framework/ui/surfaces/ShadowCache.h"

namespace corvel::mirel
{
void releaseRenderedImages()
{
    // A store nothing has made stays unmade: the plates' one would start its workers only to stop them.
    if (auto* plates = PlateImageCache::getInstanceWithoutCreating())
        plates->clear();

    if (auto* shadows = ShadowCache::getInstanceWithoutCreating())
        shadows->clear();

    clearPlateShadowLayers();
    PictureCache::forgetSharedPictures();
}
} // namespace corvel::mirel
