// The Kestrin Filter editor painted into an image, as a window's repaint would paint it:
// opening it (from createEditor to the first complete frame) with the process's caches cold and warm, with and
// without the images the build bakes into the plug-in, the
// frame after a finish change and the one after a settled resize; a full repaint at 100 % and 200 %, and one steady animation frame with audio running (the
// engine's live values, analyser, curve, LFO dot and meters move) at both sizes, beside one frame
// with the transport stopped and the analyser fallen silent, which should find nothing to repaint.
// The analyser works only on screen: run it with a display (Xvfb and a window manager will do) for
// the analyser's share; without one the labels say it was left out.

#include "plugin/ZephraParameters.h"
#include "plugin/ZephraProcessor.h"
#include "plugin/ui/ZephraEditor.h"
#include "framework/ui/surfaces/BakedImages.h"
#include "framework/ui/surfaces/PictureCache.h"
#include "framework/ui/surfaces/PlateImageCache.h"
#include "framework/ui/surfaces/ShadowCache.h"
#include "framework/ui/surfaces/Surfaces.h"
#include "framework/ui/look/Theme.h"
#include "support/TemporaryHome.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr double frameSeconds = 1.0 / 60.0;
constexpr int blocksPerFrame = 2;   // 1024 samples: a little more than one 60 Hz frame of audio

/** A processor playing noise through a moving filter, with its editor open at a scale. */
struct OpenEditor
{
    explicit OpenEditor (float editorScale) : scale (editorScale)
    {
        processor = std::make_unique<zephra::ZephraProcessor>();
        processor->setPlayConfigDetails (2, 2, sampleRate, blockSize);
        processor->prepareToPlay (sampleRate, blockSize);
        set (zephra::ids::type, 0.0f);
        set (zephra::ids::cutoff, 800.0f);
        set (zephra::ids::resonance, 50.0f);
        set (zephra::ids::lfoDepth, 60.0f);
        set (zephra::ids::lfoRate, 2.0f);
        set (zephra::ids::stereoPhase, 40.0f);

        editor.reset (dynamic_cast<zephra::ZephraEditor*> (processor->createEditor()));

        // The analyser works only while it is on screen: with a display the editor gets a window (which is
        // never painted by itself here, as no message loop runs), without one the frame leaves it out.
        if (std::getenv ("DISPLAY") != nullptr)
        {
            editor->setTopLeftPosition (0, 0);
            editor->addToDesktop (0);
            editor->setVisible (true);
        }
        image = juce::Image (juce::Image::ARGB, juce::roundToInt (820.0f * scale), juce::roundToInt (620.0f * scale),
                             true);

        juce::Random random (7);
        noise.setSize (2, blockSize);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < blockSize; ++i)
                noise.setSample (ch, i, 0.3f * (2.0f * random.nextFloat() - 1.0f));

        // Warm every cache (plates, backdrop, shadows, LFO image) and the animation state.
        for (int i = 0; i < 30; ++i)
            frame (true);
        paintAll();
    }

    ~OpenEditor()
    {
        editor.reset();
        processor.reset();
    }

    void set (const juce::String& id, float value)
    {
        auto* p = processor->parameters.getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (value));
    }

    void process()
    {
        juce::MidiBuffer midi;
        for (int i = 0; i < blocksPerFrame; ++i)
        {
            juce::AudioBuffer<float> block;
            block.makeCopyOf (noise);
            processor->processBlock (block, midi);
        }
    }

    /** One display frame of every animated part, optionally after a frame's worth of audio. */
    void frame (bool withAudio)
    {
        if (withAudio)
            process();

        clock += frameSeconds;
        editor->getScreen().updateFrame (clock);
        editor->getScreen().getAnalyzer().tick (clock);
        editor->getPlates().getLfoWindow().updateFrame (clock);
        editor->getOutputStrip().tick (clock);
    }

    void paintAll()
    {
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (scale));
        editor->paintEntireComponent (g, true);
    }

    /** What a steady frame repaints with audio running: the display (curve and spectrum), the LFO window and
        the output strip's meter column, each clipped as the window's repaint would clip it. */
    enum Part { displayPart = 1, lfoPart = 2, stripPart = 4, allParts = 7 };

    void paintMovingParts (int parts = allParts)
    {
        auto& content = editor->getContent();
        const auto display = editor->getScreen().getDisplayArea() + editor->getScreen().getPosition();
        const auto lfo = content.getLocalArea (&editor->getPlates().getLfoWindow(),
                                               editor->getPlates().getLfoWindow().getLocalBounds());
        const auto strip = editor->getOutputStrip().getBounds().withHeight (380);
        const std::pair<int, juce::Rectangle<int>> areas[] { { displayPart, display }, { lfoPart, lfo },
                                                             { stripPart, strip } };

        for (const auto& [part, area] : areas)
        {
            if ((parts & part) == 0)
                continue;

            juce::Graphics g (image);
            g.addTransform (juce::AffineTransform::scale (scale));
            g.reduceClipRegion (area);
            editor->paintEntireComponent (g, true);
        }
    }

    std::string analyserNote() const
    {
        return editor->getScreen().getAnalyzer().isShowing() ? ", analyser live" : ", no display: analyser left out";
    }

    corvel::test::ScopedTemporaryHome home;
    juce::ScopedJuceInitialiser_GUI gui;
    float scale;
    std::unique_ptr<zephra::ZephraProcessor> processor;
    std::unique_ptr<zephra::ZephraEditor> editor;
    juce::Image image;
    juce::AudioBuffer<float> noise;
    double clock = 1.0;
};

