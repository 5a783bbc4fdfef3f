/*
 * Tests a processor's mono-to-stereo audio path, with and without a sidechain bus, through
 * SidechainRecorder, which copies whatever sidechain each processed block is given. HostBlock
 * wraps a host buffer whose pointer array continues into a canary channel, so that touching
 * channels beyond those handed over can be detected. Each suite calls create for a bus layout and
 * feeds seeded noise block by block. It then requires the outputs to equal the input delayed by
 * the latency. The sidechain suite also requires the product to see NaNs replaced by zero and
 * values clamped to plus or minus 1e6. The short-buffer suite requires channels beyond the host's
 * to be neither read nor written. The last test requires processBlock to allocate nothing.
 */
#include "AudioPathHarness.h"
#include "support/AllocationCounter.h"

#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <ostream>

namespace
{
using namespace corvel::test;
using Options = corvel::CorvelProcessor::Options;
using Set = juce::AudioChannelSet;

constexpr double rate = 48000.0;
constexpr int block = 512;
constexpr int latency = 64;               // the test product's default delay
constexpr int maxHostChannels = 4;
constexpr float canary = 777.0f;          // what lies behind the last channel the host hands over

/** The test product, noting the sidechain that each processed block hands it. */
class SidechainRecorder : public TestProduct
{
public:
    // 2048 samples, enough for the oversized case's 1536-sample blocks.
    static constexpr int maxRecorded = 4 * block;

    using TestProduct::TestProduct;

    void processDsp (juce::AudioBuffer<float>& main, juce::AudioBuffer<float>* sidechain) override
    {
        // These fields are rewritten on every call, so they describe the latest block only.
        sawSidechain = sidechain != nullptr;
        sidechainChannels = sidechain != nullptr ? sidechain->getNumChannels() : 0;
        recordedSamples = sidechain != nullptr ? juce::jmin (maxRecorded, sidechain->getNumSamples()) : 0;

        // At most two channels are copied, matching the two rows of recorded.
        for (int c = 0; c < juce::jmin (2, sidechainChannels); ++c)
            std::copy_n (sidechain->getReadPointer (c), recordedSamples, recorded[(size_t) c].begin());

        TestProduct::processDsp (main, sidechain);
    }

    bool sawSidechain = false;
    int sidechainChannels = 0;
    int recordedSamples = 0;
    std::array<std::array<float, maxRecorded>, 2> recorded {};
};

/** A host buffer of `channels` channels whose pointer array goes on to a canary channel, so a
    read or write past the channels handed over shows up instead of passing silently. */
struct HostBlock
{
    juce::AudioBuffer<float> storage;
    juce::AudioBuffer<float> fence;
    // One more pointer than the widest host buffer, so the entry just past the handed-over
    // channels always exists.
    std::array<float*, maxHostChannels + 1> pointers {};
    juce::AudioBuffer<float> buffer;

    HostBlock (int channels, int length) : storage (maxHostChannels, length), fence (1, length)
    {
        storage.clear();
        fence.clear();
        for (int i = 0; i < length; ++i)
            fence.setSample (0, i, canary);

        // Every entry from index channels onward aliases the single fence row.
        for (int c = 0; c < maxHostChannels + 1; ++c)
            pointers[(size_t) c] = c < channels ? storage.getWritePointer (c) : fence.getWritePointer (0);

        // The buffer knows only the first channels pointers. The array behind it continues into
        // the fence, so anything that reaches past those channels lands on canary values.
        buffer.setDataToReferTo (pointers.data(), channels, length);
    }

    void fill (int channel, const std::vector<float>& signal, int start)
    {
        // Copies a full block from signal, starting at start, so signal needs start + length
        // values. It writes straight into storage, so filling a channel that was not handed over
        // has no effect on buffer.
        storage.copyFrom (channel, 0, signal.data() + start, storage.getNumSamples());
    }

