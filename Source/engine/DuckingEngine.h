#pragma once

#include "../detection/AttackWatcher.h"
#include "BandSplitter.h"
#include "DisplayCapture.h"
#include "FadingGainTable.h"
#include "../detection/KickDetector.h"
#include "../detection/KickListener.h"
#include "LookaheadLine.h"
#include "../detection/OnsetDetector.h"
#include "NoteLength.h"
#include "PartsDelay.h"
#include "SmoothingStage.h"
#include "TriggerMode.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <limits>
#include <optional>
#include <vector>

// Inlines every call inside a function. The per-sample loops run up to a seventh faster with it: left to itself the
// compiler kept the curve lookup (and in AUDIO the attack watcher) out of them.
#if defined (__GNUC__)
 #define MARLUNE_INLINE_ALL_CALLS __attribute__ ((flatten))
#else
 #define MARLUNE_INLINE_ALL_CALLS
#endif

/** Parameter values for one block, as the host last set them. */
struct EngineParameters
{
    float amount = 100.0f;
    TriggerMode mode = TriggerMode::Sync;
    NoteLength length;
    float band = 0.0f;
    float low = 80.0f;
    float high = 350.0f;
    float audioEnd = 0.97f;
    float threshold = -10.0f;
    bool lookahead = true;
    // AUDIO listens to the kick's band (around `focus` Hz) instead of the whole sidechain.
    bool kickFocus = false;
    float focus = 80.0f;
    // With the focus, a kick's start is also looked for where its low end rose, before the whole sidechain did; a
    // project made before that keeps the broad rise alone.
    bool kickStartFromLowEnd = true;
    // And further back, from a quiet first sound before the kick's body; projects made before that keep the low
    // end's rise.
    bool kickStartFromFirstSound = true;
    // SMOOTH in percent: 0 applies the gain as it comes.
    float smooth = 0.0f;
};

/** What the host's play head said for this block; empty fields where it said nothing. */
struct HostPosition
{
    bool isPlaying = true;
    std::optional<double> bpm;
    std::optional<double> ppqPosition;
};

/** The per-sample ducking: works out where in the period each sample lies (beat grid or triggers), reads the
    curve level from the gain table, turns it into a gain and applies it to the whole signal or one band. */
class DuckingEngine
{
public:
    DuckingEngine (GainTable& gainTable, DisplayCapture& display) noexcept;

    /** Allocates; must be called before process(). */
    void prepare (double sampleRate, int maximumBlockSize, const EngineParameters& parameters);

    /** Processes the main bus in place; reads the sidechain (possibly without channels) and the MIDI. */
    void process (juce::AudioBuffer<float>& main, const juce::AudioBuffer<float>& sidechain, const juce::MidiBuffer& midi,
                  const EngineParameters& parameters, const HostPosition& position, bool bypassing) noexcept;

    double getPhase() const noexcept { return phase; }

    /** How many samples later than the curve SMOOTH makes the duck: none where the gains ahead are known (SYNC, and
        the trigger modes' lookahead as far as it reaches), half the smoothing time without lookahead. */
    static int smoothingLateness (float smoothPercent, TriggerMode mode, bool lookahead, double sampleRate) noexcept;

    /** What LEARN hears: fed in AUDIO while the host plays and LEARN listens. */
    KickListener& getKickListener() noexcept { return kickListener; }
    const BandSplitter& getBandSplitter() const noexcept { return bandSplitter; }

private:
    struct Timing
    {
        double beatPosition = 0.0;
        double beatsPerSample = 0.0;
        double periodBeats = 1.0;
        double increment = 0.0;
        double periodMs = 500.0;
        bool playing = true;
    };

    /** Up to one edge-update interval of the block. Each stage runs over the whole chunk: the split (one tuning
        for the chunk), the per-sample gains, the output mix and the display writes. */
    struct Chunk
    {
        static constexpr int kLength = BandSplitter::kEdgeUpdateInterval;
        using Samples = std::array<float, kLength>;

        int start = 0;
        int length = 0;

        // Left uninitialised: clearing them for every block cost more than a short block's samples. Every stage
        // writes the values it hands on before they are read; the engine clears the parts of absent channels.

