#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <chrono>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace corvel::test
{
/** A FIFO that counts how often something opened it for reading.

    A watcher keeps opening its writing end without waiting, which succeeds only while a reader has
    it open (or waits in open()), and closes it again at once: the reader gets an end of file. Code
    that must never read the FIFO is thus caught within a millisecond, and a test of it fails
    instead of hanging for good.
*/
class WatchedFifo
{
public:
    explicit WatchedFifo (const juce::File& fileIn) : file (fileIn), path (file.getFullPathName().toStdString())
    {
        file.getParentDirectory().createDirectory();
        created = ::mkfifo (path.c_str(), 0600) == 0;
        watcher = std::thread ([this] { watch(); });
    }

    ~WatchedFifo()
    {
        stopping.store (true);
        watcher.join();
        ::unlink (path.c_str());
    }

    bool wasCreated() const noexcept { return created; }
    int timesOpened() const noexcept { return opened.load(); }
    const juce::File& getFile() const noexcept { return file; }

private:
    void watch()
    {
        while (! stopping.load())
        {
            if (const auto descriptor = ::open (path.c_str(), O_WRONLY | O_NONBLOCK); descriptor >= 0)
            {
                opened.fetch_add (1);
                ::close (descriptor);
            }

            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
    }

    const juce::File file;
    const std::string path;
    bool created = false;
    std::atomic<bool> stopping { false };
    std::atomic<int> opened { 0 };
    std::thread watcher;

    JUCE_DECLARE_NON_COPYABLE (WatchedFifo)
};
} // namespace corvel::test
