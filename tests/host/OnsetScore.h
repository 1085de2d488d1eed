#pragma once

#include <optional>
#include <vector>

/** Detected events scored against the known ones as music-information retrieval scores onset detectors: each
    detection counts for at most one known onset, and only within a window around it. Times are in samples. */
namespace OnsetScore
{
    /** Where a detection may fall, as detection minus onset: from `earliest` to `latest`, both included. */
    struct Window
    {
        int earliest = 0;
        int latest = 0;
    };

    struct Match
    {
        int onset = 0;
        int detection = 0;
    };

    /** The largest set of pairs, each onset and each detection used at most once, whose detection lies in the
        window around its onset. Both lists must be sorted. */
    std::vector<Match> match (const std::vector<int>& onsets, const std::vector<int>& detections, Window window);

    struct Score
    {
        int onsets = 0;
        int detections = 0;
        int matched = 0;
        double precision = 0.0;
        double recall = 0.0;
        double f1 = 0.0;
        /** Detection minus onset over the matched pairs: the median, and the one farthest from zero (signed). */
        double medianOffset = 0.0;
        int worstOffset = 0;
    };

    /** Precision, recall and F1 are 0 where nothing was detected or matched. */
    Score score (const std::vector<int>& onsets, const std::vector<int>& detections, Window window);

    struct Span
    {
        double from = 0.0;
        double to = 0.0;

        double width() const noexcept { return to - from; }
    };

    /** Of a sweep (values ascending, one figure each), the widest run of consecutive points whose figure is at
        least `minimum`: from its first value to its last. None when no point reaches it. */
    std::optional<Span> widestSpan (const std::vector<double>& values, const std::vector<double>& figures, double minimum);
}