/** A prepared processor whose editors are opened and painted at a display scale (the image's pixels per unit). */
struct EditorOpening
{
    explicit EditorOpening (float displayScale) : scale (displayScale)
    {
        processor.setPlayConfigDetails (2, 2, sampleRate, blockSize);
        processor.prepareToPlay (sampleRate, blockSize);
    }

    std::unique_ptr<zephra::ZephraEditor> open()
    {
        return std::unique_ptr<zephra::ZephraEditor> (dynamic_cast<zephra::ZephraEditor*> (processor.createEditor()));
    }

    /** The editor's first complete frame: every plate, the screen, the knobs and the strip. */
    void paintFrame (zephra::ZephraEditor& editor)
    {
        const auto w = juce::roundToInt (static_cast<float> (editor.getWidth()) * scale);
        const auto h = juce::roundToInt (static_cast<float> (editor.getHeight()) * scale);

        if (image.getWidth() != w || image.getHeight() != h)
            image = juce::Image (juce::Image::ARGB, w, h, true);

        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (scale));
        editor.paintEntireComponent (g, true);
    }

    /** What the first editor of the process finds: nothing rendered yet. */
    static void forgetRenderedImages() { corvel::mirel::releaseRenderedImages(); }

    corvel::test::ScopedTemporaryHome home;
    juce::ScopedJuceInitialiser_GUI gui;
    float scale;
    zephra::ZephraProcessor processor;
    juce::Image image;
};

std::string percent (const benchmark::State& state)
{
    return std::to_string (state.range (0)) + " %";
}

/** The images the build baked into the plug-in, provided as its module provides them, for as long as it lives. */
struct ProvidedBakedImages
{
    ProvidedBakedImages()
    {
        juce::File (KESTRIN_BAKED_IMAGES).loadFileAsData (pack);
        corvel::mirel::provideBakedImages (pack.getData(), pack.getSize());
    }

    ~ProvidedBakedImages() { corvel::mirel::provideBakedImages (nullptr, 0); }

    juce::MemoryBlock pack;
};

/** createEditor to the first complete frame. Cold: no other editor and nothing left from an earlier one. Warm:
    a second editor beside an open one (the same images a reopened editor finds). Baked: with the images the
    plug-in carries, as its first editor opens in a DAW; without them, as these shared-code benchmarks link it,
    everything renders. */
void openEditor (benchmark::State& state)
{
    const auto baked = state.range (2) != 0 ? std::make_unique<ProvidedBakedImages>() : nullptr;
    EditorOpening opening (static_cast<float> (state.range (0)) / 100.0f);
    const auto warm = state.range (1) != 0;
    std::unique_ptr<zephra::ZephraEditor> first;

    if (warm)
    {
        first = opening.open();
        opening.paintFrame (*first);
    }

    for (auto _ : state)
    {
        if (! warm)
        {
            state.PauseTiming();
            EditorOpening::forgetRenderedImages();
            state.ResumeTiming();
        }

        auto editor = opening.open();
        opening.paintFrame (*editor);

        state.PauseTiming();
        editor.reset();
        state.ResumeTiming();
    }

    state.SetLabel (percent (state) + (warm ? ", warm (second editor)" : ", cold (first editor)")
                    + (baked != nullptr ? ", baked images" : ", rendered"));
}

/** Decoding the baked images an editor's first frame takes in one finish: its plates and the screen's backdrop. */
void decodeBakedImages (benchmark::State& state)
{
    const ProvidedBakedImages baked;
    const auto& pack = corvel::mirel::bakedImages();
    const auto finish = " finish " + juce::String (state.range (0)) + " ";
    juce::StringArray keys;

    for (const auto& key : pack.getKeys())
        if (! key.startsWith ("plate ") || key.contains (finish))
            keys.add (key);

    for (auto _ : state)
        for (const auto& key : keys)
            benchmark::DoNotOptimize (pack.find (key).getPixelData());

    state.SetLabel (std::to_string (keys.size()) + " images, finish " + std::to_string (state.range (0)));
}

/** The frame after the finish changed, to a finish this process has not rendered, from an editor that shows the
    other one (so what it rendered for that one is at hand, as it is in use); with or without the baked images. */
