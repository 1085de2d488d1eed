#include "ThresholdLearner.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <tuple>

namespace
{
    constexpr float kSilence = 0.001f;
    constexpr float kLowestDb = -60.0f;
    constexpr float kHighestDb = 0.0f;
    // Kicks set this far apart from the rest are told apart well enough: the lowest focus that does so lets the
    // fewest toms and snares in.
    constexpr float kGoodSeparationDb = 18.0f;
    // Kicks quieter than this through a focus are not what it hears of the kick.
    constexpr float kQuietestKickDb = -45.0f;
    // Agreements closer than this count as the same.
    constexpr float kAgreementStep = 0.05f;

    float toDb (float level) noexcept
    {
        return std::max (kLowestDb, 20.0f * std::log10 (level));
    }

    bool heard (float level) noexcept
    {
        return std::isfinite (level) && level > 0.0f;
    }

    /** How far the kicks lie above the loudest other hit through one focus, given the quietest kick's level. A hit
        the focus did not take at all lies at the bottom of the range. */
    float separation (const std::vector<float>& levels, float quietestKickDb)
    {
        auto loudestOtherDb = kLowestDb;

        for (const auto level : levels)
            if (heard (level) && toDb (level) < quietestKickDb)
                loudestOtherDb = std::max (loudestOtherDb, toDb (level));

        return quietestKickDb - loudestOtherDb;
    }

    /** How many of the hits that `isKick` says are kicks, and how many of the others, reach `thresholdDb`. */
    struct Starts
    {
        int kicks = 0;
        int others = 0;
    };

    template <typename IsKick>
    Starts startsAt (const std::vector<float>& levels, float thresholdDb, IsKick&& isKick)
    {
        Starts starts;

        for (size_t i = 0; i < levels.size(); ++i)
        {
            if (! heard (levels[i]) || 20.0f * std::log10 (levels[i]) < thresholdDb)
                continue;

            (isKick (i) ? starts.kicks : starts.others) += 1;
        }

        return starts;
    }
}

ThresholdLearner::Result ThresholdLearner::learn (const std::vector<float>& hitLevels, float loudestSidechain)
{
    Result result;

    if (! (loudestSidechain >= kSilence))
        return result;

    std::vector<float> levelsDb;

    for (const auto level : hitLevels)
        if (heard (level))
            levelsDb.push_back (toDb (level));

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

ThresholdLearner::Result ThresholdLearner::learnAcross (const std::vector<Hearing>& hearings, float loudestSidechain,
                                                        const Hearing& present, float presentThresholdDb)
{
    struct Candidate
    {
        const Hearing* hearing = nullptr;
        Result result;
        float quietestKickDb = 0.0f;
        float separation = 0.0f;
        float agreement = 0.0f;

        bool isKick (size_t i) const { return heard (hearing->levels[i]) && toDb (hearing->levels[i]) >= quietestKickDb; }
    };

    // The present focus first, so that it wins a tie.
    std::vector<const Hearing*> order { &present };

    for (const auto& hearing : hearings)
        order.push_back (&hearing);

    Result why;
    std::vector<Candidate> candidates;

    for (const auto* hearing : order)
    {
        const auto result = learn (hearing->levels, loudestSidechain);

        if (result.outcome != Outcome::set)
        {
            // Why nothing could be set: the most telling reason any focus gave.
            if ((int) result.outcome > (int) why.outcome)
                why = result;

            continue;
        }

        std::vector<float> levelsDb;

        for (const auto level : hearing->levels)
            if (heard (level))
                levelsDb.push_back (toDb (level));

        std::sort (levelsDb.begin(), levelsDb.end(), std::greater<float>());
        Candidate candidate { hearing, result, levelsDb[(size_t) result.kicks - 1] };

        if (candidate.quietestKickDb < kQuietestKickDb)
        {
            why.outcome = std::max (why.outcome, Outcome::noSeparableKick);
            continue;
        }

        candidate.separation = separation (hearing->levels, candidate.quietestKickDb);
        candidates.push_back (candidate);
    }

    if (candidates.empty())
        return why;

    // A kick rings through most focuses, a snare or a tom only through the highest, rumble only through the lowest:
    // the hits most focuses that found kicks call kicks are the kicks, and a focus is judged by how well it agrees.
    const auto events = present.levels.size();
    std::vector<bool> consensus (events);

    for (size_t i = 0; i < events; ++i)
    {
        auto votes = 0;

        for (const auto& c : candidates)
            votes += c.isKick (i) ? 1 : 0;

        consensus[i] = 2 * votes > (int) candidates.size();
    }

    // Focuses that agree on no kick at all have heard nothing they could set apart.
    if (std::none_of (consensus.begin(), consensus.end(), [] (bool kick) { return kick; }))
    {
        why.outcome = Outcome::noSeparableKick;
        return why;
    }

    for (auto& c : candidates)
    {
        auto both = 0, either = 0;

        for (size_t i = 0; i < events; ++i)
        {
            both += c.isKick (i) && consensus[i] ? 1 : 0;
            either += c.isKick (i) || consensus[i] ? 1 : 0;
        }

        c.agreement = either > 0 ? (float) both / (float) either : 0.0f;
    }

    // Of the focuses that agree best: the present one where it tells the kicks apart well, else the lowest that
    // does, else the one that sets them furthest apart.
    auto agreement = 0.0f;

    for (const auto& c : candidates)
        agreement = std::max (agreement, c.agreement);

    const Candidate* best = nullptr;

    const auto rank = [&present] (const Candidate& c)
    {
        const auto good = c.separation >= kGoodSeparationDb;
        return std::make_tuple (good, good && c.hearing == &present, good ? -c.hearing->focusHz : c.separation);
    };

    for (const auto& c : candidates)
    {
        if (c.agreement >= agreement - kAgreementStep && (best == nullptr || rank (c) > rank (*best)))
            best = &c;
    }

    auto chosen = best->result;
    chosen.focusHz = best->hearing->focusHz;

    // What starts the curve now and what would, with the kicks as most focuses tell them apart.
    const auto isKick = [&consensus] (size_t i) { return (bool) consensus[i]; };
    const auto now = startsAt (present.levels, presentThresholdDb, isKick);
    const auto then = startsAt (best->hearing->levels, chosen.thresholdDb, isKick);

    // A setting that would start the curve on just the same hits is no better: the present one stays.
    if (then.kicks < now.kicks || then.others > now.others || (then.kicks == now.kicks && then.others == now.others))
        chosen.outcome = Outcome::noBetterSetting;

    return chosen;
}
