#include "framework/ui/look/EmbeddedResources.h"

#include "CorvelBinaryData.h"

#include <cstring>

namespace corvel
{
EmbeddedResource embeddedResource (const char* fileName)
{
    // The binary-data generator mangles file names into identifiers; searching by the original name keeps callers
    // independent of that mangling.
    for (int i = 0; i < CorvelBinaryData::namedResourceListSize; ++i)
    {
        const auto* resourceName = CorvelBinaryData::namedResourceList[i];

        if (const auto* original = CorvelBinaryData::getNamedResourceOriginalFilename (resourceName);
            original != nullptr && std::strcmp (original, fileName) == 0)
        {
            int size = 0;
            const auto* data = CorvelBinaryData::getNamedResource (resourceName, size);
            return { data, static_cast<size_t> (juce::jmax (size, 0)) };
        }
    }

    return {};
}
} // namespace corvel
