#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

/** SMOOTH: limits how fast the applied gain may change, whatever changed it (a curve's edge, a retrigger, a
    shape or length change, an entry ramp). Each applied gain is the triangular average of the gains around its
    instant, over as many milliseconds as SMOOTH asks for (a step then takes that long), so no gain step is larger
    than the gain's range over half that time, and bends come out rounded.

    The average is centred on the instant it is applied to as far as the gains ahead are known: SYNC knows them
    all (the curve is a function of the beat), the trigger modes those still in the lookahead line. What is not
    known ahead makes the smoothed gain that much later; see latenessFor().

    The sums run in fixed point, so they are exact: the running update and a sum over the whole window give the same
    bits, and nothing drifts. A new smoothing time is reached one sample of half width per sample, each step a
    constant cost, so that moving SMOOTH, or turning it on or off, never steps the gain either. */
class SmoothingStage
{
public:
    /** The smoothing time at 100 %. */
    static constexpr double kLongestMs = 20.0;

    /** One in the fixed point: every float gain of at least 2^-9 is exact in it, and the widest window's sums stay
        within a double's integers. */
    static constexpr double kOne = 1073741824.0;

    static std::int64_t toFixed (float gain) noexcept { return (std::int64_t) ((double) gain * kOne); }

    SmoothingStage() = default;
    // The running values point into the stage's own ring.
    SmoothingStage (const SmoothingStage&) = delete;
    SmoothingStage& operator= (const SmoothingStage&) = delete;

    /** Allocates the window for the longest smoothing time. */
    void prepare (double sampleRate);

    /** Half the window, in samples, for SMOOTH in percent: 0 turns the stage off. */
    static int halfWidthFor (float percent, double sampleRate) noexcept;

    /** How many samples later than the gain it smooths the smoothed gain is centred, when only `reach` samples
        ahead of the applied one are known. */
    static int latenessFor (int halfWidth, int reach) noexcept { return halfWidth - (reach < halfWidth ? reach : halfWidth); }

    /** Once per block: the half width to glide to. Turning on starts from `appliedGain`, the gain applied last, as
        if it had always been held. */
    void setHalfWidth (int newHalfWidth, float appliedGain) noexcept;

    /** The stage's running values over the ring the stage owns: a plain value, copied without allocating. */
    class Window
    {
    public:
        /** Whether next() gives the gain: until a stage turned off has glided back to no smoothing at all. Then
            fadeOut() takes over. */
        bool isOn() const noexcept { return halfWidth > 0 || targetHalfWidth > 0; }

        /** The gains read ahead came from a source that changed (a new mode or lookahead): they are read afresh. */
        void forgetAhead() noexcept
        {
            filled = now - 1;
            sumsValid = false;
            steadyLead = -1;
        }

        /** How many instants from the next one on were read ahead already: the next read is of the instant that
            many after it. */
        int readAhead() const noexcept { return (int) (filled + 1 - now); }

        /** The gain to apply at this instant. `gainAhead (k)` is the gain the source puts k samples after this
            instant, for k from 0 to `reach`; each is asked for once, when the window first needs it. */
        template <typename Source>
        float next (int reach, Source&& gainAhead) noexcept
        {
            const auto lead = reach < halfWidth ? reach : halfWidth;

            if (lead == steadyLead)
            {
                const auto gain = gainAhead (lead);
                float out;
                runSteady (&gain, &out, 1);
                return out;
            }

            return nextAfterChange (reach, gainAhead);
        }

        /** How far ahead next() would read its one new gain if the window only moves on by one sample at its
            width: then every instant does until the half width is set again, reading that far ahead (for the
            same `reach`). -1 where an instant is not that simple. */
        int steadyLeadFor (int reach) const noexcept
        {
            const auto lead = reach < halfWidth ? reach : halfWidth;
            return lead == steadyLead ? lead : -1;
        }

        /** The same as next() at each of `count` instants for which steadyLeadFor() gave a lead, with `gains[k]`
            the gain read that far ahead of the k-th; the applied gains go to `out` (which may be `gains`). A run
            over many instants keeps its sums in registers, clear of the work that reads the gains. */
        void runSteady (const float* gains, float* out, int count) noexcept
        {
            const auto h = (std::int64_t) halfWidth;
            auto c = centre;
            auto sumAhead = ahead;
            auto sumBehind = behind;
            auto sum = triangle;

            for (int k = 0; k < count; ++k)
            {
                const auto gain = toFixed (gains[k]);
                const auto middle = at (c);
                const auto leaving = at (c - h - 1);
                at (c + h + 1) = gain;
                ++c;
                sumAhead += gain - middle;
                sumBehind += middle - leaving;
                sum += sumAhead - sumBehind;
                out[k] = (float) ((double) sum * weightScale);
            }

            if (count <= 0)
                return;

            centre = c;
            filled = c + h;
            now += count;
            ahead = sumAhead;
            behind = sumBehind;
            triangle = sum;
            lastOutput = out[count - 1];
        }

