#pragma once

#include "CurveViewGeometry.h"

/** Where AUDIO mode's threshold sits on the sidechain trace: two rows around the mid-line at the half-height a
    column at exactly the threshold would have, so a kick whose columns cross them is one that can fire. A threshold
    above the period's loudest sidechain level sits at the top of the trace instead, marked as out of reach. */
struct ThresholdLine
{
    int upperY = 0;
    int lowerY = 0;
    bool reached = false;

    /** The line for a threshold in dB (clamped to -60..0 as the detector clamps it) against the loudest sidechain
        level of the period on screen (0 when there is none). */
    static ThresholdLine make (float thresholdDb, float periodPeak, const CurveViewGeometry& geometry) noexcept;

    bool operator== (const ThresholdLine& other) const noexcept
    {
        return upperY == other.upperY && lowerY == other.lowerY && reached == other.reached;
    }

    bool operator!= (const ThresholdLine& other) const noexcept { return ! operator== (other); }
};
