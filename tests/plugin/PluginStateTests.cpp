/*
 * Checks that a MarluneProcessor saves its state in a fixed layout and reads back both that layout
 * and older, partial or odd forms of it. The tests take one of two paths: they save a processor,
 * load the chunk into another and compare, or they build XML text by hand, load it through
 * restoreText and inspect the processor and its bank. The fixture gives each test its own
 * processor, but loops inside a test reuse it, so several of them move it to a known state before
 * a pass or put one back afterwards. The parameter list at the top drives both the hand-built
 * documents and the check of what a save contains.
 */
#include "StateChunks.h"
#include "support/TestCurves.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

using namespace StateChunks;

namespace
{
    // An id added to the saved state must be added here as well, because the layout tests expect
    // exactly this many PARAM elements plus two. The order is free: the ids written and the ids
    // listed are both sorted before they are compared.
    const std::vector<const char*> kParameterIds { "amount", "mode",    "rate",        "band",      "low",      "high",
                                                   "triplet", "audioEnd", "noteTrigger", "retrigger", "threshold",
                                                   "lookahead", "kickFocus", "focus", "smooth", "noteLength", "feel" };

    // The pointers belong to the element passed in, so that element has to outlive the vector.
    // Collecting them allows access by index, which the layout test uses to check the order of the
    // children.
    std::vector<const juce::XmlElement*> childrenOf (const juce::XmlElement& element)
    {
        std::vector<const juce::XmlElement*> children;

        for (const auto* child : element.getChildIterator())
            children.push_back (child);

        return children;
    }

    // Names come back in the order they are stored, so comparing the result with a StringArray
    // checks the order of the attributes as well as their presence.
    juce::StringArray attributeNames (const juce::XmlElement& element)
    {
        juce::StringArray names;

        for (int i = 0; i < element.getNumAttributes(); ++i)
            names.add (element.getAttributeName (i));

        return names;
    }

    // Parses the text inside a newly saved chunk. The result is null if that text is not valid
    // XML, which is why most callers assert on it before reading.
    std::unique_ptr<juce::XmlElement> savedXml (MarluneProcessor& processor)
    {
        return juce::parseXML (textOf (savedState (processor)));
    }

    // Exact comparison with no tolerance. Saved values are expected to return as the very same
    // float, so a difference in the last bit counts as a failure, and a NaN equals nothing, not
    // even itself.
    bool floatsEqual (float a, float b)
    {
        return std::equal_to<float>() (a, b);
    }

    // Base for the tests that load hand-written documents. GoogleTest builds a new fixture for
    // each test, so nothing set on the processor reaches the next one.
    class PluginStateTest : public testing::Test
    {
    protected:
        MarluneProcessor processor;
        // Refers into the processor, so it must stay declared after it: members are initialised in
        // the order of their declaration.
        PresetBank& bank = processor.getPresetBank();

        void restoreText (const juce::String& xml) { restore (processor, chunkFromText (xml)); }

        // Asks expectedSlot for the curve of each index from 0 to kNumPresets - 1 and compares it
        // with that slot. A mismatch does not stop the loop, so one run reports every wrong slot.
        void expectBank (const std::function<Curve (int)>& expectedSlot)
        {
            for (int i = 0; i < kNumPresets; ++i)
                EXPECT_TRUE (curvesEqual (bank.getBankCurve (i), expectedSlot (i))) << "slot " << i;
        }

        /** Saving, restoring into a fresh instance and saving again must give the same bytes. */
        void expectResaveIdentical()
        {
            const auto saved = savedState (processor);
            // A separate instance is needed here. Loading back into the same processor would hide
            // a value that the chunk leaves out, since the old one would still be in place.
            MarluneProcessor other;
            restore (other, saved);
            EXPECT_EQ (savedState (other), saved);
        }
    };
}

TEST (PluginStateRoundTrip, FreshInstanceLoadsIntoAnotherFreshOneUnchanged)
{
    MarluneProcessor source, target;
    const auto chunk = savedState (source);
    restore (target, chunk);

    EXPECT_EQ (savedState (target), chunk);
    EXPECT_EQ (target.getPresetBank().getCurrentPreset(), 0);
    EXPECT_TRUE (curvesEqual (target.getPresetBank().getActiveCurve(), factoryShape (0)));
    EXPECT_EQ (target.getEditorWidth(), 780);
    EXPECT_TRUE (target.getSnapToGrid());
}

