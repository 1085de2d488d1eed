/*
 * Synthesises the kick audio and builds the edited curve. One fixed list of onsets feeds both the
 * region's own samples and the timeline render, which differ only in length and in the offset
 * added to each onset.
 */
#include "DawScene.h"

#include <cmath>

namespace
{
    constexpr float kKickPeak = 0.9f;
    constexpr double kKickDecaySeconds = 0.02;
    constexpr double kKickSeconds = 0.2;

    void addKick (std::vector<float>& signal, int start)
    {
        const auto decay = kKickDecaySeconds * DawScene::kSampleRate;
        const auto length = (int) (kKickSeconds * DawScene::kSampleRate);

        // Samples outside the signal are dropped, so a thump may start before it or run past its
        // end.
        for (int i = 0; i < length; ++i)
            if (start + i >= 0 && start + i < (int) signal.size())
                signal[(size_t) (start + i)] += kKickPeak * (float) std::exp (-i / decay);
    }
}

const std::vector<int>& DawScene::onsets()
{
    static const std::vector<int> positions { 14321, 41777, 70003, 97531, 126017, 152345, 181111, 208888 };
    return positions;
}

std::vector<float> DawScene::kickRegion()
{
    return kicksOnTimeline (0, kLength - kKickRegionStart);
}

std::vector<float> DawScene::kicksOnTimeline (int regionStart, int length)
{
    std::vector<float> signal ((size_t) length, 0.0f);

    // With regionStart 0 the first onset, 14321, lands at 9521, its place inside the region.
    for (const auto onset : onsets())
        addKick (signal, onset - kKickRegionStart + regionStart);

    return signal;
}

Curve DawScene::editedCurve()
{
    auto curve = makeDefaultCurve();
    // Emptied first, so the points below replace the default ones instead of following them.
    curve.count = 0;

    for (const auto& p : { CurvePoint { 0.0f, 0.3f }, CurvePoint { 0.05f, 0.2f }, CurvePoint { 0.3f, 0.2f, 0.5f },
                           CurvePoint { 0.45f, 1.0f }, CurvePoint { 0.9975f, 1.0f }, CurvePoint { 1.0f, 0.3f } })
        curve.points[(size_t) curve.count++] = p;

    return curve;
}
