#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <atomic>

namespace corvel
{
/** Per-channel level measurements that the audio thread accumulates until a reader takes them.

    The writer only ever raises `peak` and adds to `sumSquares` and `count`; the reader takes each
    value by exchanging it with 0, so every sample's contribution is seen by exactly one read and a
    concurrent reset is never overwritten with a smaller peak.

    A host may open several editors on one processor, each with its own meter display. Taking the shared values
    would split the blocks between them, so that one display could miss a clipping block the other took. A
    display therefore holds a Reader, which claims a slot of its own: the writer feeds every claimed slot as well
    as the shared values, and each reader sees every block exactly once however many others read.
*/
struct LevelMeterSource
{
    static constexpr int maxChannels = 2;

    /** Readers that get a slot of their own; further readers share the public values. */
    static constexpr int maxReaders = 8;

    std::atomic<float> peak[maxChannels] {};
    std::atomic<float> sumSquares[maxChannels] {};
    std::atomic<int> count[maxChannels] {};
    std::atomic<int> numChannels { maxChannels };

    LevelMeterSource() = default;
    LevelMeterSource (const LevelMeterSource&) = delete;
    LevelMeterSource& operator= (const LevelMeterSource&) = delete;

    /** Audio thread: adds one block's first two channels. An empty block changes nothing. */
    void measureBlock (const juce::AudioBuffer<float>& buffer) noexcept;

    /** One channel's measurements since the previous take. */
    struct Reading
    {
        int count = 0;
        float peak = 0.0f;
        float sumSquares = 0.0f;
    };

    /** A message-thread reader of the meter: claims a slot of its own while it lives, and gives it back when it
        is destroyed, so closing one display never holds back another.
    */
    class Reader
    {
    public:
        explicit Reader (LevelMeterSource& meterSource) noexcept;
        ~Reader();

        /** Exchanges the channel's count, peak and sum of squares with 0, in this order. */
        Reading take (int channel) noexcept;

        /** Channels in the last measured block (relaxed). */
        int numChannels() const noexcept { return source.numChannels.load (std::memory_order_relaxed); }

        /** False when every slot was taken and this reader shares the public values. */
        bool hasOwnSlot() const noexcept { return slot >= 0; }

        Reader (const Reader&) = delete;
        Reader& operator= (const Reader&) = delete;

    private:
        LevelMeterSource& source;
        int slot = -1;
    };

private:
    struct Slot
    {
        std::atomic<bool> claimed { false };
        std::atomic<float> peak[maxChannels] {};
        std::atomic<float> sumSquares[maxChannels] {};
        std::atomic<int> count[maxChannels] {};
    };

    Slot slots[maxReaders];

    static_assert (std::atomic<float>::is_always_lock_free && std::atomic<int>::is_always_lock_free
                   && std::atomic<bool>::is_always_lock_free);
};
} // namespace corvel
