#include "framework/ui/surfaces/MatchCodec.h"

#include <gtest/gtest.h>

#include <vector>

using corvel::mirel::MatchCodec;

namespace
{
using Bytes = std::vector<juce::uint8>;

/** Rows as an image has them: patterns of every short period (copies that overlap what they copy), long runs
    (counts that go on past 255), stretches of noise (long runs of literals) and repeats from far back. */
Bytes structuredBytes()
{
    Bytes bytes;
    juce::Random random (11);

    for (int period = 1; period <= 20; ++period)
    {
        for (int i = 0; i < 300 + period * 7; ++i)
            bytes.push_back (static_cast<juce::uint8> ((i % period) * 13 + period));

        for (int i = 0; i < 40 * period; ++i)
            bytes.push_back (static_cast<juce::uint8> (random.nextInt (256)));
    }

    bytes.insert (bytes.end(), 5000, 0);
    const Bytes head (bytes.begin(), bytes.begin() + 3000);
    bytes.insert (bytes.end(), head.begin(), head.end());
    return bytes;
}

Bytes noise (size_t size)
{
    Bytes bytes (size);
    juce::Random random (5);

    for (auto& b : bytes)
        b = static_cast<juce::uint8> (random.nextInt (256));

    return bytes;
}

Bytes encoded (const Bytes& bytes)
{
    const auto code = MatchCodec::encode (bytes.data(), bytes.size());
    const auto* data = static_cast<const juce::uint8*> (code.getData());
    return { data, data + code.getSize() };
}

/** Decodes into a block of exactly the size asked for, so a write past its end is the sanitizers' to see. */
bool decodes (const Bytes& code, size_t size, Bytes* decoded = nullptr)
{
    Bytes out (size);
    const auto ok = MatchCodec::decode (code.data(), code.size(), out.data(), out.size());

    if (decoded != nullptr)
        *decoded = std::move (out);

    return ok;
}
} // namespace

TEST (MatchCodec, GivesBackEveryByteAndTheSameCodeForTheSameBytes)
{
    for (const auto& bytes : { structuredBytes(), noise (1000), noise (15), noise (16), noise (17), noise (1),
                               Bytes (70000, 9), Bytes() })
    {
        const auto code = encoded (bytes);
        Bytes decoded;
        EXPECT_TRUE (decodes (code, bytes.size(), &decoded)) << bytes.size();
        EXPECT_EQ (decoded, bytes) << bytes.size();
        EXPECT_EQ (encoded (bytes), code) << bytes.size();
    }

    // Repeats are coded as copies: a run of one byte comes down to a few bytes a kilobyte.
    EXPECT_LT (encoded (Bytes (70000, 9)).size(), 400u);
    EXPECT_LT (encoded (structuredBytes()).size(), structuredBytes().size() / 2);
}

TEST (MatchCodec, RefusesDamagedCodeWithoutReadingOrWritingOutsideItsBlocks)
{
    const auto bytes = structuredBytes();
    const auto code = encoded (bytes);

    // Too short or too long a destination, and a code cut short at every length.
    EXPECT_FALSE (decodes (code, bytes.size() - 1));
    EXPECT_FALSE (decodes (code, bytes.size() + 1));

    for (size_t length = 0; length < code.size(); ++length)
        EXPECT_FALSE (decodes (Bytes (code.begin(), code.begin() + static_cast<std::ptrdiff_t> (length)),
                               bytes.size()))
            << "cut at " << length;

    // Overwritten bytes (counts, distances reaching before the start, literals) decode or are refused, never
    // past either block: the sanitizers watch.
    for (size_t at = 0; at < code.size(); at += 3)
        for (const auto value : { 0x00, 0xff, 0x5a })
        {
            auto changed = code;
            changed[at] = static_cast<juce::uint8> (value);
            decodes (changed, bytes.size());
        }
}
