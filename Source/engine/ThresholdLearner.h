#pragma once

#include <vector>

/** Works out, from what LEARN heard, the threshold at which the kicks start the curve and the other hits do not.

    The kick focus gives each hit a level: how loud the kick's band got while the hit could start the curve; few
    hits but kicks get one at all. The kicks are the loud hits down to the first gap of 6 dB below at least four of
    them (a bar of kicks), or every hit when they all lie within 18 dB of each other. The threshold goes 12 dB under
    the quietest kick, which may cross it late in its attack, but no lower than the middle of the gap. Plain code
    for the message thread. */
namespace ThresholdLearner
{
    enum class Outcome
    {
        set,
        /** Nothing, or only silence, arrived on the sidechain. */
        noSidechain,
        /** Too few hits to tell kicks from anything else. */
        noKicks,
        /** No gap between a group of kicks and the rest wide enough to set a threshold in. */
        noSeparableKick
    };

    struct Result
    {
        Outcome outcome = Outcome::noSidechain;
        float thresholdDb = 0.0f;
        int kicks = 0;
    };

    constexpr int kMinimumKicks = 4;
    constexpr float kMinimumGapDb = 6.0f;
    constexpr float kWidestKickSpreadDb = 18.0f;
    constexpr float kMarginDb = 12.0f;

    Result learn (const std::vector<float>& hitLevels, float loudestSidechain);
}
