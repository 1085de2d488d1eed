#include "DisplayCapture.h"

#include <algorithm>

void DisplayCapture::startDisplayCycle (double periodMs) noexcept
{
    lastBin = -1;
    binMaxInput = binMaxOutput = binMaxSidechain = cycleMaxSidechain = 0.0f;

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
    cycleCounter = 0;
    lastBin = -1;
    triggerDisplayPhase = 1.0;
    triggerDisplayIncrement = 0.0;
    binMaxInput = binMaxOutput = binMaxSidechain = cycleMaxSidechain = 0.0f;
    publishedCycle.store (0, std::memory_order_release);
    cycleSidechainMax.store (0.0f, std::memory_order_relaxed);

    for (auto& stamp : binCycle)
        stamp.store (0, std::memory_order_release);
}

void DisplayCapture::resetForModeChange() noexcept
{
    publishedCycle.store (0, std::memory_order_seq_cst);
    triggerDisplayPhase = 1.0;
}

void DisplayCapture::startTriggerCycle (double increment, double periodMs) noexcept
{
    triggerDisplayPhase = 0.0;
    triggerDisplayIncrement = increment;
    startDisplayCycle (periodMs);
}

void DisplayCapture::writeTriggerBin (float inputPeak, float outputPeak, float sidechainLevel) noexcept
{
    if (triggerDisplayPhase >= 1.0)
        return;

    writeDisplayBin (triggerDisplayPhase, inputPeak, outputPeak, sidechainLevel);
    triggerDisplayPhase += triggerDisplayIncrement;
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
