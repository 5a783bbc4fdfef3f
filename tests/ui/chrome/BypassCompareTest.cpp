// The bypass compare through the editor's own gestures, checked by what comes out of the processor
// and by what the chips show.

#include "tests/framework/AudioPathHarness.h"
#include "tests/ui/EditorFixture.h"

#include <atomic>
#include <cctype>
#include <cmath>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

using namespace corvel;

namespace
{
constexpr double rate = 48000.0;
constexpr int block = 512;
constexpr float productGainDb = 12.0f; // the processed side is this much louder than the dry
constexpr double silence = -200.0;

struct CompareRig : test::EditorTest
{
    using EditorTest::editor;
    using EditorTest::open;
    using EditorTest::processor;

    test::ManualClock clock; // no transport gaps: the test feeds blocks faster than real time
    juce::int64 seed = 1;
    juce::MemoryBlock savedState;

    CompareRig()
    {
        set ("gain", productGainDb);
        processor.parameters.copyState(); // into the tree, where an undo step finds it as the value before
        processor.prepareToPlay (rate, block);
        open();
    }

    juce::RangedAudioParameter& parameter (const char* id) { return *processor.parameters.getParameter (id); }

    void set (const char* id, float realValue)
    {
        parameter (id).setValueNotifyingHost (parameter (id).convertTo0to1 (realValue));
    }

    /** A user's edit: one gesture, one undo step; the header's Undo lights up. */
    void edit (const char* id, float realValue)
    {
        parameter (id).beginChangeGesture();
        set (id, realValue);
        parameter (id).endChangeGesture();
        test::pumpPendingMessages();
    }

    bool bypassed() { return parameter ("bypass").getValue() >= 0.5f; }
    float gainDb() { return parameter ("gain").convertFrom0to1 (parameter ("gain").getValue()); }

    void altClickBypass()
    {
        test::click (editor->getBypassChip(), juce::ModifierKeys::altModifier);
        // The library's timer copies each flip into the state tree within half a second, sooner than a hand
        // clicks again.
        processor.parameters.copyState();
    }

    /** A gesture of the user's that is an undo step or takes one back; the header follows at once. */
    void press (juce::Component& control)
    {
        test::click (control);
        test::pumpPendingMessages();
    }

    void clickBypass() { press (editor->getBypassChip()); }
    void clickUndo() { press (editor->getHeader().getUndoButton()); }
    void clickRedo() { press (editor->getHeader().getRedoButton()); }

    /** Loads the factory preset that comes before `name`, so that Next loads `name`. */
    void loadPresetBefore (const juce::String& name)
    {
        const auto& entries = processor.presetManager.getEntries();
        const auto count = (int) entries.size();

        for (int i = 0; i < count; ++i)
        {
            if (entries[(size_t) i].name == name)
            {
                ASSERT_TRUE (processor.presetManager.loadPreset ((i + count - 1) % count));
            }
        }
    }

    /** Plays `seconds` of noise; the output's level against the input's over the last quarter second, in dB. */
    double heardDb (double seconds)
    {
        const auto input = test::Stereo::noise ((int) (seconds * rate), seed++);
        auto output = input;
        juce::MidiBuffer midi;

        for (int start = 0; start < input.size(); start += block)
        {
            const auto length = juce::jmin (block, input.size() - start);
            float* channels[] { output.channel[0].data() + start, output.channel[1].data() + start };
            juce::AudioBuffer<float> buffer (channels, 2, length);
            processor.processBlock (buffer, midi);
        }

        double in = 0.0, out = 0.0;

        for (int c = 0; c < 2; ++c)
            for (auto i = (size_t) (input.size() - (int) (0.25 * rate)); i < (size_t) input.size(); ++i)
            {
                in += (double) input.channel[c][i] * input.channel[c][i];
                out += (double) output.channel[c][i] * output.channel[c][i];
            }

        return out > 0.0 ? 10.0 * std::log10 (out / in) : silence;
    }

