#pragma once

#include "FactoryShapes.h"

#include <array>
#include <cstdint>

/** The whole preset bank as one value: what UNDO and REDO go back to and what a restored state installs. */
struct BankSnapshot
{
    std::array<Curve, kNumPresets> curves {};
    Curve activeCurve {};
    std::int32_t presetIndex = 0;
};
