#include "NoteLength.h"

#include <algorithm>

namespace
{
    constexpr std::array<double, NoteLength::kNumValues> kValueBeats { 0.125, 0.25, 0.5, 1.0, 2.0, 4.0, 8.0, 16.0 };

    // `rate` began at 1/8, the third note value.
    constexpr int kFirstLegacyValue = 2;
    constexpr int kNumLegacyValues = 4;
}

double NoteLength::beats() const noexcept
{
    // A triplet is written as before the dotted values came, so that its period keeps its bits.
    const auto scale = feel == Feel::triplet ? 2.0 / 3.0 : feel == Feel::dotted ? 1.5 : 1.0;
    return kValueBeats[(size_t) std::clamp (value, 0, kNumValues - 1)] * scale;
}

NoteLength NoteLength::fromChoices (float valueIndex, float feelIndex) noexcept
{
    // Casting a float out of the int range is undefined: clamped as floats first (NaN takes the lowest choice).
    const auto index = [] (float x, int count)
    {
        return x >= 0.0f ? (int) std::min (x, (float) (count - 1)) : 0;
    };

    return { index (valueIndex, kNumValues), (Feel) index (feelIndex, kNumFeels) };
}

NoteLength NoteLength::fromLegacy (float rate, float triplet) noexcept
{
    const auto index = rate >= 0.0f ? (int) std::min (rate, (float) (kNumLegacyValues - 1)) : 0;
    return { kFirstLegacyValue + index, triplet > 0.5f ? Feel::triplet : Feel::plain };
}
