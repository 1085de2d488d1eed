#pragma once

#include "curves/Curve.h"

#include <vector>

/** Finds where Marlune's AUDIO curves start in the gain it applied, read at its output from a constant input with
    the reported latency removed.

    Each start is found from the gain's own shape, so a curve that restarts while another runs is found as surely
    as one that starts from unity. From a start the gain follows the curve exactly. With lookahead, a lead-in
    glides to the curve's first level in the `rampLength` samples before the start, so the gain leaves the running
    curve (or unity) that long before it. Without lookahead the curve starts on the sample the kick is detected,
    where the gain still holds the level heard last, and glides from it into the curve over `entryLength` samples.
    A start is the first sample from which the gain follows that shape for `matchLength` samples. */
class CurveStartFinder
{
public:
    struct Settings
    {
        Curve curve;
        double samplesPerPeriod = 0.0;
        /** The curve's end, as a position in the period: from there the gain is back at unity. */
        double endPosition = 1.0;
        bool lookahead = true;
        int rampLength = 288;
        int entryLength = 96;
        int matchLength = 24;
        /** How far a gain may be from the curve: the engine reads the curve from a table. */
        float tolerance = 2.0e-4f;
    };

    struct Result
    {
        std::vector<int> starts;
        /** Starts placed only roughly (included in `starts`): the gain left the curve but no start could be fitted
            near it, as when a second start's lead-in overlaps the first one's beginning. */
        std::vector<int> approximate;
        /** Where the gain left the curve and followed no curve start for a whole period: the gain is not the one
            the settings describe (another curve, length or tempo), and the starts found are not to be trusted. */
        std::vector<int> unexplained;
    };

    explicit CurveStartFinder (const Settings& settings);

    Result find (const std::vector<float>& gains) const;

    /** The gain a curve gives `elapsed` samples after its start, before any lead-in or entry. */
    float curveGain (int elapsed) const;

private:
    /** The gain expected at `index` for a curve started at `start` (none: -1), entered from `entryFrom`. */
    float expected (int index, int start, float entryFrom) const;

    /** Whether the gain follows a curve started at `start` over the next `matchLength` samples. */
    bool startsAt (const std::vector<float>& gains, int start) const;

    const Settings settings;
    /** The curve's gain at each sample from its start to its end. */
    std::vector<float> gainsFromStart;
};