TEST (PluginStateRoundTrip, EditsSelectionParametersAndWidthSurvive)
{
    // The first pass relies on moveAwayFromDefaults leaving preset 9 selected; the second drops
    // the selection. The cast gives both entries the type int, without which the braced list may
    // have no single type to deduce.
    for (const auto selection : { 9, (int) PresetBank::kNoPreset })
    {
        SCOPED_TRACE (selection);
        MarluneProcessor source, target;
        moveAwayFromDefaults (source);

        // Puts in a curve that belongs to no slot, so the active curve has to travel by itself and
        // cannot be recovered from the bank.
        if (selection == PresetBank::kNoPreset)
            source.getPresetBank().setCurve (storedCurve(), PresetBank::kNoPreset);

        const auto chunk = savedState (source);
        restore (target, chunk);

        EXPECT_TRUE (snapshotsEqual (target.getPresetBank().getBankSnapshot(), source.getPresetBank().getBankSnapshot()));
        EXPECT_EQ (target.getPresetBank().getCurrentPreset(), selection);
        EXPECT_EQ (target.getEditorWidth(), 1111);
        EXPECT_FALSE (target.getSnapToGrid());

        for (const auto* id : kParameterIds)
            EXPECT_TRUE (floatsEqual (parameterValue (target, id), parameterValue (source, id))) << id;

        // Re-saving a restored state gives the bytes it came from.
        EXPECT_EQ (savedState (target), chunk);
    }
}

TEST (PluginStateLayout, ChunkIsTheFrameworksBinaryXml)
{
    // The chunk is a 4-byte magic number, a 4-byte text length, the XML text and one closing zero
    // byte. The framing takes 4 + 4 + 1 = 9 bytes, so a chunk of 100 bytes must state a length of
    // 91.
    MarluneProcessor processor;
    const auto chunk = savedState (processor);
    const auto* bytes = static_cast<const unsigned char*> (chunk.getData());
    // Puts the number together byte by byte, so the result does not depend on the byte order of
    // the machine. Each byte is widened to unsigned before the shift, because a value of 0x80 or
    // more shifted by 24 would not fit in a signed int.
    const auto readLittleEndian = [bytes] (size_t at)
    {
        return (std::uint32_t) bytes[at] | (std::uint32_t) bytes[at + 1] << 8 | (std::uint32_t) bytes[at + 2] << 16
             | (std::uint32_t) bytes[at + 3] << 24;
    };

    // Has to stop the test on failure: the reads below need the eight header bytes, and the
    // unsigned subtraction of 9 would wrap round to a huge number for a shorter chunk.
    ASSERT_GT (chunk.getSize(), 9u);
    EXPECT_EQ (readLittleEndian (0), kMagic);
    EXPECT_EQ (readLittleEndian (4), chunk.getSize() - 9);
    EXPECT_EQ (bytes[chunk.getSize() - 1], 0);

    const auto text = textOf (chunk);
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    // The whole document sits on one line, so a line break after the XML declaration would already
    // fail here.
    EXPECT_FALSE (text.containsAnyOf ("\r\n"));
}

