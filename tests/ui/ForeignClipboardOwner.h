#pragma once

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace corvel::test
{
/** Another X client that owns a selection (CLIPBOARD or PRIMARY) and answers requests for it from a thread of its
    own, with the bytes it was given under the type it was given: as a program that labels its Latin-1 text
    UTF-8 would. A target it offers nothing for is declined; a silent owner answers nothing at all. The selection
    has no owner again once this is gone.
*/
class ForeignClipboardOwner
{
public:
    struct Offer
    {
        const char* target; // also the type the bytes are labelled with
        std::string bytes;
    };

    ForeignClipboardOwner (const char* selection, std::vector<Offer> offers, bool answers = true);
    ~ForeignClipboardOwner();

    /** Whether it holds the selection (it needs a display). */
    bool ownsSelection() const noexcept { return owns; }

    ForeignClipboardOwner (const ForeignClipboardOwner&) = delete;
    ForeignClipboardOwner& operator= (const ForeignClipboardOwner&) = delete;

private:
    void serve();

    void* display = nullptr;
    unsigned long window = 0;
    std::vector<Offer> offers;
    bool answers;
    bool owns = false;
    std::atomic<bool> stopping { false };
    std::thread server;
};
} // namespace corvel::test
