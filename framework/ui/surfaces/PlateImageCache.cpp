#include "framework/ui/surfaces/PlateImageCache.h"

#include "framework/ui/surfaces/BakedImages.h"
#include "framework/ui/surfaces/PlateRendering.h"

#include <algorithm>

#if JUCE_LINUX
 #include <sched.h>
#endif

namespace corvel::mirel
{
namespace
{
// The three plates of an editor at once; never more threads than there are other cores.
constexpr int mostWorkers = 3;

/** The cores this process may run on: a process pinned to one core gets no workers, which could only take turns
    with the thread that paints. */
int usableCores()
{
#if JUCE_LINUX
    cpu_set_t set;
    CPU_ZERO (&set);

    if (sched_getaffinity (0, sizeof (set), &set) == 0)
        return CPU_COUNT (&set);
#endif

    return juce::SystemStats::getNumCpus();
}

/** Every field of the key, the floats by their bits, so that a plate is only ever taken for exactly its own. */
juce::String bakedImageKey (const PlateImageKey& key)
{
    return "plate " + juce::String (key.width) + "x" + juce::String (key.height) + " scale "
         + exactKeyText (key.scale) + " finish " + juce::String (key.finish) + " variant " + juce::String (key.variant)
         + " light " + exactKeyText (key.lightSpot.x) + "," + exactKeyText (key.lightSpot.y) + " cut "
         + exactKeyText (key.cut);
}

size_t imageBytes (const juce::Image& image)
{
    return static_cast<size_t> (image.getWidth()) * static_cast<size_t> (image.getHeight()) * 4u;
}
} // namespace

struct PlateImageCache::Entry
{
    enum class State
    {
        queued,
        rendering,
        done
    };

    PlateImageKey key;
    std::uint64_t generation = 0; // the cache's when the plate was first asked for
    State state = State::queued;
    juce::Image image;
};

/** A plate for a worker to render, and what a clear selects it by. */
struct PlateImageCache::RenderJob
{
    PlateImageCache* cache = nullptr;
    std::shared_ptr<Entry> entry;

    void operator()() const { cache->render (entry, Asker::worker); }

