#include "ThresholdLearner.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace
{
    constexpr float kSilence = 0.001f;
    constexpr float kLowestDb = -60.0f;
    constexpr float kHighestDb = 0.0f;
}

ThresholdLearner::Result ThresholdLearner::learn (const std::vector<float>& hitLevels, float loudestSidechain)
{
    Result result;

    if (! (loudestSidechain >= kSilence))
        return result;

    std::vector<float> levelsDb;

    for (const auto level : hitLevels)
        if (std::isfinite (level) && level > 0.0f)
            levelsDb.push_back (std::max (kLowestDb, 20.0f * std::log10 (level)));

    std::sort (levelsDb.begin(), levelsDb.end(), std::greater<float>());

    if ((int) levelsDb.size() < kMinimumKicks)
    {
        result.outcome = Outcome::noKicks;
        return result;
    }

    // The kicks: the loud hits down to the first wide gap, or all of them when they are alike.
    const auto count = levelsDb.size();
    auto quietestKick = count - 1;

    for (auto i = (size_t) kMinimumKicks - 1; i + 1 < count; ++i)
    {
        if (levelsDb[i] - levelsDb[i + 1] >= kMinimumGapDb)
        {
            quietestKick = i;
            break;
        }
    }

    const auto gapFound = quietestKick + 1 < count;

    if (! gapFound && levelsDb.front() - levelsDb.back() > kWidestKickSpreadDb)
    {
        result.outcome = Outcome::noSeparableKick;
        return result;
    }

    // Well under the quietest kick, which may cross the threshold late in its attack; never over the rest's half
    // of the gap.
    auto threshold = levelsDb[quietestKick] - kMarginDb;

    if (gapFound)
        threshold = std::max (threshold, 0.5f * (levelsDb[quietestKick] + levelsDb[quietestKick + 1]));

    result.outcome = Outcome::set;
    result.thresholdDb = std::clamp (std::round (threshold * 10.0f) / 10.0f, kLowestDb, kHighestDb);
    result.kicks = (int) quietestKick + 1;
    return result;
}
