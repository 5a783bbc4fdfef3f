#include "framework/Utf8Text.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
struct ByteCase
{
    const char* what;
    std::string bytes;
    bool wellFormed;
};

const ByteCase byteCases[] {
    { "ASCII", "Lead Pad", true },
    { "two, three and four bytes", "\xc3\xa9\xe2\x82\xac\xf0\x9f\x8e\xb9", true },
    { "the last code point", "\xf4\x8f\xbf\xbf", true },
    { "a code page 1252 letter before ASCII", "Fran\x80" "ais", false },
    { "a Latin-1 letter followed by two ASCII ones", "\xe9" "ab", false },
    { "a lead byte whose continuations are ASCII", "\xe0\xa2\x3e", false },
    { "overlong NUL, two bytes", "\xc0\x80", false },
    { "overlong NUL, three bytes", "\xe0\x80\x80", false },
    { "overlong NUL, four bytes", "\xf0\x80\x80\x80", false },
    { "overlong slash", "\xc1\xaf", false },
    { "a surrogate", "\xed\xa0\x80", false },
    { "past U+10FFFF", "\xf4\x90\x80\x80", false },
    { "a lead byte past F4", "\xf5\x80\x80\x80", false },
    { "a stray continuation byte", "a\x80", false },
    { "a character cut at the end", "a\xe2\x82", false },
    { "a zero byte", std::string ("a\0b", 3), false },
};

TEST (Utf8Text, OnlyWellFormedBytesBecomeText)
{
    for (const auto& c : byteCases)
    {
        EXPECT_EQ (corvel::isWellFormedUtf8 (c.bytes.data(), c.bytes.size()), c.wellFormed) << c.what;

        const auto text = corvel::textFromUtf8 (c.bytes.data(), c.bytes.size());
        ASSERT_EQ (text.has_value(), c.wellFormed) << c.what;

        if (text.has_value())
        {
            EXPECT_EQ (std::string (text->toRawUTF8()), c.bytes) << c.what;
        }
    }
}

TEST (Utf8Text, SystemStrings)
{
    EXPECT_FALSE (corvel::textFromUtf8 (nullptr).has_value());
    EXPECT_EQ (corvel::textFromUtf8 ("").value_or ("?"), juce::String());
    EXPECT_EQ (corvel::textFromUtf8 ("/home/\xc3\xa9").value_or ("?"), juce::String::fromUTF8 ("/home/\xc3\xa9"));
    EXPECT_FALSE (corvel::textFromUtf8 ("/home/\xe9").has_value());
}
} // namespace