        /** While off: the gain to apply in place of `gain`. A trigger mode's line may have reshaped gains after
            the stage read them ahead, so where the stage stopped, the gain it gave and the line's can differ: the
            difference fades out over 2 ms. Otherwise `gain` itself. */
        float fadeOut (float gain) noexcept
        {
            if (fadeLeft == 0)
                return gain;

            if (fadeLeft == fadeLength)
                fadeOffset = lastOutput - gain;

            --fadeLeft;
            return gain + fadeOffset * (float) fadeLeft / (float) fadeLength;
        }

    private:
        friend class SmoothingStage;

        std::int64_t& at (std::int64_t index) const noexcept { return ring[(std::size_t) (index & mask)]; }

        /** An instant where the half width glides, the window moves other than by one sample at its width, or
            more or fewer than one gain is read. */
        template <typename Source>
        float nextAfterChange (int reach, Source&& gainAhead) noexcept
        {
            const auto newHalfWidth = halfWidth + (targetHalfWidth > halfWidth ? 1 : targetHalfWidth < halfWidth ? -1 : 0);
            const auto newest = now + (reach < newHalfWidth ? reach : newHalfWidth);

            for (auto i = filled + 1; i <= newest; ++i)
                at (i) = toFixed (gainAhead ((int) (i - now)));

            filled = filled > newest ? filled : newest;
            const auto newCentre = newest - newHalfWidth;

            if (sumsValid && newHalfWidth == halfWidth && newCentre == centre + 1)
            {
                ahead += at (centre + halfWidth + 1) - at (centre);
                behind += at (centre) - at (centre - halfWidth - 1);
                triangle += ahead - behind;
                centre = newCentre;
            }
            else
            {
                moveWindow (newCentre, newHalfWidth);
            }

            ++now;
            lastOutput = (float) ((double) triangle * weightScale);

            if (! isOn())
                fadeLeft = fadeLength;

            // Where the window reached its width and read nothing beyond its newest gain, each instant from here
            // on moves it by one sample, reading as far ahead as this one did (for the same reach).
            steadyLead = targetHalfWidth == halfWidth && halfWidth > 0 && sumsValid && filled == newest
                       ? (int) (newest + 1 - now) : -1;
            return lastOutput;
        }

        /** Brings the sums to the window of this half width around this centre. */
        void moveWindow (std::int64_t newCentre, int newHalfWidth) noexcept;
        void sumAround (std::int64_t newCentre, int newHalfWidth) noexcept;

        std::int64_t* ring = nullptr;
        std::int64_t mask = 0;
        int halfWidth = 0;
        int targetHalfWidth = 0;
        // One over the window's total weight in the fixed point.
        double weightScale = 1.0 / kOne;
        // The instant next() applies its gain to, and the newest gain read.
        std::int64_t now = 0;
        std::int64_t filled = -1;
        // Over the window around `centre`: the gains from it on, those before it down to one beyond the window, and
        // the triangular sum.
        bool sumsValid = false;
        std::int64_t centre = 0;
        std::int64_t ahead = 0;
        std::int64_t behind = 0;
        std::int64_t triangle = 0;
        // The lead at which next() moves the window by one sample, or -1; see steadyLeadFor().
        int steadyLead = -1;
        // The gain given last, and the fade from it once off.
        float lastOutput = 1.0f;
        float fadeOffset = 0.0f;
        int fadeLength = 96;
        int fadeLeft = 0;
    };

    /** The running values, for a caller to work on a copy in a local over many samples and hand back with
        keep(): a local the compiler can see all of stays in registers, where the stage's own values would be
        stored and read back around every store into the ring. No other call may come between the two. */
    Window running() const noexcept { return window; }
    void keep (const Window& w) noexcept { window = w; }

    bool isOn() const noexcept { return window.isOn(); }
    void forgetAhead() noexcept { window.forgetAhead(); }
    /** See Window::readAhead(). */
    int readAhead() const noexcept { return window.readAhead(); }

    /** See Window::next(). */
    template <typename Source>
    float next (int reach, Source&& gainAhead) noexcept { return window.next (reach, gainAhead); }

    /** See Window::fadeOut(). */
    float fadeOut (float gain) noexcept { return window.fadeOut (gain); }

private:
    std::vector<std::int64_t> ring;
    int longestHalfWidth = 0;
    Window window;
};
