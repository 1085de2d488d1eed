/*
 * Checks PresetBank through a real MarluneProcessor: what edits, selections, resets and snapshots
 * do to the slots, the active curve, the selected index and the gain table. Tests of accepted
 * changes compare the bank's getters with the expected curves, often with expectTableFollows for
 * the table's contents. For changes that must be refused, a snapshot and the table version are
 * taken first and handed to expectBankUnchangedSince. Each TEST_F gets its own fixture, so it
 * starts from the factory shapes with preset 0 selected.
 */
#include "support/TestCurves.h"

#include "plugin/MarluneProcessor.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace
{
    /** A factory shape with its second point lowered: still valid, and no longer the factory shape. */
    Curve editedShape (int index, float level = 0.5f)
    {
        auto curve = factoryShape (index);
        curve.points[1].y = level;
        return curve;
    }

    // Slot levels rise by 0.01: from 0.1, slot 0 is at 0.10 and slot 15 at 0.25. The active
    // curve's 0.95 matches none of them, so a test can tell which curve ended up where.
    BankSnapshot snapshotOfFlatCurves (float firstLevel, int presetIndex)
    {
        BankSnapshot snapshot;

        for (size_t i = 0; i < snapshot.curves.size(); ++i)
            snapshot.curves[i] = makeFlatCurve (firstLevel + 0.01f * (float) i);

        snapshot.activeCurve = makeFlatCurve (0.95f);
        snapshot.presetIndex = presetIndex;
        return snapshot;
    }

    class PresetBankTest : public testing::Test
    {
    protected:
        // Must stay above bank and table: members are built in order of declaration, and both
        // references come from the processor.
        MarluneProcessor processor;
        PresetBank& bank = processor.getPresetBank();
        const GainTable& table = processor.getGainTable();

        /** The engine's table must be the active curve sampled at i/4096. */
        void expectTableFollows (const Curve& curve) const
        {
            // Entry 1024 is position 0.25 and entry 4096 is position 1. A failed ASSERT leaves
            // only this helper, so the calling test carries on.
            for (int i = 0; i < kGainTableSize; ++i)
            {
                const auto expected = evaluateCurve (curve, (float) i / 4096.0f);
                ASSERT_TRUE (std::equal_to<float>() (table.entry (i), expected)) << "entry " << i;
            }
        }

        // A refused change must not rebuild the table either, which the unchanged version shows.
        // Both arguments have to be taken before the change.
        void expectBankUnchangedSince (const BankSnapshot& before, int versionBefore) const
        {
            EXPECT_TRUE (snapshotsEqual (bank.getBankSnapshot(), before));
            EXPECT_EQ (bank.getCurrentPreset(), before.presetIndex);
            EXPECT_EQ (table.getVersion(), versionBefore);
        }
    };

    TEST_F (PresetBankTest, FreshInstanceStartsOnClassicOneWithNothingEdited)
    {
        EXPECT_EQ (bank.getCurrentPreset(), 0);
        EXPECT_TRUE (curvesEqual (bank.getActiveCurve(), factoryShape (0)));

        for (int i = 0; i < kNumPresets; ++i)
        {
            EXPECT_FALSE (bank.isPresetModified (i)) << i;
            EXPECT_TRUE (curvesEqual (bank.getBankCurve (i), factoryShape (i))) << i;
        }

        EXPECT_TRUE (std::equal_to<float>() (table.entry (0), 0.12f));
        EXPECT_TRUE (std::equal_to<float>() (table.entry (4096), 0.12f));
        EXPECT_GE (table.getVersion(), 1);
        expectTableFollows (factoryShape (0));

        const auto snapshot = bank.getBankSnapshot();
        EXPECT_EQ (snapshot.presetIndex, 0);
        EXPECT_TRUE (curvesEqual (snapshot.activeCurve, factoryShape (0)));

        for (int i = 0; i < kNumPresets; ++i)
            EXPECT_TRUE (curvesEqual (snapshot.curves[(size_t) i], factoryShape (i))) << i;
    }

    TEST (BankSnapshot, StartsWithDefaultCurvesAndPresetZero)
    {
        const BankSnapshot snapshot;
        EXPECT_EQ (snapshot.presetIndex, 0);
        EXPECT_TRUE (curvesEqual (snapshot.activeCurve, makeDefaultCurve()));

        for (const auto& curve : snapshot.curves)
            EXPECT_TRUE (curvesEqual (curve, makeDefaultCurve()));
    }

    TEST_F (PresetBankTest, EditsAreKeptAcrossPresetSwitches)
    {
        bank.selectPreset (3);
        // kCurrentPreset writes to the active curve and to slot 3 together, which is why the edit
        // is still there after the visit to preset 7.
        bank.setCurve (editedShape (3), PresetBank::kCurrentPreset);
        bank.selectPreset (7);

        EXPECT_EQ (bank.getCurrentPreset(), 7);
        EXPECT_TRUE (curvesEqual (bank.getActiveCurve(), factoryShape (7)));
        expectTableFollows (factoryShape (7));

        bank.selectPreset (3);

        EXPECT_EQ (bank.getCurrentPreset(), 3);
        EXPECT_TRUE (curvesEqual (bank.getActiveCurve(), editedShape (3)));
        EXPECT_TRUE (curvesEqual (bank.getBankCurve (3), editedShape (3)));
        EXPECT_TRUE (bank.isPresetModified (3));
        EXPECT_FALSE (bank.isPresetModified (7));
        expectTableFollows (editedShape (3));
    }

    TEST_F (PresetBankTest, EveryAcceptedChangeRebuildsTheTableOnce)
    {
        struct Step
        {
            std::string name;
            std::function<void()> change;
            Curve active;
        };

        // The steps run in this order on one bank and build on each other: the reset expects
        // factory shape 12 because the edit before it selected slot 12. Selecting preset 9 again
        // still counts as a change, with its own rebuild.
        const std::vector<Step> steps {
            { "edit", [this] { bank.setCurve (editedShape (0), PresetBank::kCurrentPreset); }, editedShape (0) },
            { "select", [this] { bank.selectPreset (9); }, factoryShape (9) },
            { "select the same preset", [this] { bank.selectPreset (9); }, factoryShape (9) },
            { "edit another slot", [this] { bank.setCurve (editedShape (12), 12); }, editedShape (12) },
            { "reset", [this] { bank.resetCurrentPreset(); }, factoryShape (12) },
            { "snapshot", [this] { bank.applyBankSnapshot (snapshotOfFlatCurves (0.1f, 2)); }, makeFlatCurve (0.95f) },
        };

        for (const auto& step : steps)
        {
            SCOPED_TRACE (step.name);
            const auto version = table.getVersion();
            step.change();
            EXPECT_EQ (table.getVersion(), version + 1);
            EXPECT_TRUE (curvesEqual (bank.getActiveCurve(), step.active));
            expectTableFollows (step.active);
        }
    }

    TEST_F (PresetBankTest, InvalidCurvesChangeNothingNotEvenTheTableVersion)
    {
        auto withNaN = editedShape (3);
        withNaN.points[2].bend = std::numeric_limits<float>::quiet_NaN();
        auto tooClose = editedShape (3);
        tooClose.points[2].x = tooClose.points[1].x + 0.0005f;
        auto tooMany = editedShape (3);
        // Only the count goes past the limit; no point is added. The bank therefore has to check
        // the count before it walks the points.
        tooMany.count = kMaxCurvePoints + 1;

        const std::vector<std::pair<std::string, Curve>> invalid {
            { "no points", makeDefaultCurve() },
            { "one point", makeCurve ({ { 0.0f, 0.5f } }) },
            { "33 points", tooMany },
            { "a NaN bend", withNaN },
            { "points 0.0005 apart", tooClose },
        };

        bank.selectPreset (3);
        // Level 0.25 sets the stored curve apart from the invalid ones made from editedShape (3)
        // at 0.5, so a partly copied curve would show.
        bank.setCurve (editedShape (3, 0.25f), 3);
        const auto before = bank.getBankSnapshot();
        const auto version = table.getVersion();

        for (const auto& [name, curve] : invalid)
        {
            // With a valid curve, 8 would move the selection and 20 would clear it. An invalid
            // curve must do neither, so the helper checks the selected index too.
            for (const auto index : { PresetBank::kCurrentPreset, PresetBank::kNoPreset, 3, 8, 20 })
            {
                SCOPED_TRACE (name + " into " + std::to_string (index));
                bank.setCurve (curve, index);
                expectBankUnchangedSince (before, version);
            }
        }

        expectTableFollows (editedShape (3, 0.25f));
    }

    TEST_F (PresetBankTest, IndicesOutsideTheBankAreClampedOrRefused)
    {
        // Edited end slots: an index clamped where it should be refused would read as modified.
        bank.setCurve (editedShape (0), 0);
        bank.setCurve (editedShape (15), 15);

        // Two rules for the same index: isPresetModified refuses it with false, getBankCurve
        // clamps it. So -2 reads slot 0 and 16 reads slot 15.
        for (const auto index : { -1, -2, -100, INT_MIN, 16, 100, INT_MAX })
        {
            SCOPED_TRACE (index);
            EXPECT_FALSE (bank.isPresetModified (index));
            EXPECT_TRUE (curvesEqual (bank.getBankCurve (index), index < 0 ? editedShape (0) : editedShape (15)));
        }

        // selectPreset clamps as well: -3 selects 0 and 42 selects 15. Slot 15 is selected at this
        // point, so both calls have to move the selection.
        bank.selectPreset (-3);
        EXPECT_EQ (bank.getCurrentPreset(), 0);
        EXPECT_TRUE (curvesEqual (bank.getActiveCurve(), editedShape (0)));

        bank.selectPreset (42);
        EXPECT_EQ (bank.getCurrentPreset(), 15);
        EXPECT_TRUE (curvesEqual (bank.getActiveCurve(), editedShape (15)));
    }

    TEST_F (PresetBankTest, ACurveForNoPresetBecomesActiveAndLeavesTheBankAlone)
    {
        // Unlike selectPreset, setCurve does not clamp an outside index: 16 deselects the preset
        // rather than writing to slot 15.
        for (const auto index : { PresetBank::kNoPreset, -7, 16, 20, INT_MAX, INT_MIN })
        {
            SCOPED_TRACE (index);
            bank.selectPreset (5);
            bank.setCurve (editedShape (5), 5);
            const auto bankBefore = bank.getBankSnapshot().curves;

            const auto loose = makeFlatCurve (0.4f);
            bank.setCurve (loose, index);
            EXPECT_EQ (bank.getCurrentPreset(), PresetBank::kNoPreset);
            EXPECT_TRUE (curvesEqual (bank.getActiveCurve(), loose));
            expectTableFollows (loose);

            const auto other = makeFlatCurve (0.6f);
            // With nothing selected, kCurrentPreset replaces the active curve only; no slot may
            // receive it.
            bank.setCurve (other, PresetBank::kCurrentPreset);
            EXPECT_EQ (bank.getCurrentPreset(), PresetBank::kNoPreset);
            EXPECT_TRUE (curvesEqual (bank.getActiveCurve(), other));

            const auto version = table.getVersion();
            bank.resetCurrentPreset();
            EXPECT_EQ (table.getVersion(), version) << "reset with no preset selected must do nothing";
            EXPECT_TRUE (curvesEqual (bank.getActiveCurve(), other));

            const auto after = bank.getBankSnapshot();
            EXPECT_EQ (after.presetIndex, PresetBank::kNoPreset);

            for (size_t i = 0; i < bankBefore.size(); ++i)
                EXPECT_TRUE (curvesEqual (after.curves[i], bankBefore[i])) << "slot " << i;

            bank.selectPreset (5);
            EXPECT_EQ (bank.getCurrentPreset(), 5);
            EXPECT_TRUE (curvesEqual (bank.getActiveCurve(), editedShape (5)));
        }
    }

    TEST_F (PresetBankTest, ResetRestoresOnlyTheSelectedPreset)
    {
        bank.setCurve (editedShape (2), 2);
        bank.setCurve (editedShape (9), 9);
        // Slot 5 comes last because setting a slot also selects it, and the reset acts on the
        // selected one.
        bank.setCurve (editedShape (5), 5);

        bank.resetCurrentPreset();

        EXPECT_EQ (bank.getCurrentPreset(), 5);
        EXPECT_TRUE (curvesEqual (bank.getActiveCurve(), factoryShape (5)));
        EXPECT_FALSE (bank.isPresetModified (5));
        EXPECT_TRUE (bank.isPresetModified (2));
        EXPECT_TRUE (bank.isPresetModified (9));
        EXPECT_TRUE (curvesEqual (bank.getBankCurve (2), editedShape (2)));
        EXPECT_TRUE (curvesEqual (bank.getBankCurve (9), editedShape (9)));
        expectTableFollows (factoryShape (5));
    }

    TEST_F (PresetBankTest, OneFloatStepOffAFactoryNumberCountsAsEdited)
    {
        struct Case
        {
            std::string what;
            size_t point;
            float CurvePoint::* field;
        };

        // None of these values may be 0, since std::nextafter from 0 toward 0 returns 0 and the
        // curve would stay unedited.
        const std::vector<Case> cases {
            { "first level", 0, &CurvePoint::y },
            { "a fraction position", 1, &CurvePoint::x },
            { "the -0.85999995 bend", 3, &CurvePoint::bend },
        };

        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.what);
            auto nearly = factoryShape (4);
            auto& value = nearly.points[c.point].*(c.field);
            // This is the smallest change a float can make, so isPresetModified has to compare
            // without a tolerance. Stepping toward 0 never makes a value larger in size, whatever
            // its sign.
            value = std::nextafter (value, 0.0f);

            bank.setCurve (nearly, 4);
            EXPECT_TRUE (bank.isPresetModified (4));

            // Putting the exact factory numbers back clears the mark: modified means different
            // from the factory shape now, not touched at some time.
            bank.setCurve (factoryShape (4), 4);
            EXPECT_FALSE (bank.isPresetModified (4));
        }
    }

    TEST_F (PresetBankTest, ASnapshotWithOneBadCurveIsDroppedWhole)
    {
        bank.setCurve (editedShape (6), 6);
        const auto before = bank.getBankSnapshot();
        const auto version = table.getVersion();

        // -1 stands for the active curve. With slot 15 bad, a bank that stored curves while still
        // checking them would have replaced fifteen slots before meeting it.
        for (const auto bad : { 0, 7, 15, -1 })
        {
            SCOPED_TRACE (bad < 0 ? std::string ("active curve") : "slot " + std::to_string (bad));
            auto snapshot = snapshotOfFlatCurves (0.1f, 2);
            auto& target = bad < 0 ? snapshot.activeCurve : snapshot.curves[(size_t) bad];
            target = makeCurve ({ { 0.0f, 0.5f } });

            bank.applyBankSnapshot (snapshot);
            expectBankUnchangedSince (before, version);
        }

        auto withInfinity = snapshotOfFlatCurves (0.1f, 2);
        // Infinity is refused, not limited to 1 as the finite 1.7 is in
        // SnapshotCurvesAreCleanedOnTheWayIn.
        withInfinity.curves[11].points[1].y = std::numeric_limits<float>::infinity();
        bank.applyBankSnapshot (withInfinity);
        expectBankUnchangedSince (before, version);
    }

    TEST_F (PresetBankTest, ASnapshotRestoresEverythingAndItsActiveCurveWinsOverItsSlot)
    {
        // Slot 2 arrives at 0.12 while the active curve is at 0.95, so afterwards slot 2 must read
        // 0.95.
        const auto snapshot = snapshotOfFlatCurves (0.1f, 2);
        bank.applyBankSnapshot (snapshot);

        EXPECT_EQ (bank.getCurrentPreset(), 2);
        EXPECT_TRUE (curvesEqual (bank.getActiveCurve(), snapshot.activeCurve));
        EXPECT_TRUE (curvesEqual (bank.getBankCurve (2), snapshot.activeCurve)) << "the active curve wins";
        expectTableFollows (snapshot.activeCurve);

        for (int i = 0; i < kNumPresets; ++i)
        {
            if (i != 2)
            {
                EXPECT_TRUE (curvesEqual (bank.getBankCurve (i), snapshot.curves[(size_t) i])) << i;
            }
        }
    }

    TEST_F (PresetBankTest, ASnapshotWithNoPresetTakesItsCurvesAndSelectsNothing)
    {
        const auto snapshot = snapshotOfFlatCurves (0.3f, PresetBank::kNoPreset);
        bank.applyBankSnapshot (snapshot);

        EXPECT_EQ (bank.getCurrentPreset(), PresetBank::kNoPreset);
        EXPECT_TRUE (curvesEqual (bank.getActiveCurve(), snapshot.activeCurve));

        // With no preset to write it to, the active 0.95 lands in no slot: all sixteen keep the
        // snapshot's 0.30 to 0.45.
        for (int i = 0; i < kNumPresets; ++i)
            EXPECT_TRUE (curvesEqual (bank.getBankCurve (i), snapshot.curves[(size_t) i])) << i;
    }

    TEST_F (PresetBankTest, SnapshotCurvesAreCleanedOnTheWayIn)
    {
        auto snapshot = snapshotOfFlatCurves (0.1f, 4);
        // The outer positions 0.3 and 0.8 move to 0 and 1, the level 1.7 is limited to 1 and the
        // bend -4 to -3. The last level, 0.0, becomes 1.0 because it takes the first point's
        // limited level.
        snapshot.curves[1] = makeCurve ({ { 0.3f, 1.7f }, { 0.5f, 0.2f, -4.0f }, { 0.8f, 0.0f } });
        snapshot.activeCurve = makeCurve ({ { 0.1f, 0.2f }, { 0.6f, 0.9f }, { 0.7f, 0.5f } });
        bank.applyBankSnapshot (snapshot);

        EXPECT_TRUE (curvesEqual (bank.getBankCurve (1),
                                  makeCurve ({ { 0.0f, 1.0f }, { 0.5f, 0.2f, -3.0f }, { 1.0f, 1.0f } })));
        const auto active = makeCurve ({ { 0.0f, 0.2f }, { 0.6f, 0.9f }, { 1.0f, 0.2f } });
        EXPECT_TRUE (curvesEqual (bank.getActiveCurve(), active));
        // Slot 4 is the selected preset, so it receives the active curve in its cleaned form, with
        // the last level at 0.2 instead of 0.5.
        EXPECT_TRUE (curvesEqual (bank.getBankCurve (4), active));
    }
}
