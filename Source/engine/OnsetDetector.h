#pragma once

#include <array>
#include <limits>

/** Finds kick-drum attacks in the sidechain level, one sample at a time. */
class OnsetDetector
{
public:
    OnsetDetector() noexcept;

    void prepare (double sampleRate) noexcept;
    void reset() noexcept;

    /** True when this sample is an attack. */
    bool process (float level) noexcept;

    void setThresholdGain (float gain) noexcept { thresholdGain = gain; }

    float getThresholdGain() const noexcept { return thresholdGain; }
    float getSamplesPerMs() const noexcept { return samplesPerMs; }
    int getHistoryBlockLength() const noexcept { return historyBlockLength; }
    int getHoldOffSamples() const noexcept { return holdOffSamples; }

    /** The smoothed level the detector judges attacks against. */
    float getEnvelope() const noexcept { return envelope; }

private:
    static constexpr int kHistoryBlocks = 50;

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
    std::array<float, kHistoryBlocks> riseHistory {};
    int historyIndex = 0;
    int historyBlockLength = 48;
    int historyBlockCount = 0;
    int holdOffSamples = 240;
    int samplesSinceTrigger = std::numeric_limits<int>::max();
    float thresholdGain = 0.0031622776f; // -50 dB until the engine sets the threshold
};
