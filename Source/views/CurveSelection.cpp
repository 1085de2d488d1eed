/*
 * Keeps the selection as a bit mask in which bit i stands for point i. Reads and changes of single
 * points go through bit(), which turns an index outside the curve's capacity into an empty mask,
 * so such an index is never contained and adding or toggling it does nothing.
 */
#include "CurveSelection.h"

std::uint32_t CurveSelection::bit (int index) noexcept
{
    // The range test comes first because shifting by a negative amount or by 32 or more is
    // undefined.
    return index >= 0 && index < kMaxCurvePoints ? std::uint32_t { 1 } << index : 0;
}

bool CurveSelection::contains (int index) const noexcept
{
    return (mask & bit (index)) != 0;
}

int CurveSelection::size() const noexcept
{
    auto count = 0;

    // Each pass clears the lowest set bit: 1010 becomes 1000, then 0, which counts 2.
    for (auto rest = mask; rest != 0; rest &= rest - 1)
        ++count;

    return count;
}

int CurveSelection::first() const noexcept
{
    for (int i = 0; i < kMaxCurvePoints; ++i)
        if (contains (i))
            return i;

    return -1;
}

void CurveSelection::add (int index) noexcept
{
    mask |= bit (index);
}

void CurveSelection::toggle (int index) noexcept
{
    mask ^= bit (index);
}

void CurveSelection::trimTo (int count) noexcept
{
    // A count of 3 keeps the bits of 111, indices 0 to 2. At full capacity there is nothing to
    // cut, and a shift by 32 is avoided.
    if (count <= 0)
        mask = 0;
    else if (count < kMaxCurvePoints)
        mask &= (std::uint32_t { 1 } << count) - 1;
}

CurveSelection CurveSelection::only (int index) noexcept
{
    CurveSelection selection;
    selection.add (index);
    return selection;
}

CurveSelection CurveSelection::all (int count) noexcept
{
    CurveSelection selection;

    for (int i = 0; i < count; ++i)
        selection.add (i);

    return selection;
}
