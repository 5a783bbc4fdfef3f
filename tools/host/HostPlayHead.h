#pragma once

#include "HostOptions.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace corvel::host
{
/** A transport that moves on by each processed block while playing, as a DAW's does;
    a host reset leaves it where it is. Read on the audio thread only. */
class HostPlayHead final : public juce::AudioPlayHead
{
public:
    HostPlayHead (const TransportSettings& settingsToUse, double rate)
        : settings (settingsToUse), sampleRate (rate) {}

    void advance (int numSamples) noexcept
    {
        if (settings.playing)
            samplePosition += numSamples;
    }

    /** The transport position in quarter notes. */
    double getPpq() const noexcept
    {
        return settings.ppqStart + (double) samplePosition / sampleRate * settings.bpm / 60.0;
    }

    juce::Optional<PositionInfo> getPosition() const override
    {
        const auto seconds = (double) samplePosition / sampleRate;
        const auto ppq = getPpq();
        const auto quartersPerBar = settings.numerator * 4.0 / settings.denominator;

        PositionInfo info;
        info.setBpm (settings.bpm);
        info.setTimeSignature (TimeSignature { settings.numerator, settings.denominator });
        info.setTimeInSamples (samplePosition);
        info.setTimeInSeconds (seconds);
        info.setPpqPosition (ppq);
        info.setPpqPositionOfLastBarStart (std::floor (ppq / quartersPerBar) * quartersPerBar);
        info.setBarCount ((juce::int64) std::floor (ppq / quartersPerBar));
        info.setIsPlaying (settings.playing);
        info.setIsRecording (false);
        info.setIsLooping (false);
        return info;
    }

private:
    TransportSettings settings;
    double sampleRate;
    juce::int64 samplePosition = 0;
};
}
