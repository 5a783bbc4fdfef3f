#pragma once

#include <bit>
#include <cstdint>

namespace corvel
{
/** False for infinities and NaN. Tests the exponent bits rather than calling std::isfinite, so it
    stays correct under finite-math optimisation flags, which let the compiler assume neither exists.
*/
constexpr bool isFiniteSample (float x) noexcept
{
    constexpr std::uint32_t exponentBits = 0x7f800000u;
    return (std::bit_cast<std::uint32_t> (x) & exponentBits) != exponentBits;
}
} // namespace corvel