    /** Plays long enough for a released match to have glided home. */
    double settledDb() { return heardDb (8.0); }
};

/** What the user hears with these settings once everything has settled. The test product only delays and
    scales, so a matched processed signal is the dry signal and their difference silence. */
double expectedDb (bool bypass, double gain, bool match, bool delta)
{
    if (bypass || match)
        return delta ? silence : 0.0;

    if (! delta)
        return gain;

    const auto difference = std::pow (10.0, gain / 20.0) - 1.0;
    return difference > 1.0e-6 ? 20.0 * std::log10 (difference) : silence;
}

//==============================================================================
struct User
{
    bool match, delta;
};

void PrintTo (const User& user, std::ostream* out)
{
    *out << (user.match ? "Match on" : "Match off") << ", " << (user.delta ? "Delta on" : "Delta off");
}

const User users[] { { false, false }, { false, true }, { true, false } };

struct Ending
{
    const char* name;
    int altClicks;                  // 1: the compare is on the dry side, 2: on the processed side
    void (*before) (CompareRig&);   // the user's doing before the compare; may be null
    void (*gesture) (CompareRig&);
    bool bypassAfter;
    float gainAfter;
    bool deltaClicked = false;      // the gesture itself switches delta on
};

void PrintTo (const Ending& ending, std::ostream* out)
{
    *out << ending.name << (ending.altClicks == 1 ? " (dry side)" : " (processed side)");
}

/** A row's words run together in camel case, as the test's own name. */
std::string camelCase (const char* words)
{
    std::string name;
    auto wordStarts = true;

    for (const auto* c = words; *c != 0; ++c)
    {
        if (*c == '\'')
            continue; // "host's" is one word

        if (std::isalnum ((unsigned char) *c) == 0)
        {
            wordStarts = true;
            continue;
        }

        name += wordStarts ? (char) std::toupper ((unsigned char) *c) : *c;
        wordStarts = false;
    }

    return name;
}

std::string rowName (const ::testing::TestParamInfo<std::tuple<Ending, User>>& info)
{
    const auto& [ending, user] = info.param;
    return camelCase (ending.name) + (user.match ? "_MatchOn" : "") + (user.delta ? "_DeltaOn" : "")
           + (! user.match && ! user.delta ? "_MatchAndDeltaOff" : "");
}

const Ending endings[] {
    { "plain click on Bypass", 1, nullptr, [] (CompareRig& r) { test::click (r.editor->getBypassChip()); }, false,
      productGainDb },
    { "click on Match", 1, nullptr, [] (CompareRig& r) { test::click (r.editor->getMatchChip()); }, false,
      productGainDb },
    { "click on Delta", 1, nullptr, [] (CompareRig& r) { test::click (r.editor->getDeltaChip()); }, false,
      productGainDb, true },
    { "Undo in the header", 1, [] (CompareRig& r) { r.edit ("gain", 6.0f); },
      [] (CompareRig& r) { test::click (r.editor->getHeader().getUndoButton()); }, false, productGainDb },
    { "Redo in the header", 2,
      [] (CompareRig& r)
      {
          r.edit ("gain", 6.0f);
          r.clickUndo();
      },
      [] (CompareRig& r) { test::click (r.editor->getHeader().getRedoButton()); }, false, 6.0f },
    // The user's own step is a click on Bypass, and the compare's flip has put into the state tree the very
    // value that the step takes back or redoes.
    { "Undo of a click that switched bypass off", 1,
      [] (CompareRig& r)
      {
          r.clickBypass();
          r.clickBypass();
      },
      [] (CompareRig& r) { r.clickUndo(); }, true, productGainDb },
    { "Undo of a click that switched bypass on", 2, [] (CompareRig& r) { r.clickBypass(); },
      [] (CompareRig& r) { r.clickUndo(); }, false, productGainDb },
    { "Redo of a click that switched bypass off", 2,
      [] (CompareRig& r)
      {
          r.clickBypass();
          r.clickBypass();
          r.clickUndo();
      },
      [] (CompareRig& r) { r.clickRedo(); }, false, productGainDb },
    { "Redo of a click that switched bypass on", 1,
      [] (CompareRig& r)
      {
          r.clickBypass();
          r.clickUndo();
      },
      [] (CompareRig& r) { r.clickRedo(); }, true, productGainDb },
    // Next loads a preset whose gain differs from both the one before and 0 dB, so the loaded gain and a match
    // left on are heard.
    { "next preset in the header", 1, [] (CompareRig& r) { r.loadPresetBefore ("Loud"); },
      [] (CompareRig& r) { test::click (r.editor->getHeader().getNextButton()); }, false, 6.0f },
    { "A/B switch in the header", 1, nullptr,
      [] (CompareRig& r) { test::click (r.editor->getHeader().getChipB()); }, false, productGainDb },
    { "state restore", 1, [] (CompareRig& r) { r.processor.getStateInformation (r.savedState); },
      [] (CompareRig& r) { r.processor.setStateInformation (r.savedState.getData(), (int) r.savedState.getSize()); },
      false, productGainDb },
    { "restore of a bypassed state", 1,
      [] (CompareRig& r)
      {
          r.set ("bypass", 1.0f);
          r.processor.getStateInformation (r.savedState);
          r.set ("bypass", 0.0f);
      },
      [] (CompareRig& r) { r.processor.setStateInformation (r.savedState.getData(), (int) r.savedState.getSize()); },
      true, productGainDb },
    // A VST3 host's automation arrives with the audio thread's block.
    { "host automation on the audio thread, bypass on", 2, nullptr,
      [] (CompareRig& r) { std::thread ([&r] { r.set ("bypass", 1.0f); }).join(); }, true, productGainDb },
    { "host automation on the audio thread, bypass off", 1, nullptr,
      [] (CompareRig& r) { std::thread ([&r] { r.set ("bypass", 0.0f); }).join(); }, false, productGainDb },
    // The host's own bypass switch, through its edit controller on the message thread.
    { "host's bypass switch", 2, nullptr, [] (CompareRig& r) { r.set ("bypass", 1.0f); }, true, productGainDb },
    { "closing the editor", 1, nullptr,
      [] (CompareRig& r)
      {
          r.editor.reset();
          r.open();
      },
      false, productGainDb },
};

class CompareEnding : public CompareRig, public ::testing::WithParamInterface<std::tuple<Ending, User>>
{
};

TEST_P (CompareEnding, GivesBackWhatTheCompareHeldAndNothingRunsBypassedAfterwards)
{
    const auto& [ending, user] = GetParam();
    processor.levelMatchEnabled = user.match;
    processor.deltaEnabled = user.delta;
    editor->refreshChips();
    heardDb (1.0);

    if (ending.before != nullptr)
        ending.before (*this);

    for (int i = 0; i < ending.altClicks; ++i)
    {
        altClickBypass();
        heardDb (1.0);
    }

    ASSERT_TRUE (processor.isBypassCompareActive());
    ASSERT_TRUE (editor->getMatchChip().on);
    ASSERT_FALSE (editor->getDeltaChip().on) << "held off while the compare runs";

    ending.gesture (*this);
    test::pumpPendingMessages();
    test::pumpMessagesFor (300); // the chips' 4 Hz refresh follows an end on another thread

    for (int lateTick = 0; lateTick < 8 && editor->getMatchChip().on != user.match; ++lateTick)
        test::pumpMessagesFor (250); // which a loaded machine may hold back
    EXPECT_FALSE (processor.isBypassCompareActive());

    const auto delta = user.delta || ending.deltaClicked;
    EXPECT_EQ (editor->getBypassChip().on, ending.bypassAfter);
    EXPECT_EQ (editor->getMatchChip().on, user.match);
    EXPECT_EQ (editor->getMatchChip().getText() == "Match", ! user.match);
    EXPECT_EQ (editor->getDeltaChip().on, delta);
    EXPECT_EQ (bypassed(), ending.bypassAfter);

    EXPECT_NEAR (gainDb(), ending.gainAfter, 1e-3f);

    const auto heard = settledDb();
    const auto expected = expectedDb (ending.bypassAfter, ending.gainAfter, user.match, delta);

    // Silence is the difference of two equal signals, reached as a released match glides home.
    if (expected == silence)
    {
        EXPECT_LT (heard, -40.0);
    }
    else
    {
        EXPECT_NEAR (heard, expected, 0.5);
    }

    // A bypassed instance costs nothing: the product no longer runs on bypassed blocks.
    const auto calls = processor.processCalls;
    heardDb (1.0);

    EXPECT_EQ (processor.processCalls - calls, ending.bypassAfter ? 0 : (int) rate / block + 1);
}

INSTANTIATE_TEST_SUITE_P (EachGestureAndUser, CompareEnding,
                          ::testing::Combine (::testing::ValuesIn (endings), ::testing::ValuesIn (users)), rowName);

//==============================================================================
// The undo history through a compare. Whichever way it ends, the history is the one the compare found, so that
// Undo and Redo are lit as before and the next Undo takes back the user's own last step. Only a plain click on
// Bypass that leaves bypass other than the user had it is a step of its own, from the user's bypass to the new one.
struct HistoryEnding
{
    enum class Effect
    {
        none,         // the history is untouched
        takesBackOne, // an Undo: the user's last step moves to the redo side
        redoesOne,    // a Redo: the step on the redo side comes back
        addsOne,      // a load or an A/B switch: one step of its own
        clickOnBypass // one step when bypass ends other than the user had it
    };