        // The instant each output sample comes from: the input itself, or in the trigger modes the delayed one.
        std::array<Samples, 2> dry;
        std::array<Samples, 2> bandPart;
        std::array<Samples, 2> restPart;
        Samples sidechainLevel;
        // The sidechain's channels averaged: what the kick focus listens to.
        Samples sidechainMean;
        Samples gain;
        Samples bandMix;

        Samples inputPeak;
        Samples outputPeak;
        Samples inputMean;

        std::array<double, kLength> phase;
        std::array<bool, kLength> triggerStart;
        std::array<double, kLength> triggerIncrement;
        std::array<double, kLength> triggerPeriodMs;
        std::array<std::int64_t, kLength> frameSample;
    };

    struct Output
    {
        float* const* channels;
        int numChannels;
        bool bypassing;
    };

    Timing computeTiming (const EngineParameters& parameters, const HostPosition& position) const noexcept;
    void resetForMode (TriggerMode mode, bool lookahead) noexcept;
    void switchLookahead (TriggerMode mode, bool lookahead) noexcept;
    int delayFor (TriggerMode mode, bool lookahead) const noexcept;
    /** Works out the chunk's sidechain levels, then splits it, calling perSample (i) in the split's loop after
        sample i is split. Returns the channels (bit c for channel c) whose filters overflowed and were reset. */
    template <typename PerSample>
    int splitChunk (Chunk& chunk, const Output& output, const juce::AudioBuffer<float>& sidechain,
                    PerSample&& perSample) noexcept;
    MARLUNE_INLINE_ALL_CALLS void splitWithSyncGains (Chunk& chunk, const Output& output,
                                                      const juce::AudioBuffer<float>& sidechain,
                                                      const Timing& timing) noexcept;
    static void passUnsplit (Chunk& chunk, int channel) noexcept;
    /** One version per trigger mode, so that the per-sample work does not ask which. */
    template <TriggerMode mode>
    MARLUNE_INLINE_ALL_CALLS void splitWithTriggeredGains (Chunk& chunk, const Output& output,
                                                           const juce::AudioBuffer<float>& sidechain,
                                                           const Timing& timing, double endPosition,
                                                           const juce::MidiBuffer& midi,
                                                           juce::MidiBufferIterator& midiEvent) noexcept;
    static void mixChunk (Chunk& chunk, const Output& output) noexcept;
    void writeSyncDisplay (const Chunk& chunk, const Timing& timing) noexcept;
    void writeTriggeredDisplay (const Chunk& chunk) noexcept;
    /** `level` is the whole sidechain's, `heard` what the detector judges against its threshold. */
    void watchAttack (float level, float heard, bool onset, bool fired, std::int64_t leavingFrame) noexcept;
    void publishTriggerSource (TriggerMode mode) noexcept;

    FadingGainTable table;
    DisplayCapture& display;
    BandSplitter bandSplitter;
    OnsetDetector onsetDetector;
    KickDetector kickDetector;
    KickListener kickListener;
    LookaheadLine lookaheadLine;
    PartsDelay partsDelay;
    AttackWatcher attackWatcher;
    juce::SmoothedValue<float> amountSmoother;
    juce::SmoothedValue<float> gainSmoother;
    SmoothingStage smoothing;
    // In SYNC with SMOOTH on: the phase of each instant whose gain was read ahead in this block, by its sample in the
    // block (as many as the ring holds), and the first such sample; the display reads them rather than work them out
    // again.
    std::vector<double> syncPhases;
    int syncPhaseMask = 0;
    int firstSyncPhase = 0;
    // The gain applied to the last sample: where SMOOTH starts from when it is turned on.
    float appliedGain = 1.0f;

    double sampleRate = 44100.0;
    double phase = 0.0;
    double beatPosition = 0.0;
    double lastSyncPhase = -1.0;
    int lastMode = -1;
    bool lastLookahead = true;
    // AUDIO listens through the kick focus in this block; a switch starts both detectors afresh.
    bool focusing = false;
    LookaheadLine::Alignment kickStart = LookaheadLine::Alignment::lowEndRise;
    // LEARN listens in this block.
    bool learning = false;
    // The threshold the detector's gain was worked out for; none yet.
    float thresholdDb = std::numeric_limits<float>::quiet_NaN();

    // Since the mode was chosen: the line's sample at which the sidechain last reached the onset floor (-1 for
    // never), and whether a note-on arrived.
    std::int64_t lastSidechainSample = -1;
    bool noteHeard = false;
};
