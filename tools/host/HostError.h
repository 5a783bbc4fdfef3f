#pragma once

#include <juce_core/juce_core.h>

#include <stdexcept>

namespace corvel::host
{
/** A failure that ends the run with a message for the caller (exit code 1). */
struct HostError : std::runtime_error
{
    explicit HostError (const juce::String& message) : std::runtime_error (message.toStdString()) {}
};
}
