/*
 * Checks the parameter text formatters, text parsers, logarithmic range and parameter factories
 * against fixed tables of expected values. The format and parse tables are run twice: once in the
 * classic locale, and once under a decimal-comma locale. ScopedCommaLocale installs that locale,
 * or builds it with localedef, for one test's lifetime. The output must be identical in both runs.
 * The factory tests then build real parameters and check their range, default, shown text and
 * parsed text. They do this through the base-class calls a host uses.
 */
#include "framework/state/Params.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <locale>
#include <optional>

namespace
{
namespace params = corvel::params;

//==============================================================================
struct TextCase
{
    // The name printed when a row fails; a trailing + marks the variant that shows a plus sign on
    // positive values.
    const char* function;
    // A std::function rather than a plain pointer, so the decibel lambdas with a bound flag fit
    // the same column as the free functions.
    std::function<juce::String (float)> format;
    float value;
    const char* expected;
};

// decibelText takes a flag for the plus sign; each lambda binds one setting so both variants share
// the table.
const auto decibelPlain = [] (float v) { return params::decibelText (v, false); };
const auto decibelPlus = [] (float v) { return params::decibelText (v, true); };

const TextCase textCases[] {
    { "decibelText", decibelPlain, 0.04f, "0.0 dB" },
    { "decibelText", decibelPlain, -6.0f, "-6.0 dB" },
    { "decibelText+", decibelPlus, 3.0f, "+3.0 dB" },
    { "decibelText", decibelPlain, 3.0f, "3.0 dB" },
    { "decibelText+", decibelPlus, 0.0f, "0.0 dB" },
    { "decibelText", decibelPlain, 120.0f, "120 dB" },
    { "decibelText", decibelPlain, 123.5f, "123.5 dB" },
    { "decibelText", decibelPlain, -120.0f, "-120 dB" },
    { "decibelText", decibelPlain, -0.04f, "0.0 dB" },
    { "decibelText+", decibelPlus, -0.04f, "0.0 dB" },
    { "decibelText", decibelPlain, -0.06f, "-0.1 dB" },
    { "decibelText+", decibelPlus, 0.04f, "0.0 dB" },
    { "decibelText+", decibelPlus, 0.06f, "+0.1 dB" },
    { "decibelText+", decibelPlus, -24.0f, "-24.0 dB" },
    { "decibelText", decibelPlain, 99.96f, "100.0 dB" },

    { "frequencyText", params::frequencyText, 12000.0f, "12.0 kHz" },
    { "frequencyText", params::frequencyText, 20000.0f, "20.0 kHz" },
    { "frequencyText", params::frequencyText, 1250.0f, "1.25 kHz" },
    { "frequencyText", params::frequencyText, 440.4f, "440 Hz" },
    { "frequencyText", params::frequencyText, 55.0f, "55.0 Hz" },
    { "frequencyText", params::frequencyText, 0.5f, "0.50 Hz" },
    { "frequencyText", params::frequencyText, 0.01f, "0.01 Hz" },
    { "frequencyText", params::frequencyText, 1000.0f, "1.00 kHz" },
    { "frequencyText", params::frequencyText, 10000.0f, "10.0 kHz" },
    { "frequencyText", params::frequencyText, 100.0f, "100 Hz" },
    { "frequencyText", params::frequencyText, 10.0f, "10.0 Hz" },
    { "frequencyText", params::frequencyText, 999.6f, "1000 Hz" },
    { "frequencyText", params::frequencyText, 9999.9f, "10.00 kHz" },
    { "frequencyText", params::frequencyText, 99.97f, "100.0 Hz" },
    { "frequencyText", params::frequencyText, 9.999f, "10.00 Hz" },
    { "frequencyText", params::frequencyText, 440.5f, "440 Hz" },
    { "frequencyText", params::frequencyText, 441.5f, "442 Hz" },

    { "timeText", params::timeText, 1500.0f, "1.50 s" },
    { "timeText", params::timeText, 250.0f, "250 ms" },
    { "timeText", params::timeText, 12.5f, "12.5 ms" },
    { "timeText", params::timeText, 0.1f, "0.10 ms" },
    { "timeText", params::timeText, 1000.0f, "1.00 s" },
    { "timeText", params::timeText, 100.0f, "100 ms" },
    { "timeText", params::timeText, 10.0f, "10.0 ms" },
    { "timeText", params::timeText, 999.7f, "1000 ms" },
    { "timeText", params::timeText, 100.5f, "100 ms" },
    { "timeText", params::timeText, 101.5f, "102 ms" },

    { "percentText", params::percentText, 50.0f, "50%" },
    { "percentText", params::percentText, -100.0f, "-100%" },
    { "percentText", params::percentText, 2.5f, "2%" },
    { "percentText", params::percentText, 3.5f, "4%" },
    { "percentText", params::percentText, -2.5f, "-2%" },
    { "percentText", params::percentText, -0.4f, "0%" },
    { "percentText", params::percentText, 99.6f, "100%" },
};

// One parser row: the text as typed and the real value it must produce.
struct ParseCase
{
    const char* function;
    // A plain function pointer is enough because every parser is a free function taking the text
    // alone.
    float (*parse) (const juce::String&);
    const char* text;
    float expected;
};

// parseNumber takes the first number in the text. Blanks and units around it are ignored, and a
// comma is read as a decimal point. Spaces after a sign or between digits are skipped, so "1
// 234,5" gives 1234.5 and "- 12" gives -12. Reading stops at a second point, so "1.000.5" gives 1.
// No digits, a lone sign, "+-3" or an underflowing exponent all give 0, and a bare trailing "e" is
// dropped. parseFrequency scales by 1000 after k or K. parseTime scales "s" by 1000, but "ms" and
// "2 sec" stay as read.
const ParseCase parseCases[] {
    { "parseNumber", params::parseNumber, "  -3,5 dB  ", -3.5f },
    { "parseNumber", params::parseNumber, "dB", 0.0f },
    { "parseNumber", params::parseNumber, "", 0.0f },
    { "parseNumber", params::parseNumber, "1.000.5", 1.0f },
    { "parseNumber", params::parseNumber, "+3.0 dB", 3.0f },
    { "parseNumber", params::parseNumber, "50%", 50.0f },
    { "parseNumber", params::parseNumber, "- 12", -12.0f },
    { "parseNumber", params::parseNumber, "1 234,5", 1234.5f },
    { "parseNumber", params::parseNumber, ".5", 0.5f },
    { "parseNumber", params::parseNumber, "1e3", 1000.0f },
    { "parseNumber", params::parseNumber, "2.5E-1", 0.25f },
    { "parseNumber", params::parseNumber, "7e", 7.0f },
    { "parseNumber", params::parseNumber, "+-3", 0.0f },
    { "parseNumber", params::parseNumber, "-", 0.0f },
    { "parseNumber", params::parseNumber, "1e-999", 0.0f },

    { "parseFrequency", params::parseFrequency, "1.2 kHz", 1200.0f },
    { "parseFrequency", params::parseFrequency, "1,2k", 1200.0f },
    { "parseFrequency", params::parseFrequency, "1200", 1200.0f },
    { "parseFrequency", params::parseFrequency, "440 Hz", 440.0f },
    { "parseFrequency", params::parseFrequency, "2K", 2000.0f },
    { "parseFrequency", params::parseFrequency, "0.50 Hz", 0.5f },

    { "parseTime", params::parseTime, "1.5 s", 1500.0f },
    { "parseTime", params::parseTime, "1.5s", 1500.0f },
    { "parseTime", params::parseTime, " 1,5 S ", 1500.0f },
    { "parseTime", params::parseTime, "250 ms", 250.0f },
    { "parseTime", params::parseTime, "250", 250.0f },
    { "parseTime", params::parseTime, "2 sec", 2.0f },
    { "parseTime", params::parseTime, "0.10 ms", 0.1f },
};

// Shared by the classic-locale and decimal-comma tests, so any locale dependence shows as a
// mismatch only in the second run. Each failure prints the function and input, because the loop
// gives no row index.
void checkTextAndParseTables()
{
    for (const auto& c : textCases)
        EXPECT_EQ (c.format (c.value), juce::String (c.expected)) << c.function << " (" << c.value << ")";

    for (const auto& c : parseCases)
        EXPECT_FLOAT_EQ (c.parse (c.text), c.expected) << c.function << " (\"" << c.text << "\")";
}

//==============================================================================
/** Makes a locale with a decimal comma the process's C and C++ locale for its lifetime.

    On a machine that has no such locale installed it builds one into a temporary folder, so the
    test never depends on how the machine was set up.
*/
class ScopedCommaLocale
{
public:
    // Tries an installed locale first. Only if constructing it throws does it generate one and try
    // again. The second attempt's result is not checked here; isActive reports whether either
    // attempt took effect.
    ScopedCommaLocale()
    {
        if (! install())
        {
            generateLocale();
            install();
        }
    }

