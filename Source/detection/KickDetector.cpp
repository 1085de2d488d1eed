#include "KickDetector.h"

namespace
{
    // How the band's level decays, how long after a kick no other one counts, and how far back its rise is judged.
    constexpr double kReleaseSeconds = 0.05;
    constexpr double kHoldSeconds = 0.04;
    constexpr double kRiseSeconds = 0.01;
    constexpr float kRiseRatio = 2.0f;
    constexpr float kRearmRatio = 0.5f;

    // An attack of the whole sidechain: a step twice as loud as anything in the 3 ms before the last 2 ms.
    constexpr double kFloorSeconds = 0.003;
    constexpr double kGapSeconds = 0.002;
    constexpr float kAttackRatio = 2.0f;
    constexpr float kQuietLevel = 0.001f;
    constexpr double kAttackWindowSeconds = 0.014;

    // The band above the kick's, as multiples of the focus, and how much of its level counts against the kick's.
    constexpr double kAboveBottom = 2.5;
    constexpr double kAboveTop = 8.0;
    constexpr float kAboveWeight = 0.4f;
    constexpr float kBandGain = 4.0f;

    int stepsFor (double seconds, double stepRate, int most) noexcept
    {
        return std::clamp ((int) std::lround (seconds * stepRate), 1, most);
    }
}

KickDetector::KickDetector() noexcept
{
    prepare (48000.0);
}

void KickDetector::prepare (double newSampleRate) noexcept
{
    sampleRate = newSampleRate > 0.0 ? newSampleRate : 48000.0;
    const auto stepRate = sampleRate / kFactor;
    release = (float) std::exp (-1.0 / (stepRate * kReleaseSeconds));
    holdSteps = stepsFor (kHoldSeconds, stepRate, std::numeric_limits<int>::max());
    bandSteps = stepsFor (kRiseSeconds, stepRate, kMaxSteps);
    floorSteps = stepsFor (kFloorSeconds, stepRate, kMaxSteps / 2);
    gapSteps = stepsFor (kGapSeconds, stepRate, kMaxSteps / 2);
    attackSteps = stepsFor (kAttackWindowSeconds, stepRate, std::numeric_limits<int>::max());
    attackWindow = attackSteps * kFactor;
    tune();
    reset();
}

void KickDetector::reset() noexcept
{
    for (auto* f : { &highPass, &lowPass1, &lowPass2, &aboveHigh1, &aboveHigh2, &aboveLow1, &aboveLow2 })
        f->reset();

    sum = 0.0f;
    peak = 0.0f;
    phase = 0;
    bandLevel = 0.0f;
    rawBandLevel = 0.0f;
    firingLevel = 0.0f;
    aboveLevel = 0.0f;
    kickLevel = 0.0f;
    armed = true;
    stepsSinceKick = std::numeric_limits<int>::max();
    bandHistory.fill (0.0f);
    bandIndex = 0;
    peakHistory.fill (0.0f);
    peakIndex = 0;
    floorFirst = 0;
    floorCount = 0;
    stepCount = 0;
    stepsSinceAttack = std::numeric_limits<int>::max();
}

void KickDetector::setFocus (float hz) noexcept
{
    // Tuning is worked out only when the focus moves.
    if (! std::isfinite (hz) || ! (hz < focusHz || hz > focusHz))
        return;

    focusHz = hz;
    tune();
}

void KickDetector::tune() noexcept
{
    const auto stepRate = sampleRate / kFactor;
    const auto top = std::clamp ((double) focusHz, 20.0, 0.4 * stepRate);
    const auto bottom = std::max (10.0, top * 0.25);

    highPass.design (bottom, stepRate, false);
    lowPass1.design (top, stepRate, true);
    lowPass2.design (top, stepRate, true);

    const auto aboveBottom = std::min (top * kAboveBottom, 0.4 * stepRate);
    const auto aboveTop = std::min (top * kAboveTop, 0.45 * stepRate);
    aboveHigh1.design (aboveBottom, stepRate, false);
    aboveHigh2.design (aboveBottom, stepRate, false);
    aboveLow1.design (aboveTop, stepRate, true);
    aboveLow2.design (aboveTop, stepRate, true);
}

bool KickDetector::tick() noexcept
{
    const auto x = sum * (1.0f / (float) kFactor);
    const auto stepPeak = peak;
    sum = 0.0f;
    peak = 0.0f;
    phase = 0;

    // An attack of the whole sidechain: this step rises clearly out of the steps before the last few. The step that
    // moves into their window drops the peaks it reaches, and the oldest leaves once it is out of the window.
    const auto size = (int) peakHistory.size();
    const auto entering = peakHistory[(size_t) ((peakIndex - gapSteps + size) % size)];

    if (floorCount > 0 && stepCount - floorEntered[(size_t) floorFirst] >= (std::uint32_t) floorSteps)
    {
        floorFirst = (floorFirst + 1) % size;
        --floorCount;
    }

    while (floorCount > 0 && floorPeaks[(size_t) ((floorFirst + floorCount - 1) % size)] <= entering)
        --floorCount;

    const auto slot = (size_t) ((floorFirst + floorCount) % size);
    floorPeaks[slot] = entering;
    floorEntered[slot] = stepCount++;
    ++floorCount;
    const auto floor = floorPeaks[(size_t) floorFirst];

    peakIndex = (peakIndex + 1) % size;
    peakHistory[(size_t) peakIndex] = stepPeak;

    if (stepsSinceAttack < std::numeric_limits<int>::max())
        ++stepsSinceAttack;

    if (stepPeak >= std::max (kAttackRatio * floor, kQuietLevel))
        stepsSinceAttack = 0;

    // The kick's band and its level.
    const auto band = lowPass2.run (lowPass1.run (highPass.run (x)));
    const auto above = aboveLow2.run (aboveLow1.run (aboveHigh2.run (aboveHigh1.run (x))));
    rawBandLevel = std::max (std::abs (band), rawBandLevel * release);
    aboveLevel = std::max (std::abs (above), aboveLevel * release);
    // What the band has beyond what a snare or a tom would bring into it with its own upper band, brought up to about
    // the level of the whole kick, so that thresholds mean what they meant without the focus.
    bandLevel = kBandGain * std::max (0.0f, rawBandLevel - kAboveWeight * aboveLevel);

    if (! std::isfinite (bandLevel))
    {
        reset();
        return false;
    }

    const auto before = bandHistory[(size_t) bandIndex];
    bandHistory[(size_t) bandIndex] = bandLevel;
    bandIndex = bandIndex + 1 < bandSteps ? bandIndex + 1 : 0;

    if (stepsSinceKick < std::numeric_limits<int>::max())
        ++stepsSinceKick;

    if (stepsSinceKick < holdSteps)
        kickLevel = std::max (kickLevel, bandLevel);

    if (bandLevel < kRearmRatio * kickLevel || bandLevel < kRearmRatio * thresholdGain)
        armed = true;

    const auto rising = bandLevel >= kRiseRatio * before && stepsSinceAttack <= attackSteps;
    firingLevel = rising ? bandLevel : 0.0f;
    const auto hit = stepsSinceKick >= holdSteps && armed && bandLevel >= thresholdGain && rising;

    if (hit)
    {
        armed = false;
        stepsSinceKick = 0;
        kickLevel = bandLevel;
    }

    return hit;
}
