#pragma once

#include <array>
#include <vector>

/** Delays the audio parts of the trigger modes' instants (each channel's dry signal, band and rest, the band mix and
    the sidechain level) by the lookahead line's delay, a chunk at a time. The line itself carries only what its
    curve logic works on; moving the parts through it one sample at a time cost more than the rest of its work. */
class PartsDelay
{
public:
    static constexpr int kNumParts = 8;
    using Parts = std::array<float*, kNumParts>;

    /** Allocates room for the longest delay plus one chunk, then resets. */
    void prepare (int maximumDelay, int maximumChunkLength);

    /** Everything in the delay becomes silence, as a fresh lookahead line is. */
    void reset() noexcept;

    /** The chunk's values of each part enter; each is replaced by the value that entered `delay` samples earlier.
        Until prepare() the values pass unchanged. */
    void process (const Parts& parts, int length, int delay) noexcept;

private:
    std::vector<float> rings;
    int size = 0;
    int writeIndex = 0;
};