TEST (PluginStateLayout, WrittenXmlFollowsTheLayoutAttributeByAttribute)
{
    MarluneProcessor processor;
    auto& bank = processor.getPresetBank();
    // Changes slot 3 alone, with an unlinked curve of three points, so the checks below can tell
    // an edited slot from the factory ones. The level 0.12 has no exact float form while the bend
    // -1.25 has one.
    bank.setCurve (makeCurve ({ { 0.0f, 0.12f, 0.0f }, { 0.4f, 0.5f, -1.25f }, { 1.0f, 0.12f, 0.0f } }, false), 3);
    processor.setEditorWidth (1000);

    const auto xml = savedXml (processor);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "Marlune");
    EXPECT_EQ (attributeNames (*xml),
               juce::StringArray ("curveVersion", "editorWidth", "snapToGrid", "kickStart", "noteLengths"));
    EXPECT_EQ (xml->getStringAttribute ("curveVersion"), "8");
    EXPECT_EQ (xml->getStringAttribute ("editorWidth"), "1000");
    EXPECT_EQ (xml->getStringAttribute ("snapToGrid"), "1");
    EXPECT_EQ (xml->getStringAttribute ("kickStart"), "3");
    EXPECT_EQ (xml->getStringAttribute ("noteLengths"), "1");

    const auto children = childrenOf (*xml);
    // The two extra children are the active Curve and the PresetBank, which must follow the
    // parameters in that order. This is an assertion because the code below indexes up to the last
    // child.
    ASSERT_EQ (children.size(), kParameterIds.size() + 2);

    juce::StringArray idsWritten;

    // Each of the leading children must be a PARAM with its id before its value. The ids are only
    // gathered here, as their order is not part of the layout.
    for (size_t i = 0; i < kParameterIds.size(); ++i)
    {
        const auto& entry = *children[i];
        EXPECT_EQ (entry.getTagName(), "PARAM");
        EXPECT_EQ (attributeNames (entry), juce::StringArray ("id", "value"));
        const auto id = entry.getStringAttribute ("id");
        idsWritten.add (id);
        EXPECT_DOUBLE_EQ (entry.getDoubleAttribute ("value"), parameterValue (processor, id.toRawUTF8())) << id;
    }

    idsWritten.sort (false);
    juce::StringArray idsExpected;

    for (const auto* id : kParameterIds)
        idsExpected.add (id);

    idsExpected.sort (false);
    EXPECT_EQ (idsWritten, idsExpected);

    const auto& active = *children[kParameterIds.size()];
    EXPECT_EQ (active.getTagName(), "Curve");
    EXPECT_EQ (attributeNames (active), juce::StringArray ("linked", "preset", "modified"));
    EXPECT_EQ (active.getStringAttribute ("linked"), "0");
    EXPECT_EQ (active.getStringAttribute ("preset"), "3");
    EXPECT_EQ (active.getStringAttribute ("modified"), "1");

    // Covers the active curve. The count must be certain before the first two points are read by
    // index.
    const auto points = childrenOf (active);
    ASSERT_EQ (points.size(), 3u);

    for (const auto* p : points)
    {
        EXPECT_EQ (p->getTagName(), "P");
        EXPECT_EQ (attributeNames (*p), juce::StringArray ("x", "y", "bend"));
    }

    // The widened float, not the decimal the user had in mind.
    const auto level = points[0]->getStringAttribute ("y");
    EXPECT_NE (level, "0.12");
    // 0.12f is really about 0.1199999973, and that longer decimal is what gets written. Reading it
    // as a double and narrowing it to float gives 0.12f again, so nothing is lost.
    EXPECT_EQ (level, juce::var ((double) 0.12f).toString());
    EXPECT_TRUE (floatsEqual ((float) level.getDoubleValue(), 0.12f));
    EXPECT_TRUE (floatsEqual ((float) points[1]->getDoubleAttribute ("bend"), -1.25f));

    const auto& presets = *children[kParameterIds.size() + 1];
    EXPECT_EQ (presets.getTagName(), "PresetBank");
    EXPECT_EQ (attributeNames (presets), juce::StringArray ("version"));
    EXPECT_EQ (presets.getStringAttribute ("version"), "1");

    // The bank repeats every slot, including the selected one, so slot 3 appears both as the
    // active Curve and as a Shape.
    const auto shapes = childrenOf (presets);
    ASSERT_EQ (shapes.size(), (size_t) kNumPresets);

    for (int i = 0; i < kNumPresets; ++i)
    {
        SCOPED_TRACE (i);
        const auto& shape = *shapes[(size_t) i];
        EXPECT_EQ (shape.getTagName(), "Shape");
        EXPECT_EQ (attributeNames (shape), juce::StringArray ("linked", "index", "modified"));
        EXPECT_EQ (shape.getStringAttribute ("index"), juce::String (i));
        EXPECT_EQ (shape.getStringAttribute ("linked"), i == 3 ? "0" : "1");
        EXPECT_EQ (shape.getStringAttribute ("modified"), i == 3 ? "1" : "0");
        // Slot 3 holds the three points set above; the others must have as many as their factory
        // shape.
        EXPECT_EQ ((int) childrenOf (shape).size(), i == 3 ? 3 : factoryShape (i).count);
    }
}

// Counterpart to the test above, where an edit marks slot 3 as modified: with no edit, neither the
// active curve nor any slot may carry the mark.
TEST (PluginStateLayout, FreshInstanceSavesPresetZeroUnmodified)
{
    MarluneProcessor processor;
    const auto xml = savedXml (processor);
    ASSERT_NE (xml, nullptr);

    const auto* active = xml->getChildByName ("Curve");
    ASSERT_NE (active, nullptr);
    EXPECT_EQ (active->getStringAttribute ("preset"), "0");
    EXPECT_EQ (active->getStringAttribute ("modified"), "0");

    const auto* presets = xml->getChildByName ("PresetBank");
    ASSERT_NE (presets, nullptr);

    for (const auto* shape : presets->getChildIterator())
        EXPECT_EQ (shape->getStringAttribute ("modified"), "0") << shape->getStringAttribute ("index");
}

namespace
{
    // One row of the table below. The two attribute strings go into the document as they stand,
    // and an empty one leaves the attribute out. factoryCurve says whether the points in the
    // document give way to the factory shape of the preset.
    struct LegacyCase
    {
        const char* name;
        const char* rootAttributes;
        const char* curveAttributes;
        int preset;
        bool factoryCurve;
    };

    // Lets GoogleTest print a failing row by its name. It has to live in the same namespace as
    // LegacyCase, or argument-dependent lookup will not find it.
    std::ostream& operator<< (std::ostream& os, const LegacyCase& c) { return os << c.name; }

    // Uses WithParamInterface and not TestWithParam, since the fixture already derives from
    // testing::Test and the latter would bring in a second copy of that base.
    class PluginStateLegacy : public PluginStateTest, public testing::WithParamInterface<LegacyCase> {};
}

