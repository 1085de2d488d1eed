#pragma once

#include "../curves/Curve.h"

#include <cstdint>

/** Which points of the active curve are selected, by index. A plain value: the view keeps one and trims it to the
    curve's point count wherever the count may have changed. */
class CurveSelection
{
public:
    bool contains (int index) const noexcept;
    bool isEmpty() const noexcept { return mask == 0; }
    int size() const noexcept;

    /** The lowest selected index, or -1. */
    int first() const noexcept;

    void add (int index) noexcept;
    void toggle (int index) noexcept;
    void clear() noexcept { mask = 0; }

    /** Forgets indices at or beyond a point count. */
    void trimTo (int count) noexcept;

    static CurveSelection only (int index) noexcept;
    static CurveSelection all (int count) noexcept;

    bool operator== (const CurveSelection& other) const noexcept { return mask == other.mask; }
    bool operator!= (const CurveSelection& other) const noexcept { return mask != other.mask; }

private:
    static std::uint32_t bit (int index) noexcept;

    std::uint32_t mask = 0;

    static_assert (kMaxCurvePoints <= 32, "one bit per point");
};
