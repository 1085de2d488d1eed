#pragma once

#include "Biquad.h"

#include <vector>

/** Finds where a kick began, looking back from the instant it was detected over the sidechain's recent history:
    the first instant where the whole sidechain rose clearly out of its floor, or a little earlier where its low end
    rose first. The history is handed over newest first, as levels by how many instants back they lie. */
class KickStartFinder
{
public:
    /** How far beyond the earliest instant judged the history must reach: the floor a rise is judged against. */
    static int floorReachFor (double sampleRate) noexcept;

    /** Sizes the history for `length` instants (allocates). */
    void prepare (double sampleRate, int length);

    int getHistoryLength() const noexcept { return (int) levels.size(); }

    /** The shortest lead-in a kick found late is given, in instants. */
    int getShortestLeadIn() const noexcept { return shortestLeadIn; }

    /** To be filled before find(): the whole sidechain's level and its channels' mean, `back` instants before the
        one just detected, for every `back` of the history; 0 for instants before a reset. */
    float* levelHistory() noexcept { return levels.data(); }
    float* meanHistory() noexcept { return means.data(); }

    /** How a kick's start is judged, each rule reaching further back than the one before. */
    enum class Rule
    {
        /** Where the whole sidechain rose out of its floor on the way to a good part of its peak. */
        broadRise,
        /** Or up to a few milliseconds earlier, where its low end rose first. */
        lowEndRise,
        /** Or earlier still, where a quiet first sound (a click, a beater) stepped out of the floor and held up to
            that rise. */
        firstSound
    };

    /** How many instants back the kick started, up to `limit` back (no further than the history holds the floor
        for); 0 when no instant within reach rose out of its floor. */
    int find (int limit, Rule rule) noexcept;

private:
    static constexpr float kQuietLevel = 0.001f;
    static constexpr float kRiseShareOfPeak = 0.3f;
    static constexpr float kLowRiseRatio = 2.0f;
    static constexpr float kLowRiseShareOfPeak = 0.2f;
    // A first sound is at least this share of the kick's peak: -40 dB.
    static constexpr float kFirstSoundShareOfPeak = 0.01f;

    /** Back to `limit`, the earliest instant where the whole sidechain rose clearly out of its floor. */
    int findBroadRise (int limit) const noexcept;
    /** Of the instants from `anchor` back to `limit`, the earliest where the sidechain's low end rose clearly out of
        its own floor on the way to a good part of its level since `anchor`; `anchor` when none did. Hats and
        cymbals bring little below a couple of kHz, so this finds the kick's first sound where they hide it. */
    int findEarlierLowRise (int anchor, int limit) noexcept;
    /** Of the instants from `anchor` back to `limit` (a few milliseconds at most), the earliest where the sidechain
        stepped out of its floor and never fell back to it for longer than a millisecond until `anchor`; `anchor`
        when none did. */
    int findFirstSound (int anchor, int limit) const noexcept;
    float floorAt (int back) const noexcept;

    // The rise out of the floor: the floor's length, the gap between the floor and the instant it judges, and how
    // far after a rise its level is followed.
    int riseFloorLength = 144;
    int riseGap = 96;
    int riseReach = 48;
    int shortestLeadIn = 48;
    // How far before the whole sidechain's rise its low end may start.
    int lowRiseReach = 192;
    // How far before the rise a first sound may start.
    int firstSoundReach = 240;
    // The low end's filter: two of this low-pass section, each started afresh for every search, whose state this one
    // never holds.
    Biquad lowEnd;
    std::vector<float> levels;
    std::vector<float> means;
    std::vector<float> lowLevels;
};