    const char* name;
    void (*gesture) (CompareRig&);
    Effect effect;
    int bypassSet = -1; // the bypass the gesture itself sets from outside the history, or -1
};

struct HistoryCase
{
    HistoryEnding ending;
    bool userBypass;
    int altClicks; // 1: the compare is on the dry side, 2: on the processed side
};

void PrintTo (const HistoryCase& c, std::ostream* out)
{
    *out << c.ending.name << (c.userBypass ? ", bypass on" : ", bypass off")
         << (c.altClicks == 1 ? ", dry side" : ", processed side");
}

std::string historyCaseName (const ::testing::TestParamInfo<HistoryCase>& info)
{
    const auto& c = info.param;
    return camelCase (c.ending.name) + (c.userBypass ? "_BypassOn" : "_BypassOff")
           + (c.altClicks == 1 ? "_DrySide" : "_ProcessedSide");
}

using Effect = HistoryEnding::Effect;

const HistoryEnding historyEndings[] {
    { "plain click on Bypass", [] (CompareRig& r) { r.clickBypass(); }, Effect::clickOnBypass },
    { "click on Match", [] (CompareRig& r) { r.press (r.editor->getMatchChip()); }, Effect::none },
    { "click on Delta", [] (CompareRig& r) { r.press (r.editor->getDeltaChip()); }, Effect::none },
    { "A/B chip", [] (CompareRig& r) { r.press (r.editor->getHeader().getChipB()); }, Effect::addsOne },
    { "next preset", [] (CompareRig& r) { r.press (r.editor->getHeader().getNextButton()); }, Effect::addsOne },
    { "previous preset", [] (CompareRig& r) { r.press (r.editor->getHeader().getPreviousButton()); }, Effect::addsOne },
    { "loading a preset",
      [] (CompareRig& r)
      {
          r.processor.presetManager.loadPreset (0);
          test::pumpPendingMessages();
      },
      Effect::addsOne },
    { "Undo", [] (CompareRig& r) { r.clickUndo(); }, Effect::takesBackOne },
    { "Redo", [] (CompareRig& r) { r.clickRedo(); }, Effect::redoesOne },
    { "closing the last editor",
      [] (CompareRig& r)
      {
          r.editor.reset();
          r.open();
          test::pumpPendingMessages();
      },
      Effect::none },
    { "host automation of bypass on", [] (CompareRig& r) { std::thread ([&r] { r.set ("bypass", 1.0f); }).join(); },
      Effect::none, 1 },
    { "host automation of bypass off", [] (CompareRig& r) { std::thread ([&r] { r.set ("bypass", 0.0f); }).join(); },
      Effect::none, 0 },
};

std::vector<HistoryCase> historyCases()
{
    std::vector<HistoryCase> cases;

    for (const auto& ending : historyEndings)
        for (const auto userBypass : { false, true })
            for (const auto altClicks : { 1, 2 })
                cases.push_back ({ ending, userBypass, altClicks });

    return cases;
}

class CompareHistory : public CompareRig, public ::testing::WithParamInterface<HistoryCase>
{
protected:
    int undoSteps() { return processor.undoManager.getUndoDescriptions().size(); }
    int redoSteps() { return processor.undoManager.getRedoDescriptions().size(); }
};

TEST_P (CompareHistory, EndingLeavesTheHistoryAsTheCompareFoundIt)
{
    const auto& [ending, userBypass, altClicks] = GetParam();
    constexpr float editedGainDb = 3.0f; // neither the start's gain nor a factory preset's

    // The user's own history: bypass as the case has it, by a click of its own, then an edit of the gain.
    processor.undoManager.clearUndoHistory();

    if (userBypass)
        clickBypass();

    edit ("gain", editedGainDb);

    if (ending.effect == Effect::redoesOne)
        clickUndo();

    const auto undoBefore = undoSteps(), redoBefore = redoSteps();
    const auto gainBefore = gainDb();

    for (int i = 0; i < altClicks; ++i)
        altClickBypass();

    ASSERT_TRUE (processor.isBypassCompareActive());
    const auto drySide = altClicks == 1;
    ASSERT_EQ (bypassed(), drySide);

    ending.gesture (*this);
    test::pumpPendingMessages();
    ASSERT_FALSE (processor.isBypassCompareActive());

    const auto bypassAfter = ending.bypassSet >= 0                    ? ending.bypassSet == 1
                             : ending.effect == Effect::clickOnBypass ? ! drySide
                                                                      : userBypass;
    EXPECT_EQ (bypassed(), bypassAfter);

    const auto addsOne = ending.effect == Effect::addsOne
                         || (ending.effect == Effect::clickOnBypass && bypassAfter != userBypass);
    const auto undoExpected = undoBefore + (addsOne || ending.effect == Effect::redoesOne ? 1 : 0)
                              - (ending.effect == Effect::takesBackOne ? 1 : 0);
    const auto redoExpected = addsOne ? 0
                                      : redoBefore + (ending.effect == Effect::takesBackOne ? 1 : 0)
                                            - (ending.effect == Effect::redoesOne ? 1 : 0);
    EXPECT_EQ (undoSteps(), undoExpected);
    EXPECT_EQ (redoSteps(), redoExpected);
    EXPECT_EQ (editor->getHeader().getUndoButton().active, undoExpected > 0);
    EXPECT_EQ (editor->getHeader().getRedoButton().active, redoExpected > 0);

    // The next Undo takes back the user's last step: the ending's own step when it made one, else the edit
    // of the gain, or, when the ending was itself an Undo, the click that switched bypass on.
    const auto gainAtEnd = gainDb();

    if (undoExpected == 0)
        return;

    clickUndo();

    if (addsOne)
    {
        EXPECT_EQ (bypassed(), userBypass) << "back to the user's own bypass, never to a flip of the compare";
        EXPECT_NEAR (gainDb(), gainBefore, 1e-3f);
    }
    else if (ending.effect == Effect::takesBackOne)
    {
        EXPECT_FALSE (bypassed()) << "the user's click on Bypass taken back";
        EXPECT_NEAR (gainDb(), gainAtEnd, 1e-3f);
    }
    else
    {
        EXPECT_EQ (bypassed(), bypassAfter);
        EXPECT_NEAR (gainDb(), productGainDb, 1e-3f) << "the user's edit taken back";
    }
}

INSTANTIATE_TEST_SUITE_P (EachEnding, CompareHistory, ::testing::ValuesIn (historyCases()), historyCaseName);

//==============================================================================
class Compare : public CompareRig
{
};

TEST_F (Compare, WithDeltaOnComparesTheDryAndTheProcessedSignalAndDeltaReturns)
{
    for (const auto userDelta : { false, true })
    {
        SCOPED_TRACE (userDelta ? "Delta on" : "Delta off");
        if (editor->getDeltaChip().on != userDelta)
            test::click (editor->getDeltaChip());

        heardDb (1.0);

        altClickBypass();
        EXPECT_NEAR (heardDb (1.0), 0.0, 0.1) << "the dry side is the input, not silence";
        EXPECT_FALSE (editor->getDeltaChip().on);

        altClickBypass();
        EXPECT_NEAR (heardDb (1.0), 0.0, 0.5) << "the processed side, matched at once, not the difference";
        EXPECT_FALSE (editor->getDeltaChip().on);

        altClickBypass();
        EXPECT_NEAR (heardDb (1.0), 0.0, 0.1);

        test::click (editor->getMatchChip());
        EXPECT_EQ (editor->getDeltaChip().on, userDelta) << "as the user left it";
        EXPECT_FALSE (bypassed()) << "bypass as the user had it";
        EXPECT_NEAR (settledDb(), expectedDb (false, productGainDb, false, userDelta), 0.5);
    }
}

TEST_F (Compare, TheFlipsAreNoUndoStepsAndAnUndoEndsTheCompareFirst)
{
    processor.undoManager.clearUndoHistory();

    for (int i = 0; i < 3; ++i)
        altClickBypass();

    test::pumpPendingMessages();
    EXPECT_FALSE (processor.undoManager.canUndo());
    EXPECT_FALSE (editor->getHeader().getUndoButton().active);
    test::click (editor->getMatchChip());

    // An edit, then a compare: one Undo takes back the edit, heard at once with the user's settings.
    edit ("gain", 6.0f);
    altClickBypass();
    altClickBypass();
    altClickBypass();
    test::click (editor->getHeader().getUndoButton());
    test::pumpPendingMessages();
    EXPECT_FALSE (processor.isBypassCompareActive());
    EXPECT_FALSE (bypassed());
    EXPECT_NEAR (gainDb(), productGainDb, 1e-3f);
    EXPECT_FALSE (processor.undoManager.canUndo()) << "no flip of the compare is left to step through";
    EXPECT_NEAR (settledDb(), productGainDb, 0.5);
}

TEST_F (Compare, AStateSavedDuringACompareHoldsTheUsersBypassOnEveryThread)
{
    for (const auto userBypass : { false, true })
        for (const auto altClicks : { 1, 2 })
            for (const auto savedElsewhere : { false, true })
            {
                SCOPED_TRACE (juce::String (userBypass ? "bypass on" : "bypass off")
                              + (altClicks == 1 ? ", dry side" : ", processed side")
                              + (savedElsewhere ? ", saved on another thread" : ", saved on the message thread"));

                if (bypassed() != userBypass)
                    clickBypass();

                for (int i = 0; i < altClicks; ++i)
                    altClickBypass();

                ASSERT_EQ (bypassed(), altClicks == 1) << "the side the compare plays";

                juce::MemoryBlock saved;

                if (savedElsewhere)
                    std::thread ([this, &saved] { processor.getStateInformation (saved); }).join();
                else
                    processor.getStateInformation (saved);

                EXPECT_TRUE (processor.isBypassCompareActive()) << "saving is listening too";

                test::TestProduct reopened;
                reopened.setStateInformation (saved.getData(), (int) saved.getSize());
                auto& reopenedBypass = *reopened.parameters.getParameter ("bypass");
                auto& reopenedGain = *reopened.parameters.getParameter ("gain");
                EXPECT_EQ (reopenedBypass.getValue() >= 0.5f, userBypass);
                EXPECT_NEAR (reopenedGain.convertFrom0to1 (reopenedGain.getValue()), productGainDb, 1e-3f);

                test::click (editor->getMatchChip());
                ASSERT_EQ (bypassed(), userBypass);
            }
}

// A VST3 host sends its automation of bypass with the audio thread's blocks, so a compare may end there while
// the user starts the next one on the message thread.
TEST_F (Compare, AStartRacingAnEndingOnAnotherThreadNeverTakesTheForcedFlagsForTheUsers)
{
    // A start falling between an ending's two stores was once seen about once in 40,000 starts.
    constexpr int starts = 200000;
    editor.reset(); // the processor alone, for more rounds in the same time

    // Both differ from what a compare forces.
    processor.levelMatchEnabled = false;
    processor.deltaEnabled = true;

    std::atomic<bool> done { false };
    std::thread host (
        [this, &done]
        {
            while (! done.load())
                if (processor.isBypassCompareActive())
                    set ("bypass", 1.0f);
        });

    for (int started = 0; started < starts;)
        if (! processor.isBypassCompareActive() && processor.flipBypassCompare())
            ++started;

    done = true;
    host.join();
    processor.endBypassCompare();

    EXPECT_FALSE (processor.isBypassCompareActive());
    EXPECT_FALSE (processor.levelMatchEnabled.load());
    EXPECT_TRUE (processor.deltaEnabled.load());
}
/** The host's own code, run by the library when a gesture on bypass begins. It may move bypass there: through its
    edit controller on the message thread, or on another thread, as a VST3 host's automation does, with the value
    set first and its listeners told after (the library lets them in only once the gesture's callbacks are done). */
struct HostMovesBypassInsideTheGesture final : juce::AudioProcessorListener
{
    juce::AudioProcessorParameter& bypass;
    int bypassIndex;
    float value = 0.0f;
    bool onAnotherThread = false; // and its listeners heard only after the compare's own value is set
    bool armed = false;
    std::thread late;