    // Restores the global locale only when an install succeeded. If a folder was generated, it
    // puts LOCPATH back as it was, or removes it, before deleting that folder.
    ~ScopedCommaLocale()
    {
        if (previous)
            std::locale::global (*previous);

        if (generatedFolder != juce::File())
        {
            if (previousLocalePath)
                setenv ("LOCPATH", previousLocalePath->toRawUTF8(), 1);
            else
                unsetenv ("LOCPATH");

            generatedFolder.deleteRecursively();
        }
    }

    // Formats 1.5 through the C library, so a comma in the output proves the C locale changed and
    // not only the C++ one. previous is set only after a successful install.
    bool isActive() const
    {
        char buffer[16];
        std::snprintf (buffer, sizeof (buffer), "%.1f", 1.5);
        return previous.has_value() && juce::String (buffer) == "1,5";
    }

private:
    // Also used as the output name inside the generated folder, so the retry's lookup under
    // LOCPATH finds the compiled locale by this name.
    static constexpr const char* localeName = "de_DE.UTF-8";

    // std::locale::global returns the locale it replaced, which is kept for the destructor. The
    // std::locale constructor throws runtime_error for a name the system does not know, which is
    // reported here as false.
    bool install()
    {
        try
        {
            previous = std::locale::global (std::locale (localeName));
            return true;
        }
        catch (const std::runtime_error&)
        {
            return false;
        }
    }

