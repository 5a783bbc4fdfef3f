/*
 * Checks the UTF-8 checker and the two ways of decoding against a table of byte sequences. Each
 * case says whether the bytes are well formed and what the replacing decoder must produce. The
 * strict decoder must give text exactly when the bytes are well formed, and that text must encode
 * back to the same bytes. The replacing decoder's output must match the table and must itself pass
 * the checker. A second test feeds null and zero-terminated strings.
 */
#include "framework/files/Utf8Text.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace
{
using namespace std::string_literals;

const std::string fffd = "\xef\xbf\xbd"; // U+FFFD

struct ByteCase
{
    const char* what;
    std::string bytes;
    bool wellFormed;
    // Empty when even the replacing decoder must refuse the bytes, as the zero-byte cases expect.
    std::optional<std::string> mended; // with each maximal ill-formed subpart replaced
};

// A maximal subpart is a lead byte with the continuations it can still take. In E0 A2 3E, A2 fits
// after E0 and 3E does not, so E0 A2 becomes one U+FFFD and ">" stays. C0 and C1 never lead a
// sequence, so an overlong pair gives two replacements. The zero-byte cases use the s suffix so
// the std::string keeps the bytes after the zero.
const ByteCase byteCases[] {
    { "ASCII", "Lead Pad", true, "Lead Pad" },
    { "two, three and four bytes", "\xc3\xa9\xe2\x82\xac\xf0\x9f\x8e\xb9", true,
      "\xc3\xa9\xe2\x82\xac\xf0\x9f\x8e\xb9" },
    { "the last code point", "\xf4\x8f\xbf\xbf", true, "\xf4\x8f\xbf\xbf" },
    { "a code page 1252 letter before ASCII", "Fran\x80" "ais", false, "Fran" + fffd + "ais" },
    { "a Latin-1 letter followed by two ASCII ones", "\xe9" "ab", false, fffd + "ab" },
    { "a lead byte whose continuations are ASCII", "\xe0\xa2\x3e", false, fffd + ">" },
    { "a lead byte before an ASCII letter", "Caf\xc3\x28", false, "Caf" + fffd + "(" },
    { "overlong NUL, two bytes", "\xc0\x80", false, fffd + fffd },
    { "overlong NUL, three bytes", "\xe0\x80\x80", false, fffd + fffd + fffd },
    { "overlong NUL, four bytes", "\xf0\x80\x80\x80", false, fffd + fffd + fffd + fffd },
    { "overlong slash", "\xc1\xaf", false, fffd + fffd },
    { "a surrogate", "\xed\xa0\x80", false, fffd + fffd + fffd },
    { "past U+10FFFF", "\xf4\x90\x80\x80", false, fffd + fffd + fffd + fffd },
    { "a lead byte past F4", "\xf5\x80\x80\x80", false, fffd + fffd + fffd + fffd },
    { "a stray continuation byte", "a\x80", false, "a" + fffd },
    { "a character cut at the end", "a\xe2\x82", false, "a" + fffd },
    // The example of Unicode's recommended practice: truncated sequences are one replacement each.
    { "truncated sequences among stray bytes", "\x61\xf1\x80\x80\xe1\x80\xc2\x62\x80\x63\x80\xbf\x64", false,
      "a" + fffd + fffd + fffd + "b" + fffd + "c" + fffd + fffd + "d" },
    { "a zero byte", "a\0b"s, false, std::nullopt },
    { "a zero byte among ill-formed ones", "\x80\0b"s, false, std::nullopt },
};

TEST (Utf8Text, OnlyWellFormedBytesBecomeTextUnlessAskedToBeMended)
{
    for (const auto& c : byteCases)
    {
        EXPECT_EQ (corvel::isWellFormedUtf8 (c.bytes.data(), c.bytes.size()), c.wellFormed) << c.what;

        const auto text = corvel::textFromUtf8 (c.bytes.data(), c.bytes.size());
        // An assertion, because the checks below rely on the strict result agreeing with the
        // table.
        ASSERT_EQ (text.has_value(), c.wellFormed) << c.what;

        if (text.has_value())
        {
            // Well-formed bytes must come back unchanged, with no normalisation.
            EXPECT_EQ (std::string (text->toRawUTF8()), c.bytes) << c.what;
        }

        const auto mended = corvel::textFromUtf8 (c.bytes.data(), c.bytes.size(), corvel::IllFormedUtf8::replace);
        ASSERT_EQ (mended.has_value(), c.mended.has_value()) << c.what;

        if (mended.has_value())
        {
            const std::string bytes (mended->toRawUTF8());
            EXPECT_EQ (bytes, *c.mended) << c.what;
            // Replacement must leave nothing ill formed behind.
            EXPECT_TRUE (corvel::isWellFormedUtf8 (bytes.data(), bytes.size())) << c.what;
        }
    }
}

TEST (Utf8Text, SystemStrings)
{
    // A null pointer gives no text, while the empty string gives empty text. value_or ("?") makes
    // a missing value compare unequal.
    EXPECT_FALSE (corvel::textFromUtf8 (nullptr).has_value());
    EXPECT_EQ (corvel::textFromUtf8 ("").value_or ("?"), juce::String());
    EXPECT_EQ (corvel::textFromUtf8 ("/home/\xc3\xa9").value_or ("?"), juce::String::fromUTF8 ("/home/\xc3\xa9"));
    // A lone Latin-1 byte is refused, as in the table's bytes-based case.
    EXPECT_FALSE (corvel::textFromUtf8 ("/home/\xe9").has_value());
}
} // namespace
