/*
 * Clicks through a real editor window and checks that the sixteen preset tiles agree with the
 * preset bank and the undo history. Tiles are looked up by preset index, which differs from their
 * place in the grid, and read through their properties, fields, tooltips and rendered pixels. No
 * message loop runs here, so a test that edits the bank directly calls the window's timerCallback
 * itself before it reads tile state or renders.
 */
#include "EditorRender.h"

#include "look/Palette.h"

namespace
{
    // Moves the second point of a copy of the factory shape. The shape needs at least two points,
    // and that point must not already sit at 0.35, or the copy would not count as edited.
    Curve editedCopyOf (int preset)
    {
        auto curve = factoryShape (preset);
        curve.points[1].y = 0.35f;
        return curve;
    }

    const juce::String kEdited = juce::String::fromUTF8 (" \xe2\x80\x94 edited in this instance");
}

TEST (PresetTiles, TheGridReadsInItsOwnOrder)
{
    EditorWindow window;
    const char* const topRow[] { "Classic 1", "Classic 2", "Rounded pump", "Soft pump",
                                 "Fast lift", "Tight kick", "Deep pocket", "Ducker" };
    const char* const bottomRow[] { "Late bloom", "Slow tide", "Short breath", "Smooth Ride",
                                    "Off Bass", "Smooth triangle", "Double dip", "Trance gate 1" };

    // Keyed by y first and x second, so walking the map reads the grid row by row from left to
    // right, whatever the preset indices are. This needs the tiles of a row to share exactly the
    // same y.
    std::map<std::pair<int, int>, juce::String> namesByPosition;

    for (int i = 0; i < kNumPresets; ++i)
    {
        auto& tile = window.tile (i);
        namesByPosition[{ tile.getY(), tile.getX() }] = tile.getTooltip();
    }

    // One iterator runs through both loops, eight names each, so the map must hold sixteen
    // entries, one distinct position per tile.
    auto name = namesByPosition.begin();

    for (const auto* expected : topRow)
        EXPECT_EQ ((name++)->second, expected);

    for (const auto* expected : bottomRow)
        EXPECT_EQ ((name++)->second, expected);
}

TEST (PresetTiles, AFreshInstanceHasOneActiveTileAndPlainNames)
{
    EditorWindow window;

    for (int i = 0; i < kNumPresets; ++i)
    {
        auto& tile = window.tile (i);
        EXPECT_EQ ((bool) tile.getProperties()["curveActive"], i == 0) << i;
        EXPECT_FALSE (tile.edited) << i;
        EXPECT_TRUE (curvesEqual (tile.curve, factoryShape (i))) << i;
        EXPECT_EQ (tile.getTooltip(), kFactoryShapeNames[(size_t) i]) << i;
        EXPECT_TRUE (tile.getButtonText().isEmpty());
    }
}

TEST (PresetTiles, AnEditShowsOnItsTileAndInItsTooltip)
{
    EditorWindow window;
    auto& bank = window.bank();
    window.clickCentreOf (window.tile (3));
    // kCurrentPreset puts the edit on the preset the click has just selected, here 3.
    bank.setCurve (editedCopyOf (3), PresetBank::kCurrentPreset);
    window.window().timerCallback();

    auto& tile = window.tile (3);
    EXPECT_TRUE (tile.edited);
    EXPECT_TRUE (curvesEqual (tile.curve, editedCopyOf (3)));
    EXPECT_EQ (tile.getTooltip(), "Fast lift" + kEdited);

    // No timerCallback follows this click: the tiles must show the new selection as soon as the
    // click has been handled.
    window.clickCentreOf (window.tile (7));
    EXPECT_FALSE ((bool) tile.getProperties()["curveActive"]);
    EXPECT_TRUE ((bool) window.tile (7).getProperties()["curveActive"]);
    EXPECT_EQ (tile.getTooltip(), "Fast lift" + kEdited) << "the edit stays with its preset";
    EXPECT_EQ (window.tile (7).getTooltip(), "Late bloom");
}

