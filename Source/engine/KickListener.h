#pragma once

#include "KickDetector.h"

#include <array>
#include <atomic>
#include <cstdint>

/** What LEARN hears: while it listens, every attack that the kick focus finds above a low floor, with the level its
    band reaches while it could still start the curve, and how loud the whole sidechain got.

    The message thread starts and stops it and reads what it heard; the audio thread feeds it the sidechain and is the
    only one that writes what was heard: a start asks for a new round by its number, the audio thread clears the last
    round's findings when it takes the new one up, and the message thread reads only findings of the round it asked
    for. Each event's level is published before the count that makes it visible. Lock-free; nothing allocates. */
class KickListener
{
public:
    static constexpr int kMaxEvents = 512;

    /** Message thread: forgets what it heard and listens to the next `seconds` of played sidechain. */
    void start (double seconds) noexcept;
    void stop() noexcept;

    bool isListening() const noexcept { return listening.load (std::memory_order_acquire); }

    /** Audio thread. */
    void prepare (double sampleRate) noexcept;
    void setFocus (float hz) noexcept { detector.setFocus (hz); }

    /** Audio thread, for each sample while the host plays and the listener listens: the sidechain's channels averaged
        and their largest magnitude. */
    void process (float sample, float level) noexcept;

    /** Message thread: whether the findings below are those of the round asked for last. */
    bool isCurrent() const noexcept { return takenRound.load (std::memory_order_acquire) == round.load (std::memory_order_relaxed); }

    /** Message thread: what was heard so far. */
    int getEventCount() const noexcept { return eventCount.load (std::memory_order_acquire); }
    float getEventLevel (int index) const noexcept { return events[(size_t) index].load (std::memory_order_relaxed); }
    double getSecondsHeard() const noexcept;
    float getLoudestSidechain() const noexcept { return loudest.load (std::memory_order_relaxed); }
    bool hasHeardEnough() const noexcept { return samplesHeard.load (std::memory_order_relaxed) >= samplesWanted.load (std::memory_order_relaxed); }

private:
    void closeEvent() noexcept;

    KickDetector detector;
    std::atomic<bool> listening { false };
    std::atomic<double> rate { 48000.0 };
    std::atomic<std::int64_t> samplesWanted { 0 };
    std::atomic<std::int64_t> samplesHeard { 0 };
    std::atomic<float> loudest { 0.0f };
    std::array<std::atomic<float>, kMaxEvents> events {};
    std::atomic<int> eventCount { 0 };

    std::atomic<int> round { 0 };
    std::atomic<int> takenRound { 0 };

    // Audio thread: the event being followed and how long it may still grow.
    bool following = false;
    float eventPeak = 0.0f;
    int followLeft = 0;
};
