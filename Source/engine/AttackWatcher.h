#pragma once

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
        miss at this sample. */
    bool process (float level, bool lineOnset, bool fired, float thresholdGain, float envelope,
                  std::int64_t sampleIndex, NearMiss& miss) noexcept;

    int getWindowLength() const noexcept { return windowLength; }

private:
    bool close (NearMiss& miss) noexcept;

    // Until prepare() the watcher holds the values for 48 kHz.
    int windowLength = 480;
    int gapLength = 96;
    int gapCount = 0;
    int remaining = 0;
    bool open = false;
    bool firedInWindow = false;
    float peak = 0.0f;
    float threshold = 1.0f;
    std::int64_t onsetSample = 0;
};
