#pragma once

#include <algorithm>
#include <cstdint>

/** Follows the attacks on the sidechain so the window can show kicks the detector did not fire on.

    An attack starts at an onset of the lookahead line (the level rising to 0.001 after 3 ms below it), or where
    the level climbs back to an eighth of the detector's envelope after at least 2 ms under it, which separates
    a second kick from the tail of the first without splitting the cycles of one low kick. Its peak is followed for
    10 ms; when the detector did not fire in that time although the peak reached half the threshold, the attack is
    a near miss: too quiet when the peak stayed under the threshold, too soon after the last kick otherwise (held
    off or refused as a re-trigger). Audio thread only. */
class AttackWatcher
{
public:
    struct NearMiss
    {
        std::int64_t onsetSample = 0;
        /** How far the peak stayed under the threshold, in dB; 0 when it reached it. */
        float shortfallDb = 0.0f;
        bool tooSoon = false;
    };

    void prepare (double sampleRate) noexcept;
    void reset() noexcept;

    /** One sample as it enters the lookahead line. Returns true and fills `miss` when an attack ends as a near
        miss at this sample. Inline: it runs for every sample of the sidechain. */
    bool process (float level, bool lineOnset, bool fired, float thresholdGain, float envelope,
                  std::int64_t sampleIndex, NearMiss& miss) noexcept
    {
        const auto floor = std::max (kQuietLevel, kGapRatio * envelope);
        const auto climbedBack = level >= floor && gapCount >= gapLength;
        gapCount = level < floor ? std::min (gapCount + 1, gapLength) : 0;

        auto ended = false;

        if (lineOnset || climbedBack)
        {
            // A new attack ends the one before it early.
            if (open)
                ended = close (miss);

            open = true;
            firedInWindow = false;
            peak = 0.0f;
            remaining = windowLength;
            onsetSample = sampleIndex;
        }

        if (! open)
            return ended;

        peak = std::max (peak, level);
        firedInWindow = firedInWindow || fired;
        threshold = thresholdGain;

        if (--remaining > 0)
            return ended;

        return close (miss) || ended;
    }

    int getWindowLength() const noexcept { return windowLength; }

    /** How long an attack's peak is followed before the watcher judges it, in samples; at least the prepared
        10 ms. A detector that may fire later after an attack needs a longer one. */
    void setWindowLength (int samples) noexcept { windowLength = std::max (defaultWindowLength, samples); }

private:
    static constexpr float kQuietLevel = 0.001f;
    static constexpr float kGapRatio = 0.125f;

    bool close (NearMiss& miss) noexcept;

    // Until prepare() the watcher holds the values for 48 kHz.
    int windowLength = 480;
    int defaultWindowLength = 480;
    int gapLength = 96;
    int gapCount = 0;
    int remaining = 0;
    bool open = false;
    bool firedInWindow = false;
    float peak = 0.0f;
    float threshold = 1.0f;
    std::int64_t onsetSample = 0;
};
