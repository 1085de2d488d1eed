#pragma once

#include <cstdint>
#include <functional>
#include <vector>

/** SMOOTH written the plain way: every gain the stage has read, kept by its instant, and each applied gain summed
    afresh over its whole triangular window, whose half width moves a sample at a time to the one asked for. */
class ReferenceSmoothing
{
public:
    void prepare (double sampleRate);
    bool isOn() const noexcept { return halfWidth > 0 || targetHalfWidth > 0; }
    void setHalfWidth (int newHalfWidth, float appliedGain);
    void forgetAhead() noexcept { filled = now - 1; }
    float next (int reach, const std::function<float (int)>& gainAhead);
    /** Off: the gain, or while the 2 ms after the stage stopped last, the gain plus what it gave then less the
        gain, falling in even steps to nothing. */
    float fadeOut (float gain);

private:
    std::int64_t& at (std::int64_t index);

    std::vector<std::int64_t> values;
    std::int64_t origin = 0;
    int longestHalfWidth = 0;
    int halfWidth = 0;
    int targetHalfWidth = 0;
    std::int64_t now = 0;
    std::int64_t filled = -1;
    float lastOutput = 1.0f;
    float fadeOffset = 0.0f;
    int fadeLength = 1;
    int fadeLeft = 0;
};
