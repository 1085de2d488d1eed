/*
 * Keeps recent samples' gains in a ring and rewrites those not yet heard, so that a duck can begin
 * ahead of the instant its trigger was detected. With a delay, processEvent() enters a frame,
 * moves the curve's start back where the alignment finds one, ramps into it, redraws the gains
 * since and hands out the delayed frame; endCurve() ramps the waiting gains back to unity. Without
 * a delay, processWithoutDelay() shapes each gain as it goes. prepare() sizes the ring and must
 * come first. sampleCount and writeIndex advance together, which lets record() find a frame by its
 * number.
 */
#include "LookaheadLine.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
    /** Samples from a trigger until the curve reaches its end, judged exactly as the running curve is. */
    std::int64_t samplesUntilEnd (double increment, double endPosition) noexcept
    {
        if (! (increment > 0.0))
            return std::numeric_limits<std::int64_t>::max();

        const auto reached = [=] (std::int64_t m)
        {
            return ! (std::min ((double) m * increment, endPosition) < endPosition - LookaheadLine::kEndTolerance);
        };

        const auto estimate = std::ceil ((endPosition - LookaheadLine::kEndTolerance) / increment);

        // A tempo near zero: the end is out of reach.
        if (! (estimate < 1.0e15))
            return std::numeric_limits<std::int64_t>::max();

        // The division can round the estimate off, so the two loops settle on the smallest m that
        // reaches the end. With an increment of 0.25, an end at 1 and a tolerance below 0.25, m is
        // 4, since 3 steps only give 0.75.
        auto m = (std::int64_t) std::max (estimate, 0.0);

        while (m > 0 && reached (m - 1))
            --m;

        while (! reached (m))
            ++m;

        return m;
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
    // At 48 kHz the delay is 768 samples and the ramp 288, which leaves 480 samples to look back
    // over with room for the ramp before them.
    lookback = std::max (0, audioDelayFor (sampleRate) - rampLength);
    quietLength = std::max (1, (int) std::lround (sampleRate * 0.003));
    entryLength = std::max (1, (int) std::lround (sampleRate * 0.002));
    // Beyond the longest delay, the ring keeps the floor a kick's rise is judged against.
    frames.assign ((size_t) (audioDelayFor (sampleRate) + 1 + KickStartFinder::floorReachFor (sampleRate)), EngineFrame {});
    ringSize = (int) frames.size();
    kickStartFinder.prepare (sampleRate, ringSize);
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
    entryStart = -1;
    entryFrom = 1.0f;
    lastGain = 1.0f;
    delay = newDelay;
    delaying = delay > 0 && ! frames.empty();
}

void LookaheadLine::changeDelay (int newDelay, float lastOutputGain) noexcept
{
    active = false;
    curvePosition = 0.0;
    increment = 0.0;
    triggerSample = -1;
    delay = newDelay;
    delaying = delay > 0 && ! frames.empty();

    if (newDelay == 0)
    {
        // No waiting frames can be reshaped without a delay, so the entry fade in
        // processWithoutDelay() starts from this gain to avoid a jump.
        entryFrom = lastOutputGain;
        entryStart = sampleCount;
        lastGain = lastOutputGain;
        return;
    }

    entryStart = -1;
    const auto size = (int) frames.size();

    if (newDelay >= size)
        return;

    // The frames about to leave again were heard with the old curve; they now glide to unity instead.
    const auto glide = std::min (entryLength, newDelay);

    for (int i = 0; i < newDelay; ++i)
    {
        auto& f = frames[(size_t) ((writeIndex - newDelay + i + size) % size)];
        // i = 0 is the oldest of the waiting frames. At 48 kHz with a delay of 768, frames 0 to 95
        // glide up from the last gain and the rest are set to 1.
        f.gain = i < glide ? lastOutputGain + (1.0f - lastOutputGain) * smoothStep ((double) i / (double) glide) : 1.0f;
        f.position = 0.0f;
        f.triggerStart = false;
    }
}

