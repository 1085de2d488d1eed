#pragma once

#include "BankSnapshot.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>

/** The sixteen presets of one instance with their own edits, the active curve and the selection.

    Every curve enters through sanitizeCurve. Every change of the active curve is handed to the engine's gain
    table through the callback, under the lock, so rebuilds are serialised with the curves they come from.
    Never called from the audio thread. */
class PresetBank
{
public:
    static constexpr int kCurrentPreset = -2;
    static constexpr int kNoPreset = -1;

    using ActiveCurveListener = std::function<void (const Curve&)>;

    /** Installs the factory shapes and makes preset 0 active. */
    explicit PresetBank (ActiveCurveListener onActiveCurveChanged);

    void setCurve (const Curve& curve, int presetIndex);
    Curve getActiveCurve() const;
    Curve getBankCurve (int index) const;
    void selectPreset (int index);
    void resetCurrentPreset();
    bool isPresetModified (int index) const;
    BankSnapshot getBankSnapshot() const;
    void applyBankSnapshot (const BankSnapshot& snapshot);

    int getCurrentPreset() const noexcept { return currentPreset.load(); }

    /** Held by the state writer so that curves, selection and flags form one picture. */
    juce::CriticalSection& getLock() const noexcept { return curveLock; }

private:
    ActiveCurveListener activeCurveChanged;
    mutable juce::CriticalSection curveLock;
    std::array<Curve, kNumPresets> bank {};
    Curve activeCurve = makeDefaultCurve();
    std::atomic<int> currentPreset { 0 };
};
