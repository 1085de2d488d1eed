#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>

/** What one period of audio looked like, published by the audio thread for the editor to poll without locks:
    per-position peaks stamped with the cycle they belong to, and a ring of recent input samples. */
class DisplayCapture
{
public:
    static constexpr int kNumBins = 1024;
    static constexpr int kHistorySize = 2048;

    // Published values: written by the audio thread only.
    std::atomic<float> playheadPhase { 0.0f };
    std::atomic<int> publishedCycle { 0 };
    std::atomic<float> cycleLengthMs { 500.0f };
    std::atomic<float> cycleSidechainMax { 0.0f };
    std::array<std::atomic<float>, kNumBins> inputPeaks {};
    std::array<std::atomic<float>, kNumBins> outputPeaks {};
    std::array<std::atomic<float>, kNumBins> sidechainPeaks {};
    std::array<std::atomic<int>, kNumBins> binCycle {};
    std::array<std::atomic<float>, kHistorySize> inputHistory {};
    std::atomic<std::uint32_t> inputHistoryWritePos { 0 };

    // Writer side, audio thread.
    void startDisplayCycle (double periodMs) noexcept;
    void writeDisplayBin (double position, float inputPeak, float outputPeak, float sidechainLevel) noexcept;
    void pushInputHistory (float sample) noexcept;
    void resetDisplayCapture() noexcept;

    /** On a change of trigger mode: nothing is drawn until the next cycle starts. */
    void resetForModeChange() noexcept;

    /** Trigger modes: one full period is drawn from each trigger start. */
    void startTriggerCycle (double increment, double periodMs) noexcept;
    void writeTriggerBin (float inputPeak, float outputPeak, float sidechainLevel) noexcept;

    void publishCycleLengthIfIdle (double periodMs) noexcept;
    void publishPlayhead (double phase) noexcept;

private:
    int cycleCounter = 0;
    int lastBin = -1;
    float binMaxInput = 0.0f;
    float binMaxOutput = 0.0f;
    float binMaxSidechain = 0.0f;
    float cycleMaxSidechain = 0.0f;
    double triggerDisplayPhase = 1.0;
    double triggerDisplayIncrement = 0.0;
};

// Called for every sample: defined here so the engine's loop can inline them.
inline void DisplayCapture::writeDisplayBin (double position, float inputPeak, float outputPeak, float sidechainLevel) noexcept
{
    const auto scaled = position * (double) kNumBins;
    const auto bin = scaled >= (double) (kNumBins - 1) ? kNumBins - 1 : (scaled > 0.0 ? (int) scaled : 0);

    const auto i = (std::size_t) bin;

    if (bin != lastBin)
    {
        lastBin = bin;
        binMaxInput = binMaxOutput = binMaxSidechain = 0.0f;

        // A bin taken over from another cycle is unstamped before its peaks change (the peaks are stored with
        // release order), so a reader checking the stamp after its loads never accepts new peaks under an old stamp.
        if (binCycle[i].load (std::memory_order_relaxed) != cycleCounter)
            binCycle[i].store (0, std::memory_order_relaxed);
    }

    binMaxInput = std::max (binMaxInput, inputPeak);
    binMaxOutput = std::max (binMaxOutput, outputPeak);
    binMaxSidechain = std::max (binMaxSidechain, sidechainLevel);
    cycleMaxSidechain = std::max (cycleMaxSidechain, sidechainLevel);

    cycleSidechainMax.store (cycleMaxSidechain, std::memory_order_relaxed);
    inputPeaks[i].store (binMaxInput, std::memory_order_release);
    outputPeaks[i].store (binMaxOutput, std::memory_order_release);
    sidechainPeaks[i].store (binMaxSidechain, std::memory_order_release);
    binCycle[i].store (cycleCounter, std::memory_order_release);
}

inline void DisplayCapture::pushInputHistory (float sample) noexcept
{
    const auto position = inputHistoryWritePos.load (std::memory_order_relaxed);
    inputHistory[position % (std::uint32_t) kHistorySize].store (sample, std::memory_order_relaxed);
    inputHistoryWritePos.store (position + 1u, std::memory_order_release);
}