    bool wasAskedForBefore (std::uint64_t generation) const noexcept { return entry->generation < generation; }
};

juce::Image renderPlateImage (const PlateImageKey& key)
{
    return renderPlateImage (key, plateShadowLayerGeneration());
}

juce::Image renderPlateImage (const PlateImageKey& key, std::uint64_t shadowLayerGeneration)
{
    return renderPlateImage (key.width, key.height, key.scale, key.finish, key.variant, key.lightSpot, key.cut,
                             shadowLayerGeneration);
}

PlateImageCache& PlateImageCache::getInstance()
{
    if (instance == nullptr)
        instance = new PlateImageCache();

    return *instance;
}

PlateImageCache::PlateImageCache()
{
    // The plates' shadow layers, which the workers use, are made first, so they go last at shutdown, after the
    // workers have stopped.
    clearPlateShadowLayers();

    const auto others = usableCores() - 1;

    if (others > 0)
    {
        workers = std::make_unique<WorkerThreads<RenderJob>> (juce::jmin (others, mostWorkers), "Plate renderer");

        if (workers->getNumThreads() == 0)
            workers.reset(); // the system had no thread to give: every plate renders where it is asked for
    }
}

PlateImageCache::~PlateImageCache()
{
    // Drops the plates no worker has begun and waits, for as long as it takes, for the ones being rendered.
    workers.reset();
    instance = nullptr;
}

std::shared_ptr<PlateImageCache::Entry> PlateImageCache::findOrAdd (const PlateImageKey& key, bool& added)
{
    for (auto it = entries.begin(); it != entries.end(); ++it)
        if ((*it)->key == key)
        {
            entries.splice (entries.begin(), entries, it);
            added = false;
            return entries.front();
        }

    auto entry = std::make_shared<Entry>();
    entry->key = key;
    entry->generation = generation;
    entries.push_front (entry);
    added = true;
    return entry;
}

void PlateImageCache::prepare (const PlateImageKey& key)
{
    if (workers == nullptr)
        return;

    std::shared_ptr<Entry> entry;

    {
        const std::scoped_lock held (lock);
        auto added = false;
        entry = findOrAdd (key, added);

        if (! added)
            return;
    }

    workers->add ({ this, std::move (entry) });
}

void PlateImageCache::render (const std::shared_ptr<Entry>& entry, Asker asker)
{
    std::uint64_t shadowLayers = 0;

    {
        const std::scoped_lock held (lock);

        if (entry->state != Entry::State::queued)
            return; // taken by the thread that asked for it first

        // Cleared before a worker reached it: no one wants it any more, unless a painter already holds it, and
        // that one renders it itself.
        if (asker == Asker::worker && entry->generation != generation)
            return;

        entry->state = Entry::State::rendering;
        ++renderCount;

        // Read under the lock that clear holds while it empties the shadow layers: a plate begun before a clear
        // keeps the shadow layer it makes to itself.
        shadowLayers = plateShadowLayerGeneration();
    }

    const auto& key = entry->key;
    auto image = bakedOrRendered (bakedImageKey (key), [&key, shadowLayers] { return renderPlateImage (key, shadowLayers); });

    {
        const std::scoped_lock held (lock);
        entry->image = std::move (image);
        entry->state = Entry::State::done;

        // A plate cleared while it rendered goes only to those waiting for it.
        if (entry->generation == generation)
        {
            bytes.add (imageBytes (entry->image));
            trimLocked();
        }
    }

    finished.notify_all();
}

juce::Image PlateImageCache::get (const PlateImageKey& key)
{
    std::shared_ptr<Entry> entry;

    {
        const std::scoped_lock held (lock);
        auto added = false;
        entry = findOrAdd (key, added);
    }

    render (entry, Asker::painter); // does nothing unless the plate is still queued

    std::unique_lock held (lock);
    finished.wait (held, [&] { return entry->state == Entry::State::done; });
    return entry->image;
}

void PlateImageCache::trimLocked()
{
    // The newest plate stays even alone above the limit: the editor asking for it needs it.
    while (RenderedImageBudget::isSpent() && entries.size() > 1)
    {
        auto it = std::prev (entries.end());

        while (it != entries.begin() && (*it)->state != Entry::State::done)
            --it;

        if (it == entries.begin())
            break;

        bytes.remove (imageBytes ((*it)->image));
        entries.erase (it);
    }
}

void PlateImageCache::clear()
{
    std::uint64_t cleared = 0;

    {
        const std::scoped_lock held (lock);
        cleared = ++generation;
        entries.clear();
        bytes.clear();
        clearPlateShadowLayers();
    }

    if (workers == nullptr)
        return;

    // Takes the cleared plates no worker has started off the queue. Outside the lock, which a finishing worker
    // takes, and without waiting for the running ones: they drop what they render themselves.
    workers->removeQueued ([cleared] (const RenderJob& job) { return job.wasAskedForBefore (cleared); });
}

bool PlateImageCache::isStored (const PlateImageKey& key) const
{
    const std::scoped_lock held (lock);
    return std::any_of (entries.begin(), entries.end(),
                        [&] (const auto& e) { return e->key == key && e->state == Entry::State::done; });
}

bool PlateImageCache::waitUntilWorkersAreIdle (int timeoutMs) const
{
    // A job counts until it has stored (or dropped) its plate.
    return workers == nullptr || workers->waitUntilIdle (std::chrono::milliseconds (timeoutMs));
}

int PlateImageCache::getRenderCount() const
{
    const std::scoped_lock held (lock);
    return renderCount;
}

size_t PlateImageCache::storedBytes() const
{
    const std::scoped_lock held (lock);
    return bytes.get();
}

size_t PlateImageCache::storedPlates() const
{
    const std::scoped_lock held (lock);
    return static_cast<size_t> (
        std::count_if (entries.begin(), entries.end(), [] (const auto& e) { return e->state == Entry::State::done; }));
}
} // namespace corvel::mirel
