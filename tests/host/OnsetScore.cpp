/*
 * Pairs two sorted lists of sample positions within a window, turns the pairs into precision,
 * recall, F1 and offsets, and finds the widest run of sweep points that reach a minimum. score()
 * builds on match(), while widestSpan() stands alone. Nothing is kept between calls.
 */
#include "OnsetScore.h"

#include <algorithm>
#include <cstdlib>

std::vector<OnsetScore::Match> OnsetScore::match (const std::vector<int>& onsets, const std::vector<int>& detections,
                                                  Window window)
{
    // Every window is the same interval moved to its onset, so taking, onset by onset, the earliest detection still
    // free in its window matches as many as any other choice: a detection too early for one onset is too early for
    // every later one.
    std::vector<Match> matches;
    size_t next = 0;

    for (const auto onset : onsets)
    {
        // A detection skipped here is gone for good, since next never moves back; this is why both
        // lists must be sorted.
        while (next < detections.size() && detections[next] - onset < window.earliest)
            ++next;

        if (next < detections.size() && detections[next] - onset <= window.latest)
            matches.push_back ({ onset, detections[next++] });
    }

    return matches;
}

OnsetScore::Score OnsetScore::score (const std::vector<int>& onsets, const std::vector<int>& detections, Window window)
{
    const auto matches = match (onsets, detections, window);

    Score s;
    s.onsets = (int) onsets.size();
    s.detections = (int) detections.size();
    s.matched = (int) matches.size();

    // The zeros stand when nothing matched. Past this point there is at least one onset, one
    // detection and one match, so no divisor below is zero.
    if (matches.empty())
        return s;

    s.precision = (double) s.matched / s.detections;
    s.recall = (double) s.matched / s.onsets;
    s.f1 = 2.0 * s.precision * s.recall / (s.precision + s.recall);

    std::vector<int> offsets;

    for (const auto& m : matches)
    {
        offsets.push_back (m.detection - m.onset);

        // The comparison is strict, so of -60 and 60 the one met first stays.
        if (std::abs (offsets.back()) > std::abs (s.worstOffset))
            s.worstOffset = offsets.back();
    }

    std::sort (offsets.begin(), offsets.end());
    const auto middle = offsets.size() / 2;
    // Offsets 0, 10, 20 and 30 give middle 2 and the median 0.5 * (10 + 20) = 15.
    s.medianOffset = offsets.size() % 2 == 1 ? offsets[middle] : 0.5 * (offsets[middle - 1] + offsets[middle]);
    return s;
}

std::optional<OnsetScore::Span> OnsetScore::widestSpan (const std::vector<double>& values,
                                                        const std::vector<double>& figures, double minimum)
{
    std::optional<Span> widest;

    for (size_t first = 0; first < values.size() && first < figures.size(); ++first)
    {
        // Only the first point of a run gets past this, so each run is measured once, at its full
        // length.
        if (figures[first] < minimum || (first > 0 && figures[first - 1] >= minimum))
            continue;

        auto last = first;

        while (last + 1 < values.size() && last + 1 < figures.size() && figures[last + 1] >= minimum)
            ++last;

        const Span run { values[first], values[last] };

        // Of runs equally wide, the first is kept.
        if (! widest.has_value() || run.width() > widest->width())
            widest = run;
    }

    return widest;
}
