#pragma once

#include <array>

/** The length of one period as a note value: 1/32 to four bars, plain, triplet (two thirds of it) or dotted (half
    as long again). Beats are quarter notes and a bar is four of them, counted from the song's start, so a period
    of one bar or more starts on the bars a 4/4 grid has there. */
struct NoteLength
{
    enum class Feel
    {
        plain,
        triplet,
        dotted
    };

    static constexpr int kNumValues = 8;
    static constexpr int kNumFeels = 3;
    /** 1/4, where a new instance starts. */
    static constexpr int kQuarter = 3;

    /** 0 for 1/32 up to 7 for 4/1, in the order of the `noteLength` choices. */
    int value = kQuarter;
    Feel feel = Feel::plain;

    /** Quarter-note beats in one period. */
    double beats() const noexcept;

    /** From the raw values of `noteLength` and `feel`, clamped to their choices. */
    static NoteLength fromChoices (float valueIndex, float feelIndex) noexcept;

    /** What `rate` (1/8, 1/4, 1/2, 1/1) and `triplet` chose in projects saved before the note lengths: the same
        value, to the last bit of its period. */
    static NoteLength fromLegacy (float rate, float triplet) noexcept;

    bool operator== (const NoteLength& other) const noexcept { return value == other.value && feel == other.feel; }
    bool operator!= (const NoteLength& other) const noexcept { return ! operator== (other); }
};
