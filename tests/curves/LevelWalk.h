#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

/** Follows the output of a constant input through the planned levels. Between two levels the output may
    only fade monotonically from one to the next; a torn or skipped table shows up as a level out of place
    or a step back. Allocation-free, for the audio thread. */
class LevelWalk
{
public:
    explicit LevelWalk (const std::vector<float>& levelsToFollow) noexcept : levels (levelsToFollow) {}

    void check (float value) noexcept
    {
        const auto from = levels[step];

        if (std::isfinite (value) && near (value, from))
        {
            previous = value;
            return;
        }

        if (std::isfinite (value) && step + 1 < levels.size())
        {
            const auto to = levels[step + 1];
            const auto inside = value >= std::min (from, to) - kTolerance && value <= std::max (from, to) + kTolerance;
            const auto onward = (value - previous) * (to > from ? 1.0f : -1.0f) >= -kTolerance;

            if (inside && onward)
            {
                if (near (value, to))
                    ++step;

                previous = value;
                return;
            }
        }

        if (failures++ == 0)
        {
            firstBadValue = value;
            stepAtFailure = step;
        }

        previous = value;
    }

    size_t getStep() const noexcept { return step; }
    int getFailures() const noexcept { return failures; }
    float getFirstBadValue() const noexcept { return firstBadValue; }
    size_t getStepAtFailure() const noexcept { return stepAtFailure; }

private:
    static constexpr float kTolerance = 1.0e-5f;

    static bool near (float a, float b) noexcept { return std::abs (a - b) <= kTolerance; }

    const std::vector<float>& levels;
    size_t step = 0;
    float previous = 1.0f;
    int failures = 0;
    float firstBadValue = 0.0f;
    size_t stepAtFailure = 0;
};
