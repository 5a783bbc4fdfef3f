// The clipboard's text as another program hands it over: what becomes text and what pastes nothing. That every
// text field and the knob's paste take only that is tested with them, in the chrome's tests.

#include "framework/ui/look/ClipboardText.h"

#include "tests/support/DisplayLock.h"
#include "tests/ui/ControlsFixture.h"
#include "tests/ui/ForeignClipboardOwner.h"

#include <cstdlib>

using namespace corvel;
using test::ForeignClipboardOwner;

namespace
{
struct BytesCase
{
    ClipboardTextType type;
    std::string bytes;
    std::optional<juce::String> text;
};

const juce::String francais = juce::String::fromUTF8 ("Fran\303\247ais");

const BytesCase bytesCases[] {
    { ClipboardTextType::utf8, "-6.0 dB", juce::String ("-6.0 dB") },
    { ClipboardTextType::utf8, "Fran\303\247ais", francais },
    { ClipboardTextType::utf8, std::string ("12 dB\0", 6), juce::String ("12 dB") }, // a terminator sent along
    { ClipboardTextType::utf8, "", juce::String() },
    { ClipboardTextType::utf8, "\xc0\x80", std::nullopt },     // an overlong zero
    { ClipboardTextType::utf8, "Fran\200ais", std::nullopt },  // Latin-1 labelled UTF-8
    { ClipboardTextType::utf8, "\xe0\xa2\x3e", std::nullopt }, // a continuation byte missing
    { ClipboardTextType::utf8, "\xed\xa0\x80", std::nullopt }, // a surrogate
    { ClipboardTextType::utf8, std::string ("1\0002", 3), std::nullopt },
    { ClipboardTextType::latin1, "Fran\347ais", francais },
    { ClipboardTextType::latin1, std::string ("1\0002\260", 4),
      juce::String ("12") + juce::String::charToString (0xb0) },
    { ClipboardTextType::latin1, "\x80\xff", juce::String::charToString (0x80) + juce::String::charToString (0xff) },
};

bool hasDisplay()
{
    return std::getenv ("DISPLAY") != nullptr;
}

const std::string illFormed[] { "\xc0\x80", "Fran\200ais", "\xe0\xa2\x3e" };
} // namespace

TEST (ClipboardText, BytesBecomeTextOnlyWhenWellFormed)
{
    for (const auto& c : bytesCases)
    {
        const auto text = textFromClipboardBytes (c.type, c.bytes.data(), c.bytes.size());
        ASSERT_EQ (text.has_value(), c.text.has_value()) << c.bytes;

        if (text.has_value())
        {
            EXPECT_EQ (*text, *c.text) << c.bytes;
        }
    }
}

//==============================================================================
class ClipboardFromAnotherProgram : public test::MirelTest
{
protected:
    void SetUp() override
    {
        if (! hasDisplay())
            GTEST_SKIP() << "the clipboard lives on the X server";

        // The selections are shared by every process on the display.
        displayLock = std::make_unique<test::ScopedDisplayLock>();
        ASSERT_TRUE (displayLock->isHeld());
    }

    std::unique_ptr<test::ScopedDisplayLock> displayLock;
};

TEST_F (ClipboardFromAnotherProgram, OnlyWellFormedTextIsTaken)
{
    struct Case
    {
        std::vector<ForeignClipboardOwner::Offer> offers;
        juce::String text;
    };

    const Case cases[] {
        { { { "UTF8_STRING", "7.5 dB" } }, "7.5 dB" },
        { { { "UTF8_STRING", "Fran\303\247ais" } }, francais },
        { { { "UTF8_STRING", illFormed[0] } }, {} },
        { { { "UTF8_STRING", illFormed[1] }, { "STRING", "Fran\347ais" } }, {} }, // no second try
        { { { "UTF8_STRING", illFormed[2] } }, {} },
        { { { "STRING", "Fran\347ais" } }, francais },               // UTF-8 declined
        { { { "UTF8_STRING", std::string (70 * 1024, '1') } }, {} }, // past what is taken
        { { { "TARGETS", "" } }, {} },                               // no text at all
    };

    // PRIMARY, read when CLIPBOARD gives no text, has none either.
    const ForeignClipboardOwner primary ("PRIMARY", {});

    for (const auto& c : cases)
    {
        const ForeignClipboardOwner owner ("CLIPBOARD", c.offers);
        ASSERT_TRUE (owner.ownsSelection());
        EXPECT_EQ (readClipboardText(), c.text) << c.offers.front().bytes.substr (0, 16);
    }
}

TEST_F (ClipboardFromAnotherProgram, PrimaryIsReadOnlyWhenTheClipboardHasNoText)
{
    const ForeignClipboardOwner primary ("PRIMARY", { { "UTF8_STRING", "42" } });
    ASSERT_TRUE (primary.ownsSelection());

    {
        const ForeignClipboardOwner silent ("CLIPBOARD", {}, false); // answers nothing: the wait ends
        EXPECT_EQ (readClipboardText(), "42");
    }

    {
        const ForeignClipboardOwner clipboard ("CLIPBOARD", { { "UTF8_STRING", illFormed[1] } });
        EXPECT_EQ (readClipboardText(), juce::String()) << "ill-formed bytes paste nothing, not the other selection";
    }

    // What this process copied is taken as it is held, and the other program's PRIMARY is not asked.
    juce::SystemClipboard::copyTextToClipboard ("3 dB");
    EXPECT_EQ (readClipboardText(), "3 dB");
}
