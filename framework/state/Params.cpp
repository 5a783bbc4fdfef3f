/*
 * Builds host parameters with shared ranges and value-to-text and text-to-value functions, and
 * implements those texts and parsers. Each float factory hands its formatter and parser to
 * makeFloat, which wraps them in parameter attributes under the same version hint; frequency and
 * time parameters also get the clamp-only log range from logRange. Formatting runs through fixed,
 * general and integer, all built on std::to_chars. Parsing runs through parseNumber, which filters
 * a text down to number characters before readLeadingNumber reads the leading number.
 */
#include "framework/state/Params.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <string_view>

namespace corvel::params
{
namespace
{
    // Every ParameterID built here carries this same version hint.
    constexpr int parameterVersionHint = 1;

    // Below this magnitude a decibel value shows as zero, so tiny negatives never print a minus sign.
    constexpr float decibelZeroThreshold = 0.05f;
    // From here on a decibel value drops its decimal.
    constexpr float decibelWholeNumbersFrom = 100.0f;

    //==========================================================================
    // std::to_chars is used for every number: unlike printf and streams it never consults the locale,
    // and it rounds the exact binary value just as the standard fixed-point formatting does.
    juce::String toText (std::string_view digits)
    {
        return juce::String (digits.data(), digits.size());
    }

    // 128 characters hold any float's whole digits (3.4e38 needs 39) plus the point and the at
    // most two decimals used here.
    juce::String fixed (double value, int decimals)
    {
        char buffer[128];
        const auto [end, error] = std::to_chars (std::begin (buffer), std::end (buffer), value,
                                                 std::chars_format::fixed, decimals);
        // On failure the text is empty, so the caller's unit suffix would show alone.
        if (error != std::errc {})
            return {};

        return toText ({ buffer, static_cast<size_t> (end - buffer) });
    }

    /** Up to six significant digits, no trailing zeros: the default formatting of a double. */
    juce::String general (double value)
    {
        // Six significant digits in general form never reach 64 characters; 1234567 gives
        // "1.23457e+06".
        char buffer[64];
        const auto [end, error] = std::to_chars (std::begin (buffer), std::end (buffer), value,
                                                 std::chars_format::general, 6);
        if (error != std::errc {})
            return {};

        return toText ({ buffer, static_cast<size_t> (end - buffer) });
    }

    /** Nearest integer with an exact half going to the even neighbour, whatever the FPU's rounding mode. */
    double roundHalfEven (double value)
    {
        // Infinity and NaN pass through unchanged; fixed then prints whatever to_chars writes for
        // them.
        if (! std::isfinite (value))
            return value;

        const auto below = std::floor (value);
        const auto fraction = value - below;
        auto rounded = below;

        // Worked halves: 2.5 has below 2, fmod 0, so it stays 2; 3.5 has below 3, fmod 1, so it
        // becomes 4; -2.5 has below -3, fraction 0.5, fmod -1, so it becomes -2.
        if (fraction > 0.5 || (fraction == 0.5 && std::fmod (below, 2.0) != 0.0))
            rounded = below + 1.0;

        // A negative value that rounds to zero must not print as "-0".
        return rounded == 0.0 ? 0.0 : rounded;
    }

    // Rounds before formatting, so 12.5 prints "12" and 13.5 prints "14".
    juce::String integer (double value)
    {
        return fixed (roundHalfEven (value), 0);
    }

    //==========================================================================
    bool isNumberCharacter (juce::juce_wchar c)
    {
        // A comma is kept so that parseNumber can turn it into a decimal point.
        return (c >= '0' && c <= '9') || c == '.' || c == ',' || c == '-' || c == '+' || c == 'e' || c == 'E';
    }

    // Used only on the text from_chars matched, to tell an underflow such as "1e-999" from an
    // overflow such as "1e999".
    bool hasNegativeExponent (std::string_view number)
    {
        const auto exponent = number.find_first_of ("eE");
        return exponent != std::string_view::npos && exponent + 1 < number.size() && number[exponent + 1] == '-';
    }

