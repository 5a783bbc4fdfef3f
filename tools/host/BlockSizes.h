#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace corvel::host
{
/** The sequence of block sizes the host feeds: fixed ("512"), a cycled list ("64,480,1")
    or seeded random sizes in a closed range ("random:1:1024:7"). */
class BlockSizes
{
public:
    /** Returns false and fills error when the spec cannot be read. */
    bool parse (const juce::String& spec, juce::String& error);

    int next() noexcept;
    int maximum() const noexcept { return largest; }

private:
    std::vector<int> cycle;
    size_t position = 0;
    bool random = false;
    int smallest = 512, largest = 512;
    juce::Random generator;
};
}
