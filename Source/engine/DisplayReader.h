#pragma once

#include "DisplayCapture.h"

#include <array>

/** The editor's side of the display capture: loads what the audio thread published, with the rules that keep a
    bin from being drawn when the writer moved it to another cycle while it was being read. Message thread. */
class DisplayReader
{
public:
    struct Bin
    {
        float input = 0.0f;
        float output = 0.0f;
        float sidechain = 0.0f;
    };

    using History = std::array<float, DisplayCapture::kHistorySize>;

    struct Marker
    {
        int bin = 0;
        DisplayCapture::MarkerKind kind = DisplayCapture::MarkerKind::none;
        float shortfallDb = 0.0f;
    };

    /** The mode the engine ran last (-1 before any block) and whether its trigger source was missing. */
    struct TriggerSource
    {
        int mode = -1;
        bool missing = true;
    };

    explicit DisplayReader (const DisplayCapture& capture) noexcept;

    /** The current cycle identifier; 0 when there is nothing to draw. Load it first. */
    int getCurrentCycle() const noexcept;

    /** The peaks of bin i, when the bin belongs to the given (non-zero) cycle before and after they are loaded. */
    bool readBin (int index, int cycle, Bin& out) const noexcept;

    /** Marker slot i, when it belongs to the given (non-zero) cycle before and after it is loaded. */
    bool readMarker (int index, int cycle, Marker& out) const noexcept;

    TriggerSource getTriggerSource() const noexcept;

    float getCycleLengthMs() const noexcept;
    float getCycleSidechainMax() const noexcept;
    float getPlayheadPhase() const noexcept;

    /** How many input samples were ever written, modulo 2^32: the history is unchanged while this is. */
    std::uint32_t getInputHistoryPosition() const noexcept;

    /** The most recent input samples, oldest first; slots never written yet read as 0. */
    void readInputHistory (History& out) const noexcept;

private:
    const DisplayCapture& capture;
};
