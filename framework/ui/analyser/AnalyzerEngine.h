#pragma once

#include <juce_dsp/juce_dsp.h>

#include <utility>
#include <vector>

namespace corvel
{
/** The analyser's tuning, filled by the display every frame. */
struct AnalyzerSettings
{
    float smoothingMs = 50.0f;       // spectral smoothing between FFT frames (floored at 1 ms)
    float attackMs = 20.0f;          // display levels rising (floored at 0.1 ms)
    float releaseMs = 300.0f;        // display levels falling (floored at 0.1 ms)
    float tiltDbPerOctave = 0.0f;    // slope added around 1 kHz
    float bandwidthOctaves = 0.0f;   // narrowest band averaged for one display point (negative counts as 0)
};

/** Turns a mono sample stream into smoothed, calibrated levels on a row of log-spaced display points, with
    attack and release ballistics, a falling peak trace and an activity value that fades the curve out when
    the stream stops. Runs on the message thread, one update per display frame; everything is sized at
    construction, so only a change of the display points allocates.
*/
struct AnalyzerEngine
{
    static constexpr int fftOrder = 12;
    static constexpr int fftSize = 1 << fftOrder;        // 4096
    static constexpr int numBins = fftSize / 2 + 1;      // 2049, DC to Nyquist
    static constexpr int hopSamples = 512;               // fewest new samples for a new FFT frame
    static constexpr float floorDb = -140.0f;

    AnalyzerEngine();

    /** Appends samples to the ring; counts them for the next frame and the next update. */
    void write (const float* source, int numSamples) noexcept;

    /** Sets the span and point count; a change fills levels and peaks with the floor (and may allocate). */
    void setDisplayRange (float newMinHz, float newMaxHz, int numPoints);

    /** One display frame: the silence state, at most one FFT frame and the display ballistics. Answers
        whether levels, peaks or activity changed.
    */
    bool update (float dt, float sampleRate, const AnalyzerSettings& settings) noexcept;

    /** Clears the ring except its newest keepSamples samples, and all spectra; the next frame comes once
        hopSamples have arrived in all, unsmoothed.
    */
    void reset (int keepSamples) noexcept;

    /** The loudest bin between two frequencies, refined by a parabola through its dB neighbours: frequency
        in Hz and level in dB; 0 Hz at the floor before any frame.
    */
    std::pair<float, float> findPeak (float lowHz, float highHz, float sampleRate, bool usePeakHold) const noexcept;

    juce::dsp::FFT fft { fftOrder };
    std::vector<float> ring;          // fftSize newest samples, circular
    std::vector<float> window;        // Blackman-Harris, not normalised
    std::vector<float> fftData;       // 2 * fftSize, the transform's work buffer
    std::vector<float> power;         // smoothed power per bin
    std::vector<float> peakPower;     // per-bin peak hold of power
    std::vector<double> cumulative;   // cumulative[k] = sum of power[0..k-1]; double so strong bass does not
                                      // swallow the small high-frequency differences
    std::vector<float> levels;        // dB per display point
    std::vector<float> peaks;         // falling peak trace, dB per display point
    float minHz = 20.0f, maxHz = 20000.0f;
    int writePos = 0;
    int samplesSinceFrame = 0;
    int pendingSamples = 0;
    float windowGain = 1.0f;          // 2 / window sum: a full-scale sine on a bin reads 0 dB
    bool hasFrame = false;
    bool silent = true;
    float activity = 0.0f;            // 1 while data flows, to 0 within 0.5 s after it stops
    float timeSinceData = 1000.0f;    // seconds since samples last arrived
    float maxGap = 0.0f;              // largest recent interval between arrivals, seconds

private:
    bool fallSilent (float dt) noexcept;
    void computeFrame (float sampleRate, float smoothingMs) noexcept;
    bool updateDisplay (float dt, float sampleRate, const AnalyzerSettings& settings) noexcept;
    double runningSum (double position) const noexcept;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AnalyzerEngine)
};
} // namespace corvel
