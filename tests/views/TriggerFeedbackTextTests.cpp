/*
 * Pins the wording of marker tooltips and the choice of missing-signal hint. Both tests walk
 * tables of inputs and expected results through static functions, so neither needs a processor or
 * a view.
 */
#include "views/SignalHint.h"
#include "views/TriggerMarkers.h"

#include <gtest/gtest.h>

TEST (TriggerMarkers, TooltipsSayWhatEachMarkerMeans)
{
    using Kind = DisplayCapture::MarkerKind;

    struct Case
    {
        Kind kind;
        float shortfallDb;
        const char* text;
    };

    // The shortfall is rounded to a tenth and a zero decimal is dropped: 2.96 becomes 3.0 and
    // reads "3", 4.46 reads "4.5", and 0.04 reads "0".
    for (const auto& c : { Case { Kind::fired, 0.0f, "Kick fired" },
                           Case { Kind::tooQuiet, 3.0001f, "Kick too quiet by 3 dB" },
                           Case { Kind::tooQuiet, 2.96f, "Kick too quiet by 3 dB" },
                           Case { Kind::tooQuiet, 4.46f, "Kick too quiet by 4.5 dB" },
                           Case { Kind::tooQuiet, 0.04f, "Kick too quiet by 0 dB" },
                           Case { Kind::tooSoon, 0.0f, "Kick ignored: too soon after the last one" },
                           Case { Kind::none, 0.0f, "" } })
        EXPECT_EQ (TriggerMarkers::describe ({ 20.0f, c.kind, c.shortfallDb }), c.text) << c.shortfallDb;
}

TEST (SignalHint, EachTriggerModeWaitsForItsOwnSource)
{
    using Kind = SignalHint::Kind;

    struct Case
    {
        TriggerMode shown;
        int engineMode;
        bool missing;
        Kind hint;
    };

    // Sync gives no hint whatever the engine reports. For Audio and Note the missing flag counts
    // only once the engine runs the shown mode, 1 and 2 here; with another engine mode the hint
    // appears even when missing is false, as in Audio with 0 or Note with 1.
    for (const auto& c : { Case { TriggerMode::Sync, -1, true, Kind::none },
                           Case { TriggerMode::Sync, 1, true, Kind::none },
                           Case { TriggerMode::Audio, 1, true, Kind::noSidechain },
                           Case { TriggerMode::Audio, 1, false, Kind::none },
                           Case { TriggerMode::Audio, 0, false, Kind::noSidechain },
                           Case { TriggerMode::Audio, -1, true, Kind::noSidechain },
                           Case { TriggerMode::Note, 2, true, Kind::noNotes },
                           Case { TriggerMode::Note, 2, false, Kind::none },
                           Case { TriggerMode::Note, 1, false, Kind::noNotes } })
        EXPECT_EQ (SignalHint::forMode (c.shown, { c.engineMode, c.missing }), c.hint)
            << (int) c.shown << " " << c.engineMode << " " << c.missing;

    // The texts are compared whole, so rewording a hint means changing it here too. Kind::none has
    // an empty title.
    EXPECT_EQ (SignalHint::getTitle (Kind::noSidechain), "NO SIDECHAIN SIGNAL");
    EXPECT_EQ (SignalHint::getAdvice (Kind::noSidechain), "Route the kick to Marlune's sidechain input");
    EXPECT_EQ (SignalHint::getTitle (Kind::noNotes), "NO MIDI NOTES");
    EXPECT_EQ (SignalHint::getAdvice (Kind::noNotes), "Send notes to Marlune's MIDI input");
    EXPECT_EQ (SignalHint::getTitle (Kind::none), "");
}
