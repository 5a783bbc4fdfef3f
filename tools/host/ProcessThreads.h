#pragma once

#include <chrono>

namespace corvel::host
{
/** The number of threads this process runs now, the calling one included (0 where it cannot be read). */
int countProcessThreads();

/** Waits until this process runs no thread but the calling one, for at most `limit`; answers whether it
    came to that.

    JUCE starts its threads detached: when stopThread() returns, the thread has left its run() but may still
    be ending inside the C library (its thread-local destructors, its stack). A process that exits in that
    moment takes the ending thread with it, which is harmless for the process but not for a tool that stops
    and inspects every thread at exit, as the leak checker of a sanitizer build does. The host therefore lets
    its own and the plug-in's threads end before it returns from main. */
bool waitUntilOnlyThisThreadRuns (std::chrono::milliseconds limit);
} // namespace corvel::host
