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
    static constexpr int kMaxMarkers = 32;

    /** What a marker in the trigger modes' picture says about an attack on the sidechain. */
    enum class MarkerKind
    {
        none,
        fired,
        tooQuiet,
        tooSoon
    };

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

    // Markers of the current trigger cycle: the bin, the kind and, for a quiet kick, how far it stayed under the
    // threshold, stamped with their cycle like the bins.
    std::array<std::atomic<int>, kMaxMarkers> markerBin {};
    std::array<std::atomic<int>, kMaxMarkers> markerKind {};
    std::array<std::atomic<float>, kMaxMarkers> markerShortfallDb {};
    std::array<std::atomic<int>, kMaxMarkers> markerCycle {};

    // Whether the trigger source of the mode the engine ran last (sidechain audio or MIDI notes) is missing; the
    // mode is -1 until a block ran. The mode is stored last, with release order.
    std::atomic<bool> triggerSourceMissing { true };
    std::atomic<int> triggerSourceMode { -1 };

    // Writer side, audio thread.
    void startDisplayCycle (double periodMs) noexcept;
    void writeDisplayBin (double position, float inputPeak, float outputPeak, float sidechainLevel) noexcept;
    void pushInputHistory (float sample) noexcept;

    /** The engine's per-sample writers: they do what writeDisplayBin(), writeTriggerBin() and pushInputHistory() do,
        but a bin's peaks and the history's write position are published once per run of samples, by the next
        flushDisplay() or when the bin or the cycle changes. Publishing every sample cost more than the rest of the
        capture. */
    void gatherDisplayBin (double position, float inputPeak, float outputPeak, float sidechainLevel) noexcept;
    void gatherTriggerBin (float inputPeak, float outputPeak, float sidechainLevel, std::int64_t frameSample) noexcept;

    /** The per-sample writers over a run of samples at once, with what they gather held in registers: gathered
        sample by sample, every value went through memory and waited on the one before it. */
    void gatherDisplayBins (const double* positions, const float* inputs, const float* outputs,
                            const float* sidechainLevels, int count) noexcept;

    /** A chunk of the trigger modes' samples: per sample the peaks, the sidechain level and the frame it comes from,
        and where a curve starts, its increment and period. */
    struct TriggerSamples
    {
        const float* inputPeaks;
        const float* outputPeaks;
        const float* sidechainLevels;
        const std::int64_t* frameSamples;
        const bool* triggerStarts;
        const double* increments;
        const double* periodsMs;
        int count;
    };

    /** For each sample: startTriggerCycle() where a curve starts, then gatherTriggerBin(). */
    void gatherTriggerBins (const TriggerSamples& samples) noexcept;
    void gatherInputHistory (float sample) noexcept;
    void gatherInputHistory (const float* samples, int count) noexcept;
    void flushDisplay() noexcept;
    void resetDisplayCapture() noexcept;

    /** On a change of trigger mode: nothing is drawn until the next cycle starts. */
    void resetForModeChange() noexcept;

    /** Trigger modes: one full period is drawn from each trigger start, which gets a marker of its own. The sample
        indices are those of the frames as they entered the lookahead line. */
    void startTriggerCycle (double increment, double periodMs, std::int64_t frameSample) noexcept;
    void writeTriggerBin (float inputPeak, float outputPeak, float sidechainLevel, std::int64_t frameSample) noexcept;

    /** An attack that did not fire, known some samples after its onset, while the given frame leaves the line:
        it is marked where its onset is drawn, when that lies in the cycle on screen. */
    void noteNearMiss (std::int64_t onsetSample, float shortfallDb, bool tooSoon, std::int64_t leavingFrame) noexcept;

    void publishTriggerSource (int mode, bool missing) noexcept;

    void publishCycleLengthIfIdle (double periodMs) noexcept;
    void publishPlayhead (double phase) noexcept;

private:
    struct PendingMiss
    {
        std::int64_t onsetSample = 0;
        std::int64_t placedAtFrame = 0;
        float shortfallDb = 0.0f;
        bool tooSoon = false;
    };

    /** The peaks gathered for the bin being filled, not yet published, and the cycle's loudest sidechain. */
    struct Gathering
    {
        int bin = -1;
        bool pending = false;
        float input = 0.0f;
        float output = 0.0f;
        float sidechain = 0.0f;
        float cycleSidechain = 0.0f;
    };

    static constexpr int kMaxPending = 16;
    static constexpr int kMaxFilledBins = 8;

    /** The bin of a position, the ends clamped and NaN in bin 0; two clamps instead of branches. */
    static int binFor (double position) noexcept
    {
        return (int) std::min (std::max (0.0, position * (double) kNumBins), (double) (kNumBins - 1));
    }

    void addMarker (double position, MarkerKind kind, float shortfallDb) noexcept;
    void gatherBin (Gathering& g, double position, float inputPeak, float outputPeak, float sidechainLevel) noexcept;
    /** Publishes the peaks gathered for the current bin, unstamping it first when it held another cycle. */
    void publishBin (Gathering& g) noexcept;
    void placePendingMisses (std::int64_t frameSample) noexcept;

    int cycleCounter = 0;
    Gathering gathering;
    std::uint32_t pendingHistory = 0;
    double triggerDisplayPhase = 1.0;
    double triggerDisplayIncrement = 0.0;
    std::int64_t cycleStartSample = 0;
    int markerCount = 0;
    std::array<PendingMiss, kMaxPending> pending {};
    int pendingFirst = 0;
    int pendingCount = 0;
};

