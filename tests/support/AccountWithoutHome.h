#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace corvel::test
{
/** While it lives, the process runs as a service account or a container user made without a home:
    HOME is unset and the account's entry (getpwuid) has an empty home field. Other accounts looked
    up by name (getpwnam) get the home given here, so "~name" values can be tried with any home.
    The test executable's own getpwuid and getpwnam stand in front of the system's; outside this
    scope they pass every call on. Restores HOME afterwards. */
class AccountWithoutHome
{
public:
    explicit AccountWithoutHome (const char* otherAccountsHome = "");
    ~AccountWithoutHome();

private:
    std::optional<juce::String> previousHome;

    JUCE_DECLARE_NON_COPYABLE (AccountWithoutHome)
};
} // namespace corvel::test
