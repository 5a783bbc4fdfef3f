/*
 * Counts this process's threads as the entries of /proc/self/task, and polls that count until only
 * the caller is left or a deadline passes.
 */
#include "ProcessThreads.h"

#include <filesystem>
#include <system_error>
#include <thread>

namespace corvel::host
{
int countProcessThreads()
{
    std::error_code error;
    int count = 0;

    // Any error while listing makes the count 0, which waitUntilOnlyThisThreadRuns takes as
    // unknown and stops waiting at once.
    for (std::filesystem::directory_iterator it ("/proc/self/task", error), end; ! error && it != end;
         it.increment (error))
        ++count;

    return error ? 0 : count;
}

bool waitUntilOnlyThisThreadRuns (std::chrono::milliseconds limit)
{
    constexpr auto pollInterval = std::chrono::milliseconds (2);
    const auto deadline = std::chrono::steady_clock::now() + limit;

    for (;;)
    {
        const auto count = countProcessThreads();

        if (count == 1)
            return true;

        if (count == 0 || std::chrono::steady_clock::now() >= deadline)
            return false;

        std::this_thread::sleep_for (pollInterval);
    }
}
} // namespace corvel::host
