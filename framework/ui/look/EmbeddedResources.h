#pragma once

#include <juce_core/juce_core.h>

namespace corvel
{
/** Bytes of a file embedded in the plug-in (a font or the logo), looked up by its file name, such as
    "Geist-Regular.ttf". Empty when no such file was embedded.
*/
struct EmbeddedResource
{
    const void* data = nullptr;
    size_t size = 0;

    bool isValid() const noexcept { return data != nullptr && size > 0; }
};

EmbeddedResource embeddedResource (const char* fileName);
} // namespace corvel