// States without a bank: every slot takes its factory shape, then the selected slot the active curve.
TEST_P (PluginStateLegacy, ActiveCurveFollowsVersionAndMarking)
{
    // The stored points are in the document for every row, so a factory shape in the result shows
    // that they were passed over on purpose and not that they were absent. The same curve has to
    // turn up in two places, as the active curve and in the selected slot.
    const auto& c = GetParam();
    restoreText (document (c.rootAttributes, changedParameters() + curveElement (c.curveAttributes, storedPoints())));

    const auto expectedActive = c.factoryCurve ? factoryShape (c.preset) : storedCurve();
    EXPECT_EQ (bank.getCurrentPreset(), c.preset);
    EXPECT_TRUE (curvesEqual (bank.getActiveCurve(), expectedActive));
    expectBank ([&] (int i) { return i == c.preset ? expectedActive : factoryShape (i); });
    EXPECT_TRUE (floatsEqual (parameterValue (processor, "amount"), 42.5f));
    expectResaveIdentical();
}

// A modified mark of 1 keeps the stored points at any version listed. Without it, versions 7 and 8
// keep them too, while version 5 and a missing version take the factory shape. Version 6 depends
// on the preset: 5 takes the factory shape and 4 keeps the points. The last argument turns each
// name into a test suffix, so names must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P (
    Versions, PluginStateLegacy,
    testing::Values (LegacyCase { "Version6Preset5Unmarked", "curveVersion=\"6\"", "preset=\"5\"", 5, true },
                     LegacyCase { "Version7Preset5Unmarked", "curveVersion=\"7\"", "preset=\"5\"", 5, false },
                     LegacyCase { "Version6Preset4Unmarked", "curveVersion=\"6\"", "preset=\"4\"", 4, false },
                     LegacyCase { "Version6Preset5Modified", "curveVersion=\"6\"", "preset=\"5\" modified=\"1\"", 5, false },
                     LegacyCase { "NoVersionPreset2Unmarked", "", "preset=\"2\"", 2, true },
                     LegacyCase { "Version5Preset9NotModified", "curveVersion=\"5\"", "preset=\"9\" modified=\"0\"", 9, true },
                     LegacyCase { "Version5Preset9Modified", "curveVersion=\"5\"", "preset=\"9\" modified=\"1\"", 9, false },
                     LegacyCase { "Version8Preset3Unmarked", "curveVersion=\"8\"", "preset=\"3\"", 3, false }),
    [] (const testing::TestParamInfo<LegacyCase>& caseInfo) { return std::string (caseInfo.param.name); });

TEST_F (PluginStateTest, PresetOutsideTheBankLoadsTheStoredCurveWithNoPresetSelected)
{
    // curveVersion 5 and no modified mark would ask for a factory shape if the preset were valid.
    for (const auto* presetAttribute : { "preset=\"17\"", "preset=\"16\"", "preset=\"-1\"", "preset=\"-3\"", "" })
    {
        // 16 is the first index past the last slot, 15, and the empty string leaves the attribute
        // out altogether. All of these end as no selection.
        SCOPED_TRACE (presetAttribute);
        restoreText (document ("curveVersion=\"5\"",
                               changedParameters() + curveElement (presetAttribute, storedPoints()) + fullBank()));

        EXPECT_EQ (bank.getCurrentPreset(), PresetBank::kNoPreset);
        EXPECT_TRUE (curvesEqual (bank.getActiveCurve(), storedCurve()));
        // With nothing selected, the active curve has no slot to go into, so all slots keep what
        // the bank in the document gave them.
        expectBank (slotCurve);

        const auto xml = savedXml (processor);
        ASSERT_NE (xml, nullptr);
        // Whatever the invalid number was, the next save writes -1: a state that came with 17 or
        // -3 does not carry it on. The curve counts as modified, since there is no preset it could
        // match.
        EXPECT_EQ (xml->getChildByName ("Curve")->getStringAttribute ("preset"), "-1");
        EXPECT_EQ (xml->getChildByName ("Curve")->getStringAttribute ("modified"), "1");
        expectResaveIdentical();
    }
}

TEST_F (PluginStateTest, BankShapesLoadByIndexAndTheActiveCurveWinsItsSlot)
{
    // The shapes are listed backwards, so a loader that went by position would put shape 15 into
    // slot 0. Slot 3 is given twice, by the bank and by the active curve, and the two differ.
    restoreText (document ("curveVersion=\"8\"", changedParameters()
                                                    + curveElement ("preset=\"3\" modified=\"1\"", storedPoints())
                                                    + bankOf ({ 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0 })));

    EXPECT_EQ (bank.getCurrentPreset(), 3);
    expectBank ([] (int i) { return i == 3 ? storedCurve() : slotCurve (i); });
}

TEST_F (PluginStateTest, OldVersionsKeepTheBankAsStored)
{
    // Version 5 with no modified mark swaps the active curve for factory shape 2, and slot 2
    // follows it. That swap must stop there: the other slots keep their stored shapes although the
    // version is old.
    restoreText (document ("curveVersion=\"5\"", curveElement ("preset=\"2\"", storedPoints()) + fullBank()));

    EXPECT_TRUE (curvesEqual (bank.getActiveCurve(), factoryShape (2)));
    expectBank ([] (int i) { return i == 2 ? factoryShape (2) : slotCurve (i); });
}

