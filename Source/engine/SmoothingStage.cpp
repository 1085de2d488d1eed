/*
 * Sets up the gain ring and keeps the sums behind the triangular average. setHalfWidth() only sets
 * a target; the window's next() glides there and calls moveWindow() for steps other than a plain
 * advance by one sample. That adjusts the sums by the gains entering and leaving, or has
 * sumAround() rebuild them, and both ways must agree on what each sum covers.
 */
#include "SmoothingStage.h"

#include <algorithm>
#include <cmath>

void SmoothingStage::prepare (double sampleRate)
{
    longestHalfWidth = halfWidthFor (100.0f, sampleRate);
    // The window around a centre as far back as the lead allows, the gain just before it, and those read ahead.
    auto size = (std::int64_t) 1;

    // A power of two lets `mask` wrap any index, negative ones too: at 48 kHz the half width is
    // 480, so 1444 is needed and 2048 taken.
    while (size < 3 * (std::int64_t) longestHalfWidth + 4)
        size *= 2;

    ring.assign ((size_t) size, toFixed (1.0f));
    window.ring = ring.data();
    window.mask = size - 1;
    window.halfWidth = 0;
    window.targetHalfWidth = 0;
    window.sumsValid = false;
    window.steadyLead = -1;
    window.fadeLength = std::max (1, (int) std::lround (0.002 * sampleRate));
    window.fadeLeft = 0;
}

int SmoothingStage::halfWidthFor (float percent, double sampleRate) noexcept
{
    if (! (percent > 0.0f))
        return 0;

    const auto seconds = std::min (percent, 100.0f) * 0.01 * kLongestMs * 0.001;
    return std::max (1, (int) std::lround (0.5 * seconds * sampleRate));
}

void SmoothingStage::setHalfWidth (int newHalfWidth, float appliedGain) noexcept
{
    newHalfWidth = std::clamp (newHalfWidth, 0, longestHalfWidth);

    // Filling the ring with the applied gain makes the first averages equal it, so turning on
    // causes no step.
    if (newHalfWidth > 0 && ! isOn())
    {
        window.fadeLeft = 0;
        std::fill (ring.begin(), ring.end(), toFixed (appliedGain));
        window.now = 0;
        window.filled = -1;
        window.sumsValid = false;
    }

    window.targetHalfWidth = newHalfWidth;

    if (newHalfWidth != window.halfWidth)
        window.steadyLead = -1;
}

void SmoothingStage::Window::moveWindow (std::int64_t newCentre, int newHalfWidth) noexcept
{
    // The half width glides a sample at a time, and the centre moves up to two samples (one more while a lead
    // shorter than the window shrinks): each step is a constant cost. Anything else is summed afresh.
    if (! sumsValid || std::abs (newHalfWidth - halfWidth) > 1 || newCentre < centre || newCentre > centre + 2)
    {
        sumAround (newCentre, newHalfWidth);
        return;
    }

    const auto m = (std::int64_t) halfWidth;

    if (newHalfWidth > halfWidth)
    {
        // Widening raises every weight by one, which adds each gain of the new window once;
        // `triangle` therefore changes before the two sums it uses.
        triangle += ahead + behind + at (centre + m + 1);
        ahead += at (centre + m + 1);
        behind += at (centre - m - 2);
    }
    else if (newHalfWidth < halfWidth)
    {
        triangle -= ahead + behind - at (centre - m - 1);
        ahead -= at (centre + m);
        behind -= at (centre - m - 1);
    }

    halfWidth = newHalfWidth;
    const auto h = (std::int64_t) halfWidth;

    for (; centre < newCentre; ++centre)
    {
        // A gain passing the centre moves from `ahead` to `behind`. Weights then rise by one ahead
        // and fall by one behind, so `triangle` needs both sums already updated.
        ahead += at (centre + h + 1) - at (centre);
        behind += at (centre) - at (centre - h - 1);
        triangle += ahead - behind;
    }

    weightScale = 1.0 / ((double) (h + 1) * (double) (h + 1) * kOne);
}

void SmoothingStage::Window::sumAround (std::int64_t newCentre, int newHalfWidth) noexcept
{
    centre = newCentre;
    halfWidth = newHalfWidth;
    ahead = 0;
    behind = 0;
    triangle = 0;

    for (auto i = centre; i <= centre + halfWidth; ++i)
        ahead += at (i);

    for (auto i = centre - halfWidth - 1; i < centre; ++i)
        behind += at (i);

    for (int j = -halfWidth; j <= halfWidth; ++j)
        triangle += (std::int64_t) (halfWidth + 1 - std::abs (j)) * at (centre + j);

    sumsValid = true;
    // The weights add up to the square of the half width plus one: for 2 they are 1, 2, 3, 2, 1,
    // in total 9.
    weightScale = 1.0 / ((double) (halfWidth + 1) * (double) (halfWidth + 1) * kOne);
}
