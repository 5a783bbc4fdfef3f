#pragma once

namespace corvel::test
{
/** Another X client that watches the screen's top-level windows: it sees every window that is mapped on the root
    or that a window manager takes into a frame of its own, which is what showing a component on the desktop
    does. A component drawn inside another's window is never seen.
*/
class TopLevelWindowWatcher
{
public:
    TopLevelWindowWatcher();
    ~TopLevelWindowWatcher();

    /** Whether it watches (it needs a display). */
    bool isWatching() const noexcept { return display != nullptr; }

    /** How many windows other than `known` (a window already on the screen, whose own mapping may reach the
        server late) were mapped or framed since the last call or since it began to watch, once the window manager
        has had time to answer what was asked of it. */
    int windowsShownSinceLastLook (unsigned long known);

    TopLevelWindowWatcher (const TopLevelWindowWatcher&) = delete;
    TopLevelWindowWatcher& operator= (const TopLevelWindowWatcher&) = delete;

private:
    void* display = nullptr;
};
} // namespace corvel::test
