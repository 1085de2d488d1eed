#pragma once

/** One second-order section in transposed direct form II, with Butterworth low- and high-pass designs: the
    detectors' band filters. Coefficients are worked out in double and kept in float. */
struct Biquad
{
    float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
    float z1 = 0.0f, z2 = 0.0f;

    /** Sets the coefficients (the audio cookbook's forms) and leaves the state as it is, so that moving a filter
        does not restart it. */
    void design (double hz, double sampleRate, bool lowPass) noexcept;

    void reset() noexcept { z1 = z2 = 0.0f; }

    float run (float x) noexcept
    {
        const auto y = b0 * x + z1;
        z1 = b1 * x - a1 * y + z2;
        z2 = b2 * x - a2 * y;
        return y;
    }
};
