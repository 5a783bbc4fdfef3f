// A preset file, read as the preset manager reads the user's Default preset (the whole file, from
// its place in the preset root) and as the preset list reads a user preset's description (the
// head of the file in the "Presets" folder); every tree read is saved and read again, as a preset
// saved from what a file held.

#include "FuzzSupport.h"

#include "framework/files/ConfinedFiles.h"
#include "framework/files/FileMoves.h"
#include "framework/files/SafeXml.h"
#include "framework/files/UserFolders.h"
#include "framework/presets/PresetScanCache.h"

namespace
{
struct PresetFolders
{
    juce::File root = corvel::UserFolders::documents().getChildFile ("Tamsel Engineering").getChildFile ("Zephra");
    juce::File presets = root.getChildFile ("Presets");
    juce::File defaultPreset = root.getChildFile ("Default.corvelpreset");
    juce::File userPreset = presets.getChildFile ("Fuzzed.corvelpreset");
    juce::Array<juce::File> confinement { root, presets };
};

const PresetFolders& presetFolders()
{
    static const PresetFolders folders;
    return folders;
}

void readDefaultPreset (const PresetFolders& folders)
{
    using corvel::SafeXml;
    using corvel::fuzz::expect;

    const auto xml = SafeXml::parseFile (folders.defaultPreset, folders.confinement);

    if (xml == nullptr)
        return;

    const auto tree = SafeXml::toValueTree (*xml);

    if (! tree.isValid())
        return;

    const auto written = tree.createXml();
    expect (written != nullptr && corvel::writeXmlReplacing (*written, folders.defaultPreset),
            "a preset that was read can be saved");

    const auto reread = SafeXml::parseFile (folders.defaultPreset, folders.confinement);
    expect (reread != nullptr, "a saved preset can be read again");
    expect (SafeXml::toValueTree (*reread).isEquivalentTo (tree), "a preset reads back as it was saved");
}

void describeUserPreset (const PresetFolders& folders)
{
    auto& cache = corvel::PresetScanCache::getInstance();

    // The cache would skip a file whose stamp looks unchanged, as a rewrite within the same tick can.
    cache.clear();
    cache.describe (folders.presets, { folders.userPreset }, corvel::ConfinedFolders (folders.confinement));
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    corvel::fuzz::useTemporaryHome();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    const auto& folders = presetFolders();

    corvel::fuzz::writeInput (folders.defaultPreset, data, size);
    readDefaultPreset (folders);

    corvel::fuzz::writeInput (folders.userPreset, data, size);
    describeUserPreset (folders);
    return 0;
}
