/*
 * Looks back from a detected kick for the instant its sound began, in a history where index 0 is
 * the newest instant and larger indices are older. The broad rise is found first and serves as the
 * anchor from which the low end, and then a quiet first sound, may push the start further back,
 * never nearer. The buffers are sized by prepare(), and the caller fills levels and means before
 * each find().
 */
#include "KickStartFinder.h"

#include <algorithm>
#include <cmath>

// Rounds the gap and the floor's length separately, just as prepare() does, so that the sum
// matches the clamp in find(): 96 + 144 = 240 instants at 48 kHz.
int KickStartFinder::floorReachFor (double sampleRate) noexcept
{
    return std::max (1, (int) std::lround (sampleRate * 0.002)) + std::max (1, (int) std::lround (sampleRate * 0.003));
}

void KickStartFinder::prepare (double sampleRate, int length)
{
    riseFloorLength = std::max (1, (int) std::lround (sampleRate * 0.003));
    riseGap = std::max (1, (int) std::lround (sampleRate * 0.002));
    riseReach = std::max (1, (int) std::lround (sampleRate * 0.001));
    shortestLeadIn = std::max (1, (int) std::lround (sampleRate * 0.001));
    lowRiseReach = std::max (1, (int) std::lround (sampleRate * 0.004));
    firstSoundReach = std::max (1, (int) std::lround (sampleRate * 0.008));
    lowEnd.design (std::min (2000.0, 0.4 * sampleRate), sampleRate, true);
    levels.assign ((size_t) length, 0.0f);
    means.assign ((size_t) length, 0.0f);
    lowLevels.assign ((size_t) length, 0.0f);
}

// A history too short for even one floor makes the limit negative; the searches then judge nothing
// and the answer is 0.
int KickStartFinder::find (int limit, Rule rule) noexcept
{
    // The floor of the earliest instant judged must lie within the history.
    limit = std::min (limit, (int) levels.size() - 1 - riseGap - riseFloorLength);
    const auto broad = findBroadRise (limit);

    if (rule == Rule::broadRise)
        return broad;

    const auto low = findEarlierLowRise (broad, limit);
    return rule == Rule::firstSound ? findFirstSound (low, limit) : low;
}

float KickStartFinder::floorAt (int back) const noexcept
{
    auto floor = 0.0f;

    for (int k = back + riseGap + 1; k <= back + riseGap + riseFloorLength; ++k)
        floor = std::max (floor, levels[(size_t) k]);

    return floor;
}

int KickStartFinder::findFirstSound (int anchor, int limit) const noexcept
{
    const auto earliest = std::min (limit, anchor + firstSoundReach);
    auto peak = 0.0f;

    for (int back = 0; back <= limit; ++back)
        peak = std::max (peak, levels[(size_t) back]);

    for (int back = earliest; back > anchor; --back)
    {
        // With a peak of 0.5 and a floor of 0.004 the three bars are 0.001, 0.005 and 0.008, so
        // the level must reach 0.008.
        const auto threshold = std::max ({ kQuietLevel, kFirstSoundShareOfPeak * peak, 2.0f * floorAt (back) });

        if (levels[(size_t) back] < threshold)
            continue;

        // The walk towards the anchor keeps the candidate's own threshold; more than riseReach
        // instants in a row under it rule the candidate out.
        auto gap = 0;
        auto held = true;

        for (int k = back; k >= anchor && held; --k)
        {
            gap = levels[(size_t) k] >= threshold ? 0 : gap + 1;
            held = gap <= riseReach;
        }

        if (held)
            return back;
    }

    return anchor;
}

int KickStartFinder::findBroadRise (int limit) const noexcept
{
    auto peak = 0.0f;

    for (int back = 0; back <= limit; ++back)
        peak = std::max (peak, levels[(size_t) back]);

    // The earliest instant that steps clearly out of its floor and leads, within a millisecond, to a good part of
    // the peak; where none steps out by twice, a smaller step does.
    for (const auto ratio : { 2.0f, 1.5f, 1.2f })
    {
        // Runs from the oldest instant, so the first match is the earliest; the whole reach is
        // tried at one ratio before a smaller one.
        for (int back = limit; back >= 0; --back)
        {
            const auto level = levels[(size_t) back];

            if (level < kQuietLevel || level < ratio * floorAt (back))
                continue;

            auto reached = 0.0f;

            for (int k = back; k >= std::max (0, back - riseReach); --k)
                reached = std::max (reached, levels[(size_t) k]);

            if (reached >= kRiseShareOfPeak * peak)
                return back;
        }
    }

    return 0;
}

int KickStartFinder::findEarlierLowRise (int anchor, int limit) noexcept
{
    const auto earliest = std::min (limit, anchor + lowRiseReach);

    if (earliest <= anchor)
        return anchor;

    // The low end of the whole history, filtered from its oldest instant so that the filter has settled where it
    // is read.
    auto first = lowEnd;
    auto second = lowEnd;

    // The filter needs time order, hence oldest to newest, and the signed mean; the magnitude is
    // taken only afterwards.
    for (auto back = (int) means.size() - 1; back >= 0; --back)
        lowLevels[(size_t) back] = std::abs (second.run (first.run (means[(size_t) back])));

    auto peak = 0.0f;

    for (int back = 0; back <= anchor; ++back)
        peak = std::max (peak, lowLevels[(size_t) back]);

    // The floor slides one instant with each instant judged: it is worked out afresh only when its peak leaves it.
    const auto floorOf = [this] (int back)
    {
        auto floor = 0.0f;

        for (int k = back + riseGap + 1; k <= back + riseGap + riseFloorLength; ++k)
            floor = std::max (floor, lowLevels[(size_t) k]);

        return floor;
    };

    auto floor = floorOf (earliest);

    for (int back = earliest; back > anchor; --back)
    {
        if (back < earliest)
        {
            // One step newer, the oldest entry leaves the window and another enters at its new
            // end. If the one leaving lay below the floor, the peak is still inside and only the
            // newcomer can raise it; if it equalled the floor, the window is scanned again. This
            // must precede the tests that skip an instant, or the floor would fall out of step.
            const auto left = lowLevels[(size_t) (back + 1 + riseGap + riseFloorLength)];
            floor = left < floor ? std::max (floor, lowLevels[(size_t) (back + riseGap + 1)]) : floorOf (back);
        }

        const auto level = lowLevels[(size_t) back];

        if (level < kQuietLevel || level < kLowRiseRatio * floor)
            continue;

        auto reached = 0.0f;

        for (int k = back; k >= back - riseReach && k >= 0; --k)
            reached = std::max (reached, lowLevels[(size_t) k]);

        if (reached >= kLowRiseShareOfPeak * peak)
            return back;
    }

    return anchor;
}
