#include "LookaheadLine.h"

#include <algorithm>
#include <cmath>

namespace
{
    constexpr float kQuietLevel = 0.001f;
    constexpr double kEndTolerance = 1e-12;

    float curveGain (const GainTableView& levelAt, double position, float depth) noexcept
    {
        return 1.0f - (1.0f - levelAt (position)) * depth;
    }
}

int LookaheadLine::audioDelayFor (double sampleRate) noexcept
{
    return std::max (1, (int) std::lround (sampleRate * 0.016));
}

int LookaheadLine::noteDelayFor (double sampleRate) noexcept
{
    return std::max (1, (int) std::lround (sampleRate * 0.006));
}

void LookaheadLine::prepare (double sampleRate)
{
    rampLength = noteDelayFor (sampleRate);
    lookback = std::max (0, audioDelayFor (sampleRate) - rampLength);
    quietLength = std::max (1, (int) std::lround (sampleRate * 0.003));
    frames.assign ((size_t) audioDelayFor (sampleRate) + 1, EngineFrame {});
    reset (audioDelayFor (sampleRate));
}

void LookaheadLine::reset (int newDelay) noexcept
{
    std::fill (frames.begin(), frames.end(), EngineFrame {});
    writeIndex = 0;
    sampleCount = 0;
    active = false;
    curvePosition = 0.0;
    increment = 0.0;
    triggerSample = -1;
    quietCount = quietLength;
    delay = newDelay;
}

EngineFrame* LookaheadLine::record (std::int64_t index) noexcept
{
    if (index < 0 || index > sampleCount)
        return nullptr;

    const auto size = (std::int64_t) frames.size();
    const auto back = sampleCount - index;

    if (back >= size)
        return nullptr;

    auto slot = ((std::int64_t) writeIndex - back) % size;

    if (slot < 0)
        slot += size;

    auto& frame = frames[(size_t) slot];
    return frame.sampleIndex == index ? &frame : nullptr;
}

const EngineFrame& LookaheadLine::process (const EngineFrame& frame, bool trigger, bool alignToOnset, double inc, double periodMs,
                                    double endPosition, const GainTableView& levelAt) noexcept
{
    // Without prepare() there is no ring to delay through.
    if (frames.empty())
        return frame;

    const auto size = (int) frames.size();

    auto& current = frames[(size_t) writeIndex];
    current = frame;
    current.sampleIndex = sampleCount;
    current.onset = frame.sidechainLevel >= kQuietLevel && quietCount >= quietLength;
    quietCount = frame.sidechainLevel < kQuietLevel ? std::min (quietCount + 1, quietLength) : 0;

    if (active)
    {
        curvePosition = std::min ((double) (sampleCount - triggerSample) * increment, endPosition);
        current.gain = curvePosition < endPosition - kEndTolerance ? curveGain (levelAt, curvePosition, current.depth) : 1.0f;
    }
    else
    {
        current.gain = 1.0f;
    }

    if (! trigger)
    {
        if (! active || curvePosition < endPosition - kEndTolerance)
        {
            if (active)
                curvePosition = std::min ((double) (sampleCount - triggerSample + 1) * increment, endPosition);
        }
        else
        {
            for (int i = 0; i <= rampLength; ++i)
                if (auto* r = record (sampleCount - rampLength + i))
                    r->gain += (1.0f - r->gain) * smoothStep ((double) i / (double) rampLength);

            current.gain = 1.0f;
            curvePosition = endPosition;
            active = false;
        }

        current.position = (float) curvePosition;
    }
    else
    {
        int n = 0;

        if (alignToOnset)
        {
            for (int d = 0; d <= lookback; ++d)
            {
                const auto* r = record (sampleCount - d);

                if (r != nullptr && r->onset && sampleCount - d > triggerSample)
                {
                    n = d;
                    break;
                }
            }
        }

        increment = inc;
        triggerSample = sampleCount - n;
        active = true;

        for (int i = 0; i <= rampLength; ++i)
        {
            if (auto* r = record (triggerSample - rampLength + i))
            {
                const auto start = curveGain (levelAt, 0.0, r->depth);
                r->gain += (start - r->gain) * smoothStep ((double) i / (double) rampLength);
            }
        }

        for (int j = 0; j <= n; ++j)
        {
            if (auto* r = record (triggerSample + j))
            {
                const auto p = (double) j * increment;
                r->gain = p < endPosition - kEndTolerance ? curveGain (levelAt, p, r->depth) : 1.0f;
                r->position = (float) std::min (p + increment, endPosition);
            }
        }

        if (auto* r = record (triggerSample))
        {
            r->triggerStart = true;
            r->increment = inc;
            r->periodMs = periodMs;
        }

        curvePosition = std::min ((double) (n + 1) * increment, endPosition);
    }

    // The ring holds one frame more than the longest delay it is given, so one wrap each way does.
    const auto exitSlot = writeIndex >= delay ? writeIndex - delay : writeIndex - delay + size;
    ++sampleCount;
    writeIndex = writeIndex + 1 < size ? writeIndex + 1 : 0;
    return frames[(size_t) exitSlot];
}
