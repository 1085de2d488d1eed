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

void OnsetDetector::closeHistoryBlock() noexcept
{
    auto& oldest = riseHistory[(size_t) historyIndex];
    const auto leaving = oldest;
    oldest = blockMaxRise;
    historyIndex = (historyIndex + 1) % kHistoryBlocks;
    historyBlockCount = 0;

    // The ceiling is the largest rise in the history: a block can only raise it as it enters, and only the block
    // that held it can lower it as it leaves. Searching the whole history every block cost more than detecting.
    if (blockMaxRise >= riseCeiling)
        riseCeiling = blockMaxRise;
    else if (leaving >= riseCeiling)
        riseCeiling = *std::max_element (riseHistory.begin(), riseHistory.end());

    blockMaxRise = 0.0f;
}
