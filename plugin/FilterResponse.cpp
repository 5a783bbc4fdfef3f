/*
 * Evaluates each filter type's frequency response, the frequency where it turns, and a
 * ringing-tail estimate, all from closed forms rather than by running the filter. The first two
 * share one preparation: a cutoff floored at 20 Hz, four times the host rate, the comb handled
 * first, unknown types rejected, then warpCutoff as in the running filter.
 */
#include "plugin/FilterResponse.h"

#include "plugin/FilterMath.h"
#include "plugin/FilterType.h"

#include <algorithm>
#include <cmath>

namespace zephra
{
namespace
{
    constexpr double oversamplingFactor = 4.0;
    constexpr float minimumCutoffHz = 20.0f;
    // Comb feedback is 0.97 of the resonance, so the loop gain stays below 1 in both the response
    // and the tail estimate.
    constexpr float combFeedbackScale = 0.97f;
    constexpr float twoPi = 6.2831855f;
    constexpr float minimumCombDenominator = 0.0001f;
    constexpr float ladderMaximumFeedback = 4.0f * 1.02f;
    constexpr float minimumLadderDenominator = 0.0001f;
    constexpr double pi = 3.141592653589793;

    constexpr double decayTimeFactor = 9.2;             // ln (10^4): an 80 dB decay in time constants
    constexpr float decayDb = -80.0f;
    constexpr float floorDb = -120.0f;
    constexpr float minimumCombFeedback = 0.01f;
    constexpr double ladderOscillationMargin = 0.001;
    constexpr double maximumTailSeconds = 10.0;
    constexpr double tailMarginSeconds = 0.01;
    constexpr float modulationOctaves = 4.0f;

    // Normalised comb (1 - fb) / (1 - fb e^-jw), one full turn per fc: teeth at multiples of fc
    // give exactly 1, and halfway between, at fb 0.97, the gain falls to 0.03 / 1.97, about -36
    // dB.
    std::complex<float> combResponse (float f, float fc, float resonance) noexcept
    {
        const auto fb = combFeedbackScale * resonance;
        const auto w = twoPi * f / fc;
        std::complex<float> denominator (1.0f - fb * std::cos (w), fb * std::sin (w));

        if (std::abs (denominator) < minimumCombDenominator)
            denominator = minimumCombDenominator;

        return (1.0f - fb) / denominator;
    }

    std::complex<float> ladderResponse (FilterType type, float f, float warped, float resonance, double osr) noexcept
    {
        const auto k = resonance * ladderMaximumFeedback;
        const auto x = f / compensateLadderCutoff (toIndex (type), warped, resonance, osr);
        const auto x2 = x * x;
        const auto x4 = x2 * x2;
        // This is (1 + jx)^4 + k multiplied out, so numerator 1 + k gives unity at DC and
        // numerator x^4 gives unity far above the cutoff.
        std::complex<float> denominator (1.0f - 6.0f * x2 + x4 + k, 4.0f * x - 4.0f * x2 * x);

        // At k = 4 the ladder's pole pair sits on the axis, which would make the curve infinite there.
        if (std::abs (denominator) < minimumLadderDenominator)
            denominator = minimumLadderDenominator;

        const std::complex<float> numerator (type == FilterType::lp24 ? 1.0f + k : x4, 0.0f);
        return numerator / denominator;
    }

