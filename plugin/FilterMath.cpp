#include "plugin/FilterMath.h"

#include "plugin/FilterType.h"

#include <algorithm>
#include <cmath>

namespace zephra
{
namespace
{
    constexpr float qAtZeroResonance = 0.70710677f;
    constexpr float qRange = 19.29289f;                 // Q reaches 20 at full resonance

    // The ladder's -3 dB point at zero resonance lies at this fraction of its own cutoff.
    constexpr float ladderCutoffRatio = 0.43491f;
    constexpr double ladderCutoffLimit = 0.45;          // of the oversampled rate

    constexpr double hostRateLimit = 0.45 * 0.25;       // 0.45 of the host rate, from the 4x rate
    constexpr float warpStartHz = 16000.0f;
    constexpr float warpTopSetting = 1.25f;             // 20 kHz is 1.25 times the warp start
    constexpr double warpCeilingHz = 79380.0;           // 0.45 x 176.4 kHz: the top at 44.1 kHz
}

float resonanceToQ (float resonance) noexcept
{
    return resonance * resonance * qRange + qAtZeroResonance;
}

float compensateLadderCutoff (int type, float cutoffHz, float resonance, double oversampledRate) noexcept
{
    return applyLadderCompensation (type, cutoffHz, ladderCompensationFactor (resonance), oversampledRate);
}

float ladderCompensationFactor (float resonance) noexcept
{
    return std::pow (ladderCutoffRatio, 1.0f - std::clamp (resonance, 0.0f, 1.0f));
}

float applyLadderCompensation (int type, float cutoffHz, float factor, double oversampledRate) noexcept
{
    const auto compensated = type == toIndex (FilterType::lp24) ? cutoffHz / factor : cutoffHz * factor;
    return std::min (compensated, static_cast<float> (ladderCutoffLimit * oversampledRate));
}

float warpCutoff (int type, float cutoffHz, double oversampledRate) noexcept
{
    if (type > toIndex (FilterType::lp12))
        return std::min (static_cast<float> (hostRateLimit * oversampledRate), cutoffHz);

    if (! (cutoffHz > warpStartHz))
        return cutoffHz;

    // A quadratic curve in log frequency: it leaves 16 kHz with the identity's slope and reaches
    // the ceiling exactly at the 20 kHz setting, staying there above.
    const auto p = std::log2 (warpTopSetting);
    const auto q = std::min (std::log2 (cutoffHz / warpStartHz) / p, 1.0f);
    const auto ceiling = static_cast<float> (std::min (ladderCutoffLimit * oversampledRate, warpCeilingHz));
    const auto s = std::log2 (ceiling / warpStartHz);
    return warpStartHz * std::exp2 ((std::max (s, p) - p) * q * q + q * p);
}
} // namespace zephra
