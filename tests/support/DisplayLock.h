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
    // The window tests take turns, so the last of them waits for all the others: in the sanitizer build on two
    // cores that is several minutes. A holder that dies lets go at once, so the limit only stops a hung one.
    static constexpr int timeoutMilliseconds = 15 * 60 * 1000;
    juce::InterProcessLock lock { "corvel-test-display" };
    bool held;
};
} // namespace corvel::test
