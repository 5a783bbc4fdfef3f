#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

/** The family's parameter factories and value texts.

    Every product builds its host parameters through these one-line factories, so all products share
    the same ranges, texts and typed-value rules. The unit suffix of a text (" dB", " ms", " s", "%",
    " Hz", " kHz") tells the kind of a parameter; the mouse-wheel rules rely on it.

    Texts and parsers never depend on the C or C++ locale: a decimal comma locale changes nothing.
*/
namespace corvel::params
{
//==============================================================================
/** A logarithmic range from min to max (0 < min < max) with no step grid.

    Its snap function only clamps, so a host can set any value inside the range.
*/
juce::NormalisableRange<float> logRange (float min, float max);

//==============================================================================
std::unique_ptr<juce::AudioParameterChoice> choice (const juce::String& id, const juce::String& name,
                                                    const juce::StringArray& choices, int defaultIndex);

/** An amount in decibels shown without a plus sign (a drive, a threshold). Linear and continuous. */
std::unique_ptr<juce::AudioParameterFloat> decibelAmount (const juce::String& id, const juce::String& name,
                                                          float min, float max, float defaultValue);

/** A gain in decibels shown with a plus sign above 0; an interval of 0 makes it continuous. */
std::unique_ptr<juce::AudioParameterFloat> decibels (const juce::String& id, const juce::String& name,
                                                     float min, float max, float defaultValue, float interval);

/** A value in percent (for example -100 to 100). Linear and continuous. */
std::unique_ptr<juce::AudioParameterFloat> percent (const juce::String& id, const juce::String& name,
                                                    float min, float max, float defaultValue);

/** A frequency in hertz on a logarithmic range, shown in Hz or kHz. */
std::unique_ptr<juce::AudioParameterFloat> frequency (const juce::String& id, const juce::String& name,
                                                      float min, float max, float defaultValue);

/** A time in milliseconds on a logarithmic range, shown in ms or s. */
std::unique_ptr<juce::AudioParameterFloat> timeMs (const juce::String& id, const juce::String& name,
                                                   float min, float max, float defaultValue);

//==============================================================================
/** "-6.0 dB", "+3.0 dB" (with showPlus), "120 dB". Values within 0.05 of zero show as "0.0 dB". */
juce::String decibelText (float value, bool showPlus);

/** "0.50 Hz", "55.0 Hz", "440 Hz", "1.25 kHz", "12.0 kHz". */
juce::String frequencyText (float hz);

/** "0.10 ms", "12.5 ms", "250 ms", "1.50 s". */
juce::String timeText (float ms);

/** "50%", "-100%": rounded to an integer, an exact half to the even neighbour. */
juce::String percentText (float value);

//==============================================================================
/** Reads the number in a typed text, ignoring units and blanks, accepting a decimal comma; 0 when
    there is none. The result is not clamped: the parameter's range does that.
*/
float parseNumber (const juce::String& text);

/** A typed frequency in hertz: any "k" in the text means kilohertz ("1,2k", "1.2 kHz"). */
float parseFrequency (const juce::String& text);

/** A typed time in milliseconds: a text ending in "s" but not "ms" is in seconds ("1.5 s"). */
float parseTime (const juce::String& text);

} // namespace corvel::params