TEST_F (PluginStateTest, LevelsAndBendsOutOfRangeAreClamped)
{
    // Levels are limited to 0 to 1 and bends to -3 to 3, so a level of 1.5 becomes 1 and a bend of
    // -7 becomes -3. Both ends of both ranges are tried.
    const auto points = point ("0", "1.5", "5") + point ("0.5", "-0.5", "-7") + point ("1", "0.25");
    restoreText (document ("curveVersion=\"8\"", curveElement ("preset=\"4\" modified=\"1\"", points)));

    const auto active = bank.getActiveCurve();
    // Points out of range are pulled in and not dropped, so all three must still be there before
    // they are read by index.
    ASSERT_EQ (active.count, 3);
    EXPECT_TRUE (floatsEqual (active.points[0].y, 1.0f));
    EXPECT_TRUE (floatsEqual (active.points[0].bend, 3.0f));
    EXPECT_TRUE (floatsEqual (active.points[1].y, 0.0f));
    EXPECT_TRUE (floatsEqual (active.points[1].bend, -3.0f));
}

TEST_F (PluginStateTest, ParametersAddedLaterTakeTheirOriginalDefaults)
{
    struct Case
    {
        const char* missing;
        float expected;
    };

    for (const auto& c : { Case { "noteTrigger", 0.0f }, Case { "retrigger", 5.0f }, Case { "threshold", -10.0f },
                           Case { "lookahead", 1.0f }, Case { "smooth", 0.0f } })
    {
        SCOPED_TRACE (c.missing);
        // Needed on every pass, since the pass before has left the defaults behind. The assertion
        // after it makes sure the parameter starts away from the expected value; otherwise a
        // restore that did nothing would pass.
        moveAwayFromDefaults (processor);
        ASSERT_FALSE (floatsEqual (parameterValue (processor, c.missing), c.expected));

        juce::String parameters;

        // Writes every parameter but the one under test. The filler differs from the default each
        // row expects, for example 6 against 5 for retrigger and 0 against 1 for lookahead.
        // Wrapping the id in a String compares the text and not the pointers.
        for (const auto* id : kParameterIds)
            if (juce::String (id) != c.missing)
                parameters << param (id, juce::String (id) == "noteTrigger" ? "1"
                                       : juce::String (id) == "lookahead"   ? "0"
                                                                            : "6");

        restoreText (document ("curveVersion=\"8\"", parameters + curveElement ("preset=\"1\"", storedPoints())));
        EXPECT_TRUE (floatsEqual (parameterValue (processor, c.missing), c.expected));
    }
}

TEST_F (PluginStateTest, AProjectFromBeforeSmoothOpensWithoutItAndKeepsItOnceSet)
{
    // A chunk as 1.15.0 writes it: every parameter but SMOOTH, the kick start rule, the bank.
    ASSERT_TRUE (floatsEqual (parameterValue (processor, "smooth"), kDefaultSmooth));
    // If the default were 0, the check for 0 after the load could not tell a value set by the
    // restore from one that was never touched.
    ASSERT_GT (kDefaultSmooth, 0.0f);
    const auto before = document ("curveVersion=\"8\" editorWidth=\"1000\" snapToGrid=\"1\" kickStart=\"2\"",
                                  changedParameters() + param ("kickFocus", "1") + param ("focus", "95")
                                      + curveElement ("linked=\"1\" preset=\"3\" modified=\"1\"", storedPoints())
                                      + fullBank());
    restoreText (before);
    // A missing smooth becomes 0 and not kDefaultSmooth, so an existing project does not pick up
    // the setting of a new instance.
    EXPECT_TRUE (floatsEqual (parameterValue (processor, "smooth"), 0.0f));
    EXPECT_TRUE (floatsEqual (parameterValue (processor, "amount"), 42.5f));
    EXPECT_TRUE (floatsEqual (parameterValue (processor, "focus"), 95.0f));

    // Saved again it names SMOOTH at 0, and a value set later comes back.
    const auto resaved = savedXml (processor);
    ASSERT_NE (resaved, nullptr);
    auto found = false;

    // found stays false both when no entry is named smooth and when its value is not 0, so the one
    // check below covers both.
    for (const auto* child : resaved->getChildWithTagNameIterator ("PARAM"))
        if (child->getStringAttribute ("id") == "smooth")
            found = floatsEqual ((float) child->getDoubleAttribute ("value"), 0.0f);

    EXPECT_TRUE (found);
    auto& smooth = *processor.getParameters().getParameter ("smooth");
    // The setter takes a position from 0 to 1, so the real value 37.5 has to be converted first.
    smooth.setValueNotifyingHost (smooth.convertTo0to1 (37.5f));
    MarluneProcessor restored;
    const auto saved = savedState (processor);
    restored.setStateInformation (saved.getData(), (int) saved.getSize());
    EXPECT_TRUE (floatsEqual (parameterValue (restored, "smooth"), 37.5f));
}

