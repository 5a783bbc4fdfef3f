#pragma once

#include <juce_core/juce_core.h>

namespace corvel::test
{
/** Held by every test that puts a window on the shared test display, moves its pointer or grabs its pixels.

    CTest runs test processes side by side on one X display: a window of one test could cover another's, take its
    clicks or show up in its screenshot, and two tests looking for a window by name could find each other's.
*/
class ScopedDisplayLock
{
public:
    ScopedDisplayLock() : held (lock.enter (timeoutMilliseconds)) {}
    ~ScopedDisplayLock()
    {
        if (held)
            lock.exit();
    }

    bool isHeld() const noexcept { return held; }

    ScopedDisplayLock (const ScopedDisplayLock&) = delete;
    ScopedDisplayLock& operator= (const ScopedDisplayLock&) = delete;

private:
    static constexpr int timeoutMilliseconds = 120000;
    juce::InterProcessLock lock { "corvel-test-display" };
    bool held;
};
} // namespace corvel::test
