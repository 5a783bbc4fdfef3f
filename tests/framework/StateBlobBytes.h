#pragma once

#include <juce_core/juce_core.h>

#include <string>

namespace corvel::test
{
/** A state blob as the processor writes one ("VC2!", the text's length, the text, a zero), built by hand around
    any bytes: the library's own writer would need the document parsed first. */
inline juce::MemoryBlock stateBlobOfBytes (const std::string& bytes)
{
    juce::MemoryOutputStream out;
    out.writeInt (0x21324356); // "VC2!"
    out.writeInt (static_cast<int> (bytes.size()));
    out.write (bytes.data(), bytes.size());
    out.writeByte (0);
    return out.getMemoryBlock();
}
} // namespace corvel::test
