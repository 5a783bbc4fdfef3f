#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>

namespace corvel::mirel
{
/** A byte coding made to be undone quickly: runs of literal bytes and copies of earlier bytes, with no entropy
    coding. It packs rendered images some fifth larger than deflate does, and gives them back several times
    faster, as each step is a block move rather than a bit-by-bit decode.

    The coded bytes are a series of steps. Each starts with a byte whose high four bits count the literal bytes
    that follow and whose low four bits count the bytes of the copy after them, less four; a count of 15 goes on
    in further bytes, each added until one is not 255. The literals come next, then (unless the step ends the
    bytes) the copy's distance back, two bytes little-endian, and its further count bytes. A copy may overlap
    what it copies, to repeat a short pattern.
*/
struct MatchCodec
{
    /** The coded form of the bytes; the same bytes always give the same code. */
    static juce::MemoryBlock encode (const void* data, size_t size);

    /** Decodes into exactly `size` bytes at `destination`. False when the code is damaged or does not make
        exactly that many bytes; it never reads past the code's end nor writes past the destination's.
    */
    static bool decode (const void* code, size_t codeSize, void* destination, size_t size) noexcept;
};
} // namespace corvel::mirel