bool LookaheadLine::enteredOnset() const noexcept
{
    if (frames.empty() || sampleCount == 0)
        return false;

    const auto last = writeIndex > 0 ? writeIndex - 1 : (int) frames.size() - 1;
    return frames[(size_t) last].onset;
}

EngineFrame* LookaheadLine::record (std::int64_t index) noexcept
{
    if (index < 0 || index > sampleCount)
        return nullptr;

    const auto size = (std::int64_t) frames.size();
    const auto back = sampleCount - index;

    if (back >= size)
        return nullptr;

    // The remainder keeps the sign, hence the wrap below. In a ring of 1000 with writeIndex 10 and
    // sampleCount 1010, index 990 lies 20 back: slot -10 becomes 990.
    auto slot = ((std::int64_t) writeIndex - back) % size;

    if (slot < 0)
        slot += size;

    auto& frame = frames[(size_t) slot];
    return frame.sampleIndex == index ? &frame : nullptr;
}

const EngineFrame& LookaheadLine::processEvent (bool trigger, Alignment alignment, double inc, double periodMs,
                                                double endPosition, const GainTableView& levelAt) noexcept
{
    // Without prepare() there is no ring to delay through.
    if (frames.empty())
        return spare;

    if (delay == 0)
        return processWithoutDelay (trigger, inc, periodMs, endPosition, levelAt);

    auto& current = enter();

    if (active)
    {
        // Multiplied out from the trigger rather than summed per sample, so rounding errors do not
        // build up over a long curve.
        curvePosition = std::min ((double) (sampleCount - triggerSample) * increment, endPosition);
        current.gain = curvePosition < endPosition - kEndTolerance ? curveGain (levelAt, curvePosition, current.depth) : 1.0f;
    }
    else
    {
        current.gain = 1.0f;
    }

    // With a delay, only a trigger comes here: the other instants run inline.
    int n = 0;
    auto leadIn = rampLength;

    if (alignment == Alignment::riseFromFloor || alignment == Alignment::lowEndRise || alignment == Alignment::firstSound)
    {
        n = findRiseFromFloor (alignment == Alignment::riseFromFloor ? KickStartFinder::Rule::broadRise
                               : alignment == Alignment::lowEndRise  ? KickStartFinder::Rule::lowEndRise
                                                                     : KickStartFinder::Rule::firstSound);
        // Reaching back further than the lookback leaves less of the line for the lead-in: it gets what is left.
        leadIn = std::min (rampLength, std::max (1, delay - 1 - n));
    }
    else if (alignment == Alignment::quietOnset)
    {
        // Nearest first: the search stops at the latest onset that lies after the previous
        // trigger, and n stays 0 if the lookback holds none.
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

    // Step 0 leaves the oldest gain as it was and the last step lands on the curve's start. With a
    // delay of 768, a ramp of 288 and a rise found at n = 600, leadIn is 167; it is at least 1, so
    // the division holds.
    for (int i = 0; i <= leadIn; ++i)
    {
        if (auto* r = record (triggerSample - leadIn + i))
        {
            const auto start = curveGain (levelAt, 0.0, r->depth);
            r->gain += (start - r->gain) * smoothStep ((double) i / (double) leadIn);
        }
    }

    // Redraws the samples from the moved start up to now with the new curve, over what the old
    // curve gave them. The stored position is one increment ahead: where the curve stands after
    // that sample.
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
        // The mark goes on the frame where the curve starts, not on the current one, so it travels
        // through the delay with the sample it belongs to.
        r->triggerStart = true;
        r->increment = inc;
        r->periodMs = periodMs;
    }

    nextCurveStep = (double) (n + 1) * increment;
    curvePosition = std::min (nextCurveStep, endPosition);

    return leave();
}