    std::complex<float> stateVariableResponse (FilterType type, float f, float warped, float resonance, double osr) noexcept
    {
        const auto kq = 1.0f / std::max (0.01f, resonanceToQ (resonance));
        // v is the bilinear-transform frequency ratio at the 4x rate, so v = 1 exactly at the
        // warped cutoff.
        const auto v = static_cast<float> (std::tan (pi * f / osr) / std::tan (pi * warped / osr));
        const auto v2 = v * v;
        // With kq = 1 / Q this is 1 - v^2 + j v / Q; at v = 1 the low-pass gives -jQ, a peak of Q,
        // and the band-pass gives exactly 1.
        const std::complex<float> denominator (1.0f - v2, kq * v);

        std::complex<float> numerator;

        switch (type)
        {
            case FilterType::lp12:  numerator = 1.0f;                                  break;
            case FilterType::hp12:  numerator = -v2;                                   break;
            case FilterType::band:  numerator = std::complex<float> (0.0f, kq * v);    break;
            case FilterType::lp24:
            case FilterType::hp24:
            case FilterType::notch:
            case FilterType::comb:
            default:                numerator = 1.0f - v2;                             break;
        }

        return numerator / denominator;
    }
}

std::complex<float> filterResponse (int type, float freqHz, float cutoffHz, float resonance, double sampleRate) noexcept
{
    // The editor may ask before any audio has run, with a cutoff of 0.
    const auto fc = std::max (minimumCutoffHz, cutoffHz);   // NaN reads as the minimum too
    const auto osr = oversamplingFactor * sampleRate;

    if (type == toIndex (FilterType::comb))
        return combResponse (freqHz, fc, resonance);

    if (type < 0 || type > toIndex (FilterType::comb))
        return 1.0f;

    const auto warped = warpCutoff (type, fc, osr);

    if (isLadderType (type))
        return ladderResponse (toFilterType (type), freqHz, warped, resonance, osr);

    return stateVariableResponse (toFilterType (type), freqHz, warped, resonance, osr);
}

float responseTurningHz (int type, float cutoffHz, float resonance, double sampleRate) noexcept
{
    const auto fc = std::max (minimumCutoffHz, cutoffHz);
    const auto osr = oversamplingFactor * sampleRate;

    if (type == toIndex (FilterType::comb))
        return fc;

    if (type < 0 || type > toIndex (FilterType::comb))
        return 0.0f;

    // Where x = 1 for the ladders and v = 1 for the state-variable types (see the responses above).
    const auto warped = warpCutoff (type, fc, osr);
    return isLadderType (type) ? compensateLadderCutoff (type, warped, resonance, osr) : warped;
}

double filterTailSeconds (int type, float cutoffHz, float resonancePercent, float lfoDepthPercent,
                          float envAmountPercent) noexcept
{
    // Example: LFO depth 20 % and envelope amount -50 % give (20 + 50) / 100 x 4 = 2.8 octaves, so
    // a 1 kHz cutoff starts from about 144 Hz; a positive envelope amount adds nothing.
    const auto octaves = (std::abs (lfoDepthPercent) + std::max (-envAmountPercent, 0.0f)) / 100.0f * modulationOctaves;
    const auto lowestCutoff = std::max (cutoffHz / std::exp2 (octaves), minimumCutoffHz);
    const auto resonance = resonancePercent / 100.0f;

    double seconds = 0.0;

    if (type == toIndex (FilterType::comb))
    {
        // Each pass round the loop takes one period and loses the feedback's level in dB.
        const auto fb = combFeedbackScale * resonance;

        if (fb < minimumCombFeedback)
        {
            seconds = 1.0 / lowestCutoff;
        }
        else
        {
            const auto lossDb = fb > 0.0f ? std::max (20.0f * std::log10 (fb), floorDb) : floorDb;
            // Example: resonance 80 % gives fb = 0.776, a loss of 2.2 dB per pass, so 37 passes
            // reach -80 dB; at a 126 Hz lowest cutoff that is about 0.29 s.
            seconds = std::ceil (decayDb / lossDb) / lowestCutoff;
        }
    }
    else if (isLadderType (type))
    {
        // Distance of the dominant pole pair from the unit circle; it rings for good near k = 4.
        const auto k = static_cast<double> (std::clamp (resonance, 0.0f, 1.0f) * ladderMaximumFeedback);
        // Resonance 50 % gives k = 2.04 and d = 0.155; full resonance gives k = 4.08 and d below
        // zero, which takes the 10 s maximum.
        const auto d = 1.0 - std::pow (k, 0.25) / std::sqrt (2.0);

        seconds = d <= ladderOscillationMargin ? maximumTailSeconds
                                               : decayTimeFactor / (2.0 * pi * lowestCutoff * d);
    }
    else
    {
        const auto q = resonanceToQ (resonance);
        // The pole pair decays with time constant Q / (pi f): Q 0.707 at 1 kHz gives 9.2 of them
        // in about 2.1 ms, which the margin below raises to about 12 ms.
        seconds = static_cast<double> (q) * decayTimeFactor / (pi * lowestCutoff);
    }

    return std::min (seconds + tailMarginSeconds, maximumTailSeconds);
}
} // namespace zephra
