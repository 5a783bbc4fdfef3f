#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace corvel::test
{
/** Ends the test program when a call it watches does not return: a reader that loops for ever
    fails its test at once (CTest runs each test as a process of its own) instead of stalling the
    suite until CTest's own limit, and the message names the input it was given.

    The limit is far beyond what any watched call takes, in the sanitizer build too: it tells a
    call that ends from one that never does, and measures nothing.
*/
class HangWatchdog
{
public:
    explicit HangWatchdog (std::chrono::seconds limitIn = std::chrono::seconds (20))
        : limit (limitIn), thread ([this] { run(); })
    {}

    ~HangWatchdog()
    {
        {
            const std::scoped_lock lock (mutex);
            stopping = true;
        }

        changed.notify_all();
        thread.join();
    }

    /** Runs `call` on this thread; `describe` is asked only when the call has not returned. */
    template <typename Call>
    decltype (auto) watch (std::function<std::string()> describe, Call&& call)
    {
        arm (std::move (describe));
        const Disarm disarm { *this };
        return call();
    }

private:
    struct Disarm
    {
        HangWatchdog& watchdog;
        ~Disarm() { watchdog.disarm(); }
    };

    void arm (std::function<std::string()> describe)
    {
        {
            const std::scoped_lock lock (mutex);
            described = std::move (describe);
            deadline = std::chrono::steady_clock::now() + limit;
            ++armings;
        }

        changed.notify_all();
    }

    void disarm()
    {
        {
            const std::scoped_lock lock (mutex);
            deadline.reset();
        }

        changed.notify_all();
    }

    void run()
    {
        std::unique_lock lock (mutex);

        while (! stopping)
        {
            if (! deadline.has_value())
            {
                changed.wait (lock);
                continue;
            }

            const auto arming = armings;

            if (changed.wait_until (lock, *deadline,
                                    [&] { return stopping || ! deadline.has_value() || armings != arming; }))
                continue;

            // The watched call still runs on the other thread, so what it reads is still alive.
            std::fprintf (stderr, "\nNo return within %lld s from: %s\n", static_cast<long long> (limit.count()),
                          described().c_str());
            std::fflush (stderr);
            std::_Exit (EXIT_FAILURE);
        }
    }

    const std::chrono::seconds limit;
    std::mutex mutex;
    std::condition_variable changed;
    std::function<std::string()> described;
    std::optional<std::chrono::steady_clock::time_point> deadline;
    long long armings = 0;
    bool stopping = false;
    std::thread thread;
};
} // namespace corvel::test
