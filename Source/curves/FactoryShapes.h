#pragma once

#include "Curve.h"

#include <array>

constexpr int kNumPresets = 16;

extern const std::array<const char*, kNumPresets> kFactoryShapeNames;

/** The built-in curve of a preset index (clamped into 0..15). */
Curve factoryShape (int index) noexcept;