TEST_F (PluginStateTest, AStateFromBeforeTheKickFocusRestoresWithTheFullRangeDetectionItHad)
{
    // New instances listen through the kick focus; a project saved before it existed keeps the detection it had.
    ASSERT_TRUE (floatsEqual (parameterValue (processor, "kickFocus"), 1.0f));
    // This 0.9 is a position within the range of the parameter, not a focus value; the 80 expected
    // after the load is a real value.
    processor.getParameters().getParameter ("focus")->setValueNotifyingHost (0.9f);

    juce::String parameters;

    // Leaves out both focus parameters, the mark of a state saved before they existed. kickFocus
    // must then load as 0 although a new instance starts with 1.
    for (const auto* id : kParameterIds)
        if (juce::String (id) != "kickFocus" && juce::String (id) != "focus")
            parameters << param (id, juce::String (id) == "mode" ? "1" : juce::String (id) == "lookahead" ? "1" : "6");

    restoreText (document ("curveVersion=\"8\"", parameters + curveElement ("preset=\"1\"", storedPoints())));
    EXPECT_TRUE (floatsEqual (parameterValue (processor, "kickFocus"), 0.0f));
    EXPECT_TRUE (floatsEqual (parameterValue (processor, "focus"), 80.0f));

    // Set again, both come back from the next save.
    processor.getParameters().getParameter ("kickFocus")->setValueNotifyingHost (1.0f);
    processor.getParameters().getParameter ("focus")->setValueNotifyingHost (
        processor.getParameters().getParameter ("focus")->convertTo0to1 (120.0f));
    const auto saved = savedState (processor);
    MarluneProcessor restored;
    restored.setStateInformation (saved.getData(), (int) saved.getSize());
    EXPECT_TRUE (floatsEqual (parameterValue (restored, "kickFocus"), 1.0f));
    EXPECT_TRUE (floatsEqual (parameterValue (restored, "focus"), 120.0f));
}

TEST_F (PluginStateTest, TheKickStartRuleStaysWithTheProject)
{
    // A new instance looks for the kick's first sound; a project keeps the rule it was saved with (1.15 and 1.16
    // saved the low end's rise), and one from 1.14 (the kick focus saved, no rule named) finds kicks' starts as 1.14
    // did. Before the focus existed the rule did not matter: whoever turns the focus on there gets the current one.
    // A rule from a newer version gets the newest this one knows.
    using KickStart = PluginState::KickStart;
    ASSERT_EQ (processor.getKickStart(), KickStart::firstSound);

    // withFocusSaved decides whether the document holds kickFocus and focus, which matters only
    // when the rule itself is not named.
    struct Case
    {
        const char* attribute;
        bool withFocusSaved;
        KickStart expected;
    };

    // A named rule counts with or without the focus parameters. The last two rows name none: with
    // the focus saved the result is broadRise, without it firstSound. Rule 4 is unknown here and
    // becomes firstSound.
    const Case cases[] = { { "kickStart=\"1\"", true, KickStart::broadRise },
                           { "kickStart=\"2\"", true, KickStart::lowEndRise },
                           { "kickStart=\"1\"", false, KickStart::broadRise },
                           { "kickStart=\"3\"", true, KickStart::firstSound },
                           { "kickStart=\"4\"", true, KickStart::firstSound },
                           { "", true, KickStart::broadRise },
                           { "", false, KickStart::firstSound } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.attribute) + (c.withFocusSaved ? ", focus saved" : ", no focus saved"));
        juce::String parameters;

        for (const auto* id : kParameterIds)
            if (c.withFocusSaved || (juce::String (id) != "kickFocus" && juce::String (id) != "focus"))
                parameters << param (id, juce::String (id) == "kickFocus" ? "1" : juce::String (id) == "mode" ? "1" : "6");

        restoreText (document (juce::String ("curveVersion=\"8\" ") + c.attribute,
                               parameters + curveElement ("preset=\"1\"", storedPoints())));
        EXPECT_EQ (processor.getKickStart(), c.expected);
        // The rule in use is what gets saved, not the text that was loaded: a state that came with
        // 4 is written back as 3, the number a new instance saves.
        EXPECT_EQ (savedXml (processor)->getStringAttribute ("kickStart"), juce::String ((int) c.expected));
        expectResaveIdentical();
    }

    // A chunk that fails leaves the rule as it was.
    restoreText (document ("curveVersion=\"8\" kickStart=\"1\"", curveElement ("preset=\"1\"", storedPoints())));
    ASSERT_EQ (processor.getKickStart(), KickStart::broadRise);
    processor.setStateInformation ("no chunk", 8);
    EXPECT_EQ (processor.getKickStart(), KickStart::broadRise);
}

