/*
 * Reads a block-size spec into either a seeded random range or a list that is cycled, and `next()`
 * then hands out sizes in that mode. `parse` clears the list and the position first, so a second
 * parse starts afresh.
 */
#include "BlockSizes.h"

namespace corvel::host
{
bool BlockSizes::parse (const juce::String& spec, juce::String& error)
{
    // Only digits are accepted after trimming, and the value must be above zero, so "0", "-4" and
    // "1.5" all fail.
    const auto positive = [] (const juce::String& text) { return text.trim().containsOnly ("0123456789") && text.getIntValue() > 0; };
    cycle.clear();
    position = 0;

    if (spec.startsWith ("random:"))
    {
        // The fields are what follows the first colon: "random:1:1024:7" gives 1, 1024 and 7.
        const auto fields = juce::StringArray::fromTokens (spec.fromFirstOccurrenceOf (":", false, false), ":", {});

        if (fields.size() < 2 || fields.size() > 3 || ! positive (fields[0]) || ! positive (fields[1])
            || fields[0].getIntValue() > fields[1].getIntValue())
        {
            error = "--blocks: expected random:MIN:MAX[:SEED], got " + spec;
            return false;
        }

        random = true;
        smallest = fields[0].getIntValue();
        largest = fields[1].getIntValue();
        // Without a seed the seed is 1, so runs repeat exactly.
        generator.setSeed (fields.size() == 3 ? fields[2].getLargeIntValue() : 1);
        return true;
    }

    for (auto& token : juce::StringArray::fromTokens (spec, ",", {}))
    {
        if (! positive (token))
        {
            error = "--blocks: not a block size: " + token;
            return false;
        }

        cycle.push_back (token.getIntValue());
    }

    if (cycle.empty())
    {
        error = "--blocks: no block size given";
        return false;
    }

    random = false;
    largest = *std::max_element (cycle.begin(), cycle.end());
    smallest = *std::min_element (cycle.begin(), cycle.end());
    return true;
}

int BlockSizes::next() noexcept
{
    if (random)
        return smallest + generator.nextInt (largest - smallest + 1);

    const auto size = cycle[position];
    // The list wraps around: "64,480,1" gives 64, 480, 1, 64, and so on.
    position = (position + 1) % cycle.size();
    return size;
}
}
