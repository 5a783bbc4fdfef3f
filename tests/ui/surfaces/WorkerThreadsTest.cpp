#include "framework/ui/surfaces/WorkerThreads.h"

#include "tests/support/HangWatchdog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <latch>
#include <memory>
#include <mutex>
#include <numeric>
#include <optional>
#include <set>
#include <thread>
#include <vector>

using corvel::mirel::WorkerThreads;

namespace
{
/** What the tests queue: the work, a number to select it by, and a token the test can watch, to see when the set
    has let go of the job (every copy of it).
*/
struct Job
{
    std::function<void()> work;
    int id = 0;
    std::shared_ptr<void> token;

    void operator()() const { work(); }
};

// Far beyond what any of these jobs take: it tells a set that goes idle from one that never does.
constexpr std::chrono::minutes idleLimit { 2 };

/** Counts the worker threads that have ended, once a job has marked its thread: a thread's own objects are
    destroyed as the thread ends, before joining it returns.
*/
std::atomic<int> endedThreads { 0 };

struct EndOfThread
{
    bool counted = false;

    ~EndOfThread()
    {
        if (counted)
            ++endedThreads;
    }
};

thread_local EndOfThread endOfThisThread;

void countWhenThisThreadEnds()
{
    endOfThisThread.counted = true;
}

/** Opens a latch when the last copy of the job holding it goes. */
struct OpensWhenDropped
{
    std::latch& latch;
    ~OpensWhenDropped() { latch.count_down(); }
};

class WorkerThreadsTest : public ::testing::Test
{
protected:
    void SetUp() override { endedThreads = 0; }

    /** Destroys the set, failing the test program if that never returns. */
    static void destroy (std::optional<WorkerThreads<Job>>& set)
    {
        corvel::test::HangWatchdog watchdog;
        watchdog.watch ([] { return std::string ("destroying the worker set"); }, [&set] { set.reset(); });
    }
};

TEST_F (WorkerThreadsTest, RunsEveryJobOnceOnItsOwnThreadsAndKeepsNoJobOnceIdle)
{
    constexpr int jobs = 200;
    std::mutex seen;
    std::vector<int> ran;
    std::set<std::thread::id> ranOn;
    const auto token = std::make_shared<int>();

    WorkerThreads<Job> set (3, "Test worker");
    ASSERT_EQ (set.getNumThreads(), 3);

    for (int i = 0; i < jobs; ++i)
        set.add ({ [&, i]
                   {
                       const std::scoped_lock held (seen);
                       ran.push_back (i);
                       ranOn.insert (std::this_thread::get_id());
                   },
                   i, token });

    ASSERT_TRUE (set.waitUntilIdle (idleLimit));
    EXPECT_EQ (token.use_count(), 1) << "a job that has run is destroyed before the set counts as idle";

    std::vector<int> expected (jobs);
    std::iota (expected.begin(), expected.end(), 0);
    std::sort (ran.begin(), ran.end());
    EXPECT_EQ (ran, expected);
    EXPECT_LE (ranOn.size(), 3u);
    EXPECT_FALSE (ranOn.contains (std::this_thread::get_id()));
}

TEST_F (WorkerThreadsTest, RemovesOnlyTheSelectedQueuedJobsAndRunsTheRestInOrder)
{
    std::latch started { 1 }, released { 1 };
    std::vector<int> ran; // one thread: written by it alone, read once it is idle
    const auto token = std::make_shared<int>();

    WorkerThreads<Job> set (1, "Test worker");

    set.add ({ [&]
               {
                   ran.push_back (0);
                   started.count_down();
                   released.wait();
               },
               0, token });

    for (int i = 1; i < 10; ++i)
        set.add ({ [&ran, i] { ran.push_back (i); }, i, token });

    started.wait();
    EXPECT_FALSE (set.waitUntilIdle (std::chrono::milliseconds (0))); // the first job cannot end yet

    // Job 0 is selected too, but it is running: it is left to finish.
    EXPECT_EQ (set.removeQueued ([] (const Job& job) { return job.id % 2 == 0; }), 4);
    EXPECT_EQ (token.use_count(), 1 + 1 + 5) << "the removed jobs are destroyed at once";

    released.count_down();
    ASSERT_TRUE (set.waitUntilIdle (idleLimit));

    EXPECT_EQ (ran, (std::vector<int> { 0, 1, 3, 5, 7, 9 }));
    EXPECT_EQ (token.use_count(), 1);
    EXPECT_EQ (set.removeQueued ([] (const Job&) { return true; }), 0);
}

TEST_F (WorkerThreadsTest, DestructionLetsTheRunningJobFinishDropsTheQueuedOnesAndJoinsTheThread)
{
    std::latch started { 1 }, destructionBegun { 1 };
    std::atomic<bool> runningJobFinished { false }, queuedJobRan { false };

    std::optional<WorkerThreads<Job>> set;
    set.emplace (1, "Test worker");

    set->add ({ [&]
                {
                    countWhenThisThreadEnds();
                    started.count_down();
                    destructionBegun.wait(); // still running while the set is being destroyed
                    runningJobFinished = true;
                },
                0,
                {} });

    set->add ({ [&] { queuedJobRan = true; }, 1, std::make_shared<OpensWhenDropped> (destructionBegun) });

    started.wait();
    destroy (set);

    EXPECT_TRUE (runningJobFinished);
    EXPECT_FALSE (queuedJobRan);
    EXPECT_EQ (endedThreads, 1) << "the thread has ended, not only left its loop";
}

TEST_F (WorkerThreadsTest, DestructionWakesEveryIdleThreadAndEndsThemAll)
{
    constexpr int threads = 4;
    std::latch allRunning { threads };

    std::optional<WorkerThreads<Job>> set;
    set.emplace (threads, "Test worker");
    ASSERT_EQ (set->getNumThreads(), threads);

    // Each job waits until all of them run, so each runs on a thread of its own and marks it.
    for (int i = 0; i < threads; ++i)
        set->add ({ [&]
                    {
                        countWhenThisThreadEnds();
                        allRunning.arrive_and_wait();
                    },
                    i,
                    {} });

    ASSERT_TRUE (set->waitUntilIdle (idleLimit));
    ASSERT_EQ (endedThreads, 0);

    destroy (set); // every thread is now waiting for a job

    EXPECT_EQ (endedThreads, threads);
}
} // namespace
