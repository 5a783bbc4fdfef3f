#pragma once

// Included before everything in the fuzz build, JUCE's own sources too. A failed JUCE assertion
// ends the run like a crash, so the fuzzer keeps the input that raised it: an input from outside
// that trips the library's assertions reaches code the library was never meant to run.

namespace corvel::fuzz
{
[[noreturn]] void failAssertion (const char* file, int line) noexcept;
} // namespace corvel::fuzz

#define JUCE_LOG_CURRENT_ASSERTION ::corvel::fuzz::failAssertion (__FILE__, __LINE__);