TEST_F (PluginStateTest, OtherMissingParametersKeepTheirValueThroughTheNextSave)
{
    // The amount must be away from 100 before the load, so that a restore which put 100 in place
    // of the missing value would be noticed.
    moveAwayFromDefaults (processor);
    const auto amountBefore = parameterValue (processor, "amount");
    ASSERT_FALSE (floatsEqual (amountBefore, 100.0f));

    // Only mode is in the document. Unlike the parameters with a fixed fallback tested above, a
    // missing amount leaves the current value alone.
    restoreText (document ("curveVersion=\"8\"", param ("mode", "0") + curveElement ("preset=\"1\"", storedPoints())));
    EXPECT_TRUE (floatsEqual (parameterValue (processor, "amount"), amountBefore));
    EXPECT_TRUE (floatsEqual (parameterValue (processor, "mode"), 0.0f));

    const auto saved = savedState (processor);
    const auto xml = juce::parseXML (textOf (saved));
    ASSERT_NE (xml, nullptr);
    // The kept value has to be written out in full. If the save repeated the gap in the loaded
    // state, a fresh instance would keep its own amount and the two would differ.
    const auto* amount = xml->getChildByAttribute ("id", "amount");
    ASSERT_NE (amount, nullptr);
    ASSERT_TRUE (amount->hasAttribute ("value"));
    EXPECT_TRUE (floatsEqual ((float) amount->getDoubleAttribute ("value"), amountBefore));

    MarluneProcessor fresh;
    restore (fresh, saved);
    EXPECT_TRUE (floatsEqual (parameterValue (fresh, "amount"), amountBefore));
}

TEST_F (PluginStateTest, StoredParameterValuesAreSavedAgainAsTheValuesTaken)
{
    struct Case
    {
        const char* stored;
        float expected;
    };

    // The nan row expects the amount in force before the load, so that value is read once here,
    // and the baseline chunk brings it back after each row.
    moveAwayFromDefaults (processor);
    const auto baseline = savedState (processor);
    const auto current = parameterValue (processor, "amount");

    // Not a number, out of range, or off the 0.1 steps of amount, including a step away from the current value.
    for (const auto& c : { Case { "nan", current }, Case { "inf", 100.0f }, Case { "1e300", 100.0f },
                           Case { "-1e300", 0.0f }, Case { "250", 100.0f }, Case { "-inf", 0.0f },
                           Case { "73.004", 73.0f }, Case { "42.26", 42.3f }, Case { "4.226e1", 42.3f },
                           Case { "1e999999999", 100.0f } })
    {
        SCOPED_TRACE (c.stored);
        restoreText (document ("curveVersion=\"8\"", param ("amount", c.stored) + curveElement ("preset=\"1\"", storedPoints())));
        EXPECT_TRUE (floatsEqual (parameterValue (processor, "amount"), c.expected)) << parameterValue (processor, "amount");

        const auto xml = savedXml (processor);
        ASSERT_NE (xml, nullptr);
        // The save holds the value taken and not the text that was loaded: 42.26 goes to the
        // nearest 0.1 step and is written as 42.3, and 250 is limited to 100.
        EXPECT_TRUE (floatsEqual ((float) xml->getChildByAttribute ("id", "amount")->getDoubleAttribute ("value"), c.expected));
        expectResaveIdentical();

        // Without this the next row would start from the amount this one left, and the result for
        // nan would depend on the order of the rows. Comparing the bytes confirms the reset is
        // complete.
        restore (processor, baseline);
        ASSERT_EQ (savedState (processor), baseline);
    }
}

TEST_F (PluginStateTest, EditorWidthIsClampedIntoTheScalingRange)
{
    struct Case
    {
        const char* attribute;
        int expected;
    };

    // The limits are 624 and 1560, which is 0.8 and 2 times the default width of 780. Each limit
    // is tried exactly and one pixel beyond, so 623 becomes 624 while 624 stays. A missing width
    // gives 780.
    for (const auto& c : { Case { "editorWidth=\"300\"", 624 }, Case { "editorWidth=\"5000\"", 1560 },
                           Case { "", 780 }, Case { "editorWidth=\"623\"", 624 }, Case { "editorWidth=\"624\"", 624 },
                           Case { "editorWidth=\"1560\"", 1560 }, Case { "editorWidth=\"1561\"", 1560 },
                           Case { "editorWidth=\"1000\"", 1000 } })
    {
        SCOPED_TRACE (c.attribute);
        // Set before each pass so that the row with no attribute proves a return to 780 and not
        // merely an untouched width.
        processor.setEditorWidth (1111);
        restoreText (document (juce::String ("curveVersion=\"8\" ") + c.attribute, curveElement ("preset=\"1\"", storedPoints())));
        EXPECT_EQ (processor.getEditorWidth(), c.expected);
    }
}

