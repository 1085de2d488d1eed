#pragma once

/** The effective trigger mode: the `mode` choice, overridden by `noteTrigger`. */
enum class TriggerMode
{
    Sync = 0,
    Audio = 1,
    Note = 2
};
