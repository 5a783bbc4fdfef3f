/*
 * Parses colon-separated test-signal specs into a SignalSpec and renders them: one channel is
 * generated and then copied to every other channel.
 */
#include "SignalSource.h"

namespace corvel::host
{
bool SignalSpec::parse (const juce::String& text, SignalSpec& result, juce::String& error)
{
    // Field 0 is the kind. A missing or empty field takes its default, so "sine::-3" gives 1000 Hz
    // at -3 dB. Non-numeric text reads as 0.
    const auto fields = juce::StringArray::fromTokens (text, ":", {});
    // Trimmed and lowercased, so " Sine" is accepted as well.
    const auto name = fields[0].trim().toLowerCase();
    const auto field = [&] (int index, double fallback)
    {
        return index < fields.size() && fields[index].isNotEmpty() ? fields[index].getDoubleValue() : fallback;
    };

    // Reset so that fields a kind does not set keep the struct's defaults.
    result = {};

    if (name == "sine")
    {
        result.kind = Kind::sine;
        result.frequency = field (1, 1000.0);
        result.levelDb = field (2, -6.0);
    }
    else if (name == "noise")
    {
        result.kind = Kind::noise;
        result.levelDb = field (1, -12.0);
        // The cast truncates toward zero, so "noise:-12:3.9" uses seed 3.
        result.seed = (juce::int64) field (2, 1.0);
    }
    else if (name == "impulse")
    {
        result.kind = Kind::impulse;
        result.amplitude = field (1, 1.0);
        result.position = (juce::int64) field (2, 0.0);
    }
    else if (name == "silence")
    {
        result.kind = Kind::silence;
    }
    else if (name == "dc")
    {
        result.kind = Kind::dc;
        result.amplitude = field (1, 0.5);
    }
    else
    {
        error = "unknown signal: " + text;
        return false;
    }

    return true;
}

juce::AudioBuffer<float> SignalSpec::render (int numChannels, int numSamples, double sampleRate) const
{
    juce::AudioBuffer<float> buffer (numChannels, numSamples);
    buffer.clear();

    if (numChannels == 0 || numSamples == 0)
        return buffer;

    auto* first = buffer.getWritePointer (0);
    // levelDb becomes a linear peak gain, with anything at or below -400 dB giving 0; -6 dB gives
    // about 0.501. Only sine and noise use it; impulse and dc use amplitude directly.
    const auto peak = (float) juce::Decibels::decibelsToGain (levelDb, -400.0);

    switch (kind)
    {
        case Kind::sine:
        {
            // Phase step per sample, starting from phase 0. For example, 1000 Hz at 48000 Hz gives
            // about 0.1309 radians.
            const auto step = juce::MathConstants<double>::twoPi * frequency / sampleRate;

            for (int i = 0; i < numSamples; ++i)
                first[i] = peak * (float) std::sin (step * i);
            break;
        }
        case Kind::noise:
        {
            // A fixed seed gives the same noise on every render with that seed, spread evenly
            // within plus or minus peak.
            juce::Random random (seed);

            for (int i = 0; i < numSamples; ++i)
                first[i] = peak * (random.nextFloat() * 2.0f - 1.0f);
            break;
        }
        case Kind::impulse:
            // A position outside the buffer drops the impulse and leaves silence.
            if (juce::isPositiveAndBelow (position, (juce::int64) numSamples))
                first[position] = (float) amplitude;
            break;
        case Kind::dc:
            juce::FloatVectorOperations::fill (first, (float) amplitude, numSamples);
            break;
        case Kind::silence:
            break;
    }

    for (int ch = 1; ch < numChannels; ++ch)
        buffer.copyFrom (ch, 0, buffer, 0, 0, numSamples);

    return buffer;
}
}
