#pragma once

#include "KickDetector.h"

#include <array>
#include <atomic>
#include <cstdint>

/** What LEARN hears: while it listens, every attack that a kick focus finds above a low floor, with the level the
    focus's band reaches while it could still start the curve, and how loud the whole sidechain got. It listens
    through the instance's focus and through a ladder of focuses that covers kicks from a 35 Hz sub to a tuned
    150 Hz house kick, all at once, so that LEARN can choose the one that tells the kicks best from the rest. A hit is
    one event for all of them: the first focus that takes it opens it, and each focus adds the highest threshold at
    which it would have found it within 12 ms of that, soon enough for the curve to start on the kick's first sound;
    a hit within 100 ms of the last one's opening is taken for its echo and left out.

    The message thread starts and stops it and reads what it heard; the audio thread feeds it the sidechain and is the
    only one that writes what was heard: a start asks for a new round by its number, the audio thread clears the last
    round's findings when it takes the new one up, and the message thread reads only findings of the round it asked
    for. Each event's levels are published before the count that makes them visible. Lock-free; nothing allocates. */
class KickListener
{
public:
    static constexpr int kMaxEvents = 512;
    /** The focuses LEARN may choose beyond the instance's own, in Hz. */
    static constexpr std::array<float, 4> kFocusLadder { 60.0f, 85.0f, 120.0f, 170.0f };
    /** The instance's focus is heard first, then the ladder. */
    static constexpr int kFocuses = 1 + (int) kFocusLadder.size();

    /** Message thread: forgets what it heard and listens to the next `seconds` of played sidechain. */
    void start (double seconds) noexcept;
    void stop() noexcept;

    bool isListening() const noexcept { return listening.load (std::memory_order_acquire); }

    /** Audio thread. */
    void prepare (double sampleRate) noexcept;
    /** Audio thread: the instance's focus. */
    void setFocus (float hz) noexcept { detectors[0].setFocus (hz); }

    /** Audio thread, for each sample while the host plays and the listener listens: the sidechain's channels averaged
        and their largest magnitude. */
    void process (float sample, float level) noexcept;

    /** Message thread: whether the findings below are those of the round asked for last. */
    bool isCurrent() const noexcept { return takenRound.load (std::memory_order_acquire) == round.load (std::memory_order_relaxed); }

    /** Message thread: what was heard so far. `focus` 0 is the instance's own, the others the ladder's. */
    int getEventCount() const noexcept { return eventCount.load (std::memory_order_acquire); }
    float getEventLevel (int index, int focus = 0) const noexcept
    {
        return levels[(size_t) (index * kFocuses + focus)].load (std::memory_order_relaxed);
    }
    double getSecondsHeard() const noexcept;
    float getLoudestSidechain() const noexcept { return loudest.load (std::memory_order_relaxed); }
    bool hasHeardEnough() const noexcept { return samplesHeard.load (std::memory_order_relaxed) >= samplesWanted.load (std::memory_order_relaxed); }

private:
    void closeEvent() noexcept;

    std::array<KickDetector, (size_t) kFocuses> detectors;
    std::atomic<bool> listening { false };
    std::atomic<double> rate { 48000.0 };
    std::atomic<std::int64_t> samplesWanted { 0 };
    std::atomic<std::int64_t> samplesHeard { 0 };
    std::atomic<float> loudest { 0.0f };
    std::array<std::atomic<float>, (size_t) (kMaxEvents * kFocuses)> levels {};
    std::atomic<int> eventCount { 0 };

    std::atomic<int> round { 0 };
    std::atomic<int> takenRound { 0 };

    // Audio thread: the event being followed, how long it stays open, and per focus whether it took the hit and the
    // highest threshold at which it would have found it so far.
    bool open = false;
    int openLeft = 0;
    int timelyLength = 384;
    // Samples since the last event opened, up to the echo's length, before which no new one opens.
    int sinceOpened = 4800;
    int echoLength = 4800;
    std::array<bool, (size_t) kFocuses> took {};
    std::array<float, (size_t) kFocuses> peaks {};
};