    bool fenceIntact() const
    {
        for (int i = 0; i < fence.getNumSamples(); ++i)
            if (fence.getSample (0, i) != canary)
                return false;
        return true;
    }
};

std::vector<float> noise (int length, juce::int64 seed)
{
    // The left channel of the harness's seeded stereo noise.
    return Stereo::noise (length, seed).channel[0];
}

/** The input delayed by the product's latency, as the product and the dry path both give it. */
float delayed (const std::vector<float>& input, int index)
{
    // The first latency samples are therefore zero.
    return index >= latency ? input[(size_t) (index - latency)] : 0.0f;
}

struct MonoToStereo : ::testing::Test
{
    juce::ScopedJuceInitialiser_GUI juceGui;
    ScopedTemporaryHome home { "mono-to-stereo" };   // the processor's preset manager looks into Documents
    ManualClock clock;
    std::unique_ptr<SidechainRecorder> processor;
    juce::MidiBuffer midi;

    // Returns false if the processor rejects the layout. The sidechain bus is added only when the
    // options ask for one, and the bypass value is set before prepareToPlay.
    bool create (Options options, Set mainInput, Set sidechain = Set::disabled(), bool bypassed = false)
    {
        processor = std::make_unique<SidechainRecorder> (options);

        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (mainInput);
        if (options.sidechain)
            layout.inputBuses.add (sidechain);
        layout.outputBuses.add (Set::stereo());

        if (! processor->setBusesLayout (layout))
            return false;

        if (bypassed)
            processor->parameters.getParameter ("bypass")->setValueNotifyingHost (1.0f);

        processor->prepareToPlay (rate, block);
        return true;
    }
};

//==============================================================================
struct MonoToStereoPaths : MonoToStereo, ::testing::WithParamInterface<bool>
{
};

TEST_P (MonoToStereoPaths, TheMonoInputLeavesOnBothChannelsDelayedByTheLatency)
{
    const auto bypassed = GetParam();
    ASSERT_TRUE (create ({ false, true }, Set::mono(), Set::disabled(), bypassed));

    constexpr int blocks = 4;
    const auto input = noise (blocks * block, 3);

    for (int b = 0; b < blocks; ++b)
    {
        HostBlock host (2, block);
        host.fill (0, input, b * block);
        // The output-only channel holds whatever the host left there; none of it may come out.
        for (int i = 0; i < block; ++i)
            host.storage.setSample (1, i, std::numeric_limits<float>::quiet_NaN());

        // The NaNs written into channel 1 must be overwritten, since that channel is an output
        // only.
        processor->processBlock (host.buffer, midi);

        // Both outputs must carry the delayed mono input bit for bit, whether processed or
        // bypassed.
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < block; ++i)
                ASSERT_EQ (host.storage.getSample (c, i), delayed (input, b * block + i))
                    << "channel " << c << ", block " << b << ", sample " << i;
    }

    // When bypassed, processDsp must never run, but the output is still delayed.
    EXPECT_EQ (processor->processCalls, bypassed ? 0 : blocks);
}

INSTANTIATE_TEST_SUITE_P (MonoToStereo, MonoToStereoPaths, ::testing::Bool(),
                          [] (const auto& testInfo) { return testInfo.param ? "Bypassed" : "Processed"; });

//==============================================================================
// The cases name their buses by channel count (0 disabled, 1 mono, 2 stereo) rather than holding
// channel sets: the test framework keeps its parameter values for the life of the process, past the
// point where JUCE's leak detector counts what is still alive, so held sets would read as leaks.
Set channelSet (int channels)
{
    // canonicalChannelSet gives mono for 1 and stereo for 2.
    return channels == 0 ? Set::disabled() : Set::canonicalChannelSet (channels);
}

/** The sidechain a case sets up, as its row prints it. */
const char* sidechainOf (Options options, int channels)
{
    return ! options.sidechain ? "no sidechain bus"
           : channels == 0     ? "sidechain disabled"
           : channels == 1     ? "mono sidechain"
                               : "stereo sidechain";
}

struct SidechainCase
{
    const char* name;
    Options options;
    int mainInputChannels;
    int sidechainChannels;
    int expectedChannels;    // what the product must see; 0 means no sidechain at all
    int blockLength;
};

void PrintTo (const SidechainCase& c, std::ostream* out)
{
    *out << (c.mainInputChannels == 1 ? "mono" : "stereo") << " main input, "
         << sidechainOf (c.options, c.sidechainChannels) << (c.options.monoToStereo ? ", mono to stereo" : "")
         << ", blocks of " << c.blockLength;
}

struct MonoToStereoSidechain : MonoToStereo, ::testing::WithParamInterface<SidechainCase>
{
};

