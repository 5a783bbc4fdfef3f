#pragma once

#include <type_traits>

namespace zephra
{
/** The index meanings of the "type" choice parameter. The DSP code takes the type as a plain int
    (the parameter's index), so these values are fixed: 0 and 2 run the ladder, 1, 3, 4 and 5 the
    state-variable filter, 6 the comb.
*/
enum class FilterType : int
{
    lp24  = 0,
    lp12  = 1,
    hp24  = 2,
    hp12  = 3,
    band  = 4,
    notch = 5,
    comb  = 6
};

inline constexpr int numFilterTypes = 7;

/** The choice parameter index of one of the product's choice enumerations. */
template <typename Enum>
    requires std::is_enum_v<Enum>
constexpr int toIndex (Enum value) noexcept { return static_cast<int> (value); }

constexpr bool isLadderType (int type) noexcept
{
    return type == toIndex (FilterType::lp24) || type == toIndex (FilterType::hp24);
}
} // namespace zephra