void finishChange (benchmark::State& state)
{
    const auto baked = state.range (1) != 0 ? std::make_unique<ProvidedBakedImages>() : nullptr;
    EditorOpening opening (static_cast<float> (state.range (0)) / 100.0f);
    auto editor = opening.open();
    opening.paintFrame (*editor);
    auto finish = static_cast<int> (corvel::mirel::getFinish (opening.processor.parameters.state));

    for (auto _ : state)
    {
        state.PauseTiming();
        EditorOpening::forgetRenderedImages();
        editor->getContent().repaint();
        opening.paintFrame (*editor);
        finish = finish == static_cast<int> (corvel::mirel::Finish::purple)
                     ? static_cast<int> (corvel::mirel::Finish::black)
                     : static_cast<int> (corvel::mirel::Finish::purple);
        state.ResumeTiming();

        opening.processor.parameters.state.setProperty (corvel::mirel::ids::finish, finish, nullptr);
        editor->getContent().repaint();
        opening.paintFrame (*editor);
    }

    state.SetLabel (percent (state) + (baked != nullptr ? ", baked images" : ", rendered"));
}

/** The frame after a live resize between 100 % and a larger interface size has settled: to 150 % the plates keep
    their render scale on a plain display and only the pictures are painted again, to 250 % (or to 150 % on a
    display at 200 %) the plates render again too. */
void settledResize (benchmark::State& state)
{
    EditorOpening opening (static_cast<float> (state.range (0)) / 100.0f);
    const auto larger = static_cast<double> (state.range (1)) / 100.0;
    auto editor = opening.open();
    opening.paintFrame (*editor);
    auto enlarged = false;

    for (auto _ : state)
    {
        state.PauseTiming();
        EditorOpening::forgetRenderedImages();
        enlarged = ! enlarged;
        const auto s = enlarged ? larger : 1.0;
        editor->setSize (juce::roundToInt (zephra::ZephraEditor::baseWidth * s),
                         juce::roundToInt (zephra::ZephraEditor::baseHeight * s));
        opening.paintFrame (*editor); // one step of the live resize
        state.ResumeTiming();

        editor->settleSize();
        opening.paintFrame (*editor);
    }

    state.SetLabel (percent (state) + " display, 100 % <-> " + std::to_string (state.range (1)) + " % interface size");
}

void fullRepaint (benchmark::State& state)
{
    OpenEditor open (static_cast<float> (state.range (0)) / 100.0f);

    for (auto _ : state)
        open.paintAll();

    state.SetLabel (std::to_string (state.range (0)) + " %");
}

void steadyFrame (benchmark::State& state)
{
    OpenEditor open (static_cast<float> (state.range (0)) / 100.0f);

    for (auto _ : state)
    {
        state.PauseTiming();
        open.process();   // the audio thread's share is not the editor's
        state.ResumeTiming();

        open.clock += frameSeconds;
        open.editor->getScreen().updateFrame (open.clock);
        open.editor->getScreen().getAnalyzer().tick (open.clock);
        open.editor->getPlates().getLfoWindow().updateFrame (open.clock);
        open.editor->getOutputStrip().tick (open.clock);
        open.paintMovingParts();
    }

    state.SetLabel (std::to_string (state.range (0)) + " %, audio running" + open.analyserNote());
}

/** The steady frame's paint, one moving part at a time, to show where the time goes. */
void partPaint (benchmark::State& state)
{
    OpenEditor open (static_cast<float> (state.range (0)) / 100.0f);
    const auto part = static_cast<int> (state.range (1));
    const char* names[] { "", "display", "LFO window", "", "meter" };

    for (auto _ : state)
    {
        state.PauseTiming();
        open.frame (true);
        state.ResumeTiming();
        open.paintMovingParts (part);
    }

    state.SetLabel (std::to_string (state.range (0)) + " %, " + names[part] + (part == OpenEditor::displayPart ? open.analyserNote() : std::string()));
}

void idleFrame (benchmark::State& state)
{
    OpenEditor open (static_cast<float> (state.range (0)) / 100.0f);
    open.processor->liveLfoRateHz.store (0.0f);

    // Let the analyser fall silent and every animation come to rest.
    for (int i = 0; i < 600; ++i)
        open.frame (false);

    for (auto _ : state)
        open.frame (false);

    state.SetLabel (std::to_string (state.range (0)) + " %, transport stopped");
}
} // namespace

BENCHMARK (openEditor)->ArgsProduct ({ { 100, 200 }, { 0, 1 }, { 0, 1 } })->Unit (benchmark::kMillisecond);
BENCHMARK (decodeBakedImages)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond);
BENCHMARK (finishChange)->ArgsProduct ({ { 100, 200 }, { 0, 1 } })->Unit (benchmark::kMillisecond);
BENCHMARK (settledResize)->Args ({ 100, 150 })->Args ({ 100, 250 })->Args ({ 200, 150 })->Unit (benchmark::kMillisecond);
BENCHMARK (fullRepaint)->Arg (100)->Arg (200)->Unit (benchmark::kMillisecond);
BENCHMARK (steadyFrame)->Arg (100)->Arg (200)->Unit (benchmark::kMillisecond);
BENCHMARK (partPaint)->ArgsProduct ({ { 100, 200 }, { 1, 2, 4 } })->Unit (benchmark::kMillisecond);
BENCHMARK (idleFrame)->Arg (100)->Arg (200)->Unit (benchmark::kMicrosecond);
