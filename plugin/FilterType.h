#pragma once

#include <type_traits>

namespace zephra
{
/** The index meanings of the "type" choice parameter; the values are the parameter's indices.
    "LP 24" and "HP 24" run the ladder, "LP 12", "HP 12", "Band" and "Notch" the state-variable
    filter, "Comb" the comb. The kernels' entry points take the index, as the parameter gives it;
    everything behind them passes the enumeration.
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

/** The filter type of a "type" index. An index outside the list stays outside every named type. */
constexpr FilterType toFilterType (int index) noexcept { return static_cast<FilterType> (index); }

constexpr bool isLadderType (FilterType type) noexcept
{
    return type == FilterType::lp24 || type == FilterType::hp24;
}

constexpr bool isLadderType (int type) noexcept { return isLadderType (toFilterType (type)); }

/** The two low-pass types, whose cutoff bends above 16 kHz. */
constexpr bool isLowPassType (FilterType type) noexcept
{
    return type == FilterType::lp24 || type == FilterType::lp12;
}
} // namespace zephra
