#pragma once

#include <cstdint>

/** What the lookahead line knows of one sample instant in the trigger modes: the curve it is heard with and where
    a curve starts. Its audio parts travel beside it, delayed as much. */
struct EngineFrame
{
    float sidechainLevel = 0.0f;
    // The sidechain's channels averaged, with the kick focus (0 without): the kick's low end is judged from it.
    float sidechainMean = 0.0f;
    float depth = 1.0f;
    float gain = 1.0f;
    float position = 0.0f;
    bool onset = false;
    bool triggerStart = false;
    // The curve's speed and period, set where a curve starts and meaningless elsewhere.
    double increment = 0.0;
    double periodMs = 500.0;
    std::int64_t sampleIndex = -1;
};