TEST (PresetTiles, AClickSelectsThePresetWithItsEditsAsOneUndoStep)
{
    EditorWindow window;
    auto& bank = window.bank();
    bank.setCurve (editedCopyOf (6), 6);
    // Preset 0 has to be the selected one before the click, because the undo at the end must lead
    // back to it.
    bank.selectPreset (0);
    window.automate (ParameterIds::amount, 55.0f);

    window.clickCentreOf (window.tile (6));
    EXPECT_EQ (bank.getCurrentPreset(), 6);
    EXPECT_TRUE (curvesEqual (bank.getActiveCurve(), editedCopyOf (6)));
    // Exactly one step: the direct bank calls and the automation above must leave no steps of
    // their own.
    EXPECT_EQ (window.history().getNumUndoSteps(), 1u);
    EXPECT_FLOAT_EQ (window.rawValue (ParameterIds::amount), 55.0f) << "parameters are not part of a preset";

    window.clickCentreOf (window.button ("UNDO"));
    EXPECT_EQ (bank.getCurrentPreset(), 0);
}

TEST (PresetTiles, ClickingTheActiveTileAgainRecordsAStepThatChangesNothing)
{
    EditorWindow window;
    auto& bank = window.bank();
    bank.setCurve (editedCopyOf (0), 0);
    // Taken after the edit, so both the click and the undo are compared with the edited curve, not
    // the factory shape.
    const auto before = bank.getBankSnapshot();

    window.clickCentreOf (window.tile (0));
    EXPECT_EQ (window.history().getNumUndoSteps(), 1u);
    EXPECT_TRUE (curvesEqual (bank.getActiveCurve(), before.activeCurve));

    window.clickCentreOf (window.button ("UNDO"));
    EXPECT_TRUE (curvesEqual (bank.getActiveCurve(), before.activeCurve));
    EXPECT_EQ (bank.getCurrentPreset(), 0);
}

TEST (PresetTiles, AClickAfterUndoClearsRedo)
{
    EditorWindow window;
    window.clickCentreOf (window.tile (4));
    window.clickCentreOf (window.button ("UNDO"));
    // Asserted because the rest proves nothing unless there is a redo step for the next click to
    // clear.
    ASSERT_EQ (window.history().getNumRedoSteps(), 1u);

    window.clickCentreOf (window.tile (9));
    EXPECT_EQ (window.history().getNumRedoSteps(), 0u);

    // With nothing to redo this click must leave 9 selected; landing on 4 would mean the undone
    // selection had survived.
    window.clickCentreOf (window.button ("REDO"));
    EXPECT_EQ (window.bank().getCurrentPreset(), 9);
}

TEST (PresetTiles, WithNoPresetSelectedAClickSelectsOneAgain)
{
    EditorWindow window;
    // kNoPreset installs the curve as one that belongs to no preset, so no tile may be marked
    // active.
    window.bank().setCurve (editedCopyOf (1), PresetBank::kNoPreset);
    window.window().timerCallback();

    for (int i = 0; i < kNumPresets; ++i)
        EXPECT_FALSE ((bool) window.tile (i).getProperties()["curveActive"]) << i;

    window.clickCentreOf (window.tile (11));
    EXPECT_EQ (window.bank().getCurrentPreset(), 11);
    EXPECT_TRUE ((bool) window.tile (11).getProperties()["curveActive"]);
}

TEST (PresetTiles, ATileUnderTheMouseIsHighlightedWhateverItsEditedState)
{
    EditorWindow window;
    window.bank().setCurve (editedCopyOf (13), 13);
    window.bank().selectPreset (0);
    window.window().timerCallback();

    // "Rounded pump" (13) sits in the third slot of the top row.
    const auto slot = EditorLayout::tileSlotBounds (2).toFloat();
    // A point at the middle, near the bottom edge, where the plain fill is expected. The colour is
    // compared exactly, so a curve or a smoothed edge crossing this point would fail the test.
    const auto fill = slot.getRelativePoint (0.5f, 0.9f);
    auto image = window.render();
    EXPECT_EQ (EditorRender::colourAt (window, image, fill), Palette::kEditedTileColour);

    window.moveMouseTo (slot.getCentre());
    image = window.render();
    EXPECT_EQ (EditorRender::colourAt (window, image, fill), Palette::kHoverColour);
    EXPECT_GT (EditorRender::countNear (window, image, slot, Palette::kCreamColour), 0);
    // The tolerance is 8 instead of the default 24, so that merely similar colours are not counted
    // as mint.
    EXPECT_EQ (EditorRender::countNear (window, image, slot, Palette::kMintColour, 8), 0);

    // JUCE keeps the mouse source with the desktop, not the window, so its position outlasts this
    // test; move it elsewhere before the window goes.
    window.moveMouseTo ({ 100.0f, 440.0f });
}
