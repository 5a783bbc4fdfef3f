#include "plugin/FilterMath.h"

#include "plugin/FilterType.h"

#include <algorithm>
#include <cmath>

namespace zephra
{
namespace
{
    constexpr double ln2 = 0.6931471805599453;
    constexpr double tanhSeriesLimit = 0.0004;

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

namespace
{
    struct Ratio
    {
        double numerator, denominator;
    };

    // Lambert's continued fraction for tan, truncated after nine terms and multiplied out. Its
    // relative error grows towards the pole and is still below 3e-14 at 0.49 pi.
    Ratio tangentRatio (double x) noexcept
    {
        const auto z = x * x;
        return { x * ((((55.0 * z - 25740.0) * z + 2837835.0) * z - 91891800.0) * z + 654729075.0),
                 ((((1485.0 - z) * z - 315315.0) * z + 18918900.0) * z - 310134825.0) * z + 654729075.0 };
    }
}

double logCosh (float a) noexcept
{
    // 1 + exp(-2|a|) lies in (1, 2], where log is as exact in absolute terms as log1p, and the
    // difference quotients that use this only need absolute accuracy; log is the cheaper call.
    const auto magnitude = std::abs (static_cast<double> (a));
    return std::log (1.0 + std::exp (-2.0 * magnitude)) + magnitude - ln2;
}

float fastTanh (float x) noexcept
{
    const auto magnitude = std::abs (static_cast<double> (x));

    // Below this the cubic is exact in double; above it 1 - 2 / (e^2a + 1) loses at most a few
    // double ulps to cancellation, far below float rounding. Infinity gives 1, NaN stays NaN.
    const auto t = magnitude < tanhSeriesLimit
                       ? magnitude * (1.0 - magnitude * magnitude * (1.0 / 3.0))
                       : 1.0 - 2.0 / (std::exp (2.0 * magnitude) + 1.0);

    return static_cast<float> (std::copysign (t, static_cast<double> (x)));
}

float prewarpTan (float radians) noexcept
{
    const auto x = static_cast<double> (radians);
    const auto tangent = tangentRatio (x);
    return static_cast<float> (tangent.numerator / tangent.denominator);
}

float prewarpOnePoleGain (float radians) noexcept
{
    const auto tangent = tangentRatio (static_cast<double> (radians));
    return static_cast<float> (tangent.numerator / (tangent.numerator + tangent.denominator));
}

float resonanceToQ (float resonance) noexcept
{
    return resonance * resonance * qRange + qAtZeroResonance;
}

float compensateLadderCutoff (int type, float cutoffHz, float resonance, double oversampledRate) noexcept
{
    const auto c = std::pow (ladderCutoffRatio, 1.0f - std::clamp (resonance, 0.0f, 1.0f));
    const auto compensated = type == toIndex (FilterType::lp24) ? cutoffHz / c : cutoffHz * c;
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