int LookaheadLine::findRiseFromFloor (KickStartFinder::Rule rule) noexcept
{
    const auto withLowEnd = rule != KickStartFinder::Rule::broadRise;
    // The part of the delay held back here leaves frames for the ramp ahead of the start. For the
    // broad rise at 48 kHz that is 768 - 96 = 672 samples of reach at most.
    const auto reach = std::max (0, delay - (withLowEnd ? kickStartFinder.getShortestLeadIn() : entryLength));
    // The instant just entered is `back` 0; a start never precedes the running curve's.
    const auto limit = (int) std::min<std::int64_t> (reach, sampleCount - triggerSample - 1);

    // The ring's sidechain, newest first; the slots are walked in order rather than each found by its own division.
    const auto size = (int) frames.size();
    auto* levels = kickStartFinder.levelHistory();
    auto* means = kickStartFinder.meanHistory();
    auto slot = writeIndex;

    for (int back = 0; back < size; ++back)
    {
        const auto& frame = frames[(size_t) slot];
        slot = slot > 0 ? slot - 1 : size - 1;
        // Frames from before a reset count as silence.
        const auto valid = frame.sampleIndex == sampleCount - back && frame.sampleIndex >= 0;
        levels[back] = valid ? frame.sidechainLevel : 0.0f;
        means[back] = valid ? frame.sidechainMean : 0.0f;
    }

    return kickStartFinder.find (limit, rule);
}

const EngineFrame& LookaheadLine::endCurve (EngineFrame& current, double endPosition) noexcept
{
    // Each frame is blended from the gain it already has, so the recovery follows on from the
    // curve: i = 0 changes nothing and the last step reaches unity at the current sample.
    for (int i = 0; i <= rampLength; ++i)
        if (auto* r = record (sampleCount - rampLength + i))
            r->gain += (1.0f - r->gain) * smoothStep ((double) i / (double) rampLength);

    current.gain = 1.0f;
    curvePosition = endPosition;
    active = false;
    current.position = (float) curvePosition;
    return leave();
}

const EngineFrame& LookaheadLine::processWithoutDelay (bool trigger, double inc, double periodMs, double endPosition,
                                                       const GainTableView& levelAt) noexcept
{
    auto& current = enter();

    if (trigger)
    {
        increment = inc;
        triggerSample = sampleCount;
        active = true;
        // Starting from the gain last put out keeps a retrigger in the middle of a duck, or of an
        // earlier entry fade, from making a jump.
        entryFrom = lastGain;
        entryStart = sampleCount;
        current.triggerStart = true;
        current.increment = inc;
        current.periodMs = periodMs;
    }

    auto gain = 1.0f;

    if (active)
    {
        const auto elapsed = sampleCount - triggerSample;
        curvePosition = std::min ((double) elapsed * increment, endPosition);

        if (curvePosition < endPosition - kEndTolerance)
        {
            gain = curveGain (levelAt, curvePosition, current.depth);

            // Nothing heard can be changed any more, so the recovery to unity starts its ramp length before the
            // end (or at the trigger, for a curve shorter than that) and ends on the same values as with lookahead.
            const auto runLength = samplesUntilEnd (increment, endPosition);
            const auto recovery = std::min ((std::int64_t) rampLength, runLength);
            const auto step = recovery - (runLength - elapsed);

            // With a ramp of 288 and a run of 1000 samples, the step is 0 at sample 712 and 287 at
            // sample 999, and sample 1000 takes the unity branch. A run of 100 recovers from its
            // first sample on. An end out of reach keeps the step negative.
            if (step >= 0)
                gain += (1.0f - gain) * smoothStep ((double) step / (double) recovery);

            curvePosition = std::min ((double) (elapsed + 1) * increment, endPosition);
        }
        else
        {
            curvePosition = endPosition;
            active = false;
        }
    }

    if (entryStart >= 0)
    {
        const auto since = sampleCount - entryStart;

        if (since < entryLength)
            gain = entryFrom + (gain - entryFrom) * smoothStep ((double) since / (double) entryLength);
        else
            entryStart = -1;
    }

    current.gain = gain;
    current.position = (float) curvePosition;
    lastGain = gain;

    // This path does not go through leave(), so it advances the ring itself and returns the frame
    // just entered.
    ++sampleCount;
    writeIndex = writeIndex + 1 < (int) frames.size() ? writeIndex + 1 : 0;
    return current;
}
