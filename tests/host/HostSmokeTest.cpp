/*
 * Checks that the host process fails cleanly on bad command lines: a bundle path that does not
 * exist, and a set of usage errors. Each must finish with a nonzero exit code and name the problem
 * in its error text.
 */
#include "tests/support/HostRunner.h"

#include <gtest/gtest.h>

namespace
{
using corvel::test::runHost;

TEST (TestHost, MissingBundleFailsWithAnError)
{
    // getNonexistentChildFile picks a name not present in the temp folder, so the path is sure to
    // be missing.
    const auto missing = juce::File::getSpecialLocation (juce::File::tempDirectory)
                             .getNonexistentChildFile ("no-such-plugin", ".vst3")
                             .getFullPathName();
    const auto run = runHost ({ missing, "--info" });

    ASSERT_TRUE (run.finished) << run.output;
    EXPECT_NE (run.exitCode, 0) << run.output;
    ASSERT_TRUE (run.json.isObject()) << run.output;
    // A default of true makes a report that omits "ok" fail this check as well.
    EXPECT_FALSE (run.json.getProperty ("ok", true).operator bool());
    EXPECT_TRUE (run.error().contains ("bundle not found")) << run.error();
    EXPECT_TRUE (run.error().contains (missing)) << run.error();
}

TEST (TestHost, UsageErrorsAreRefusedBeforeLoading)
{
    struct Case { juce::StringArray args; const char* expected; };
    // Each case pairs a command line with text its error must contain.
    const Case cases[] {
        { {}, "no .vst3 bundle given" },
        { { "x.vst3", "--set", "gain=2" }, "not a normalised value" },
        { { "x.vst3", "--blocks", "0" }, "--blocks: not a block size: 0" },
        { { "x.vst3", "--signal", "saw:100" }, "unknown signal: saw:100" },
        { { "x.vst3", "--frobnicate" }, "unknown option --frobnicate" },
        { { "x.vst3", "--play", "--open-editor", "1" }, "--play needs a signal" },
        { { "x.vst3", "--signal", "noise", "--play" }, "--play plays while the editor is open" },
        { { "x.vst3", "--open-editor", "1", "--screenshot-at", "2=a.png" }, "the editor is open only 1 s" },
        { { "x.vst3", "--screenshot-at", "soon=a.png" }, "--screenshot-at: expected SECONDS=FILE.png" },
    };

    for (auto& c : cases)
    {
        const auto run = runHost (c.args);
        ASSERT_TRUE (run.finished) << c.args.joinIntoString (" ");
        EXPECT_NE (run.exitCode, 0) << c.args.joinIntoString (" ");
        EXPECT_TRUE (run.error().contains (c.expected)) << c.args.joinIntoString (" ") << ": " << run.error();
    }
}
}
