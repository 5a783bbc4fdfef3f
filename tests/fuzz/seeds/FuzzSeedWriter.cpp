// Writes the seed corpora of the readers' fuzz targets (tests/fuzz/corpus) with the plug-in's own
// writers: host states, a user preset and the Default preset, a favourites file and a settings
// file, each as the plug-in saves it. Usage: zephra_fuzz_seeds CORPUS_FOLDER

#include "framework/files/Settings.h"
#include "plugin/ZephraProcessor.h"
#include "support/TemporaryHome.h"

#include <cstdio>
#include <cstdlib>

namespace
{
void copyInto (const juce::File& source, const juce::File& folder, const juce::String& name)
{
    if (! folder.createDirectory().wasOk() || ! source.copyFileTo (folder.getChildFile (name)))
    {
        std::fprintf (stderr, "could not copy %s\n", source.getFullPathName().toRawUTF8());
        std::exit (1);
    }
}

void writeState (zephra::ZephraProcessor& processor, const juce::File& folder, const juce::String& name)
{
    juce::MemoryBlock blob;
    processor.getStateInformation (blob);

    if (! folder.createDirectory().wasOk()
        || ! folder.getChildFile (name).replaceWithData (blob.getData(), blob.getSize()))
    {
        std::fprintf (stderr, "could not write %s\n", name.toRawUTF8());
        std::exit (1);
    }
}

void writeSeeds (const juce::File& corpus)
{
    zephra::ZephraProcessor processor;
    auto& presets = processor.presetManager;
    const auto stateFolder = corpus.getChildFile ("StateBlob");
    const auto presetFolder = corpus.getChildFile ("PresetFile");

    writeState (processor, stateFolder, "new-instance");

    // A state with everything a saved state can hold: a preset's name, an interface size, a finish,
    // and the other A/B slot filled.
    presets.loadPreset (0);
    processor.abCompare.copyToOther();
    presets.step (1);
    processor.parameters.state.setProperty ("uiScale", 1.5, nullptr);
    processor.parameters.state.setProperty ("mirelFinish", 1, nullptr);
    writeState (processor, stateFolder, "preset-with-both-slots");

    processor.parameters.getParameter ("cutoff")->setValueNotifyingHost (0.123f);
    presets.saveAsDefault();
    copyInto (presets.getDefaultFile(), presetFolder, "default-preset");

    // A description with markup characters and text beyond ASCII, as a user types it.
    const auto description = juce::String (
        juce::CharPointer_UTF8 ("Warm & <round>, \"quoted\", caf\xc3\xa9 \xe2\x80\x94 \xf0\x9f\x8e\x9b"));
    presets.saveUserPreset (juce::String (juce::CharPointer_UTF8 ("Bass: D\xc3\xa9"
                                                                  "ep?")),
                            description);
    copyInto (presets.getUserPresetFolder().getChildFile (presets.getCurrentName() + ".corvelpreset"), presetFolder,
              "user-preset");

    const auto favouritesFolder = corpus.getChildFile ("Favourites");
    presets.writeFavourites();
    copyInto (presets.getFavouritesFile(), favouritesFolder, "no-favourites");

    for (int i = 0; i < presets.getNumEntries(); ++i)
        if (i == 1 || ! presets.getEntries()[(size_t) i].isFactory)
            presets.setFavourite (i, true);

    copyInto (presets.getFavouritesFile(), favouritesFolder, "factory-and-user-favourites");

    auto& settings = corvel::getSettingsFile();
    settings.setValue (corvel::settingsKeys::skin, "dark");
    settings.saveIfNeeded();
    copyInto (corvel::settingsFileLocation(), corpus.getChildFile ("SettingsFile"), "dark-skin");
}
} // namespace

int main (int argc, char* argv[])
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: %s CORPUS_FOLDER\n", argv[0]);
        return 2;
    }

    const auto corpus = juce::File::getCurrentWorkingDirectory().getChildFile (
        juce::String (juce::CharPointer_UTF8 (argv[1])));

    {
        // The writers work in the user's folders: a fresh home keeps the user's files out of the seeds.
        const corvel::test::ScopedTemporaryHome home ("kestrin-seeds");
        juce::ScopedJuceInitialiser_GUI library;
        writeSeeds (corpus);
    }

    std::printf ("seeds written to %s\n", corpus.getFullPathName().toRawUTF8());
    return 0;
}
