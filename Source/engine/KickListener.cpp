/*
 * Records how strong detected attacks get within their attack window, for another thread to read
 * meanwhile. start() sets a sample budget and raises a round number; process() sees the new
 * number, clears the old findings and then spends the budget one sample at a time. A hit opens an
 * event, the samples after it can raise its peak, and closeEvent() stores it when the window runs
 * out or another hit arrives.
 */
#include "KickListener.h"

#include <algorithm>
#include <cmath>

namespace
{
    // Low enough for any kick a user would duck to, high enough to stay clear of a quiet bus's noise.
    constexpr float kListeningFloor = 0.001f;
}

void KickListener::start (double seconds) noexcept
{
    // Stored ahead of the round's release increment, so a process() that sees the new round also
    // sees its budget. At 48 kHz, 2 seconds make 96000 samples.
    samplesWanted.store ((std::int64_t) std::ceil (seconds * rate.load (std::memory_order_relaxed)), std::memory_order_relaxed);
    round.fetch_add (1, std::memory_order_release);
    listening.store (true, std::memory_order_release);
}

void KickListener::stop() noexcept
{
    listening.store (false, std::memory_order_release);
}

void KickListener::prepare (double sampleRate) noexcept
{
    rate.store (sampleRate, std::memory_order_relaxed);
    detector.prepare (sampleRate);
    detector.setThresholdGain (kListeningFloor);
    detector.reset();
    following = false;
}

double KickListener::getSecondsHeard() const noexcept
{
    return (double) samplesHeard.load (std::memory_order_relaxed) / rate.load (std::memory_order_relaxed);
}

void KickListener::process (float sample, float level) noexcept
{
    // A new round starts on the audio thread, which alone writes the findings.
    if (const auto asked = round.load (std::memory_order_acquire); asked != takenRound.load (std::memory_order_relaxed))
    {
        detector.reset();
        following = false;
        eventCount.store (0, std::memory_order_relaxed);
        samplesHeard.store (0, std::memory_order_relaxed);
        loudest.store (0.0f, std::memory_order_relaxed);
        takenRound.store (asked, std::memory_order_release);
    }

    const auto heard = samplesHeard.load (std::memory_order_relaxed);

    if (heard >= samplesWanted.load (std::memory_order_relaxed))
        return;

    samplesHeard.store (heard + 1, std::memory_order_relaxed);

    if (std::isfinite (level) && level > loudest.load (std::memory_order_relaxed))
        loudest.store (level, std::memory_order_relaxed);

    const auto hit = detector.process (sample, level);

    // For two attacks closer than the window, the first keeps the peak it had before this sample.
    if (hit && following)
        closeEvent();

    if (hit)
    {
        following = true;
        eventPeak = 0.0f;
        followLeft = detector.getAttackWindow();
    }

    if (! following)
        return;

    eventPeak = std::max (eventPeak, detector.getLevel());

    // The hit's own sample counts: a window of 3 covers the hit and two more samples.
    if (--followLeft <= 0)
        closeEvent();
}

void KickListener::closeEvent() noexcept
{
    following = false;
    const auto count = eventCount.load (std::memory_order_relaxed);

    if (count >= kMaxEvents)
        return;

    events[(size_t) count].store (eventPeak, std::memory_order_relaxed);
    eventCount.store (count + 1, std::memory_order_release);
}