TEST_P (MonoToStereoSidechain, TheProductSeesTheSanitisedSidechainAndTheMainSignalStaysItsOwn)
{
    const auto& param = GetParam();
    ASSERT_TRUE (create (param.options, channelSet (param.mainInputChannels), channelSet (param.sidechainChannels)));

    const auto mainChannels = param.mainInputChannels;
    const auto sidechainChannels = param.sidechainChannels;
    // The buffer holds the main and sidechain channels, but never fewer than the two stereo
    // outputs. For example, mono main plus stereo sidechain gives 3, and mono main without a
    // sidechain gives 2.
    const auto hostChannels = juce::jmax (2, mainChannels + sidechainChannels);
    const auto length = param.blockLength;
    constexpr int blocks = 3;

    std::vector<float> mainInput[2] { noise (blocks * length, 11), noise (blocks * length, 12) };
    std::vector<float> sidechainInput[2] { noise (blocks * length, 21), noise (blocks * length, 22) };

    // Values that must not reach the product as they are.
    sidechainInput[0][5] = std::numeric_limits<float>::quiet_NaN();
    // Both bad values fall in block 0: a NaN at sample 5 of the first sidechain channel, and 3e6
    // at sample 9 of the second channel, or of the first when the sidechain is mono.
    sidechainInput[sidechainChannels > 1 ? 1 : 0][9] = 3.0e6f;

    for (int b = 0; b < blocks; ++b)
    {
        HostBlock host (hostChannels, length);
        for (int c = 0; c < mainChannels; ++c)
            host.fill (c, mainInput[c], b * length);
        for (int c = 0; c < sidechainChannels; ++c)
            host.fill (mainChannels + c, sidechainInput[c], b * length);

        processor->processBlock (host.buffer, midi);

        ASSERT_EQ (processor->sawSidechain, param.expectedChannels > 0) << "block " << b;
        ASSERT_EQ (processor->sidechainChannels, param.expectedChannels) << "block " << b;

        if (param.expectedChannels > 0)
        {
            ASSERT_EQ (processor->recordedSamples, length);

            for (int c = 0; c < param.expectedChannels; ++c)
                for (int i = 0; i < length; ++i)
                {
                    const auto in = sidechainInput[c][(size_t) (b * length + i)];
                    // This is the sanitising the product must have received: NaN becomes 0, and
                    // anything else is clamped to plus or minus 1e6.
                    const auto expected = std::isnan (in) ? 0.0f : juce::jlimit (-1.0e6f, 1.0e6f, in);
                    ASSERT_EQ (processor->recorded[(size_t) c][(size_t) i], expected)
                        << "sidechain channel " << c << ", block " << b << ", sample " << i;
                }
        }

        for (int c = 0; c < 2; ++c)
        {
            // A mono main input feeds both outputs, while a stereo one keeps its channels apart.
            // In neither case may the sidechain leak into the output.
            const auto& source = mainInput[mainChannels == 1 ? 0 : c];
            for (int i = 0; i < length; ++i)
                ASSERT_EQ (host.storage.getSample (c, i), delayed (source, b * length + i))
                    << "output channel " << c << ", block " << b << ", sample " << i;
        }
    }
}

// Only the last case uses blocks three times the prepared size.
INSTANTIATE_TEST_SUITE_P (
    MonoToStereo, MonoToStereoSidechain,
    ::testing::Values (SidechainCase { "StereoWithoutSidechainBus", { false, true }, 2, 0, 0, block },
                       SidechainCase { "StereoSidechainDisabled", { true, false }, 2, 0, 0, block },
                       SidechainCase { "StereoWithStereoSidechain", { true, false }, 2, 2, 2, block },
                       SidechainCase { "MonoWithoutSidechainBus", { false, true }, 1, 0, 0, block },
                       SidechainCase { "MonoSidechainDisabled", { true, true }, 1, 0, 0, block },
                       SidechainCase { "MonoWithMonoSidechain", { true, true }, 1, 1, 1, block },
                       SidechainCase { "MonoWithStereoSidechain", { true, true }, 1, 2, 2, block },
                       SidechainCase { "MonoWithStereoSidechainOversizedBlock", { true, true }, 1, 2, 2,
                                       3 * block }),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });

//==============================================================================
struct ShortBufferCase
{
    const char* name;
    Options options;
    int sidechainChannels;
    int hostChannels;        // fewer than the layout asks for
};

