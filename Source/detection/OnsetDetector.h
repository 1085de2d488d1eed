/*
 * Follows the level with a fast-rising, slower-falling envelope and a decaying peak, and reports
 * an attack when the level reaches the threshold and either the sound has died down since the last
 * hit or the new rise stands out against recent ones. Each sample is judged before its own rise
 * joins the history, which is gathered in blocks of about a millisecond.
 */
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

/** Finds kick-drum attacks in the sidechain level, one sample at a time. */
class OnsetDetector
{
public:
    OnsetDetector() noexcept;

    void prepare (double sampleRate) noexcept;
    void reset() noexcept;

    /** True when this sample is an attack. Inline: it runs for every sample of the sidechain. */
    bool process (float level) noexcept
    {
        const auto x = (std::isfinite (level) && level > 0.0f) ? level : 0.0f;
        const auto rise = std::max (x - lastLevel, 0.0f);
        lastLevel = x;

        const auto c = x > envelope ? attackCoeff : releaseCoeff;
        peakHold = std::max (peakHold * peakDecay, x);
        envelope = (envelope - x) * c + x;

        // Stops at the maximum, since counting on would overflow a signed int; starting there lets
        // the first attack through without a hold-off.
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
                // Once the envelope has been below half the threshold, reaching the threshold is
                // enough, however small the rise.
                if (fellBelowHalfThreshold)
                {
                    hit = true;
                    armed = false;
                }
                else if (armed && x >= std::max (0.65f * peakHold, thresholdGain))
                {
                    hit = ! hasTriggered || rise >= std::max (0.8f * riseCeiling, 0.000003f);
                    // Spent even when the rise was too small, so the envelope must fall to the
                    // re-arm level again before another try here.
                    armed = false;
                }

                // A jump this big counts even while not armed: with a ceiling of 0.01 the rise
                // must pass 0.018.
                if (hasTriggered && rise > std::max (1.8f * riseCeiling, 0.002f))
                    hit = true;
            }
        }

        blockMaxRise = std::max (blockMaxRise, rise);

        if (++historyBlockCount >= historyBlockLength)
            closeHistoryBlock();

        if (hit)
        {
            samplesSinceTrigger = 0;
            armed = false;
            hasTriggered = true;
            fellBelowHalfThreshold = false;
        }

        return hit;
    }

    // Neither prepare() nor reset() changes the threshold.
    void setThresholdGain (float gain) noexcept { thresholdGain = gain; }

    float getThresholdGain() const noexcept { return thresholdGain; }
    float getSamplesPerMs() const noexcept { return samplesPerMs; }
    int getHistoryBlockLength() const noexcept { return historyBlockLength; }
    int getHoldOffSamples() const noexcept { return holdOffSamples; }

    /** The smoothed level the detector judges attacks against. */
    float getEnvelope() const noexcept { return envelope; }

private:
    static constexpr int kHistoryBlocks = 50;

    /** Every millisecond: the block's largest rise joins the history the re-trigger test judges rises against. */
    void closeHistoryBlock() noexcept;

    void setSampleRate (double sampleRate) noexcept;

    bool armed = true;
    bool hasTriggered = false;
    bool fellBelowHalfThreshold = true;
    float envelope = 0.0f;
    float peakHold = 0.0f;
    float lastLevel = 0.0f;
    float blockMaxRise = 0.0f;
    float riseCeiling = 0.0f;
    float attackCoeff = 0.0f;
    float releaseCoeff = 0.0f;
    float peakDecay = 0.0f;
    float samplesPerMs = 48.0f;
    // A ring of closed blocks; historyIndex points at the oldest, which is overwritten next.
    std::array<float, kHistoryBlocks> riseHistory {};
    int historyIndex = 0;
    int historyBlockLength = 48;
    int historyBlockCount = 0;
    int holdOffSamples = 240;
    int samplesSinceTrigger = std::numeric_limits<int>::max();
    float thresholdGain = 0.0031622776f; // -50 dB until the engine sets the threshold
};
