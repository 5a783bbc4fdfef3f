#include "framework/ui/surfaces/MatchCodec.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace corvel::mirel
{
namespace
{
constexpr size_t shortestCopy = 4;
constexpr size_t longestDistance = 65535;
constexpr int hashBits = 16;
constexpr int candidatesTried = 256;      // deeper searches find little more in rendered images
constexpr size_t longEnough = 4096;        // a copy this long is taken without looking for a longer one
constexpr size_t wideMove = 16;            // the decoder moves this many bytes at once where there is room

using Bytes = std::vector<juce::uint8>;

juce::uint32 hashOf (const juce::uint8* p) noexcept
{
    juce::uint32 v;
    std::memcpy (&v, p, sizeof (v));
    return (v * 2654435761u) >> (32 - hashBits);
}

void putCount (Bytes& out, size_t rest)
{
    for (; rest >= 255; rest -= 255)
        out.push_back (255);

    out.push_back (static_cast<juce::uint8> (rest));
}

void putStep (Bytes& out, const juce::uint8* literals, size_t literalCount, size_t distance, size_t copyLength)
{
    const auto literalField = std::min<size_t> (literalCount, 15);
    const auto copyField = copyLength == 0 ? 0 : std::min<size_t> (copyLength - shortestCopy, 15);
    out.push_back (static_cast<juce::uint8> (literalField << 4 | copyField));

    if (literalField == 15)
        putCount (out, literalCount - 15);

    out.insert (out.end(), literals, literals + literalCount);

    if (copyLength == 0)
        return;

    out.push_back (static_cast<juce::uint8> (distance & 0xff));
    out.push_back (static_cast<juce::uint8> (distance >> 8));

    if (copyField == 15)
        putCount (out, copyLength - shortestCopy - 15);
}

/** The longest earlier match of each position, through chains of the positions that share a hash. */
class MatchFinder
{
public:
    MatchFinder (const juce::uint8* bytes, size_t length) : data (bytes), size (length) {}

    /** The length of the longest match at `position` (0 when none is long enough) and its distance back. */
    size_t longest (size_t position, size_t& distance)
    {
        addUpTo (position);

        if (position + shortestCopy > size)
            return 0;

        size_t best = 0;
        auto candidate = heads[hashOf (data + position)];

        // A match that already reaches the end cannot be bettered, and looking on would read past it.
        for (int tried = 0; candidate >= 0 && tried < candidatesTried && position + best < size
                            && position - static_cast<size_t> (candidate) <= longestDistance;
             ++tried)
        {
            const auto from = static_cast<size_t> (candidate);

            if (data[from + best] == data[position + best])
            {
                size_t length = 0;

                while (position + length < size && data[from + length] == data[position + length])
                    ++length;

                if (length > best)
                {
                    best = length;
                    distance = position - from;

                    if (length >= longEnough)
                        break;
                }
            }

            candidate = previous[from % previous.size()];
        }

        return best >= shortestCopy ? best : 0;
    }

private:
    void addUpTo (size_t position)
    {
        for (; added < position && added + shortestCopy <= size; ++added)
        {
            auto& head = heads[hashOf (data + added)];
            previous[added % previous.size()] = head;
            head = static_cast<std::int64_t> (added);
        }

        added = std::max (added, position);
    }

    const juce::uint8* data;
    size_t size, added = 0;
    std::vector<std::int64_t> heads = std::vector<std::int64_t> (size_t { 1 } << hashBits, -1);
    std::vector<std::int64_t> previous = std::vector<std::int64_t> (longestDistance + 1, -1);
};

/** Reads a count's further bytes onto `count`; false when the code ends first. */
bool readCount (const juce::uint8*& in, const juce::uint8* end, size_t& count) noexcept
{
    for (;;)
    {
        if (in == end)
            return false;

        const auto byte = *in++;
        count += byte;

        if (byte != 255)
            return true;
    }
}
} // namespace

juce::MemoryBlock MatchCodec::encode (const void* data, size_t size)
{
    const auto* bytes = static_cast<const juce::uint8*> (data);
    MatchFinder finder (bytes, size);
    Bytes out;
    size_t position = 0, literalsFrom = 0;

    while (position < size)
    {
        size_t distance = 0, nextDistance = 0;
        const auto length = finder.longest (position, distance);

        // A literal is worth it when the match one byte on is longer still.
        if (length == 0 || (length < longEnough && finder.longest (position + 1, nextDistance) > length + 1))
        {
            ++position;
            continue;
        }

        putStep (out, bytes + literalsFrom, position - literalsFrom, distance, length);
        position += length;
        literalsFrom = position;
    }

    // The last literals end the code; a code that ends on a copy needs no step after it.
    if (literalsFrom < size)
        putStep (out, bytes + literalsFrom, size - literalsFrom, 0, 0);

    return { out.data(), out.size() };
}

bool MatchCodec::decode (const void* code, size_t codeSize, void* destination, size_t size) noexcept
{
    const auto* in = static_cast<const juce::uint8*> (code);
    const auto* const inEnd = in + codeSize;
    auto* const start = static_cast<juce::uint8*> (destination);
    auto* const end = start + size;
    auto* out = start;

    while (in < inEnd)
    {
        const auto lead = *in++;
        size_t literals = lead >> 4;

        if (literals == 15 && ! readCount (in, inEnd, literals))
            return false;

        if (literals > static_cast<size_t> (inEnd - in) || literals > static_cast<size_t> (end - out))
            return false;

        // Most runs of literals are short: one wide move, where both sides have room for it, takes any of them.
        if (literals <= wideMove && inEnd - in >= static_cast<std::ptrdiff_t> (wideMove)
            && end - out >= static_cast<std::ptrdiff_t> (wideMove))
            std::memcpy (out, in, wideMove);
        else
            std::memcpy (out, in, literals);

        in += literals;
        out += literals;

        if (in == inEnd)
            break;

        if (inEnd - in < 2)
            return false;

        const auto distance = static_cast<size_t> (in[0]) | static_cast<size_t> (in[1]) << 8;
        in += 2;
        size_t length = (lead & 15u) + shortestCopy;

        if ((lead & 15u) == 15 && ! readCount (in, inEnd, length))
            return false;

        if (distance == 0 || distance > static_cast<size_t> (out - start) || length > static_cast<size_t> (end - out))
            return false;

        const auto* from = out - distance;

        if (distance >= wideMove && static_cast<size_t> (end - out) >= length + wideMove)
        {
            // Wide moves may run past the copy's end (never past the destination's); the next step writes over.
            auto* const copyEnd = out + length;

            do
            {
                std::memcpy (out, from, wideMove);
                out += wideMove;
                from += wideMove;
            } while (out < copyEnd);

            out = copyEnd;
        }
        else
        {
            // An overlapping copy repeats a pattern: each move doubles what there is to copy from.
            while (length > 0)
            {
                const auto run = std::min (length, static_cast<size_t> (out - from));
                std::memcpy (out, from, run);
                out += run;
                length -= run;
            }
        }
    }

    return out == end;
}
} // namespace corvel::mirel
