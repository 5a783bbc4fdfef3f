/*
 * Turns a stream of samples into a smoothed spectrum on log-spaced display points. write fills a
 * ring holding the last fftSize samples. Once per display frame, update tracks the gaps between
 * deliveries to decide when the stream has gone silent. It also runs an FFT frame once hopSamples
 * have arrived and maps the bin powers onto the points with attack, release and peak-hold
 * ballistics. computeFrame keeps power, peakPower and a prefix sum of power, which updateDisplay
 * and findPeak read. update does nothing until setDisplayRange has given levels a size.
 */
#include "framework/ui/analyser/AnalyzerEngine.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace corvel
{
namespace
{
constexpr float lowestSampleRate = 1000.0f;    // a stream not yet prepared (rate 0) still gets a bin width
constexpr float gapMemorySeconds = 3.0f;       // the largest recent gap decays with this time constant
// Remembered gaps are capped here. A long pause then stops holding the wait at its upper limit
// after about 3.4 s of decay: 0.5 decays to 0.16 = 0.4 / 2.5.
constexpr float longestCountedGap = 0.5f;
constexpr float gapThresholdFactor = 2.5f;     // silence once no data came for this many recent gaps ...
constexpr float shortestSilenceWait = 0.12f;   // ... but never sooner ...
constexpr float longestSilenceWait = 0.4f;     // ... nor later than these
constexpr float activityFallPerSecond = 2.0f;  // the curve fades out over 0.5 s
constexpr float silentFallDbPerSecond = 150.0f;
constexpr float peakFallDbPerSecond = 9.0f;    // both the per-bin hold and the display trace
constexpr float narrowBandBins = 1.5f;         // narrower bands interpolate instead of averaging
constexpr float tiltPivotHz = 1000.0f;
constexpr float powerFloor = 1.0e-14f;         // -140 dB

// A power of zero maps to -140 dB rather than minus infinity.
float toDb (float powerValue) noexcept
{
    return 10.0f * std::log10 (std::max (powerValue, powerFloor));
}
} // namespace

AnalyzerEngine::AnalyzerEngine()
    : ring (fftSize, 0.0f),
      window (fftSize, 0.0f),
      fftData (2 * fftSize, 0.0f),
      power (numBins, 0.0f),
      peakPower (numBins, 0.0f),
      cumulative (numBins + 1, 0.0)
{
    // An unnormalised window. windowGain = 2 / sum undoes its coherent gain, so a sine of
    // amplitude 1 gives a bin magnitude of about 1, i.e. 0 dB.
    juce::dsp::WindowingFunction<float>::fillWindowingTables (window.data(), fftSize,
                                                              juce::dsp::WindowingFunction<float>::blackmanHarris,
                                                              false);
    const auto sum = std::accumulate (window.begin(), window.end(), 0.0);
    windowGain = static_cast<float> (2.0 / sum);
}

void AnalyzerEngine::write (const float* source, int numSamples) noexcept
{
    // If numSamples exceeds fftSize by s, the first s samples are skipped but writePos still
    // advances by s. The ring then ends where it would have if all samples had been written. A
    // negative count adds nothing.
    const auto skipped = std::max (numSamples - fftSize, 0);

    // Samples older than the ring's length would be overwritten anyway; only the position moves on.
    writePos = (writePos + skipped) % fftSize;

    for (int i = skipped; i < numSamples; ++i)
    {
        ring[static_cast<size_t> (writePos)] = source[i];
        writePos = (writePos + 1) % fftSize;
    }

    // samplesSinceFrame paces the FFT frames; pendingSamples tells update whether anything arrived
    // since its last call.
    samplesSinceFrame += std::max (numSamples, 0);
    pendingSamples += std::max (numSamples, 0);
}

void AnalyzerEngine::setDisplayRange (float newMinHz, float newMaxHz, int numPoints)
{
    const auto points = static_cast<size_t> (std::max (numPoints, 0));

    // The same range and point count keep the current curve; any change restarts every point at
    // floorDb.
    if (newMinHz == minHz && newMaxHz == maxHz && points == levels.size())
        return;

    minHz = newMinHz;
    maxHz = newMaxHz;
    levels.assign (points, floorDb);
    peaks.assign (points, floorDb);
}

bool AnalyzerEngine::update (float dt, float sampleRate, const AnalyzerSettings& settings) noexcept
{
    if (levels.empty())
        return false;

    const auto n = pendingSamples;
    pendingSamples = 0;
    // The decay is per call. Over one second of calls the total factor is e^(-1/3), about 0.72,
    // whatever the frame rate.
    maxGap *= std::exp (-dt / gapMemorySeconds);

    if (n < 1)
    {
        timeSinceData += dt;

        if (silent)
            return fallSilent (dt);

        // Hosts deliver in bursts; waiting a few of the recent gaps keeps the curve from flickering out.
        const auto threshold = std::clamp (gapThresholdFactor * maxGap, shortestSilenceWait, longestSilenceWait);

        // Example: a maxGap of 0.1 s waits 0.25 s. A maxGap of 0.02 s would give 0.05 s, which is
        // raised to 0.12 s.
        if (timeSinceData > threshold)
        {
            silent = true;
            return fallSilent (dt);
        }
    }
    else
    {
        // A gap that ended a finished fade is not counted: it was a stop, not host burstiness.
        const auto fullyStopped = silent && activity <= 0.0f;

        if (! fullyStopped)
            maxGap = std::max (maxGap, std::min (timeSinceData, longestCountedGap));

        timeSinceData = 0.0f;

        if (silent)
        {
            // After the fade the old ring is stale; during it the stream simply carries on.
            if (fullyStopped)
                reset (n);

            silent = false;
        }
    }

    const auto rate = std::max (sampleRate, lowestSampleRate);
    // Activity jumping back to 1 must be repainted even when no level moves.
    const auto activityRose = activity < 1.0f;
    activity = 1.0f;

    // At most one frame runs per update, however many hops have arrived.
    if (samplesSinceFrame >= hopSamples)
        computeFrame (rate, settings.smoothingMs);

    if (! hasFrame)
        return false;

    // A steady picture (digital silence on a running transport) settles exactly and then asks for no repaint.
    const auto moved = updateDisplay (dt, rate, settings);
    return moved || activityRose;
}

bool AnalyzerEngine::fallSilent (float dt) noexcept
{
    if (activity <= 0.0f)
        return false;

    activity = std::max (0.0f, activity - activityFallPerSecond * dt);
    const auto fall = silentFallDbPerSecond * dt;

    for (size_t i = 0; i < levels.size(); ++i)
    {
        levels[i] = activity <= 0.0f ? floorDb : std::max (levels[i] - fall, floorDb);
        peaks[i] = activity <= 0.0f ? floorDb : std::max (peaks[i] - fall, floorDb);
    }

    return true;
}

void AnalyzerEngine::computeFrame (float sampleRate, float smoothingMs) noexcept
{
    // hop is the time covered since the last frame. Smoothing and peak decay use it, so both
    // follow the audio's time and not the display rate.
    const auto hop = static_cast<float> (samplesSinceFrame) / sampleRate;
    samplesSinceFrame = 0;

    // Oldest sample first, so the window is centred on the newest fftSize samples.
    for (int i = 0; i < fftSize; ++i)
    {
        const auto index = static_cast<size_t> ((writePos + i) % fftSize);
        fftData[static_cast<size_t> (i)] = ring[index] * window[static_cast<size_t> (i)];
    }

    // Only the first fftSize values are input. The rest of the buffer still holds the previous
    // transform's output and is zeroed.
    std::fill (fftData.begin() + fftSize, fftData.end(), 0.0f);
    fft.performFrequencyOnlyForwardTransform (fftData.data(), true);

    // The first frame after a reset takes the new power outright (a = 0). Example: 100 ms
    // smoothing and a 10 ms hop give a = e^(-0.1), about 0.905.
    const auto a = hasFrame ? std::exp (-hop * 1000.0f / std::max (smoothingMs, 1.0f)) : 0.0f;
    // A power factor for a fall of 9 dB per second over this hop. A 10 ms hop gives 10^(-0.009),
    // about 0.979.
    const auto decay = std::pow (10.0f, -peakFallDbPerSecond / 10.0f * hop);

    cumulative[0] = 0.0;

    for (size_t k = 0; k < static_cast<size_t> (numBins); ++k)
    {
        const auto m = fftData[k] * windowGain;
        power[k] = m * m * (1.0f - a) + a * power[k];
        peakPower[k] = std::max (decay * peakPower[k], power[k]);
        // cumulative[k] is the sum of power[0 .. k-1].
        cumulative[k + 1] = cumulative[k] + static_cast<double> (power[k]);
    }

    hasFrame = true;
}

double AnalyzerEngine::runningSum (double position) const noexcept
{
    constexpr auto last = numBins - 1;
    // Positions beyond the last bin use that bin's slope. Position last + 1 therefore gives the
    // full sum cumulative[last + 1], and position 2.5 gives cumulative[2] + 0.5 · power[2].
    const auto j = static_cast<int> (std::min (position, static_cast<double> (last)));
    const auto index = static_cast<size_t> (j);
    return cumulative[index] + (position - j) * static_cast<double> (power[index]);
}

bool AnalyzerEngine::updateDisplay (float dt, float sampleRate, const AnalyzerSettings& settings) noexcept
{
    auto moved = false;
    constexpr auto last = numBins - 1;
    const auto attack = std::exp (-dt * 1000.0f / std::max (settings.attackMs, 0.1f));
    const auto release = std::exp (-dt * 1000.0f / std::max (settings.releaseMs, 0.1f));
    // Example: one third of an octave gives 2^(1/6), about 1.12. The band then runs from fc / 1.12
    // to fc · 1.12, or across the point's own edges where those are wider.
    const auto halfBand = std::exp2 (std::max (settings.bandwidthOctaves, 0.0f) * 0.5f);
    const auto binHz = sampleRate / static_cast<float> (fftSize);
    const auto count = std::max (static_cast<int> (levels.size()), 1);
    // minHz must be positive, or the ratio and every pow below break.
    const auto ratio = maxHz / minHz;
    const auto peakFall = peakFallDbPerSecond * dt;

    for (size_t i = 0; i < levels.size(); ++i)
    {
        const auto position = static_cast<float> (i);
        // The points divide the range evenly in log frequency; fc is each point's geometric
        // centre.
        const auto fc = minHz * std::pow (ratio, (position + 0.5f) / static_cast<float> (count));
        const auto lo = minHz * std::pow (ratio, position / static_cast<float> (count));
        const auto hi = minHz * std::pow (ratio, (position + 1.0f) / static_cast<float> (count));
        const auto bandLow = std::min (lo, fc / halfBand) / binHz;
        const auto bandHigh = std::max (hi, fc * halfBand) / binHz;
        const auto width = bandHigh - bandLow;

        float p = 0.0f;

        if (width < narrowBandBins)
        {
            // The clamp keeps j + 1 a valid bin, so the interpolation never reads past power.
            const auto x = std::clamp (fc / binHz, 0.0f, static_cast<float> (last - 1));
            const auto j = static_cast<size_t> (x);
            p = power[j] + (x - static_cast<float> (j)) * (power[j + 1] - power[j]);
        }
        else
        {
            // Each bin counts as constant over its own width, centred on its frequency: bin k spans
            // running-sum positions k .. k + 1.
            const auto from = std::clamp (static_cast<double> (bandLow) + 0.5, 0.0, static_cast<double> (last + 1));
            const auto to = std::clamp (static_cast<double> (bandHigh) + 0.5, 0.0, static_cast<double> (last + 1));
            // Dividing by the band's width in bins gives the average power per bin.
            p = static_cast<float> ((runningSum (to) - runningSum (from)) / static_cast<double> (width));
        }

        // Example: at 4 kHz with 3 dB per octave the tilt adds 6 dB; below 1 kHz it subtracts.
        // Because the floor is applied first, a tilted level can fall below floorDb.
        const auto db = std::max (toDb (p), floorDb) + std::log2 (fc / tiltPivotHz) * settings.tiltDbPerOctave;
        // Rising levels use attack and falling ones release. A coefficient near 1 moves the level
        // only slightly per frame.
        const auto coefficient = db > levels[i] ? attack : release;
        const auto level = levels[i] + (db - levels[i]) * (1.0f - coefficient);
        const auto peak = std::max (peaks[i] - peakFall, level);
        // Exact comparisons: once the levels settle at a steady input, update reports nothing to
        // repaint.
        moved = moved || level != levels[i] || peak != peaks[i];
        levels[i] = level;
        peaks[i] = peak;
    }

    return moved;
}

void AnalyzerEngine::reset (int keepSamples) noexcept
{
    // The kept samples count toward the next hop, so a frame can follow as soon as enough new ones
    // arrive.
    const auto keep = std::clamp (keepSamples, 0, fftSize);

    // The keep newest samples are those just before writePos; everything older goes.
    for (int i = 0; i < fftSize - keep; ++i)
        ring[static_cast<size_t> ((writePos + i) % fftSize)] = 0.0f;

    samplesSinceFrame = keep;
    std::fill (power.begin(), power.end(), 0.0f);
    std::fill (peakPower.begin(), peakPower.end(), 0.0f);
    std::fill (cumulative.begin(), cumulative.end(), 0.0);
    hasFrame = false;
}

std::pair<float, float> AnalyzerEngine::findPeak (float lowHz, float highHz, float sampleRate,
                                                   bool usePeakHold) const noexcept
{
    if (! hasFrame)
        return { 0.0f, floorDb };

    const auto& spectrum = usePeakHold ? peakPower : power;
    const auto binHz = std::max (sampleRate, lowestSampleRate) / static_cast<float> (fftSize);
    // Bins are limited to 1 .. last, so the neighbours top - 1 and top + 1 always exist.
    const auto last = static_cast<int> (spectrum.size()) - 2;

    const auto toBin = [last] (float bin)
    {
        if (! (bin > 0.0f))
            return 1;

        return static_cast<int> (std::min (bin, static_cast<float> (last)));
    };

    const auto first = toBin (std::floor (lowHz / binHz));
    const auto end = toBin (std::ceil (highHz / binHz));

    auto top = first;

    for (int k = first + 1; k <= end; ++k)
        if (spectrum[static_cast<size_t> (k)] > spectrum[static_cast<size_t> (top)])
            top = k;

    const auto v = toDb (spectrum[static_cast<size_t> (top - 1)]);
    const auto c = toDb (spectrum[static_cast<size_t> (top)]);
    const auto u = toDb (spectrum[static_cast<size_t> (top + 1)]);
    const auto curvature = v - 2.0f * c + u;
    // Fits a parabola through three dB values; offset is its vertex in bins, limited to ±0.5.
    // Example: v = -10, c = -4, u = -6 give a curvature of -8, an offset of 0.25 and a height of
    // -3.75 dB.
    const auto offset = std::abs (curvature) > 1.0e-6f ? std::clamp (0.5f * (v - u) / curvature, -0.5f, 0.5f) : 0.0f;

    // Returns the interpolated frequency in Hz and the level in dB.
    return { (static_cast<float> (top) + offset) * binHz, c - 0.25f * (v - u) * offset };
}
} // namespace corvel
