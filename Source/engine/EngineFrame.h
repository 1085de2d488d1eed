#pragma once

#include <array>
#include <cstdint>

/** One sample instant as the engine builds it and, in the trigger modes, as it travels through the lookahead
    line, so that everything reaching the output comes from the same instant. */
struct EngineFrame
{
    std::array<float, 2> dry {};
    std::array<float, 2> bandPart {};
    std::array<float, 2> restPart {};
    float sidechainLevel = 0.0f;
    float bandMix = 0.0f;
    float depth = 1.0f;
    float gain = 1.0f;
    float position = 0.0f;
    bool onset = false;
    bool triggerStart = false;
    double increment = 0.0;
    double periodMs = 500.0;
    std::int64_t sampleIndex = -1;
};
