/*
 * Asks the host for the test product's --info report and checks what a host sees of it. It expects
 * three parameters with the host bypass last, stereo and mono layouts but no mixed ones, and named
 * buses. It also expects 64 samples of latency and parameter values that survive saving and
 * loading into a new instance via --reload.
 */
#include "support/HostRunner.h"

#include <gtest/gtest.h>

namespace
{
using corvel::test::runHost;

const juce::String bundle { CORVEL_TEST_PRODUCT_BUNDLE };

TEST (TestBundleSeenByAHost, ParametersEndWithTheHostBypass)
{
    const auto run = runHost ({ bundle, "--info" });
    ASSERT_TRUE (run.succeeded()) << run.output;

    const auto* parameters = run.json["parameters"].getArray();
    ASSERT_NE (parameters, nullptr);
    // Delay, Gain and Bypass in that order; only index 2 may carry isBypass, and
    // bypassParameterIndex must agree.
    ASSERT_EQ (parameters->size(), 3);

    const char* names[] { "Delay", "Gain", "Bypass" };
    for (int i = 0; i < 3; ++i)
    {
        const auto& parameter = parameters->getReference (i);
        EXPECT_EQ (parameter["name"].toString(), names[i]) << i;
        EXPECT_EQ ((bool) parameter["isBypass"], i == 2) << names[i];
    }

    const auto& bypass = parameters->getReference (2);
    EXPECT_EQ ((double) bypass["default"], 0.0);
    // Two steps: the bypass is an off/on switch defaulting to off.
    EXPECT_EQ ((int) bypass["numSteps"], 2);
    EXPECT_EQ ((int) run.json["bypassParameterIndex"], 2);
}

TEST (TestBundleSeenByAHost, BusesAndLayouts)
{
    const auto run = runHost ({ bundle, "--info" });
    ASSERT_TRUE (run.succeeded()) << run.output;

    const auto layouts = run.json["layouts"];
    EXPECT_TRUE ((bool) layouts["stereo"]);
    EXPECT_TRUE ((bool) layouts["mono"]);
    EXPECT_FALSE ((bool) layouts["mono-stereo"]);
    EXPECT_FALSE ((bool) layouts["stereo-mono"]);

    EXPECT_EQ (run.json["buses"]["inputs"][0]["name"].toString(), "Input");
    EXPECT_EQ (run.json["buses"]["outputs"][0]["name"].toString(), "Output");
    EXPECT_EQ ((int) run.json["latency"]["samples"], 64);             // the product's delay, reported on prepare
}

TEST (TestBundleSeenByAHost, StateSurvivesASaveAndLoadIntoAFreshInstance)
{
    const auto run = runHost ({ bundle, "--set-text", "Gain=-6", "--set-text", "Delay=300", "--reload", "--info" });
    ASSERT_TRUE (run.succeeded()) << run.output;
    EXPECT_TRUE ((bool) run.json["reloaded"]);

    const auto* parameters = run.json["parameters"].getArray();
    ASSERT_NE (parameters, nullptr);
    // Normalised values are checked as linear positions: a delay of 300 gives 300/4096 ≈ 0.0732,
    // and a gain of -6 gives 18/48 = 0.375.
    EXPECT_NEAR ((double) parameters->getReference (0)["value"], 300.0 / 4096.0, 1e-6);
    EXPECT_NEAR ((double) parameters->getReference (1)["value"], 18.0 / 48.0, 1e-6);
}
} // namespace