void PrintTo (const ShortBufferCase& c, std::ostream* out)
{
    *out << "mono main input, " << sidechainOf (c.options, c.sidechainChannels) << ", " << c.hostChannels
         << (c.hostChannels == 1 ? " channel" : " channels") << " from the host";
}

struct MonoToStereoShortBuffer : MonoToStereo, ::testing::WithParamInterface<ShortBufferCase>
{
};

TEST_P (MonoToStereoShortBuffer, ABufferWithFewerChannelsThanTheLayoutIsNeverReadOrWrittenPastItsEnd)
{
    const auto& param = GetParam();
    ASSERT_TRUE (create (param.options, Set::mono(), channelSet (param.sidechainChannels)));

    constexpr int blocks = 3;
    const auto input = noise (blocks * block, 31);

    for (int b = 0; b < blocks; ++b)
    {
        // The host hands over fewer channels than the layout declares.
        HostBlock host (param.hostChannels, block);
        host.fill (0, input, b * block);

        processor->processBlock (host.buffer, midi);

        ASSERT_TRUE (host.fenceIntact()) << "block " << b;
        // Channel 0 holds the main input, so any sidechain the product sees can occupy at most
        // hostChannels - 1 channels. With one host channel, it must see none.
        ASSERT_LT (processor->sidechainChannels, param.hostChannels) << "the sidechain starts after the main input";

        // Canary values in the recording would mean the sidechain was read from beyond the buffer.
        for (int c = 0; c < processor->sidechainChannels; ++c)
            for (int i = 0; i < block; ++i)
                ASSERT_NE (processor->recorded[(size_t) c][(size_t) i], canary) << "channel " << c << ", sample " << i;

        // Every channel handed over, including one that the layout gives to the sidechain, must
        // leave carrying the delayed mono input.
        for (int c = 0; c < param.hostChannels; ++c)
            for (int i = 0; i < block; ++i)
                ASSERT_EQ (host.storage.getSample (c, i), delayed (input, b * block + i))
                    << "channel " << c << ", block " << b << ", sample " << i;
    }
}

INSTANTIATE_TEST_SUITE_P (
    MonoToStereo, MonoToStereoShortBuffer,
    ::testing::Values (ShortBufferCase { "StereoSidechainInTwoChannels", { true, true }, 2, 2 },
                       ShortBufferCase { "StereoSidechainInOneChannel", { true, true }, 2, 1 },
                       ShortBufferCase { "MonoSidechainInOneChannel", { true, true }, 1, 1 },
                       ShortBufferCase { "NoSidechainInOneChannel", { false, true }, 0, 1 }),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });

//==============================================================================
TEST_F (MonoToStereo, NoBlockWithinThePreparedSizeAllocatesWithAStereoSidechain)
{
    // Mono main plus stereo sidechain: three host channels.
    ASSERT_TRUE (create ({ true, true }, Set::mono(), Set::stereo()));

    const auto input = noise (block, 41);
    HostBlock host (3, block);
    // A quarter-length block, 128 samples, still within the prepared size.
    HostBlock shortHost (3, block / 4);
    for (int c = 0; c < 3; ++c)
    {
        host.fill (c, input, 0);
        shortHost.fill (c, input, 0);
    }

    long allocations = 0;
    const auto run = [&] (HostBlock& h, int count)
    {
        for (int i = 0; i < count; ++i)
        {
            // Counts only the allocations made during this one processBlock call.
            ScopedAllocationCounter counter;
            processor->processBlock (h.buffer, midi);
            allocations += counter.count();
        }
    };

    // 28 calls in total: full blocks, short blocks, a switch to bypass, and a switch back. All
    // must allocate nothing.
    run (host, 8);
    run (shortHost, 4);
    processor->parameters.getParameter ("bypass")->setValueNotifyingHost (1.0f);
    run (host, 8);                         // the bypass ramp and then the bypassed path
    processor->parameters.getParameter ("bypass")->setValueNotifyingHost (0.0f);
    run (host, 8);

    EXPECT_EQ (allocations, 0);
    // This confirms the stereo sidechain actually reached the product, so the allocation check
    // covered the sidechain path.
    EXPECT_TRUE (processor->sawSidechain);
}
} // namespace
