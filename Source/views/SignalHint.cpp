/*
 * Compares the window's trigger mode with the trigger source the engine published to pick a hint
 * kind, which the two text functions then map to a title and advice, or to empty strings for
 * Kind::none.
 */
#include "SignalHint.h"

SignalHint::Kind SignalHint::forMode (TriggerMode mode, const DisplayReader::TriggerSource& source) noexcept
{
    if (mode == TriggerMode::Sync)
        return Kind::none;

    // A source published under another mode does not count, even if it heard something.
    if (source.mode == (int) mode && ! source.missing)
        return Kind::none;

    return mode == TriggerMode::Audio ? Kind::noSidechain : Kind::noNotes;
}

juce::String SignalHint::getTitle (Kind kind)
{
    switch (kind)
    {
        case Kind::noSidechain: return "NO SIDECHAIN SIGNAL";
        case Kind::noNotes:     return "NO MIDI NOTES";
        case Kind::none:        break;
    }

    return {};
}

juce::String SignalHint::getAdvice (Kind kind)
{
    switch (kind)
    {
        case Kind::noSidechain: return "Route the kick to Marlune's sidechain input";
        case Kind::noNotes:     return "Send notes to Marlune's MIDI input";
        case Kind::none:        break;
    }

    return {};
}
