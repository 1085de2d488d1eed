/*
 * Builds repeatable random sequences of PresetBank changes and predicts their outcome. makePlan
 * draws the changes, perform carries each one out on a real bank, and BankModel::apply plays the
 * same change on plain level indices, so the two can be compared after each step.
 * installFlatLevels has to run first, because it brings the bank and the model to the same
 * starting state.
 */
#pragma once

#include "support/TestCurves.h"

#include "curves/PresetBank.h"

#include <array>
#include <random>
#include <vector>

// Bank changes made only of flat curves, and a model of what the bank holds after each of them. Every curve
// handed over is flat at one of these levels, so anything else seen anywhere (a slot, a table entry, an output
// sample) can only come from a torn copy.
constexpr int kNumLevels = 16;

// Index 0 gives 0.05 and index 15 gives 0.8, so the sixteen levels are distinct and stay between 0
// and 1.
inline float levelOf (int index)
{
    return 0.05f * (float) (index + 1);
}

inline bool isAllowedFlatCurve (const Curve& curve)
{
    for (int i = 0; i < kNumLevels; ++i)
        if (curvesEqual (curve, makeFlatCurve (levelOf (i))))
            return true;

    return false;
}

// makePlan casts a number from 0 to 7 to this type, so a new kind also needs a wider range there.
enum class BankChangeKind
{
    editSelected,
    editSlot,
    select,
    snapshot,
    snapshotForNoPreset,
    curveForNoPreset,
    badCurve,
    badSnapshot
};

struct BankChange
{
    BankChangeKind kind;
    int slot;
    int level;
};

inline BankSnapshot snapshotFor (const BankChange& change)
{
    BankSnapshot snapshot;

    // With level 3, slot 0 gets level 4 and slot 12 wraps round to level 0. BankModel::apply
    // repeats this formula and must change with it.
    for (size_t i = 0; i < snapshot.curves.size(); ++i)
        snapshot.curves[i] = makeFlatCurve (levelOf ((change.level + (int) i + 1) % kNumLevels));

    snapshot.activeCurve = makeFlatCurve (levelOf (change.level));
    snapshot.presetIndex = change.kind == BankChangeKind::snapshotForNoPreset ? PresetBank::kNoPreset : change.slot;

    // One point is too few for a valid curve, so the bank has to refuse the whole snapshot, good
    // slots included.
    if (change.kind == BankChangeKind::badSnapshot)
        snapshot.curves[(size_t) change.slot] = makeCurve ({ { 0.0f, levelOf (change.level) } });

    return snapshot;
}

inline void perform (PresetBank& bank, const BankChange& change)
{
    const auto flat = makeFlatCurve (levelOf (change.level));

    switch (change.kind)
    {
        case BankChangeKind::editSelected:     bank.setCurve (flat, PresetBank::kCurrentPreset); break;
        case BankChangeKind::editSlot:         bank.setCurve (flat, change.slot); break;
        case BankChangeKind::select:           bank.selectPreset (change.slot); break;
        // 20 lies past the last slot, which makes the curve active with no preset selected.
        case BankChangeKind::curveForNoPreset: bank.setCurve (flat, 20); break;
        case BankChangeKind::badCurve:         bank.setCurve (makeCurve ({ { 0.0f, flat.points[0].y } }), change.slot); break;
        case BankChangeKind::snapshot:
        case BankChangeKind::snapshotForNoPreset:
        case BankChangeKind::badSnapshot:      bank.applyBankSnapshot (snapshotFor (change)); break;
    }
}

/** What the bank should hold, in levels, after each change. */
struct BankModel
{
    std::array<int, kNumPresets> slots {};
    int active = 0;
    int preset = 0;

    /** Returns whether the change installs a new gain table. */
    bool apply (const BankChange& change)
    {
        switch (change.kind)
        {
            case BankChangeKind::editSelected:
                active = change.level;
                // Relies on kNoPreset being negative: an edit with nothing selected then changes
                // the active curve and no slot.
                if (preset >= 0)
                    slots[(size_t) preset] = change.level;
                return true;
            case BankChangeKind::editSlot:
                preset = change.slot;
                slots[(size_t) preset] = change.level;
                active = change.level;
                return true;
            case BankChangeKind::select:
                preset = change.slot;
                active = slots[(size_t) preset];
                return true;
            case BankChangeKind::snapshot:
            case BankChangeKind::snapshotForNoPreset:
            {
                const auto snapshot = snapshotFor (change);
                for (size_t i = 0; i < slots.size(); ++i)
                    slots[i] = (change.level + (int) i + 1) % kNumLevels;
                preset = snapshot.presetIndex;
                active = change.level;
                // The active curve replaces the selected slot's own one from the snapshot: level 3
                // into preset 0 leaves slot 0 at 3, not 4.
                if (preset >= 0)
                    slots[(size_t) preset] = active;
                return true;
            }
            case BankChangeKind::curveForNoPreset:
                active = change.level;
                preset = PresetBank::kNoPreset;
                return true;
            case BankChangeKind::badCurve:
            case BankChangeKind::badSnapshot:
                return false;
        }

        return false;
    }
};

inline std::vector<BankChange> makePlan (int length, unsigned int seed)
{
    std::mt19937 random (seed);
    std::uniform_int_distribution<int> kinds (0, 7);
    std::uniform_int_distribution<int> indices (0, kNumPresets - 1);
    std::vector<BankChange> plan;

    // The braces fix the order of the draws: kind, slot, level. The same seed therefore gives the
    // same plan with the same standard library.
    for (int i = 0; i < length; ++i)
        plan.push_back ({ (BankChangeKind) kinds (random), indices (random), indices (random) % kNumLevels });

    return plan;
}

/** Fills every slot with its own flat level and selects preset 0. */
inline BankModel installFlatLevels (PresetBank& bank)
{
    BankModel model;

    for (int i = 0; i < kNumPresets; ++i)
    {
        bank.setCurve (makeFlatCurve (levelOf (i % kNumLevels)), i);
        model.slots[(size_t) i] = i % kNumLevels;
    }

    // Each setCurve above also selected its slot, leaving the last one active. Selecting 0 brings
    // the bank to the model's defaults, preset 0 at level 0.
    bank.selectPreset (0);
    return model;
}