    /** The leading decimal number of a text made only of number characters; 0 when there is none. */
    float readLeadingNumber (std::string_view text)
    {
        // The sign is taken off here and put back at the end, so the magnitude is never negative
        // and the float-range check below tests one side only.
        auto negative = false;

        if (! text.empty() && (text.front() == '+' || text.front() == '-'))
        {
            negative = text.front() == '-';
            text.remove_prefix (1);
        }

        // from_chars would accept a sign of its own, which would make "+-3" a number.
        if (text.empty() || text.front() == '+' || text.front() == '-')
            return 0.0f;

        double magnitude = 0.0;
        const auto [end, error] = std::from_chars (text.data(), text.data() + text.size(), magnitude,
                                                   std::chars_format::general);

        // No number starts the text, for example "." or "e5".
        if (error == std::errc::invalid_argument)
            return 0.0f;

        // from_chars leaves magnitude untouched when out of range, so it is set from the matched
        // text: "1e-999" gives 0, "1e999" gives infinity.
        if (error == std::errc::result_out_of_range)
        {
            const auto matched = std::string_view (text.data(), static_cast<size_t> (end - text.data()));
            magnitude = hasNegativeExponent (matched) ? 0.0 : std::numeric_limits<double>::infinity();
        }

        // Beyond the float range the conversion itself is undefined, so say infinity outright.
        const auto result = magnitude > static_cast<double> (std::numeric_limits<float>::max())
                                ? std::numeric_limits<float>::infinity()
                                : static_cast<float> (magnitude);

        // A negated infinity stays infinite, so "-1e999" gives minus infinity.
        return negative ? -result : result;
    }

    //==========================================================================
    juce::AudioParameterFloatAttributes floatAttributes (std::function<juce::String (float)> toTextFunction,
                                                         std::function<float (const juce::String&)> fromText)
    {
        // The host's maximum length argument is dropped; texts are always returned whole.
        return juce::AudioParameterFloatAttributes()
            .withStringFromValueFunction ([toTextFunction = std::move (toTextFunction)] (float value, int)
                                          { return toTextFunction (value); })
            .withValueFromStringFunction (std::move (fromText));
    }

    std::unique_ptr<juce::AudioParameterFloat> makeFloat (const juce::String& id, const juce::String& name,
                                                          juce::NormalisableRange<float> range, float defaultValue,
                                                          std::function<juce::String (float)> toTextFunction,
                                                          std::function<float (const juce::String&)> fromText)
    {
        return std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { id, parameterVersionHint }, name,
                                                            std::move (range), defaultValue,
                                                            floatAttributes (std::move (toTextFunction),
                                                                             std::move (fromText)));
    }

    // The lower bound is tested first: a value below start gives start, otherwise the smaller of
    // value and end.
    float clampToRange (float start, float end, float value)
    {
        return value < start ? start : std::min (value, end);
    }
} // namespace

//==============================================================================
juce::NormalisableRange<float> logRange (float min, float max)
{
    // Checked in debug builds only; a zero or negative min would put a log of zero or a negative
    // ratio into the mapping.
    jassert (0.0f < min && min < max);

    // In double: start * (end/start)^proportion, so 20 to 20000 at 0.5 gives 20 * 1000^0.5, about
    // 632.5.
    auto from0To1 = [] (float start, float end, float proportion)
    {
        const auto ratio = static_cast<double> (end) / static_cast<double> (start);
        return static_cast<float> (static_cast<double> (start) * std::pow (ratio, static_cast<double> (proportion)));
    };

    // The inverse, log(value/start) / log(end/start), after clamping so the log's argument is
    // never below 1; 632.5 in 20 to 20000 gives about 0.5.
    auto to0To1 = [] (float start, float end, float value)
    {
        const auto clamped = static_cast<double> (clampToRange (start, end, value));
        return static_cast<float> (std::log (clamped / static_cast<double> (start))
                                   / std::log (static_cast<double> (end) / static_cast<double> (start)));
    };

    // The range is continuous, so snapping only keeps a value inside it.
    auto snap = [] (float start, float end, float value) { return clampToRange (start, end, value); };

    return { min, max, std::move (from0To1), std::move (to0To1), std::move (snap) };
}

//==============================================================================
std::unique_ptr<juce::AudioParameterChoice> choice (const juce::String& id, const juce::String& name,
                                                    const juce::StringArray& choices, int defaultIndex)
{
    return std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { id, parameterVersionHint }, name,
                                                         choices, defaultIndex);
}

std::unique_ptr<juce::AudioParameterFloat> decibelAmount (const juce::String& id, const juce::String& name,
                                                          float min, float max, float defaultValue)
{
    // The {min, max} range has an interval of 0, so values are continuous and texts never show a
    // plus.
    return makeFloat (id, name, { min, max }, defaultValue,
                      [] (float value) { return decibelText (value, false); }, parseNumber);
}

