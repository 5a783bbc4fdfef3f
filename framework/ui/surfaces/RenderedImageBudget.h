#pragma once

#include <atomic>
#include <cstddef>

namespace corvel::mirel
{
/** The one limit on what the process's stores of rendered images (plates and their shadow layers, shared
    pictures, drop shadows) hold together. A store counts its images in a StoredBytes of its own; one that finds
    the budget spent after adding an image gives up its own least recently used ones until it is not, keeping the
    image just added. Stores kept for sharing between editors hold nothing an editor needs to paint: every editor
    keeps the images it shows, so an image given up costs only the next editor that would have copied it.

    Thread-safe: plates are stored from render workers.
*/
class RenderedImageBudget
{
public:
    static constexpr size_t defaultByteLimit = size_t { 96 } << 20;

    static size_t heldBytes() noexcept { return held.load (std::memory_order_relaxed); }
    static bool isSpent() noexcept { return heldBytes() > limit.load (std::memory_order_relaxed); }

    /** Lowers or raises the limit (for tests); the stores keep to it from their next image on. */
    static void setByteLimit (size_t newLimit) noexcept { limit.store (newLimit, std::memory_order_relaxed); }

    /** What one store holds, counted in the budget as well. */
    class StoredBytes
    {
    public:
        StoredBytes() = default;
        ~StoredBytes() { clear(); }

        void add (size_t bytes) noexcept
        {
            own += bytes;
            held.fetch_add (bytes, std::memory_order_relaxed);
        }

        void remove (size_t bytes) noexcept
        {
            own -= bytes;
            held.fetch_sub (bytes, std::memory_order_relaxed);
        }

        void clear() noexcept { remove (own); }

        size_t get() const noexcept { return own; }

        StoredBytes (const StoredBytes&) = delete;
        StoredBytes& operator= (const StoredBytes&) = delete;

    private:
        size_t own = 0;
    };

private:
    static inline std::atomic<size_t> held { 0 };
    static inline std::atomic<size_t> limit { defaultByteLimit };
};

/** Empties every store of rendered images. Called when the process's last editor closes: a host with many
    instances and no editor open holds none of them, and the images the product carries baked make the next opening
    cheap. Message thread only. Nothing rendered for a request made before it is stored after it: plates still
    queued are not rendered, and one a worker is rendering goes only to those waiting on it, without its shadow
    layer. */
void releaseRenderedImages();
} // namespace corvel::mirel
