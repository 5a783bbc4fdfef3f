#include "framework/files/TextLines.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
using corvel::TextLine;

juce::String joined (const std::vector<TextLine>& lines)
{
    juce::StringArray texts;

    for (const auto& line : lines)
        texts.add (line.text);

    return texts.joinIntoString ("|");
}

TEST (TextLines, DecodeWhatEditorsSave)
{
    struct Case
    {
        const char* what;
        std::string bytes;
        juce::String lines;
    };
    const Case cases[] {
        { "mixed line ends, blank lines kept", "a\r\nb\rc\n\n  \nd", "a|b|c||  |d" },
        { "an empty file", "", "" },
        { "only a line end", "\r\n", "" },
        { "UTF-8 byte-order mark",
          "\xef\xbb\xbf"
          "x\r\n",
          "x" },
        { "UTF-16 LE, a pair of surrogates",
          std::string ("\xff\xfe"
                       "a\0\r\0\n\0\x3d\xd8\x00\xde",
                       12),
          "a|" + juce::String::charToString (0x1f600) },
        { "UTF-16 BE, a lone surrogate", std::string ("\xfe\xff\xd8\x3d\0b", 6),
          juce::String::charToString (0xfffd) + "b" },
        { "UTF-16, an odd last byte",
          std::string ("\xff\xfe"
                       "a\0\n\0z",
                       7),
          "a|" + juce::String::charToString (0xfffd) },
        { "invalid UTF-8 reads as Latin-1", "caf\xe9\nok", juce::String::fromUTF8 ("caf\xc3\xa9") + "|ok" },
        { "a zero byte", std::string ("a\0b", 3), "a" + juce::String::charToString (0xfffd) + "b" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (joined (corvel::decodeTextLines (c.bytes.data(), c.bytes.size())), c.lines) << c.what;
}

// A favourites file may be one line as long as the size limit allows; reading it must cost in proportion to it.
TEST (TextLines, AMebibyteLineReadsWhole)
{
    constexpr size_t length = 1 << 20;
    struct Case
    {
        const char* what;
        std::string bytes;
        int characters;
    };
    const Case cases[] {
        { "UTF-16 LE", "\xff\xfe" + std::string (length, 'a'), (int) length / 2 },
        { "bytes that are no text", std::string (length, '\0'), (int) length },
    };

    for (const auto& c : cases)
    {
        const auto lines = corvel::decodeTextLines (c.bytes.data(), c.bytes.size());
        ASSERT_EQ (lines.size(), 1u) << c.what;
        EXPECT_EQ (lines[0].text.length(), c.characters) << c.what;
    }
}

TEST (TextLines, LinesThatAreNoTextAreWrittenBackAsTheyWere)
{
    const std::string bytes = "F:Plain\n\xe9t\xe9\r\n"
                              "F:Caf\xc3\xa9";
    const auto lines = corvel::decodeTextLines (bytes.data(), bytes.size());
    ASSERT_EQ (lines.size(), 3u);
    EXPECT_EQ (lines[0].keptBytes.getSize(), 0u);
    EXPECT_EQ (lines[1].keptBytes.getSize(), 3u);
    EXPECT_EQ (lines[2].keptBytes.getSize(), 0u);

    const auto written = corvel::encodeTextLines (lines, "\r\n");
    EXPECT_EQ (std::string (static_cast<const char*> (written.getData()), written.getSize()), "F:Plain\r\n\xe9t\xe9\r\n"
                                                                                              "F:Caf\xc3\xa9\r\n");
}

// Whoever rewrites a file relies on this flag to know that nothing it held is lost: a line that claims to come
// back as read must come back as exactly its own bytes.
TEST (TextLines, OnlyLinesThatComeBackAsTheirOwnBytesSaySo)
{
    struct Case
    {
        const char* what;
        std::string bytes;
        const char* asRead; // per line: y when it writes back as the bytes it was read from
    };
    const Case cases[] {
        { "UTF-8, multi-byte characters and the longest forms",
          "F:Caf\xc3\xa9\r\nU:\xe2\x82\xac \xf0\x9f\x98\x80\r\nU:\xf4\x8f\xbf\xbf\r\n", "yyy" },
        { "Latin-1 lines among UTF-8 ones", "U:Caf\xe9\r\nU:Caf\xc3\xa9\r\nU:\xc3\r\n", "yyy" },
        { "ill-formed UTF-8: overlong, surrogate, past U+10FFFF",
          "U:\xc0\x80\r\nU:\xed\xa0\x80\r\nU:\xf4\x90\x80\x80\r\n", "yyy" },
        { "a zero byte", std::string ("F:Loud\r\nU:a\0b\r\n", 15), "yn" },
        { "UTF-16 LE without its mark", std::string ("F\0:\0L\0\r\0\n\0U\0:\0G\0\r\0\n\0", 20), "nnnnn" },
        { "UTF-16 LE", std::string ("\xff\xfe" "F\0:\0L\0\r\0\n\0", 12), "n" },
        { "UTF-16 BE", std::string ("\xfe\xff\0F\0:\0L", 8), "n" },
        { "Latin-1 that starts like a UTF-16 mark", "\xff\xfe" "F:Loud\r\nU:Gone\r\n", "n" },
        { "UTF-32 LE", std::string ("\xff\xfe\0\0F\0\0\0\r\0\0\0\n\0\0\0", 16), "nnn" },
        { "a UTF-8 mark before Latin-1 that starts like a UTF-16 mark", "\xef\xbb\xbf\xff\xfeU:Loud\r\n", "y" },
        { "a UTF-8 mark before a line that starts with one", "\xef\xbb\xbf\xef\xbb\xbfU:Loud\r\nU:x\r\n", "yy" },
    };

    for (const auto& c : cases)
    {
        const auto lines = corvel::decodeTextLines (c.bytes.data(), c.bytes.size());
        std::string asRead;

        for (const auto& line : lines)
        {
            asRead += line.writesBackAsRead ? 'y' : 'n';

            if (line.writesBackAsRead)
            {
                const auto written = corvel::encodeTextLines ({ line }, "\r\n");
                const std::string back (static_cast<const char*> (written.getData()), written.getSize());
                EXPECT_NE (c.bytes.find (back), std::string::npos) << c.what << ": " << back;
            }
        }

        EXPECT_EQ (asRead, c.asRead) << c.what;

        // A file of such lines with CR LF after each comes back whole.
        if (asRead.find ('n') == std::string::npos)
        {
            const auto written = corvel::encodeTextLines (lines, "\r\n");
            EXPECT_EQ (std::string (static_cast<const char*> (written.getData()), written.getSize()), c.bytes) << c.what;
        }
    }
}

// The favourites file leaves its blank lines out, so the first line written may be one that followed a blank line
// when read, and begin with what reads as a byte-order mark: it must read back as the same line.
TEST (TextLines, AFirstLineThatStartsLikeAByteOrderMarkReadsBackAsItWas)
{
    const std::string startsLikeMarks[] { "\xff\xfeU:Loud", "\xfe\xffU:Loud", "\xef\xbb\xbfU:Loud",
                                          "\xef\xbb\xbf\xff" };

    for (const auto& start : startsLikeMarks)
    {
        const auto bytes = "\r\n" + start + "\r\nU:Next\r\n";
        auto lines = corvel::decodeTextLines (bytes.data(), bytes.size());
        ASSERT_EQ (lines.size(), 3u) << start;
        lines.erase (lines.begin());

        // Compared by text and by what a second rewrite writes (the library's comparison of two empty blocks of
        // kept bytes passes a null pointer to memcmp).
        const auto written = corvel::encodeTextLines (lines, "\r\n");
        const auto reread = corvel::decodeTextLines (written.getData(), written.getSize());
        EXPECT_EQ (joined (reread), joined (lines)) << start;
        const auto rewritten = corvel::encodeTextLines (reread, "\r\n");
        EXPECT_EQ (std::string (static_cast<const char*> (rewritten.getData()), rewritten.getSize()),
                   std::string (static_cast<const char*> (written.getData()), written.getSize()))
            << start;
    }
}
} // namespace