std::unique_ptr<juce::AudioParameterFloat> decibels (const juce::String& id, const juce::String& name,
                                                     float min, float max, float defaultValue, float interval)
{
    // The interval goes into the range, so a nonzero interval snaps values to that grid.
    return makeFloat (id, name, { min, max, interval }, defaultValue,
                      [] (float value) { return decibelText (value, true); }, parseNumber);
}

std::unique_ptr<juce::AudioParameterFloat> percent (const juce::String& id, const juce::String& name,
                                                    float min, float max, float defaultValue)
{
    return makeFloat (id, name, { min, max }, defaultValue, percentText, parseNumber);
}

std::unique_ptr<juce::AudioParameterFloat> frequency (const juce::String& id, const juce::String& name,
                                                      float min, float max, float defaultValue)
{
    // The log range maps an equal knob travel to an equal frequency ratio; the typed text is read
    // with kilohertz support.
    return makeFloat (id, name, logRange (min, max), defaultValue, frequencyText, parseFrequency);
}

std::unique_ptr<juce::AudioParameterFloat> timeMs (const juce::String& id, const juce::String& name,
                                                   float min, float max, float defaultValue)
{
    return makeFloat (id, name, logRange (min, max), defaultValue, timeText, parseTime);
}

//==============================================================================
juce::String decibelText (float value, bool showPlus)
{
    // -0.04 becomes 0 here and prints "0.0 dB" rather than "-0.0 dB"; exactly 0.05f stays, and
    // prints "0.1 dB" because its binary value lies just above 0.05.
    if (std::abs (value) < decibelZeroThreshold)
        value = 0.0f;

    // General form from 100 up drops trailing zeros: 120 prints "120", 100.25 prints "100.25".
    const auto digits = std::abs (value) < decibelWholeNumbersFrom ? fixed (value, 1) : general (value);
    // The test runs after zeroing, so 0.04 with showPlus prints "0.0 dB" without a plus.
    const auto sign = showPlus && value > 0.0f ? juce::String ("+") : juce::String();

    return sign + digits + " dB";
}

juce::String frequencyText (float hz)
{
    // The kilohertz figures are divided in single precision, as the value is stored.
    if (hz >= 10000.0f)
        return fixed (hz / 1000.0f, 1) + " kHz";

    // Rounding can carry past a boundary: 9999.99 Hz takes this branch and prints "10.00 kHz", and
    // 999.6 Hz below prints "1000 Hz".
    if (hz >= 1000.0f)
        return fixed (hz / 1000.0f, 2) + " kHz";

    // Halves go to the even neighbour: 440.5 prints "440 Hz".
    if (hz >= 100.0f)
        return integer (hz) + " Hz";

    if (hz >= 10.0f)
        return fixed (hz, 1) + " Hz";

    return fixed (hz, 2) + " Hz";
}

juce::String timeText (float ms)
{
    if (ms >= 1000.0f)
        return fixed (ms / 1000.0f, 2) + " s";

    // 999.5 ms rounds half to even up to 1000 and prints "1000 ms", not "1.00 s".
    if (ms >= 100.0f)
        return integer (ms) + " ms";

    if (ms >= 10.0f)
        return fixed (ms, 1) + " ms";

    return fixed (ms, 2) + " ms";
}

juce::String percentText (float value)
{
    // -0.4 prints "0%" because roundHalfEven returns positive zero for it.
    return integer (value) + "%";
}

//==============================================================================
float parseNumber (const juce::String& text)
{
    std::string kept;

    // Keeps only number characters, so "-6 dB" becomes "-6" and "1,5 ms" becomes "1.5"; every kept
    // character is ASCII, so the narrowing cast keeps it intact.
    for (const auto c : text.trim())
        if (isNumberCharacter (c))
            kept += c == ',' ? '.' : static_cast<char> (c);

    // Only the leading number is read, so "1.2.3" gives 1.2.
    return readLeadingNumber (kept);
}

float parseFrequency (const juce::String& text)
{
    // Lowercased so that "K", "kHz" and "KHZ" all count; "0.5 kHz" gives 500.
    const auto lower = text.toLowerCase();
    const auto value = parseNumber (lower);

    return lower.containsChar ('k') ? value * 1000.0f : value;
}

float parseTime (const juce::String& text)
{
    // Trimmed here because endsWithChar looks at the very last character; "1.5 s " still reads as
    // seconds.
    const auto lower = text.toLowerCase().trim();
    const auto value = parseNumber (lower);
    // "250ms" ends in "ms" and stays 250, while "1.5s" becomes 1500.
    const auto inSeconds = lower.endsWithChar ('s') && ! lower.endsWith ("ms");

    return inSeconds ? value * 1000.0f : value;
}

} // namespace corvel::params
