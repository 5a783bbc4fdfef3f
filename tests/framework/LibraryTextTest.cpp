// The library's own strings built from bytes that are not well-formed UTF-8, as it builds them from
// directory entries, environment variables and arguments before any check of ours can see them. A
// string keeps such bytes as they are; what matters is that no constructor, append or copy writes or
// reads past its block (the sanitizer build fails a test on either) and that every count and copy of
// the bytes agrees with the bytes the string holds.

#include "support/TemporaryHome.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <string>

namespace
{
struct IllFormedBytes
{
    const char* what;
    std::string bytes;
};

// Each class of ill-formed sequence inside a name long enough to be allocated, and cut at the end.
const IllFormedBytes illFormed[] {
    { "a stray continuation byte", "Voil\x80 Sans Regular with a longer name" },
    { "an overlong NUL of two bytes", "Voil\xc0\x80 Sans Regular with a longer name" },
    { "an overlong NUL of three bytes", "Voil\xe0\x80\x80 Sans Regular with a longer name" },
    { "an overlong NUL of four bytes", "Voil\xf0\x80\x80\x80 Sans Regular with a longer name" },
    { "an overlong A", "Voil\xc1\x81 Sans Regular with a longer name" },
    { "an overlong A of four bytes", "Voil\xf0\x80\x81\x81 Sans Regular with a longer name" },
    { "a lead byte of payload zero before a space", "Voil\xe0 Sans Regular with a longer name" },
    { "lead bytes of payload zero before ASCII", "\xc0x\xe0y\xf0z Sans Regular with a longer name" },
    { "a Latin-1 letter", "Voil\xe0 Sans" },
    { "a sequence cut at the end", "Voil\xc3\xa0 Sans Regular with a longer name\xe2\x82" },
    { "a four-byte lead at the end", "Voil\xc3\xa0 Sans Regular with a longer name\xf0" },
};

std::string bytesOf (const juce::String& s) { return s.toStdString(); }

juce::String fromBytes (const std::string& bytes) { return juce::String (juce::CharPointer_UTF8 (bytes.c_str())); }

TEST (LibraryText, ConstructorsKeepTheBytesWithinTheirBlock)
{
    for (const auto& c : illFormed)
    {
        SCOPED_TRACE (c.what);
        const auto* start = c.bytes.c_str();
        const auto* end = start + c.bytes.size();

        EXPECT_EQ (bytesOf (fromBytes (c.bytes)), c.bytes);
        EXPECT_EQ (bytesOf (juce::String (juce::CharPointer_UTF8 (start), juce::CharPointer_UTF8 (end))), c.bytes);

        // These decode as they copy: they may stop at a sequence that decodes to zero, never past the bytes.
        const juce::String limited (juce::CharPointer_UTF8 (start), 1000);
        EXPECT_LE (limited.getNumBytesAsUTF8(), c.bytes.size());
        EXPECT_LE (juce::String (c.bytes).getNumBytesAsUTF8(), c.bytes.size());
    }
}

TEST (LibraryText, AppendsKeepTheBytesWithinTheirBlock)
{
    for (const auto& c : illFormed)
    {
        SCOPED_TRACE (c.what);
        const auto bytes = fromBytes (c.bytes);

        juce::String appendedRaw ("fonts/");
        appendedRaw += c.bytes.c_str();
        EXPECT_EQ (bytesOf (appendedRaw), "fonts/" + c.bytes);

        juce::String appendedString ("fonts/");
        appendedString += bytes;
        EXPECT_EQ (bytesOf (appendedString), "fonts/" + c.bytes);
        EXPECT_EQ (bytesOf (juce::String ("fonts/") + bytes + ".otf"), "fonts/" + c.bytes + ".otf");

        juce::String appendedDecoded ("fonts/");
        appendedDecoded.appendCharPointer (juce::CharPointer_UTF8 (c.bytes.c_str()),
                                           juce::CharPointer_UTF8 (c.bytes.c_str() + c.bytes.size()));
        appendedDecoded.append (bytes, 1000);
        EXPECT_LE (appendedDecoded.getNumBytesAsUTF8(), 6 + 2 * c.bytes.size());

        const auto paddedLeft = bytesOf (bytes.paddedLeft ('-', 80));
        EXPECT_EQ (paddedLeft.find_first_not_of ('-'), paddedLeft.size() - c.bytes.size());
        EXPECT_EQ (paddedLeft.substr (paddedLeft.find_first_not_of ('-')), c.bytes);
        const auto paddedRight = bytesOf (bytes.paddedRight ('-', 80));
        EXPECT_EQ (paddedRight.substr (0, c.bytes.size()), c.bytes);
        EXPECT_EQ (paddedRight.find_first_not_of ('-', c.bytes.size()), std::string::npos);
        EXPECT_EQ (bytesOf (juce::String::repeatedString (bytes, 3)), c.bytes + c.bytes + c.bytes);
    }
}

TEST (LibraryText, CountsAndCopiesAgreeWithTheBytesHeld)
{
    for (const auto& c : illFormed)
    {
        SCOPED_TRACE (c.what);
        const auto text = fromBytes (c.bytes);

        EXPECT_EQ (text.getNumBytesAsUTF8(), c.bytes.size());

        std::string copy (c.bytes.size() + 1, '?');
        EXPECT_EQ (text.copyToUTF8 (copy.data(), copy.size()), c.bytes.size() + 1);
        EXPECT_EQ (copy, c.bytes + '\0');

        // A buffer too small takes whole sequences only, and its terminator stays inside it.
        char small[8];
        std::fill (std::begin (small), std::end (small), '?');
        const auto written = text.copyToUTF8 (small, 7);
        EXPECT_LE (written, 7u);
        EXPECT_EQ (small[written - 1], 0);
        EXPECT_EQ (small[7], '?');

        juce::MemoryOutputStream streamed;
        streamed << text;
        streamed.writeString (text);
        EXPECT_EQ (streamed.getMemoryBlock(), juce::MemoryBlock ((c.bytes + c.bytes + '\0').data(), 2 * c.bytes.size() + 1));

        // A var carries its text through a stream and back unchanged.
        juce::MemoryOutputStream varStream;
        juce::var (text).writeToStream (varStream);
        juce::MemoryInputStream varInput (varStream.getData(), varStream.getDataSize(), false);
        EXPECT_EQ (bytesOf (juce::var::readFromStream (varInput).toString()), c.bytes);
    }
}

TEST (LibraryText, WalkingAndConvertingStaysWithinTheBytes)
{
    for (const auto& c : illFormed)
    {
        SCOPED_TRACE (c.what);
        const auto text = fromBytes (c.bytes);
        const auto length = text.length();

        int steps = 0;
        for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
            ++steps;
        EXPECT_LE (steps, (int) c.bytes.size());

        EXPECT_LE (text.substring (2).getNumBytesAsUTF8(), c.bytes.size());
        EXPECT_LE (text.substring (length - 1, length + 5).getNumBytesAsUTF8(), c.bytes.size());
        EXPECT_LT (text.lastIndexOfChar ('S'), length);
        EXPECT_LE (text.trimEnd().getNumBytesAsUTF8(), c.bytes.size());
        EXPECT_LT (text.indexOf ("Sans"), length);

        EXPECT_LE (juce::String (text.toUTF16()).getNumBytesAsUTF8(), 2 * c.bytes.size());
        EXPECT_LE (juce::String (text.toUTF32()).getNumBytesAsUTF8(), 2 * c.bytes.size());
        EXPECT_LE (juce::String (text.toWideCharPointer()).getNumBytesAsUTF8(), 2 * c.bytes.size());

        const juce::File file ("/tmp/fonts/" + text + ".otf");
        EXPECT_EQ (bytesOf (file.getFileName()), c.bytes + ".otf");
        EXPECT_EQ (file.getParentDirectory().getFullPathName(), "/tmp/fonts");
    }
}

TEST (LibraryText, TheHomeFolderIsAnAbsolutePathOfText)
{
    const corvel::test::ScopedTemporaryHome restoresHome;
    const auto accountHome = [] {
        unsetenv ("HOME");
        return juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    }();

    struct Case { const char* what; const char* home; bool taken; };
    const Case cases[] {
        { "an absolute path", "/tmp/a-home", true },
        { "an absolute path of text", "/tmp/h\xc3\xa9me", true },
        { "a tilde", "~", false },
        { "a path below a tilde", "~/x", false },
        { "a relative path", "relative/home", false },
        { "empty", "", false },
        { "a path that is not text", "/tmp/h\x80me", false },
        { "an overlong slash", "/tmp/\xc0\xafhome", false },
    };

    for (const auto& c : cases)
    {
        setenv ("HOME", c.home, 1);
        const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
        EXPECT_EQ (home, c.taken ? juce::File (juce::CharPointer_UTF8 (c.home)) : accountHome) << c.what;

        // The library resolves "~/..." through the home folder: it must not find "~" there again.
        EXPECT_TRUE (juce::File ("~/.local/share").getFullPathName().startsWithChar ('/')) << c.what;
    }
}
} // namespace
