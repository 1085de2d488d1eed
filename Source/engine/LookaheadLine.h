#pragma once

#include "EngineFrame.h"
#include "FadingGainTable.h"

#include <cstdint>
#include <vector>

/** Delays the engine's frames by the reported latency in the trigger modes. Because the output leaves the line
    late, a trigger can look back to the true start of a kick and ramp the gain in before it, and a finished
    curve ramps back to unity before its end. */
class LookaheadLine
{
public:
    /** Sizes the ring for the largest delay (allocates), then resets with the AUDIO delay. */
    void prepare (double sampleRate);

    void reset (int newDelay) noexcept;

    /** One sample in, the frame that leaves the line out (valid until the next call). */
    const EngineFrame& process (const EngineFrame& frame, bool trigger, bool alignToOnset, double increment, double periodMs,
                         double endPosition, const GainTableView& levelAt) noexcept;

    static int audioDelayFor (double sampleRate) noexcept;
    static int noteDelayFor (double sampleRate) noexcept;

    int getDelay() const noexcept { return delay; }
    int getRampLength() const noexcept { return rampLength; }
    int getLookback() const noexcept { return lookback; }
    int getQuietLength() const noexcept { return quietLength; }
    bool isActive() const noexcept { return active; }

private:
    EngineFrame* record (std::int64_t index) noexcept;

    std::vector<EngineFrame> frames;
    int writeIndex = 0;
    int delay = 0;
    // Until prepare() the line holds the values for 48 kHz.
    int rampLength = 288;
    int lookback = 480;
    int quietLength = 144;
    int quietCount = 144;
    std::int64_t sampleCount = 0;
    std::int64_t triggerSample = -1;
    bool active = false;
    double curvePosition = 0.0;
    double increment = 0.0;
};
