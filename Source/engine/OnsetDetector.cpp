/*
 * Judges each sidechain level against what came just before it. process() feeds a quick-rising,
 * slower-falling envelope and a decaying peak, which tell whether the level has sunk far enough to
 * count again, and a history of the steepest rises, which tells whether this one stands out.
 * prepare() sets the values that depend on the sample rate, then clears the state; reset() leaves
 * the threshold alone.
 */
#include "OnsetDetector.h"

#include <algorithm>
#include <cmath>

OnsetDetector::OnsetDetector() noexcept
{
    // Until prepare() the detector runs with the values for 48 kHz.
    setSampleRate (48000.0);
}

void OnsetDetector::prepare (double sampleRate) noexcept
{
    setSampleRate (sampleRate);
    reset();
}

void OnsetDetector::setSampleRate (double sampleRate) noexcept
{
    attackCoeff = (float) std::exp (-1.0 / (sampleRate * 0.00015));
    releaseCoeff = (float) std::exp (-1.0 / (sampleRate * 0.007));
    peakDecay = (float) std::exp (-1.0 / (sampleRate * 0.1));
    samplesPerMs = (float) (sampleRate * 0.001);
    historyBlockLength = std::max (1, (int) std::lround (sampleRate * 0.001));
    holdOffSamples = std::max (1, (int) std::lround (samplesPerMs * 5.0f));
}

void OnsetDetector::reset() noexcept
{
    armed = true;
    hasTriggered = false;
    fellBelowHalfThreshold = true;
    envelope = 0.0f;
    peakHold = 0.0f;
    lastLevel = 0.0f;
    blockMaxRise = 0.0f;
    riseCeiling = 0.0f;
    riseHistory.fill (0.0f);
    historyIndex = 0;
    historyBlockCount = 0;
    samplesSinceTrigger = std::numeric_limits<int>::max();
}

bool OnsetDetector::process (float level) noexcept
{
    // NaN, infinite and negative levels count as 0; otherwise a single one could stay in the
    // envelope and the peak.
    const auto x = (std::isfinite (level) && level > 0.0f) ? level : 0.0f;
    const auto rise = std::max (x - lastLevel, 0.0f);
    lastLevel = x;

    const auto c = x > envelope ? attackCoeff : releaseCoeff;
    peakHold = std::max (peakHold * peakDecay, x);
    envelope = (envelope - x) * c + x;

    if (samplesSinceTrigger < std::numeric_limits<int>::max())
        ++samplesSinceTrigger;

    auto hit = false;

    if (samplesSinceTrigger >= holdOffSamples)
    {
        if (std::max (0.35f * peakHold, 0.001f) > envelope)
            armed = true;

        if (0.5f * thresholdGain > envelope)
            fellBelowHalfThreshold = true;

        if (x >= thresholdGain)
        {
            // Once the envelope has sunk below half the threshold, reaching the threshold is
            // enough, however slow the rise.
            if (fellBelowHalfThreshold)
            {
                hit = true;
                armed = false;
            }
            else if (armed && x >= std::max (0.65f * peakHold, thresholdGain))
            {
                // A rise that is too small still uses up the arming, so the envelope must sink
                // again before the next try.
                hit = ! hasTriggered || rise >= std::max (0.8f * riseCeiling, 0.000003f);
                armed = false;
            }

            // This needs no arming: with a ceiling of 0.01, a rise above 0.018 retriggers over a
            // still-ringing hit.
            if (hasTriggered && rise > std::max (1.8f * riseCeiling, 0.002f))
                hit = true;
        }
    }

    // Recorded after the tests, so a rise is never measured against itself.
    blockMaxRise = std::max (blockMaxRise, rise);

    if (++historyBlockCount >= historyBlockLength)
    {
        riseHistory[(size_t) historyIndex] = blockMaxRise;
        historyIndex = (historyIndex + 1) % kHistoryBlocks;
        historyBlockCount = 0;
        blockMaxRise = 0.0f;
        riseCeiling = *std::max_element (riseHistory.begin(), riseHistory.end());
    }

    if (hit)
    {
        samplesSinceTrigger = 0;
        armed = false;
        hasTriggered = true;
        fellBelowHalfThreshold = false;
    }

    return hit;
}
