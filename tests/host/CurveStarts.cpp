#include "CurveStarts.h"

#include <algorithm>
#include <cmath>

namespace
{
    /** The engine's lead-in and entry shape: smoothstep of the fifth order. */
    float smootherStep (double t)
    {
        const auto x = std::clamp (t, 0.0, 1.0);
        return (float) (x * x * x * (x * (x * 6.0 - 15.0) + 10.0));
    }
}

CurveStartFinder::CurveStartFinder (const Settings& s)
    : settings (s)
{
    for (int elapsed = 0; elapsed / settings.samplesPerPeriod < settings.endPosition; ++elapsed)
        gainsFromStart.push_back (evaluateCurve (settings.curve, (float) (elapsed / settings.samplesPerPeriod)));
}

float CurveStartFinder::curveGain (int elapsed) const
{
    return elapsed >= 0 && elapsed < (int) gainsFromStart.size() ? gainsFromStart[(size_t) elapsed] : 1.0f;
}

float CurveStartFinder::expected (int index, int start, float entryFrom) const
{
    if (start < 0)
        return 1.0f;

    const auto elapsed = index - start;
    const auto gain = curveGain (elapsed);

    if (settings.lookahead || elapsed >= settings.entryLength)
        return gain;

    return entryFrom + (gain - entryFrom) * smootherStep ((double) elapsed / settings.entryLength);
}

bool CurveStartFinder::startsAt (const std::vector<float>& gains, int start) const
{
    const auto size = (int) gains.size();

    if (start < 0 || start >= size)
        return false;

    const auto entryFrom = start > 0 ? gains[(size_t) start - 1] : 1.0f;

    for (int i = start; i < std::min (size, start + settings.matchLength); ++i)
        if (std::abs (gains[(size_t) i] - expected (i, start, entryFrom)) > settings.tolerance)
            return false;

    return true;
}

CurveStartFinder::Result CurveStartFinder::find (const std::vector<float>& gains) const
{
    Result result;
    const auto size = (int) gains.size();
    auto current = -1;
    auto entryFrom = 1.0f;
    // Where the gain left the curve without a start fitting near it: from there on every sample is tried.
    auto lostSince = -1;

    const auto take = [&] (int start)
    {
        result.starts.push_back (start);
        current = start;
        entryFrom = start > 0 ? gains[(size_t) start - 1] : 1.0f;
    };

    for (int i = 0; i < size; ++i)
    {
        if (lostSince >= 0)
        {
            if (startsAt (gains, i))
            {
                // The gain left the curve at `lostSince` for a start that could not be fitted: with lookahead its
                // lead-in had begun, without lookahead the start itself.
                const auto rough = lostSince + (settings.lookahead ? settings.rampLength : 0);

                if (rough < i)
                {
                    result.starts.push_back (rough);
                    result.approximate.push_back (rough);
                }

                lostSince = -1;
                take (i);
            }
            else if (i - lostSince > settings.samplesPerPeriod)
            {
                result.unexplained.push_back (lostSince);
                lostSince = -1;
                current = -1;
            }

            continue;
        }

        if (std::abs (gains[(size_t) i] - expected (i, current, entryFrom)) <= settings.tolerance)
            continue;

        // A lead-in shows at most its length before its start; a restart that leaves the gain where it was shows
        // only once the new curve moves away from the old one, a little after its start.
        auto found = -1;
        const auto reach = settings.rampLength + 4;

        for (int s = std::max (current + 1, i - reach); s <= i + reach && found < 0; ++s)
            if (startsAt (gains, s))
                found = s;

        if (found < 0)
        {
            lostSince = i;
            continue;
        }

        take (found);
        i = found;
    }

    return result;
}
