#pragma once

#include <array>
#include <cstdint>

constexpr int kMaxCurvePoints = 32;
constexpr float kMinPointGap = 0.001f;

/** One point of a gain curve: position in the period, gain level, and the bend of the segment that starts here. */
struct CurvePoint
{
    float x = 0.0f;
    float y = 1.0f;
    float bend = 0.0f;
};

/** A fixed-size gain curve, copied whole: it never touches the heap, so it can live in snapshots and be
    copied under a lock or handed between threads by value. */
struct Curve
{
    std::array<CurvePoint, kMaxCurvePoints> points {};
    std::int32_t count = 0;
    bool linked = true;
};

/** Gain of the curve at a position in 0..1 (clamped); 1 for a curve with fewer than two points. */
float evaluateCurve (const Curve& curve, float position) noexcept;

/** Copies in to out and normalises the copy; returns false (out unspecified) when the curve cannot be used. */
bool sanitizeCurve (const Curve& in, Curve& out) noexcept;

/** Exact comparison of the points in use, the count and the link flag. */
bool curvesEqual (const Curve& a, const Curve& b) noexcept;

/** The empty building buffer: no points in use, linked, every slot (0, 1, 0). */
Curve makeDefaultCurve() noexcept;
