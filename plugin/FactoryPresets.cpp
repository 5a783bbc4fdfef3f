/*
 * Builds the list of built-in presets in the framework's preset type. Each entry pairs a name and
 * a category with a set of parameter settings, keyed by the ids from the parameter header, and a
 * description meant for the user. The function keeps no state and builds a fresh vector on every
 * call, so the order written here is the order of the returned list.
 */
#include "plugin/FactoryPresets.h"

#include "plugin/ZephraParameters.h"

namespace zephra
{
// The using-directive lets each setting name its parameter id unqualified, such as cutoff or
// lfoDepth, instead of spelling out the ids namespace each time.
std::vector<corvel::FactoryPreset> createFactoryPresets()
{
    using namespace ids;

    // Each entry reads name, category, settings, description; each setting is a parameter id with
    // a plain value in that parameter's own units, such as cutoff in Hz and resonance or depth as
    // 0 to 100, while the filter type is given by its choice index written as a float.
    return {
        { "Warm Roll-Off", "Mix",
          { { type, 1.0f }, { cutoff, 6000.0f }, { resonance, 10.0f } },
          "A steady, gentle roll-off above 6 kHz that takes the edge off a bright track. No movement." },
        { "Rumble Filter", "Mastering",
          { { type, 3.0f }, { cutoff, 35.0f }, { resonance, 0.0f } },
          "Removes the deep rumble below 35 Hz (stage noise, wind, subs you do not need) without changing the sound above it." },
        { "DJ High-Pass", "Creative",
          { { type, 2.0f }, { cutoff, 300.0f }, { resonance, 25.0f }, { output, 4.6f } },
          "Tone filter: a steep high-pass at 300 Hz with a little resonance. Turn Cutoff up for a DJ-style build-up." },
        { "Lo-Fi Radio", "Creative",
          { { type, 4.0f }, { cutoff, 1400.0f }, { resonance, 25.0f }, { drive, 9.0f }, { output, 10.5f } },
          "Tone filter: a narrow band around 1.4 kHz with some drive, like a small old radio." },
        { "Slow Sweep", "Creative",
          { { type, 0.0f }, { cutoff, 1200.0f }, { resonance, 45.0f }, { lfoDepth, 60.0f }, { lfoRate, 0.15f },
            { output, -0.4f } },
          "Movement (LFO): a low-pass that opens and closes slowly, about once every 7 seconds." },
        { "Auto-Wah", "Guitar",
          { { type, 4.0f }, { cutoff, 500.0f }, { resonance, 60.0f }, { envAmount, 70.0f }, { envRelease, 120.0f },
            { output, 15.0f } },
          "The filter opens when you play harder. Made for guitar or bass; on quiet material the effect is small." },
        { "Tempo Wobble", "Bass",
          { { type, 0.0f }, { cutoff, 400.0f }, { resonance, 55.0f }, { lfoSync, 1.0f }, { lfoNote, 8.0f },
            { lfoDepth, 80.0f }, { drive, 6.0f }, { output, 1.3f } },
          "Movement (LFO): a wobble bass filter locked to the song tempo. Best on a bass or a low synth." },
        { "Stereo Swirl", "Creative",
          { { type, 5.0f }, { cutoff, 1500.0f }, { resonance, 30.0f }, { lfoDepth, 70.0f }, { lfoRate, 0.3f },
            { stereoPhase, 50.0f } },
          "Movement (LFO): a notch sweeps through the sound, left and right out of step, for a slow phaser-like swirl." },
        { "Random Steps", "Creative",
          { { type, 1.0f }, { cutoff, 1500.0f }, { resonance, 50.0f }, { lfoShape, 5.0f }, { lfoSync, 1.0f },
            { lfoNote, 5.0f }, { lfoDepth, 70.0f }, { output, -3.0f } },
          "The cutoff jumps to a new random value on every 1/16 note. The pattern restarts the same on every playback; keep an eye on levels." },
        { "Resonant Squelch", "Bass",
          { { type, 0.0f }, { cutoff, 600.0f }, { resonance, 85.0f }, { envAmount, 60.0f }, { drive, 8.0f },
            { output, -1.3f } },
          "Synth: an acid-style squelch. Each note opens the filter, a high resonance makes it sing. Made for synth bass." },
        { "Metal Comb", "Creative",
          { { type, 6.0f }, { cutoff, 220.0f }, { resonance, 80.0f }, { lfoDepth, 20.0f }, { lfoRate, 0.2f },
            { mix, 60.0f }, { output, 5.0f } },
          "" },
    };
}
} // namespace zephra
