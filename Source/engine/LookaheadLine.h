#pragma once

#include "../detection/KickStartFinder.h"
#include "EngineFrame.h"
#include "FadingGainTable.h"

#include <algorithm>
#include <cstdint>
#include <vector>

/** Delays the engine's frames by the reported latency in the trigger modes. Because the output leaves the line
    late, a trigger can look back to the true start of a kick and ramp the gain in before it, and a finished
    curve ramps back to unity before its end.

    With a delay of 0 (lookahead off) each frame leaves as it enters: the curve starts at the trigger itself,
    entered from the gain just heard by a short ramp, and its recovery starts ahead of its end. */
class LookaheadLine
{
public:
    /** Where a trigger's curve starts, looking back from the instant the trigger came. */
    enum class Alignment
    {
        /** At the trigger itself. */
        none,
        /** At the sidechain's last rise to 0.001 after 3 ms below it, up to about 10 ms back. */
        quietOnset,
        /** At the first instant where the sidechain rose clearly out of its level of the milliseconds before, up to
            all but 2 ms of the delay back: a kick's start under the bleed of a drum bus, as 1.14 found it. */
        riseFromFloor,
        /** Where the sidechain rose out of its floor, or a little earlier where its low end rose first, up to all
            but 1 ms of the delay back: a kick's start under the bleed of a drum bus, even where hats hide its first
            milliseconds. */
        lowEndRise,
        /** As lowEndRise, or earlier still where a quiet first sound (a click, a beater) stepped out of the floor and
            held up to that rise. */
        firstSound
    };

    /** Sizes the ring for the largest delay (allocates), then resets with the AUDIO delay. */
    void prepare (double sampleRate);

    void reset (int newDelay) noexcept;

    /** Switches between lookahead (a delay) and none (0) keeping the frames in the line, so that turning it on
        replays recent input rather than silence. The running curve stops and the gain glides from the last one
        heard to unity, so the switch does not click. */
    void changeDelay (int newDelay, float lastOutputGain) noexcept;

    /** The slot of the frame that enters with the next process(), to be filled in place: building the frame
        elsewhere and copying it in costs more than the rest of the line's work. */
    EngineFrame& entering() noexcept { return frames.empty() ? spare : frames[(size_t) writeIndex]; }

    /** The frame filled in through entering() enters; returns the frame that leaves (valid until the next call). */
    const EngineFrame& process (bool trigger, Alignment alignment, double inc, double periodMs, double endPosition,
                                const GainTableView& levelAt) noexcept
    {
        // Most instants neither trigger nor end a curve: those run inline, the rest out of line.
        if (trigger || ! delaying)
            return processEvent (trigger, alignment, inc, periodMs, endPosition, levelAt);

        auto& current = enter();

        if (! active)
        {
            current.gain = 1.0f;
        }
        else
        {
            curvePosition = std::min (nextCurveStep, endPosition);

            if (! (curvePosition < endPosition - kEndTolerance))
                return endCurve (current, endPosition);

            current.gain = curveGain (levelAt, curvePosition, current.depth);
            nextCurveStep = (double) (sampleCount - triggerSample + 1) * increment;
            curvePosition = std::min (nextCurveStep, endPosition);
        }

        current.position = (float) curvePosition;
        return leave();
    }

    static int audioDelayFor (double sampleRate) noexcept;
    static int noteDelayFor (double sampleRate) noexcept;

    int getDelay() const noexcept { return delay; }

    /** After process(): the gain of the frame `ahead` instants after the one that left, for `ahead` from 0 to the
        delay. A trigger may still change the frames ahead of the one that left. */
    float gainAhead (int ahead) const noexcept
    {
        if (ringSize == 0)
            return spare.gain;

        const auto slot = writeIndex - 1 - delay + ahead;
        return frames[(size_t) (slot < 0 ? slot + ringSize : slot)].gain;
    }
    int getRampLength() const noexcept { return rampLength; }
    int getLookback() const noexcept { return lookback; }
    int getQuietLength() const noexcept { return quietLength; }
    bool isActive() const noexcept { return active; }

    /** How many frames entered since the last reset; the last one entered has the index one less. */
    std::int64_t getSampleCount() const noexcept { return sampleCount; }

    /** Whether the frame entered last is an onset: the sidechain rose to 0.001 after 3 ms below it. */
    bool enteredOnset() const noexcept;

    /** How close to its end a curve counts as ended. */
    static constexpr double kEndTolerance = 1e-12;

private:
    static constexpr float kQuietLevel = 0.001f;

    static float curveGain (const GainTableView& levelAt, double position, float depth) noexcept
    {
        return 1.0f - (1.0f - levelAt (position)) * depth;
    }

    EngineFrame* record (std::int64_t index) noexcept;

    EngineFrame& enter() noexcept
    {
        auto& current = frames[(size_t) writeIndex];
        current.sampleIndex = sampleCount;
        current.onset = current.sidechainLevel >= kQuietLevel && quietCount >= quietLength;
        quietCount = current.sidechainLevel < kQuietLevel ? std::min (quietCount + 1, quietLength) : 0;
        return current;
    }

    const EngineFrame& leave() noexcept
    {
        // The ring holds one frame more than the longest delay it is given, so one wrap each way does.
        const auto exitSlot = writeIndex >= delay ? writeIndex - delay : writeIndex - delay + ringSize;
        ++sampleCount;
        writeIndex = writeIndex + 1 < ringSize ? writeIndex + 1 : 0;
        return frames[(size_t) exitSlot];
    }

    /** The instants process() does not run inline: a trigger, a line without delay, or no ring yet. */
    const EngineFrame& processEvent (bool trigger, Alignment alignment, double inc, double periodMs, double endPosition,
                                     const GainTableView& levelAt) noexcept;
    /** How many instants back from the one just entered a kick started, judged from the sidechain's level around
        it and its low end; 0 when no instant within reach rose out of its floor. */
    int findRiseFromFloor (KickStartFinder::Rule rule) noexcept;
    /** The running curve reached its end at the frame just entered: the frames before it ramp back to unity. */
    const EngineFrame& endCurve (EngineFrame& current, double endPosition) noexcept;
    const EngineFrame& processWithoutDelay (bool trigger, double increment, double periodMs,
                                            double endPosition, const GainTableView& levelAt) noexcept;

    std::vector<EngineFrame> frames;
    // The ring's length as an int: the vector works it out from its ends, a multiplication every instant.
    int ringSize = 0;
    // Until prepare() frames pass straight through this one.
    EngineFrame spare;
    int writeIndex = 0;
    int delay = 0;
    // Until prepare() the line holds the values for 48 kHz.
    int rampLength = 288;
    int lookback = 480;
    int quietLength = 144;
    int quietCount = 144;
    int entryLength = 96;
    // Where a kick began, judged from the ring's sidechain at a trigger.
    KickStartFinder kickStartFinder;
    std::int64_t sampleCount = 0;
    std::int64_t triggerSample = -1;
    bool active = false;
    // Whether the line delays (a delay and a ring): the instants without a trigger then run inline.
    bool delaying = false;
    double curvePosition = 0.0;
    double increment = 0.0;
    // The running curve's position at the next instant before it is held at the end: worked out once per instant.
    double nextCurveStep = 0.0;

    // Without delay: the ramp from the gain heard last into the curve, and that gain.
    std::int64_t entryStart = -1;
    float entryFrom = 1.0f;
    float lastGain = 1.0f;
};
