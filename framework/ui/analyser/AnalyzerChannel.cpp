/*
 * Connects one analyser FIFO to its engine. Construction registers the channel as a reader, and
 * setActive removes it or adds it back. Each process call drains whatever the audio side wrote
 * into readBuffer, then lets the engine update its display arrays. The destructor unregisters only
 * while active, because setActive (false) has already removed the reader.
 */
#include "framework/ui/analyser/AnalyzerChannel.h"

#include <algorithm>

namespace corvel
{
AnalyzerChannel::AnalyzerChannel (AnalyzerFifo* fifoToRead) : fifo (fifoToRead)
{
    if (fifo != nullptr)
    {
        // Sized once to the FIFO's capacity; drain copies into it and never grows it.
        readBuffer.assign (AnalyzerFifo::capacity, 0.0f);
        fifo->addReader (this);
    }
}

AnalyzerChannel::~AnalyzerChannel()
{
    if (fifo != nullptr && active)
        fifo->removeReader (this);
}

float AnalyzerChannel::sampleRate() const noexcept
{
    return fifo != nullptr ? static_cast<float> (fifo->sampleRate.load (std::memory_order_relaxed)) : 0.0f;
}

void AnalyzerChannel::setActive (bool on) noexcept
{
    if (fifo == nullptr || on == active)
        return;

    active = on;

    if (! on)
    {
        fifo->removeReader (this);
        return;
    }

    fifo->addReader (this);

    // The curve shows again only once fresh data has come: nothing of the old stream survives.
    std::fill (engine.levels.begin(), engine.levels.end(), AnalyzerEngine::floorDb);
    std::fill (engine.peaks.begin(), engine.peaks.end(), AnalyzerEngine::floorDb);
    // reset (0) keeps no old samples and clears the spectrum. The large timeSinceData keeps the
    // engine silent until data arrives.
    engine.reset (0);
    engine.silent = true;
    engine.activity = 0.0f;
    engine.timeSinceData = 1000.0f;
}

bool AnalyzerChannel::process (float minHz, float maxHz, int numPoints, float dt, const AnalyzerSettings& settings)
{
    if (fifo == nullptr || numPoints <= 0 || ! active)
        return false;

    engine.setDisplayRange (minHz, maxHz, numPoints);
    drain();
    return engine.update (dt, sampleRate(), settings);
}

void AnalyzerChannel::drain() noexcept
{
    // A second editor on the same processor may own the stream; then this channel sees no data and fades.
    if (! fifo->claimReadSide (this))
        return;

    int start1 = 0, size1 = 0, start2 = 0, size2 = 0;
    // Two ranges because the FIFO wraps; size2 is zero when the ready samples lie in one piece.
    fifo->fifo.prepareToRead (fifo->fifo.getNumReady(), start1, size1, start2, size2);

    std::copy_n (fifo->samples + start1, size1, readBuffer.begin());
    std::copy_n (fifo->samples + start2, size2, readBuffer.begin() + size1);
    fifo->fifo.finishedRead (size1 + size2);

    // The engine gets every drained sample in order, oldest first.
    engine.write (readBuffer.data(), size1 + size2);
}
} // namespace corvel
