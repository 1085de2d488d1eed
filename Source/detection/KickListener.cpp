#include "KickListener.h"

#include <algorithm>
#include <cmath>

namespace
{
    // Low enough for any kick a user would duck to, high enough to stay clear of a quiet bus's noise.
    constexpr float kListeningFloor = 0.001f;
    // A hit this soon after the last one opened is that one's echo or body (a low focus may take a long kick's body
    // only late), not a kick of its own.
    constexpr double kEchoSeconds = 0.1;
    // How long after the first focus took a hit another may still find it: later than that, the curve could no
    // longer start on the kick's first sound.
    constexpr double kTimelySeconds = 0.012;
}

void KickListener::start (double seconds) noexcept
{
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

    for (size_t i = 0; i < detectors.size(); ++i)
    {
        detectors[i].prepare (sampleRate);
        detectors[i].setThresholdGain (kListeningFloor);

        if (i > 0)
            detectors[i].setFocus (kFocusLadder[i - 1]);

        detectors[i].reset();
    }

    open = false;
    echoLength = (int) std::lround (kEchoSeconds * sampleRate);
    timelyLength = (int) std::lround (kTimelySeconds * sampleRate);
    sinceOpened = echoLength;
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
        for (auto& detector : detectors)
            detector.reset();

        open = false;
        sinceOpened = echoLength;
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

    sinceOpened = std::min (sinceOpened + 1, echoLength);

    for (size_t i = 0; i < detectors.size(); ++i)
    {
        if (! detectors[i].process (sample, level))
            continue;

        if (! open && sinceOpened < echoLength)
            continue;

        // A focus that takes a second hit while the event is open hears the next one.
        if (open && took[i])
            closeEvent();

        if (! open)
        {
            open = true;
            sinceOpened = 0;
            openLeft = timelyLength;
            took.fill (false);
            peaks.fill (0.0f);
        }

        took[i] = true;
    }

    if (! open)
        return;

    for (size_t i = 0; i < detectors.size(); ++i)
        peaks[i] = std::max (peaks[i], detectors[i].getFiringLevel());

    if (--openLeft <= 0)
        closeEvent();
}

void KickListener::closeEvent() noexcept
{
    open = false;
    const auto count = eventCount.load (std::memory_order_relaxed);

    if (count >= kMaxEvents)
        return;

    for (size_t i = 0; i < peaks.size(); ++i)
        levels[(size_t) count * (size_t) kFocuses + i].store (peaks[i], std::memory_order_relaxed);

    eventCount.store (count + 1, std::memory_order_release);
}
