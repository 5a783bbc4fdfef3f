#pragma once

#include <juce_core/juce_core.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace corvel::mirel
{
/** A fixed set of threads that run jobs in the order they were added, and that end with their owner.

    The destructor drops the jobs no thread has begun, lets the running ones finish, wakes the idle threads and
    joins every thread for as long as that takes. juce::ThreadPool instead gives each thread half a second to
    leave once told to stop, and then cancels it: a host whose real-time threads keep an idle worker off the CPU
    for longer than that (a busy machine closing a project) sees the cancelled thread unwind into the library's
    catch-all around Thread::run, which the C library answers by aborting the process.

    Job is a movable callable, run with no arguments on one of the threads; removeQueued looks at the jobs, so a
    job may carry what its owner selects it by. Jobs are destroyed outside the set's lock.
*/
template <typename Job>
class WorkerThreads
{
public:
    /** Starts up to `numThreads` threads; fewer when the system refuses more (see getNumThreads). */
    WorkerThreads (int numThreads, const juce::String& threadName)
    {
        threads.reserve (static_cast<size_t> (juce::jmax (0, numThreads))); // room for all: only a start can fail

        for (int i = 0; i < numThreads; ++i)
        {
            try
            {
                threads.emplace_back ([this, threadName] { work (threadName); });
            }
            catch (const std::exception&) // no thread or no memory for one: the set makes do with those it has
            {
                break;
            }
        }
    }

    ~WorkerThreads()
    {
        std::deque<Job> dropped;

        {
            const std::scoped_lock held (lock);
            stopping = true;
            dropped.swap (queue);
        }

        dropped.clear();
        jobAdded.notify_all();

        for (auto& thread : threads)
        {
            // A job that destroys the set it runs on would wait for itself.
            jassert (thread.get_id() != std::this_thread::get_id());
            thread.join();
        }
    }

    /** How many threads run jobs: none when the system had no thread to give. */
    int getNumThreads() const noexcept { return static_cast<int> (threads.size()); }

    /** Queues the job behind those added before it; returns at once. */
    void add (Job job)
    {
        {
            const std::scoped_lock held (lock);
            queue.push_back (std::move (job));
        }

        jobAdded.notify_one();
    }

    /** Takes off the queue every job no thread has begun for which `shouldGo (job)` is true, and answers how
        many it took. A running job is left to finish; nothing here waits for it.
    */
    template <typename Selector>
    int removeQueued (Selector&& shouldGo)
    {
        std::deque<Job> removed;

        {
            const std::scoped_lock held (lock);
            std::deque<Job> kept;

            for (auto& job : queue)
                (shouldGo (std::as_const (job)) ? removed : kept).push_back (std::move (job));

            queue.swap (kept);
        }

        jobFinished.notify_all(); // the set may have no work left
        return static_cast<int> (removed.size());
    }

    /** Waits until no job is queued or running; false when that took longer than `limit`. */
    bool waitUntilIdle (std::chrono::milliseconds limit) const
    {
        std::unique_lock held (lock);
        return jobFinished.wait_for (held, limit, [this] { return queue.empty() && running == 0; });
    }

private:
    void work (const juce::String& threadName)
    {
        juce::Thread::setCurrentThreadName (threadName);

        for (;;)
        {
            {
                std::unique_lock held (lock);
                jobAdded.wait (held, [this] { return stopping || ! queue.empty(); });

                if (stopping)
                    return;

                auto job = std::move (queue.front());
                queue.pop_front();
                ++running;

                held.unlock();
                job();
            } // the job is destroyed here, outside the lock

            {
                const std::scoped_lock held (lock);
                --running;
            }

            jobFinished.notify_all();
        }
    }

    mutable std::mutex lock;
    std::condition_variable jobAdded;            // or the set is stopping; the threads wait on it
    mutable std::condition_variable jobFinished; // or jobs were taken off the queue; waitUntilIdle waits on it
    std::deque<Job> queue;
    int running = 0;
    bool stopping = false;
    std::vector<std::thread> threads; // last: the threads start once everything they use is made

    JUCE_DECLARE_NON_COPYABLE (WorkerThreads)
};
} // namespace corvel::mirel
