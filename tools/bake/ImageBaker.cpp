// The image baker, run by the build: opens the product's editor in each surface finish, paints it once as a window
// at 100 % would (and so at the render scale that every size from 100 % to 200 % uses on an ordinary display), and
// packs every image its parts rendered. It writes the pack, and a C++ source that carries the pack and provides it
// to the framework as the product's module loads.
//
//   ImageBaker PACK.bin SOURCE.cpp

#include "framework/processor/CorvelProcessor.h"
#include "framework/ui/surfaces/BakedImages.h"
#include "framework/ui/surfaces/Surfaces.h"
#include "framework/ui/look/Theme.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>
#include <memory>
#include <mutex>
#include <vector>

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

namespace
{
using corvel::mirel::BakedImages;

std::vector<BakedImages::Entry> renderEditorImages()
{
    std::vector<BakedImages::Entry> rendered;
    std::mutex lock;

    corvel::mirel::setRenderedImageRecorder (
        [&] (const juce::String& key, const juce::Image& image)
        {
            const std::scoped_lock held (lock);

            for (const auto& entry : rendered)
                if (entry.key == key)
                    return;

            rendered.push_back ({ key, image.createCopy() });
        });

    {
        std::unique_ptr<juce::AudioProcessor> processor (createPluginFilter());
        auto* corvelProcessor = dynamic_cast<corvel::CorvelProcessor*> (processor.get());

        for (const auto finish : { corvel::mirel::Finish::purple, corvel::mirel::Finish::black })
        {
            if (corvelProcessor != nullptr)
                corvelProcessor->parameters.state.setProperty (corvel::mirel::ids::finish, static_cast<int> (finish),
                                                               nullptr);

            const std::unique_ptr<juce::AudioProcessorEditor> editor (processor->createEditor());

            if (editor == nullptr)
                break;

            juce::Image frame (juce::Image::ARGB, juce::jmax (1, editor->getWidth()),
                               juce::jmax (1, editor->getHeight()), true);
            juce::Graphics g (frame);
            editor->paintEntireComponent (g, true);
        }
    }

    corvel::mirel::setRenderedImageRecorder ({});
    return rendered;
}

/** The pack as an array of bytes, which every compiler takes at any length (a string literal has a limit of 64 kB
    on some). */
juce::String sourceCarrying (const juce::MemoryBlock& pack)
{
    static constexpr size_t bytesPerLine = 32;

    juce::MemoryOutputStream out;
    out << "// Written by the image baker while the plug-in was built: the images its editor renders, packed.\n\n"
           "#include \"framework/ui/surfaces/BakedImages.h\"\n\n"
           "namespace\n{\n"
           "alignas (16) const unsigned char pack[] = {\n";

    const auto* bytes = static_cast<const juce::uint8*> (pack.getData());

    for (size_t i = 0; i < pack.getSize(); i += bytesPerLine)
    {
        juce::String line;

        for (size_t j = i; j < juce::jmin (pack.getSize(), i + bytesPerLine); ++j)
            line << static_cast<int> (bytes[j]) << ",";

        out << line << "\n";
    }

    out << "};\n\n"
           "struct Provider\n{\n"
           "    Provider() { corvel::mirel::provideBakedImages (pack, sizeof (pack)); }\n"
           "} provider;\n"
           "} // namespace\n";

    return out.toString();
}

/** Writes the bytes unless the file holds them already: an unchanged pack leaves its files untouched, so the build
    compiles nothing again. */
bool writeIfChanged (const juce::File& file, const juce::MemoryBlock& bytes)
{
    juce::MemoryBlock existing;

    if (file.existsAsFile() && file.loadFileAsData (existing) && existing == bytes)
        return true;

    return file.replaceWithData (bytes.getData(), bytes.getSize());
}
} // namespace

int main (int argc, char* argv[])
{
    if (argc != 3)
    {
        std::cerr << "usage: ImageBaker PACK.bin SOURCE.cpp\n";
        return 2;
    }

    juce::MemoryBlock pack;
    size_t count = 0;

    {
        const juce::ScopedJuceInitialiser_GUI gui;
        const auto images = renderEditorImages();
        count = images.size();
        pack = BakedImages::pack (images);
    }

    const juce::File packFile (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    const juce::File sourceFile (juce::File::getCurrentWorkingDirectory().getChildFile (argv[2]));

    const auto source = sourceCarrying (pack).toStdString();

    if (! writeIfChanged (packFile, pack)
        || ! writeIfChanged (sourceFile, juce::MemoryBlock (source.data(), source.size())))
    {
        std::cerr << "ImageBaker: could not write " << packFile.getFullPathName() << " or "
                  << sourceFile.getFullPathName() << "\n";
        return 1;
    }

    std::cout << "ImageBaker: " << count << " images, " << pack.getSize() << " bytes\n";
    return 0;
}