    // Compiles the locale into a new temporary folder with a random hex suffix, so separate runs
    // do not share a folder. The folder is recorded before localedef runs, so the destructor
    // deletes it even when the build fails. LOCPATH is saved and then pointed at the folder, so
    // the second install looks there.
    void generateLocale()
    {
        const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                .getChildFile ("corvel-locales-" + juce::String::toHexString (juce::Random().nextInt64()));
        folder.createDirectory();
        generatedFolder = folder;

        const auto command = "localedef -i de_DE -f UTF-8 \"" + folder.getChildFile (localeName).getFullPathName()
                           + "\" >/dev/null 2>&1";
        // localedef exits non-zero on harmless warnings; whether the locale loads is what counts.
        [[maybe_unused]] const auto status = std::system (command.toRawUTF8());

        if (const auto* path = std::getenv ("LOCPATH"))
            previousLocalePath = juce::String (path);

        setenv ("LOCPATH", folder.getFullPathName().toRawUTF8(), 1);
    }

    // Empty until an install succeeds; both the destructor and isActive test it.
    std::optional<std::locale> previous;
    // Stays a default-constructed File unless generateLocale ran; the destructor uses that to
    // decide whether to restore LOCPATH and clean up.
    juce::File generatedFolder;
    // Empty means LOCPATH was unset before, so the destructor unsets it again instead of restoring
    // a value.
    std::optional<juce::String> previousLocalePath;
};

//==============================================================================
TEST (ParamsText, TablesInClassicLocale)
{
    checkTextAndParseTables();
}

TEST (ParamsText, TablesInDecimalCommaLocale)
{
    // Kept alive until the test ends, so the table checks run under the comma locale and the
    // destructor restores the previous state afterwards.
    const ScopedCommaLocale commaLocale;

    // Skips rather than fails when neither an installed nor a generated locale yields a decimal
    // comma.
    if (! commaLocale.isActive())
        GTEST_SKIP() << "no decimal-comma locale could be installed or generated";

    checkTextAndParseTables();
}

//==============================================================================
TEST (ParamsLogRange, MapsLogarithmicallyAndClamps)
{
    // The logarithmic mapping is expected with skew left at 1 and no step interval, so the log
    // behaviour comes from the conversion functions rather than from skew.
    const auto range = params::logRange (20.0f, 20000.0f);

    EXPECT_FLOAT_EQ (range.start, 20.0f);
    EXPECT_FLOAT_EQ (range.end, 20000.0f);
    EXPECT_EQ (range.interval, 0.0f);
    EXPECT_EQ (range.skew, 1.0f);
    EXPECT_FALSE (range.symmetricSkew);

    // Geometric mapping: 200 is one decade above 20 out of three decades to 20000, so it maps to
    // 1/3. Likewise, 0.5 maps back to sqrt(20 × 20000) ≈ 632.456.
    EXPECT_NEAR (range.convertTo0to1 (200.0f), 1.0f / 3.0f, 1.0e-6f);
    // Values outside the range clamp: below start gives 0, and above end gives 1.
    EXPECT_EQ (range.convertTo0to1 (10.0f), 0.0f);
    EXPECT_FLOAT_EQ (range.convertTo0to1 (30000.0f), 1.0f);
    EXPECT_NEAR (range.convertFrom0to1 (0.5f), 632.456f, 0.01f);
    EXPECT_FLOAT_EQ (range.convertFrom0to1 (0.0f), 20.0f);
    EXPECT_FLOAT_EQ (range.convertFrom0to1 (1.0f), 20000.0f);

    // No step grid: any value inside the range is legal, outside it is clamped.
    EXPECT_FLOAT_EQ (range.snapToLegalValue (1234.5f), 1234.5f);
    EXPECT_FLOAT_EQ (range.snapToLegalValue (5.0f), 20.0f);
    EXPECT_FLOAT_EQ (range.snapToLegalValue (50000.0f), 20000.0f);
}

//==============================================================================
// The library makes these private in the concrete classes; hosts reach them through the base.
juce::String textAt (const juce::AudioProcessorParameter& parameter, float normalised)
{
    // The second argument is the longest text the host accepts; 32 leaves room for every expected
    // string here.
    return parameter.getText (normalised, 32);
}

// Returns a normalised 0..1 value; callers convert it back through the range to compare in real
// units.
float valueForText (const juce::AudioProcessorParameter& parameter, const juce::String& text)
{
    return parameter.getValueForText (text);
}

// Expects the factories to leave these host-facing attributes untouched: version hint 1, an empty
// label, a generic category, automatable, not a meta parameter, and not inverted.
void expectLibraryDefaultAttributes (const juce::RangedAudioParameter& parameter)
{
    EXPECT_EQ (parameter.getVersionHint(), 1);
    EXPECT_TRUE (parameter.getLabel().isEmpty());
    EXPECT_EQ (parameter.getCategory(), juce::AudioProcessorParameter::genericParameter);
    EXPECT_TRUE (parameter.isAutomatable());
    EXPECT_FALSE (parameter.isMetaParameter());
    EXPECT_FALSE (parameter.isOrientationInverted());
}

struct FloatFactoryCase
{
    const char* name;
    std::function<std::unique_ptr<juce::AudioParameterFloat>()> make;
    // The expected range, step and default, in real units.
    float start, end, interval, defaultValue;
    // Selects whether the normalised midpoint must be the geometric or the arithmetic mean of the
    // ends.
    bool logarithmic;
    // A real value and the exact text the parameter must show for it.
    float shownValue;
    const char* shownText;
    // Text a user might type and the real value it must parse to after range conversion.
    const char* typedText;
    float typedValue;
};

// The gain row checks the argument order of decibels: the fifth argument is the default (1.0) and
// the sixth is the step (0.5). Rows differ in sign display: decibelAmount shows "6.0 dB" while
// decibels shows "+6.0 dB".
const FloatFactoryCase floatFactoryCases[] {
    { "decibelAmount", [] { return params::decibelAmount ("drive", "Drive", 0.0f, 24.0f, 0.0f); },
      0.0f, 24.0f, 0.0f, 0.0f, false, 6.0f, "6.0 dB", "9,5 dB", 9.5f },
    { "decibels", [] { return params::decibels ("output", "Output", -24.0f, 24.0f, 0.0f, 0.0f); },
      -24.0f, 24.0f, 0.0f, 0.0f, false, 6.0f, "+6.0 dB", "-3.5", -3.5f },
    { "decibels with interval", [] { return params::decibels ("gain", "Gain", -12.0f, 12.0f, 1.0f, 0.5f); },
      -12.0f, 12.0f, 0.5f, 1.0f, false, -6.0f, "-6.0 dB", "+3 dB", 3.0f },
    { "percent", [] { return params::percent ("lfoDepth", "LFO Depth", -100.0f, 100.0f, 0.0f); },
      -100.0f, 100.0f, 0.0f, 0.0f, false, -50.0f, "-50%", "25 %", 25.0f },
    { "frequency", [] { return params::frequency ("cutoff", "Cutoff", 20.0f, 20000.0f, 20000.0f); },
      20.0f, 20000.0f, 0.0f, 20000.0f, true, 1250.0f, "1.25 kHz", "1,2k", 1200.0f },
    { "timeMs", [] { return params::timeMs ("envRelease", "Env Release", 5.0f, 2000.0f, 150.0f); },
      5.0f, 2000.0f, 0.0f, 150.0f, true, 1500.0f, "1.50 s", "1.5 s", 1500.0f },
};

// Each row is checked in a single pass. SCOPED_TRACE labels any failure with the row name.
TEST (ParamsFactories, FloatParametersCarryRangeTextsAndParsers)
{
    for (const auto& c : floatFactoryCases)
    {
        SCOPED_TRACE (c.name);
        const auto parameter = c.make();
        expectLibraryDefaultAttributes (*parameter);

        const auto& range = parameter->getNormalisableRange();
        EXPECT_FLOAT_EQ (range.start, c.start);
        EXPECT_FLOAT_EQ (range.end, c.end);
        EXPECT_FLOAT_EQ (range.interval, c.interval);
        EXPECT_FLOAT_EQ (range.skew, 1.0f);
        EXPECT_FALSE (range.symmetricSkew);
        EXPECT_FLOAT_EQ (parameter->get(), c.defaultValue);

        // For log ranges the midpoint is the geometric mean, for example sqrt(20 × 20000) ≈ 632.5
        // for the cutoff. The tolerance scales with the range end, so float rounding on wide
        // ranges does not fail the check.
        if (c.logarithmic)
            EXPECT_NEAR (range.convertFrom0to1 (0.5f), std::sqrt (c.start * c.end), c.end * 1.0e-5f);
        else
            EXPECT_NEAR (range.convertFrom0to1 (0.5f), 0.5f * (c.start + c.end), 1.0e-4f);

        // Goes through the normalised value, as a host does, rather than calling the formatter
        // directly.
        EXPECT_EQ (textAt (*parameter, range.convertTo0to1 (c.shownValue)), juce::String (c.shownText));
        // The tolerance is relative, plus a small fixed floor, so rows expecting zero or small
        // values still get some slack.
        EXPECT_NEAR (range.convertFrom0to1 (valueForText (*parameter, c.typedText)), c.typedValue,
                     std::abs (c.typedValue) * 1.0e-4f + 1.0e-4f);
    }
}

// The parser returns the raw number and the range does the clamping. 99 dB on a 0–24 range gives
// 1, and -5 dB gives 0. Unparsable text reads as 0 Hz, which clamps to the bottom of the cutoff
// range.
TEST (ParamsFactories, TypedValuesAreClampedByTheRangeNotTheParser)
{
    const auto drive = params::decibelAmount ("drive", "Drive", 0.0f, 24.0f, 0.0f);
    EXPECT_FLOAT_EQ (valueForText (*drive, "99 dB"), 1.0f);
    EXPECT_FLOAT_EQ (valueForText (*drive, "-5 dB"), 0.0f);
    EXPECT_FLOAT_EQ (params::parseNumber ("99 dB"), 99.0f);

    const auto cutoff = params::frequency ("cutoff", "Cutoff", 20.0f, 20000.0f, 20000.0f);
    EXPECT_FLOAT_EQ (valueForText (*cutoff, "50k"), 1.0f);
    EXPECT_FLOAT_EQ (valueForText (*cutoff, "nothing"), 0.0f);
}

TEST (ParamsFactories, ChoiceUsesTheLibraryTexts)
{
    // The last argument is the default index, so the parameter starts on "LP 12".
    const auto parameter = params::choice ("type", "Type", { "LP 24", "LP 12", "HP 24" }, 1);
    expectLibraryDefaultAttributes (*parameter);

    EXPECT_EQ (parameter->paramID, "type");
    EXPECT_EQ (parameter->name, "Type");
    EXPECT_EQ (parameter->getIndex(), 1);
    EXPECT_EQ (parameter->getCurrentChoiceName(), "LP 12");
    // Index 2 is converted to its normalised value before asking for text, because getText takes
    // normalised input.
    EXPECT_EQ (textAt (*parameter, parameter->convertTo0to1 (2.0f)), "HP 24");
    EXPECT_FLOAT_EQ (parameter->convertFrom0to1 (valueForText (*parameter, "HP 24")), 2.0f);
}

} // namespace
