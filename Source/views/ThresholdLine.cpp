/*
 * Places two pixel rows at equal distances from the mid-line, using the same height formula as the
 * sidechain columns so that both share one scale.
 */
#include "ThresholdLine.h"

#include "WaveformColumns.h"

#include <cmath>

ThresholdLine ThresholdLine::make (float thresholdDb, float periodPeak, const CurveViewGeometry& geometry) noexcept
{
    const auto decibels = std::isfinite (thresholdDb) ? juce::jlimit (-60.0f, 0.0f, thresholdDb) : -10.0f;
    const auto threshold = std::pow (10.0f, decibels * 0.05f);
    const auto reference = juce::jmax (periodPeak, 1.0e-6f);

    ThresholdLine line;
    line.reached = threshold <= periodPeak;

    // A threshold of -20 dB is 0.1; against a peak of 0.4 the ratio is 0.25, whose root puts the
    // rows at half the trace's full height.
    const auto halfHeight = WaveformColumns::sidechainHalfHeight (line.reached ? threshold : reference, reference,
                                                                  (float) geometry.getPlotHeight());
    line.upperY = (int) std::floor (geometry.getMidY() - halfHeight);
    line.lowerY = (int) std::floor (geometry.getMidY() + halfHeight);
    return line;
}
