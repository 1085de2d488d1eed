#pragma once

#include <vector>

/** Works out, from what LEARN heard, the kick focus and the threshold at which the kicks start the curve and the
    other hits do not.

    Through a focus each hit gets a level: how loud the kick's band got while the hit could start the curve; few hits
    but kicks get one at all. The kicks are the loud hits down to the first gap of 6 dB below at least four of them (a
    bar of kicks), or every hit when they all lie within 18 dB of each other. The threshold goes 12 dB under the
    quietest kick, which may cross it late in its attack, but no lower than the middle of the gap.

    LEARN listens through several focuses at once and takes the one that sets the kicks furthest apart from the rest.
    It takes a setting only where more of the kicks it found, or fewer of the other hits, would start the curve than
    under the setting the instance has, and never one under which fewer kicks or more other hits would. Plain code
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
        noSeparableKick,
        /** What it could set would start the curve on fewer kicks or more other hits than the present setting, or
            on just the same ones. */
        noBetterSetting
    };

    struct Result
    {
        Outcome outcome = Outcome::noSidechain;
        float thresholdDb = 0.0f;
        int kicks = 0;
        /** The focus chosen, in Hz; 0 where only a threshold was learned. */
        float focusHz = 0.0f;
    };

    constexpr int kMinimumKicks = 4;
    constexpr float kMinimumGapDb = 6.0f;
    constexpr float kWidestKickSpreadDb = 18.0f;
    constexpr float kMarginDb = 8.0f;

    /** The threshold for the levels the hits reached through one focus. */
    Result learn (const std::vector<float>& hitLevels, float loudestSidechain);

    /** What the hits reached through one focus: a level for every hit heard through any focus, 0 where this focus
        did not take it for a kick's attack. */
    struct Hearing
    {
        float focusHz = 0.0f;
        std::vector<float> levels;
    };

    /** The focus and threshold for what the focuses heard, judged against the present setting: `present` is the
        focus the instance has and `presentThresholdDb` its threshold. */
    Result learnAcross (const std::vector<Hearing>& hearings, float loudestSidechain, const Hearing& present,
                        float presentThresholdDb);
}
