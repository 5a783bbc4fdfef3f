// The host state blob: what a host hands setStateInformation, read as the processor reads it (its
// binary form, the screened XML, the tree), and every tree read written and read again as
// getStateInformation and the next load would.

#include "FuzzSupport.h"

#include "framework/files/SafeXml.h"

#include <limits>

namespace
{
// The round trip's text may grow to a few times the input (characters written as references);
// only inputs whose written form surely stays within the document limit are held to it.
constexpr std::size_t maxRoundTripBytes = corvel::SafeXml::maxDocumentBytes / 8;
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    using corvel::SafeXml;
    using corvel::fuzz::expect;

    if (size > static_cast<std::size_t> (std::numeric_limits<int>::max()))
        return -1;

    const auto xml = SafeXml::parseStateBlob (data, static_cast<int> (size));

    if (xml == nullptr)
        return 0;

    const auto tree = SafeXml::toValueTree (*xml);

    if (! tree.isValid() || size > maxRoundTripBytes)
        return 0;

    const auto written = tree.createXml();
    expect (written != nullptr, "a tree that was read can be written");

    const auto blob = SafeXml::makeStateBlob (*written);
    const auto reread = SafeXml::parseStateBlob (blob.getData(), static_cast<int> (blob.getSize()));
    expect (reread != nullptr, "a state that was written can be read again");
    expect (SafeXml::toValueTree (*reread).isEquivalentTo (tree), "a state reads back as it was written");
    return 0;
}