    explicit HostMovesBypassInsideTheGesture (juce::AudioProcessorParameter& parameter)
        : bypass (parameter), bypassIndex (parameter.getParameterIndex())
    {}

    ~HostMovesBypassInsideTheGesture() override { finish(); }

    void finish()
    {
        if (late.joinable())
            late.join();
    }

    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override
    {
        if (! armed || index != bypassIndex)
            return;

        armed = false;

        if (! onAnotherThread)
        {
            bypass.setValueNotifyingHost (value);
            return;
        }

        std::thread ([this] { bypass.setValue (value); }).join();
        late = std::thread (
            [this]
            {
                juce::Thread::sleep (20); // the compare has set its value by now
                bypass.sendValueChangedMessageToListeners (value);
            });
    }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
};

TEST_F (Compare, NoValueOfTheCompareLandsAfterTheHostEndedIt)
{
    struct Row
    {
        const char* name;
        int altClicksBefore; // 0: the click starts the compare; 1: it flips from the dry side; 2: from the processed
        float hostValue;
        bool onAnotherThread;
        bool runsAfter, bypassAfter;
    };

    const Row rows[] {
        { "a start, the host switching bypass off", 0, 0.0f, false, false, false },
        // On the message thread, a value that is the compare's own cannot be told from it: the compare runs on.
        { "a start, the host switching bypass on as well", 0, 1.0f, false, true, true },
        { "a flip to the processed side, the host switching bypass on", 1, 1.0f, false, false, true },
        { "a flip to the dry side, the host switching bypass off", 2, 0.0f, false, false, false },
        // The host's value was set first, so the compare's own set came later and stands: the compare runs on.
        { "a start, the host's automation heard late", 0, 0.0f, true, true, true },
        { "a flip to the processed side, the host's automation heard late", 1, 1.0f, true, true, false },
    };

    editor.reset();
    processor.levelMatchEnabled = false;
    processor.deltaEnabled = true;
    auto& bypass = parameter ("bypass");

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        HostMovesBypassInsideTheGesture host (bypass);
        processor.addListener (&host);

        for (int i = 0; i < row.altClicksBefore; ++i)
            processor.flipBypassCompare();

        host.value = row.hostValue;
        host.onAnotherThread = row.onAnotherThread;
        host.armed = true;
        const auto dryHeard = processor.flipBypassCompare();
        host.finish();
        processor.removeListener (&host);

        EXPECT_EQ (processor.isBypassCompareActive(), row.runsAfter);
        EXPECT_EQ (bypassed(), row.bypassAfter);
        EXPECT_EQ (dryHeard, row.bypassAfter) << "what the click answers is what plays";

        if (! row.runsAfter)
        {
            EXPECT_FALSE (processor.levelMatchEnabled.load()) << "given back";
            EXPECT_TRUE (processor.deltaEnabled.load()) << "given back";

            juce::MemoryBlock saved;
            processor.getStateInformation (saved);
            test::TestProduct reopened;
            reopened.setStateInformation (saved.getData(), (int) saved.getSize());
            EXPECT_EQ (reopened.parameters.getParameter ("bypass")->getValue() >= 0.5f, row.bypassAfter)
                << "a save stores the host's bypass";
        }

        processor.endBypassCompare();
        set ("bypass", 0.0f);
        processor.levelMatchEnabled = false;
        processor.deltaEnabled = true;
    }
}