// Called for every sample: defined here so the engine's loop can inline them.
inline void DisplayCapture::gatherBin (Gathering& g, double position, float inputPeak, float outputPeak,
                                       float sidechainLevel) noexcept
{
    const auto bin = binFor (position);

    if (bin != g.bin)
    {
        publishBin (g);

        // A period of fewer samples than bins (1/32 at a fast tempo) steps over bins; those between two samples of
        // the cycle take the later one's peaks, so that the picture has no holes. One sample's step spans at most
        // kMaxFilledBins down to periods of 128 samples; a wider gap is left unwritten.
        for (auto skipped = g.bin + 1; g.bin >= 0 && bin - g.bin <= kMaxFilledBins + 1 && skipped < bin; ++skipped)
        {
            g.bin = skipped;
            g.input = inputPeak;
            g.output = outputPeak;
            g.sidechain = sidechainLevel;
            g.cycleSidechain = std::max (g.cycleSidechain, sidechainLevel);
            g.pending = true;
            publishBin (g);
        }

        g.bin = bin;
        g.input = g.output = g.sidechain = 0.0f;
    }

    g.input = std::max (g.input, inputPeak);
    g.output = std::max (g.output, outputPeak);
    g.sidechain = std::max (g.sidechain, sidechainLevel);
    g.cycleSidechain = std::max (g.cycleSidechain, sidechainLevel);
    g.pending = true;
}

inline void DisplayCapture::publishBin (Gathering& g) noexcept
{
    if (! g.pending)
        return;

    g.pending = false;
    const auto i = (std::size_t) g.bin;

    // A bin taken over from another cycle is unstamped before its peaks change (the peaks are stored with release
    // order), so a reader checking the stamp after its loads never accepts new peaks under an old stamp.
    if (binCycle[i].load (std::memory_order_relaxed) != cycleCounter)
        binCycle[i].store (0, std::memory_order_relaxed);

    cycleSidechainMax.store (g.cycleSidechain, std::memory_order_relaxed);
    inputPeaks[i].store (g.input, std::memory_order_release);
    outputPeaks[i].store (g.output, std::memory_order_release);
    sidechainPeaks[i].store (g.sidechain, std::memory_order_release);
    binCycle[i].store (cycleCounter, std::memory_order_release);
}

inline void DisplayCapture::gatherDisplayBin (double position, float inputPeak, float outputPeak, float sidechainLevel) noexcept
{
    gatherBin (gathering, position, inputPeak, outputPeak, sidechainLevel);
}

inline void DisplayCapture::gatherTriggerBin (float inputPeak, float outputPeak, float sidechainLevel,
                                              std::int64_t frameSample) noexcept
{
    if (pendingCount > 0)
        placePendingMisses (frameSample);

    if (triggerDisplayPhase >= 1.0)
        return;

    gatherDisplayBin (triggerDisplayPhase, inputPeak, outputPeak, sidechainLevel);
    triggerDisplayPhase += triggerDisplayIncrement;
}

inline void DisplayCapture::gatherInputHistory (float sample) noexcept
{
    gatherInputHistory (&sample, 1);
}

inline void DisplayCapture::gatherInputHistory (const float* samples, int count) noexcept
{
    const auto first = (size_t) ((inputHistoryWritePos.load (std::memory_order_relaxed) + pendingHistory)
                                 % (std::uint32_t) kHistorySize);
    const auto n = (size_t) std::clamp (count, 0, kHistorySize);

    // Up to the ring's end, then from its start: no index to wrap for every sample.
    const auto untilEnd = std::min (n, (size_t) kHistorySize - first);

    for (size_t i = 0; i < untilEnd; ++i)
        inputHistory[first + i].store (samples[i], std::memory_order_relaxed);

    for (size_t i = untilEnd; i < n; ++i)
        inputHistory[i - untilEnd].store (samples[i], std::memory_order_relaxed);

    pendingHistory += (std::uint32_t) n;
}

inline void DisplayCapture::flushDisplay() noexcept
{
    publishBin (gathering);

    if (pendingHistory > 0)
    {
        inputHistoryWritePos.store (inputHistoryWritePos.load (std::memory_order_relaxed) + pendingHistory,
                                    std::memory_order_release);
        pendingHistory = 0;
    }
}

inline void DisplayCapture::writeDisplayBin (double position, float inputPeak, float outputPeak, float sidechainLevel) noexcept
{
    gatherDisplayBin (position, inputPeak, outputPeak, sidechainLevel);
    flushDisplay();
}

inline void DisplayCapture::writeTriggerBin (float inputPeak, float outputPeak, float sidechainLevel,
                                             std::int64_t frameSample) noexcept
{
    gatherTriggerBin (inputPeak, outputPeak, sidechainLevel, frameSample);
    flushDisplay();
}

inline void DisplayCapture::pushInputHistory (float sample) noexcept
{
    gatherInputHistory (sample);
    flushDisplay();
}
