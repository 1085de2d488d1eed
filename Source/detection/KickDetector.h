#pragma once

#include "Biquad.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>

/** Finds kicks in a sidechain that carries more than the kick: a drum bus, a loop, a kick mic with bleed.

    It listens to the kick's band (the body, below the focus frequency) at an eighth of the sample rate, where a
    kick lives comfortably, and fires when that band's level crosses the threshold, has risen well above what it
    was 10 ms earlier, and the whole sidechain rose out of its own recent level shortly before: a snare or a hat
    brings too little of the band, a tom or a bass note whose low end swells long after its attack has no fresh
    attack left to belong to, and the tail of the last kick has not risen. After a kick it re-arms once the band
    has fallen to half of that kick's level.

    Audio thread only; nothing allocates. */
class KickDetector
{
public:
    KickDetector() noexcept;

    void prepare (double sampleRate) noexcept;
    void reset() noexcept;

    /** The top of the kick's band in Hz; the band spans two octaves below it. */
    void setFocus (float hz) noexcept;
    void setThresholdGain (float gain) noexcept { thresholdGain = gain; }

    /** One sample: the sidechain's channels averaged, and their largest magnitude. True when a kick is found at
        this sample. Inline: it runs for every sample of the sidechain. */
    bool process (float sample, float level) noexcept
    {
        sum += std::isfinite (sample) ? sample : 0.0f;
        peak = std::max (peak, (std::isfinite (level) && level > 0.0f) ? level : 0.0f);

        if (++phase < kFactor)
            return false;

        return tick();
    }

    float getThresholdGain() const noexcept { return thresholdGain; }

    /** The level of the kick's band the threshold is judged against; held between the detector's steps. */
    float getLevel() const noexcept { return bandLevel; }

    /** The highest threshold at which the step held now could have found a kick, had the detector been armed: its
        band level where the band rose sharply soon after an attack, else 0. What LEARN judges a hit by. */
    float getFiringLevel() const noexcept { return firingLevel; }

    /** Whether the step that ended with the last sample began with an attack of the whole sidechain. */
    bool attackJustHeard() const noexcept { return phase == 0 && stepsSinceAttack == 0; }

    /** How long after a kick's first sound its band may cross the threshold and still count, in samples. */
    int getAttackWindow() const noexcept { return attackWindow; }

    /** The detector works on blocks of this many samples. */
    static constexpr int kFactor = 8;

private:
    static constexpr int kMaxSteps = 64;

    bool tick() noexcept;
    void tune() noexcept;

    Biquad highPass, lowPass1, lowPass2;
    // The band above the kick's, where a snare or a tom is loudest.
    Biquad aboveHigh1, aboveHigh2, aboveLow1, aboveLow2;
    float aboveLevel = 0.0f;
    double sampleRate = 48000.0;
    float focusHz = 80.0f;
    float thresholdGain = 0.1f;

    float sum = 0.0f;
    float peak = 0.0f;
    int phase = 0;

    float bandLevel = 0.0f;
    float rawBandLevel = 0.0f;
    float firingLevel = 0.0f;
    float release = 0.0f;
    float kickLevel = 0.0f;
    bool armed = true;
    int stepsSinceKick = std::numeric_limits<int>::max();
    int holdSteps = 1;

    // The band's level over the last 10 ms, one entry per step, for the rise test.
    std::array<float, kMaxSteps> bandHistory {};
    int bandSteps = 1;
    int bandIndex = 0;

    // The sidechain's peaks per step over the few milliseconds before a possible attack, and since the last one.
    std::array<float, kMaxSteps> peakHistory {};
    int floorSteps = 1;
    int gapSteps = 1;
    int peakIndex = 0;
    // The peaks in the floor's window that no later one there reaches, oldest first, and the steps they entered it
    // at: the first is the floor, without a scan of the window.
    std::array<float, kMaxSteps> floorPeaks {};
    std::array<std::uint32_t, kMaxSteps> floorEntered {};
    int floorFirst = 0;
    int floorCount = 0;
    std::uint32_t stepCount = 0;
    int stepsSinceAttack = std::numeric_limits<int>::max();
    int attackSteps = 1;
    int attackWindow = 672;
};
