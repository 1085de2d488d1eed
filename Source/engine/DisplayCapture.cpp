#include "DisplayCapture.h"

#include <algorithm>

void DisplayCapture::startDisplayCycle (double periodMs) noexcept
{
    // What the ending cycle gathered last belongs to it.
    flushDisplay();
    gathering = {};

    // 0 means "no cycle", so the counter skips it when it wraps.
    cycleCounter = (int) ((unsigned int) cycleCounter + 1u);

    if (cycleCounter == 0)
        cycleCounter = 1;

    cycleLengthMs.store ((float) periodMs, std::memory_order_relaxed);
    cycleSidechainMax.store (0.0f, std::memory_order_relaxed);
    publishedCycle.store (cycleCounter, std::memory_order_release);
}

void DisplayCapture::resetDisplayCapture() noexcept
{
    flushDisplay();
    cycleCounter = 0;
    gathering = {};
    triggerDisplayPhase = 1.0;
    triggerDisplayIncrement = 0.0;
    publishedCycle.store (0, std::memory_order_release);
    cycleSidechainMax.store (0.0f, std::memory_order_relaxed);

    for (auto& stamp : binCycle)
        stamp.store (0, std::memory_order_release);

    // Cycle identifiers start again from 1, so no old marker may keep a stamp.
    for (auto& stamp : markerCycle)
        stamp.store (0, std::memory_order_release);

    markerCount = 0;
    pendingCount = 0;

    // Prepared afresh: no mode has heard its trigger source yet.
    publishTriggerSource (-1, true);
}

void DisplayCapture::resetForModeChange() noexcept
{
    flushDisplay();
    publishedCycle.store (0, std::memory_order_seq_cst);
    triggerDisplayPhase = 1.0;
    pendingCount = 0;
}

void DisplayCapture::startTriggerCycle (double increment, double periodMs, std::int64_t frameSample) noexcept
{
    triggerDisplayPhase = 0.0;
    triggerDisplayIncrement = increment;
    cycleStartSample = frameSample;
    markerCount = 0;
    startDisplayCycle (periodMs);
    addMarker (0.0, MarkerKind::fired, 0.0f);
}

void DisplayCapture::gatherDisplayBins (const double* positions, const float* inputs, const float* outputs,
                                        const float* sidechainLevels, int count) noexcept
{
    auto g = gathering;

    for (int i = 0; i < count; ++i)
        gatherBin (g, positions[i], inputs[i], outputs[i], sidechainLevels[i]);

    gathering = g;
}

void DisplayCapture::gatherTriggerBins (const TriggerSamples& samples) noexcept
{
    auto g = gathering;
    auto phase = triggerDisplayPhase;
    auto increment = triggerDisplayIncrement;

    for (int i = 0; i < samples.count; ++i)
    {
        // A curve's start and a near miss waiting for its place go through the members, as sample by sample.
        if (samples.triggerStarts[i] || pendingCount > 0)
        {
            gathering = g;
            triggerDisplayPhase = phase;

            if (samples.triggerStarts[i])
                startTriggerCycle (samples.increments[i], samples.periodsMs[i], samples.frameSamples[i]);

            gatherTriggerBin (samples.inputPeaks[i], samples.outputPeaks[i], samples.sidechainLevels[i],
                              samples.frameSamples[i]);
            g = gathering;
            phase = triggerDisplayPhase;
            increment = triggerDisplayIncrement;
            continue;
        }

        if (phase >= 1.0)
            continue;

        gatherBin (g, phase, samples.inputPeaks[i], samples.outputPeaks[i], samples.sidechainLevels[i]);
        phase += increment;
    }

    gathering = g;
    triggerDisplayPhase = phase;
}

void DisplayCapture::noteNearMiss (std::int64_t onsetSample, float shortfallDb, bool tooSoon,
                                   std::int64_t leavingFrame) noexcept
{
    // More misses in flight than fit: the oldest one makes room.
    if (pendingCount == kMaxPending)
    {
        pendingFirst = (pendingFirst + 1) % kMaxPending;
        --pendingCount;
    }

    pending[(size_t) ((pendingFirst + pendingCount) % kMaxPending)] = { onsetSample, std::max (onsetSample, leavingFrame),
                                                                        shortfallDb, tooSoon };
    ++pendingCount;
}

void DisplayCapture::placePendingMisses (std::int64_t frameSample) noexcept
{
    // A miss is placed when its onset frame leaves the line, at the phase that frame is drawn at; with a short
    // delay that frame left before the miss was known, so it is placed with the frame leaving then, that many
    // samples back. Either way the place depends only on the frames, not on how a block is cut into chunks.
    while (pendingCount > 0)
    {
        const auto& miss = pending[(size_t) pendingFirst];

        if (miss.placedAtFrame > frameSample)
            return;

        const auto position = triggerDisplayPhase - (double) (frameSample - miss.onsetSample) * triggerDisplayIncrement;

        if (publishedCycle.load (std::memory_order_relaxed) != 0 && miss.onsetSample >= cycleStartSample
            && position >= 0.0 && position < 1.0)
            addMarker (position, miss.tooSoon ? MarkerKind::tooSoon : MarkerKind::tooQuiet, miss.shortfallDb);

        pendingFirst = (pendingFirst + 1) % kMaxPending;
        --pendingCount;
    }
}

void DisplayCapture::addMarker (double position, MarkerKind kind, float shortfallDb) noexcept
{
    if (markerCount >= kMaxMarkers)
        return;

    const auto bin = binFor (position);
    const auto i = (size_t) markerCount++;

    // Unstamped first, as a bin taken over from another cycle is.
    markerCycle[i].store (0, std::memory_order_relaxed);
    markerBin[i].store (bin, std::memory_order_release);
    markerKind[i].store ((int) kind, std::memory_order_release);
    markerShortfallDb[i].store (shortfallDb, std::memory_order_release);
    markerCycle[i].store (cycleCounter, std::memory_order_release);
}

void DisplayCapture::publishTriggerSource (int mode, bool missing) noexcept
{
    triggerSourceMissing.store (missing, std::memory_order_relaxed);
    triggerSourceMode.store (mode, std::memory_order_release);
}

void DisplayCapture::publishCycleLengthIfIdle (double periodMs) noexcept
{
    if (publishedCycle.load (std::memory_order_relaxed) == 0)
        cycleLengthMs.store ((float) periodMs, std::memory_order_relaxed);
}

void DisplayCapture::publishPlayhead (double phase) noexcept
{
    playheadPhase.store ((float) phase, std::memory_order_relaxed);
}
