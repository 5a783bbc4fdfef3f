#pragma once

namespace zephra
{
/** A peak follower with separate attack and release one-poles, run at the host rate on the dry
    input. The level it follows is linear; `unitLevel` maps it onto the modulation scale.
*/
struct EnvelopeFollower
{
    /** Stores the times and recomputes the coefficients; a time of 0 or less follows at once. */
    void setTimes (float newAttackMs, float newReleaseMs) noexcept;

    void reset() noexcept { level = 0.0f; }

    /** Follows one sample's peak magnitude (the largest over the channels). */
    void process (float magnitude) noexcept
    {
        const auto c = magnitude > level ? attackCoeff : releaseCoeff;
        level = (level - magnitude) * c + magnitude;
    }

    /** The followed level on a 0..1 scale linear in dB: 0 at -48 dBFS and below, 1 from 0 dBFS on. */
    float unitLevel() const noexcept;

    double sampleRate = 44100.0;
    float attackMs = 5.0f;
    float releaseMs = 100.0f;
    float attackCoeff = 0.0f;
    float releaseCoeff = 0.0f;
    float level = 0.0f;
};
} // namespace zephra