TEST_F (PluginStateTest, GridSnapFollowsTheStateAndIsOnWhereTheStateDoesNotSay)
{
    struct Case
    {
        const char* attribute;
        bool expected;
    };

    for (const auto& c : { Case { "snapToGrid=\"0\"", false }, Case { "snapToGrid=\"1\"", true }, Case { "", true } })
    {
        SCOPED_TRACE (c.attribute);
        // Starts from the opposite of what is expected, so each row passes only if the load really
        // changes the setting. For the row without the attribute this shows that the default is
        // applied.
        processor.setSnapToGrid (! c.expected);
        restoreText (document (juce::String ("curveVersion=\"8\" editorWidth=\"1000\" ") + c.attribute,
                               curveElement ("preset=\"3\" modified=\"1\"", storedPoints())));

        EXPECT_EQ (processor.getSnapToGrid(), c.expected);
        EXPECT_TRUE (curvesEqual (bank.getActiveCurve(), storedCurve())) << "the rest of the state as before";
        EXPECT_EQ (processor.getEditorWidth(), 1000);
        expectResaveIdentical();
    }
}

TEST_F (PluginStateTest, RestoredModeSetsTheReportedLatencyAtOnce)
{
    struct Case
    {
        const char* mode;
        const char* noteTrigger;
        int latency;
    };

    // The note trigger outranks the mode: with both on the latency is 265, the same as with the
    // trigger alone, and not the 706 of mode 1. The last row goes from 265 back to 0, so turning
    // both off must clear the old figure.
    for (const auto& c : { Case { "1", "0", 706 }, Case { "0", "1", 265 }, Case { "1", "1", 265 }, Case { "0", "0", 0 } })
    {
        SCOPED_TRACE (juce::String (c.mode) + " " + c.noteTrigger);
        restoreText (document ("curveVersion=\"8\"", param ("mode", c.mode) + param ("noteTrigger", c.noteTrigger)
                                                         + curveElement ("preset=\"1\"", storedPoints())));
        // Read straight after the load, with no audio processed in between, so the restore itself
        // must have updated the latency.
        EXPECT_EQ (processor.getLatencySamples(), c.latency);
    }
}

TEST_F (PluginStateTest, OnlyTheFirstCurveAndBankCountAndNoStaleCopyIsSavedAgain)
{
    // The document holds two Curve and two PresetBank elements. The second of each differs from
    // the first, so using the wrong one would change the result.
    const auto otherCurve = curveElement ("preset=\"4\" modified=\"1\"", slotPoints (7));
    restoreText (document ("curveVersion=\"8\"", curveElement ("preset=\"3\" modified=\"1\"", storedPoints()) + otherCurve
                                                     + fullBank() + bankOf ({ 1, 2 })));

    EXPECT_EQ (bank.getCurrentPreset(), 3);
    EXPECT_TRUE (curvesEqual (bank.getActiveCurve(), storedCurve()));

    // The next edit must be what a later restore brings back.
    const auto edited = makeCurve ({ { 0.0f, 0.5f }, { 0.7f, 0.05f }, { 1.0f, 0.5f } });
    bank.setCurve (edited, PresetBank::kCurrentPreset);

    const auto saved = savedState (processor);
    const auto xml = juce::parseXML (textOf (saved));
    ASSERT_NE (xml, nullptr);
    // Exactly one Curve and one PresetBank may remain beside the parameters. A leftover copy from
    // the loaded document would raise the count, and if it stood first a later load would pick it
    // over the edit.
    EXPECT_EQ (childrenOf (*xml).size(), kParameterIds.size() + 2);

    MarluneProcessor fresh;
    restore (fresh, saved);
    EXPECT_TRUE (curvesEqual (fresh.getPresetBank().getActiveCurve(), edited));
}

TEST_F (PluginStateTest, TextContentIsIgnored)
{
    // Loose text stands both next to the elements of the root and among the points of the curve.
    // It must neither count as a child nor upset the points around it.
    restoreText (document ("curveVersion=\"8\"", "stray text" + curveElement ("preset=\"3\" modified=\"1\"", "more" + storedPoints())));

    EXPECT_TRUE (curvesEqual (bank.getActiveCurve(), storedCurve()));
    expectResaveIdentical();
}

TEST_F (PluginStateTest, CommentsCharacterDataAndEscapesAreRead)
{
    // The Curve tag inside the character data is plain text; read as an element it would come
    // first and displace the real curve. The escapes stand for digits: &#52; is 4, which makes the
    // amount 42, and &#x31; is 1, which sets the modified mark.
    const auto children = "<!-- saved by hand --><![CDATA[ <Curve> ]]>" + param ("amount", "&#52;2")
                        + curveElement ("preset=\"3\" modified=\"&#x31;\"", storedPoints());
    restoreText (document ("curveVersion=\"8\" note=\"a &amp; b &lt;c&gt;\"", children));

    EXPECT_TRUE (floatsEqual (parameterValue (processor, "amount"), 42.0f));
    EXPECT_TRUE (curvesEqual (bank.getActiveCurve(), storedCurve()));
    expectResaveIdentical();
}