// The same without a hook: the host's automation lands wherever it falls during starts and flips.
TEST_F (Compare, HostAutomationDuringStartsAndFlipsNeverLeavesTheCompareOverBypass)
{
    constexpr int rounds = 20000;
    editor.reset();
    auto& bypass = parameter ("bypass");

    std::atomic<int> go { 0 }, done { 0 };
    std::atomic<bool> stop { false };
    std::atomic<float> hostValue { 0.0f };

    std::thread host (
        [&]
        {
            juce::Random random (7);

            for (int round = 1; ! stop.load(); ++round)
            {
                while (go.load() < round && ! stop.load())
                    std::this_thread::yield();

                if (stop.load())
                    break;

                for (auto spin = random.nextInt (2000); --spin > 0;)
                    juce::ignoreUnused (go.load());

                bypass.setValueNotifyingHost (hostValue.load());
                done.store (round);
            }
        });

    int leftOver = 0, rejected = 0;

    for (int round = 1; round <= rounds; ++round)
    {
        const auto flips = round % 3; // 0: a start; 1 or 2: a flip from the dry or the processed side

        for (int i = 0; i < flips; ++i)
            processor.flipBypassCompare();

        hostValue.store (round % 2 == 0 ? 1.0f : 0.0f);
        go.store (round);
        processor.flipBypassCompare();

        while (done.load() < round)
            std::this_thread::yield();

        // Once both are through: either the host's move ended the compare and its bypass plays, or the move came
        // before the compare's own value, which stands while the compare runs.
        if (! processor.isBypassCompareActive())
        {
            if (bypassed() != (hostValue.load() >= 0.5f))
                ++leftOver;
        }
        else if (processor.levelMatchEnabled.load() != true || processor.deltaEnabled.load())
        {
            ++rejected;
        }

        processor.endBypassCompare();
    }

    stop = true;
    host.join();

    EXPECT_EQ (leftOver, 0) << "rounds in which the compare's value outlived its ending";
    EXPECT_EQ (rejected, 0) << "rounds in which a running compare lost the flags it forces";
}
} // namespace
