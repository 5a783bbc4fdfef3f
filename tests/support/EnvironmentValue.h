#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <optional>

namespace corvel::test
{
/** An environment variable's value as the test found it; nothing when it was not set. */
inline std::optional<juce::String> environmentValue (const char* variable)
{
    if (const auto* value = std::getenv (variable))
        return juce::String (juce::CharPointer_UTF8 (value));

    return std::nullopt;
}

/** Sets the variable back to what environmentValue() found: set to that value, or unset. */
inline void restoreEnvironmentValue (const char* variable, const std::optional<juce::String>& value)
{
    if (value)
        setenv (variable, value->toRawUTF8(), 1);
    else
        unsetenv (variable);
}
} // namespace corvel::test
