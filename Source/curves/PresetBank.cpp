/*
 * Routes changes of the active curve through setCurve, which checks the curve, stores it with the
 * selection and calls the listener while curveLock is held. selectPreset, resetCurrentPreset and
 * applyBankSnapshot take the lock first and call setCurve inside it, which works because the JUCE
 * critical section is re-entrant. Editing a selected preset therefore writes straight into its
 * bank slot.
 */
#include "PresetBank.h"

PresetBank::PresetBank (ActiveCurveListener onActiveCurveChanged)
    : activeCurveChanged (std::move (onActiveCurveChanged))
{
    for (int i = 0; i < kNumPresets; ++i)
        bank[(size_t) i] = factoryShape (i);

    // The listener already runs here, during construction, so whatever it touches must exist
    // before the bank does.
    setCurve (bank[0], 0);
}

void PresetBank::setCurve (const Curve& curve, int presetIndex)
{
    Curve clean;

    if (! sanitizeCurve (curve, clean))
        return;

    const juce::ScopedLock lock (curveLock);

    // Resolved before the range check, where -2 would otherwise count as no preset, and under the
    // lock so that the selection cannot move before the slot is written.
    if (presetIndex == kCurrentPreset)
        presetIndex = currentPreset.load();

    activeCurve = clean;

    if (presetIndex < 0 || presetIndex >= kNumPresets)
    {
        currentPreset.exchange (kNoPreset);
    }
    else
    {
        currentPreset.exchange (presetIndex);
        bank[(size_t) presetIndex] = clean;
    }

    if (activeCurveChanged != nullptr)
        activeCurveChanged (clean);
}

Curve PresetBank::getActiveCurve() const
{
    const juce::ScopedLock lock (curveLock);
    return activeCurve;
}

Curve PresetBank::getBankCurve (int index) const
{
    const juce::ScopedLock lock (curveLock);
    return bank[(size_t) juce::jlimit (0, kNumPresets - 1, index)];
}

void PresetBank::selectPreset (int index)
{
    index = juce::jlimit (0, kNumPresets - 1, index);

    // Held from the read to the write, so an edit of that slot landing in between is not overwritten.
    const juce::ScopedLock lock (curveLock);
    setCurve (getBankCurve (index), index);
}

void PresetBank::resetCurrentPreset()
{
    // Held so that the preset reset is the one still selected when its slot is written.
    const juce::ScopedLock lock (curveLock);
    const auto preset = currentPreset.load();

    if (preset >= 0 && preset < kNumPresets)
        setCurve (factoryShape (preset), preset);
}

bool PresetBank::isPresetModified (int index) const
{
    if (index < 0 || index >= kNumPresets)
        return false;

    const juce::ScopedLock lock (curveLock);
    return ! curvesEqual (bank[(size_t) index], factoryShape (index));
}

BankSnapshot PresetBank::getBankSnapshot() const
{
    const juce::ScopedLock lock (curveLock);
    BankSnapshot snapshot;
    snapshot.curves = bank;
    snapshot.activeCurve = activeCurve;
    snapshot.presetIndex = currentPreset.load();
    return snapshot;
}

void PresetBank::applyBankSnapshot (const BankSnapshot& snapshot)
{
    // Everything is checked into local copies first, so one unusable curve leaves the whole bank
    // as it was.
    std::array<Curve, kNumPresets> clean;

    for (size_t i = 0; i < clean.size(); ++i)
        if (! sanitizeCurve (snapshot.curves[i], clean[i]))
            return;

    Curve active;

    if (! sanitizeCurve (snapshot.activeCurve, active))
        return;

    const juce::ScopedLock lock (curveLock);
    bank = clean;
    // This also writes the active curve over the restored slot that presetIndex names.
    setCurve (active, snapshot.presetIndex);
}
