#pragma once

#include <juce_events/juce_events.h>
#include <juce_graphics/juce_graphics.h>

#include "framework/ui/surfaces/RenderedImageBudget.h"
#include "framework/ui/surfaces/WorkerThreads.h"

#include <condition_variable>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>

namespace corvel::mirel
{
/** Everything a rendered plate's pixels depend on. */
struct PlateImageKey
{
    int width = 0, height = 0; // component units
    float scale = 0.0f;        // image pixels per component unit
    int finish = 0;
    int variant = 0;
    juce::Point<float> lightSpot;
    float cut = 0.0f;

    bool operator== (const PlateImageKey&) const = default;
};

/** The process's rendered plates, shared by every editor: a second editor, or one opened again, copies the images
    the first one rendered instead of rendering them again.

    Rendering is started on worker threads (prepare) and collected by the thread that paints (get). A plate that no
    worker has started yet when it is asked for is rendered by the asking thread itself, so asking never waits for
    a queue and costs no more than rendering would on a single core. Workers only render into images of their own;
    they never touch a component.

    Plates count in the RenderedImageBudget; when it is spent, the least recently used go first. A clear ends every
    rendering asked for before it: what is queued is taken off the workers, and what a worker is rendering is
    handed to those waiting on it but stored nowhere, neither the plate nor its shadow layer.
*/
class PlateImageCache final : private juce::DeletedAtShutdown
{
public:
    static PlateImageCache& getInstance();

    /** The cache if anything made it, else nullptr: what only empties it need not start its workers. */
    static PlateImageCache* getInstanceWithoutCreating() noexcept { return instance; }

    ~PlateImageCache() override;

    /** Starts rendering the plate on a worker unless it is stored or already on its way; returns at once. */
    void prepare (const PlateImageKey& key);

    /** The plate's image: stored, collected from its worker, or rendered here. */
    juce::Image get (const PlateImageKey& key);

    /** Forgets every stored plate and every rendering asked for so far: queued ones never start, and one already
        running is finished for those waiting on it, then dropped with its shadow layer. Returns at once; it never
        waits for a worker.
    */
    void clear();

    bool isStored (const PlateImageKey& key) const;
    size_t storedBytes() const;
    size_t storedPlates() const;

    /** False on a single core, where prepare does nothing and every plate renders where it is asked for. */
    bool rendersOnWorkers() const noexcept { return workers != nullptr; }

    /** How many plates were rendered since the process started (for tests of what renders). */
    int getRenderCount() const;

    /** Waits until no worker has a plate queued or rendering; false when that took longer than the timeout (for
        tests of what the workers leave behind).
    */
    bool waitUntilWorkersAreIdle (int timeoutMs) const;

private:
    struct Entry;
    struct RenderJob;

    PlateImageCache();
    enum class Asker
    {
        worker,  // renders only what is still wanted
        painter  // renders whatever it waits for
    };

    std::shared_ptr<Entry> findOrAdd (const PlateImageKey& key, bool& added);
    void render (const std::shared_ptr<Entry>& entry, Asker asker);
    void trimLocked();

    mutable std::mutex lock;
    std::condition_variable finished;
    std::list<std::shared_ptr<Entry>> entries; // most recently used first
    RenderedImageBudget::StoredBytes bytes;
    int renderCount = 0;
    std::uint64_t generation = 0; // advanced by every clear; an entry of an older one is no longer wanted
    // Last, so that the workers are joined before the entries go. Joined, not stopped within a time limit: the
    // cache goes at shutdown, when a host under load may keep an idle worker waiting for the CPU for long.
    std::unique_ptr<WorkerThreads<RenderJob>> workers;

    static inline PlateImageCache* instance = nullptr;

    JUCE_DECLARE_NON_COPYABLE (PlateImageCache)
};

/** Renders a plate for a key: the image that get answers for it. */
juce::Image renderPlateImage (const PlateImageKey& key);

/** The same, for a render begun when the plates' shadow layers were at that generation (see PlateRendering.h). */
juce::Image renderPlateImage (const PlateImageKey& key, std::uint64_t shadowLayerGeneration);
} // namespace corvel::mirel
