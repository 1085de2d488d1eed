/*
 * Feeds malformed, hostile and merely unusual saved states to a processor and checks that a state
 * is either refused as a whole or loaded in full. Small builders start from valid pieces and bend
 * them, and the functions of StateChunks turn the text into a framed chunk. The RejectedState
 * table covers refusals by comparing what the processor saves before and after. The tests behind
 * it hold the other side: nesting and attributes at the limit, hand-edited layout and text that
 * resembles markup must still load. The last tests replay files from disk through StateOracle.
 */
#include "StateChunks.h"
#include "fuzz/StateOracle.h"
#include "plugin/ChunkGuard.h"

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <ostream>
#include <string>
#include <vector>

using namespace StateChunks;

namespace
{
    // Parameters and an edited curve on preset 3, without a bank. These must load by themselves,
    // or the rejection cases built on them would pass for the wrong reason; the tests of states at
    // the nesting limit show that they do.
    juce::String validChildren()
    {
        return changedParameters() + curveElement ("linked=\"1\" preset=\"3\" modified=\"1\"", storedPoints());
    }

    /** The valid state with more root attributes and more children after its own. */
    juce::MemoryBlock validStateWith (const juce::String& rootAttributes, const juce::String& extraChildren)
    {
        // The extra children come last, so a reader that applied elements as it met them would
        // already have changed the parameters and the curve when it reached the bad part.
        return chunkFromText (document (rootAttributes, validChildren() + extraChildren));
    }

    juce::MemoryBlock stateWithBank (const juce::String& bank)
    {
        return chunkFromText (document ("curveVersion=\"8\"", validChildren() + bank));
    }

    juce::MemoryBlock stateWithCurvePoints (const juce::String& points)
    {
        // The given points take the place of the stored ones, so the curve itself is what the
        // reader has to judge.
        return chunkFromText (document ("curveVersion=\"8\"", changedParameters()
                                                                  + curveElement ("preset=\"3\" modified=\"1\"", points)));
    }

    /** A full bank whose slot 6 holds the given points. */
    juce::MemoryBlock stateWithShapePoints (const juce::String& points)
    {
        juce::String text ("<PresetBank version=\"1\">");

        // The other slots keep valid points, so a refusal can only come from slot 6.
        for (int i = 0; i < kNumPresets; ++i)
            text << shape (i, i == 6 ? points : slotPoints (i));

        return stateWithBank (text + "</PresetBank>");
    }

    // Spreads the points evenly from 0 to 1, in order, so that only their number is unusual: 33
    // points lie 1/32 apart, and the last one falls on 1. The count must be at least 2, because
    // the step divides by count - 1.
    juce::String manyPoints (int count)
    {
        juce::String points;

        for (int i = 0; i < count; ++i)
            points << point (juce::String ((double) i / (count - 1)).toRawUTF8(), "0.5");

        return points;
    }

    /** Elements nested the given number of levels deep. */
    juce::String nested (int levels)
    {
        // Two levels give <n><n></n></n>. The document's root isn't counted here, so below it an
        // element lies one level deeper than its number.
        return juce::String::repeatedString ("<n>", levels) + juce::String::repeatedString ("</n>", levels);
    }

    /** Attributes a0="0", a1="1", ... */
    juce::String manyAttributes (int count)
    {
        juce::StringArray attributes;

        // The names differ, so a refusal is due to the number of attributes and not to a repeated
        // name.
        for (int i = 0; i < count; ++i)
            attributes.add ("a" + juce::String (i) + "=\"" + juce::String (i) + "\"");

        return attributes.joinIntoString (" ");
    }

    // Overwrites the first four bytes of the chunk, which must already hold a full header; the
    // copy taken by value leaves the caller's chunk alone.
    juce::MemoryBlock withMagic (juce::MemoryBlock chunk, std::uint32_t magic)
    {
        juce::MemoryBlock header;
        appendLittleEndian (header, magic);
        chunk.copyFrom (header.getData(), 0, 4);
        return chunk;
    }

    // Changes only the length stored in bytes 4 to 7, while the text behind it stays. The length
    // then contradicts the data: 120 cuts the text short, and 0xffffffff reads as -1 in a signed
    // 32-bit integer.
    juce::MemoryBlock withStoredLength (juce::MemoryBlock chunk, std::uint32_t length)
    {
        juce::MemoryBlock header;
        appendLittleEndian (header, length);
        chunk.copyFrom (header.getData(), 4, 4);
        return chunk;
    }

    juce::MemoryBlock bytes (std::initializer_list<unsigned char> values)
    {
        const std::vector<unsigned char> data (values);
        // The block copies the bytes, so the local vector may go out of scope.
        return { data.data(), data.size() };
    }

    // Puts one raw byte ahead of the first occurrence of `before` and frames the text again, as
    // the stored length has to grow with it. The marker must occur in the text, since a position
    // of -1 would make the insertion throw. The position counts characters but is used as a byte
    // offset, so the text ahead of it must be ASCII.
    juce::MemoryBlock withByteInserted (const juce::MemoryBlock& chunk, const juce::String& before, unsigned char byte)
    {
        const auto text = textOf (chunk);
        const auto at = text.indexOf (before);
        auto utf8 = text.toStdString();
        utf8.insert ((size_t) at, 1, (char) byte);

        juce::MemoryBlock result;
        appendLittleEndian (result, kMagic);
        appendLittleEndian (result, (std::uint32_t) utf8.size());
        result.append (utf8.data(), utf8.size());
        // Adds the terminating zero byte, which the stored length doesn't count.
        result.append ("", 1);
        return result;
    }

    struct RejectedCase
    {
        const char* name;
        // A function and not a finished chunk, so the state is built while its test runs and not
        // during static initialisation, when the table is filled.
        std::function<juce::MemoryBlock()> chunk;
    };

    // GoogleTest prints the parameter with this; without it, a failure would show the raw bytes of
    // the struct.
    std::ostream& operator<< (std::ostream& os, const RejectedCase& c) { return os << c.name; }

    class RejectedState : public testing::TestWithParam<RejectedCase>
    {
    protected:
        // With a processor at its defaults, a refused state that reset everything would go
        // unnoticed.
        RejectedState() { moveAwayFromDefaults (processor); }

        MarluneProcessor processor;
    };

    // Several rows differ from a valid state in one respect only. RepeatedIndex has 3 twice and no
    // 4, so its 16 shapes pass a plain count and only the indices tell.
    // ExponentSpelledWithReferences writes the digit 2 as &#50;, so once decoded it is the same
    // 1e2147483648 as the row before it: a check of the raw text alone would miss it. That
    // exponent is one above the largest 32-bit integer, and the integer row uses the smallest one.
    const RejectedCase rejectedCases[] {
        // The bank must be whole.
        { "BankWith15Shapes",
          [] { return stateWithBank (bankOf ({ 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14 })); } },
        { "BankWith17Shapes",
          [] { return stateWithBank (bankOf ({ 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 3 })); } },
        { "RepeatedIndex",
          [] { return stateWithBank (bankOf ({ 0, 1, 2, 3, 3, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15 })); } },
        { "IndexBeyondTheBank",
          [] { return stateWithBank (bankOf ({ 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 16 })); } },
        { "NegativeIndex",
          [] { return stateWithBank (bankOf ({ -1, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15 })); } },
        { "ShapeWithoutIndex",
          [] { return stateWithBank (juce::String (fullBank()).replace ("index=\"7\" ", "")); } },
        // Every stored curve must be usable.
        { "ShapeWithOnePoint", [] { return stateWithShapePoints (point ("0", "0.5")); } },
        { "ShapeWith33Points", [] { return stateWithShapePoints (manyPoints (33)); } },
        { "ShapePointsOutOfOrder",
          [] { return stateWithShapePoints (point ("0", "1") + point ("0.6", "0") + point ("0.4", "0")
                                            + point ("1", "1")); } },
        { "ShapePointsCloserThanTheMinimumGap",
          [] { return stateWithShapePoints (point ("0", "1") + point ("0.5", "0") + point ("0.5005", "0")
                                            + point ("1", "1")); } },
        { "ShapeLevelNotANumber", [] { return stateWithShapePoints (point ("0", "nan") + point ("1", "1")); } },
        { "ShapePositionBeyondTheFloatRange",
          [] { return stateWithShapePoints (point ("0", "1") + point ("1e300", "0") + point ("1", "1")); } },
        { "PointWithoutLevel", [] { return stateWithCurvePoints (storedPoints() + "<P x=\"0.5\"/>"); } },
        { "PointWithoutPosition", [] { return stateWithCurvePoints ("<P y=\"0.5\"/>" + storedPoints()); } },
        { "CurveWithOnePoint", [] { return stateWithCurvePoints (point ("0", "0.5")); } },
        { "CurveWith33Points", [] { return stateWithCurvePoints (manyPoints (33)); } },
        // The document must be a state.
        { "NoCurve",
          [] { return chunkFromText (document ("curveVersion=\"8\"", changedParameters() + fullBank())); } },
        { "CurveNotAtTheTop",
          [] { return chunkFromText (document ("curveVersion=\"8\"", "<Group>" + validChildren() + "</Group>")); } },
        { "OtherRootType",
          [] { return chunkFromText (document ("", validChildren()).replace ("Marlune", "Marlune2")); } },
        { "RootTypeInOtherCase",
          [] { return chunkFromText (document ("", validChildren()).replace ("Marlune", "marlune")); } },
        { "NotXml", [] { return chunkFromText ("not a state"); } },
        { "TextCutShort", [] { return withStoredLength (validStateWith ("", {}), 120); } },
        // The framing must be the framework's.
        { "NoBytes", [] { return juce::MemoryBlock(); } },
        { "FourBytes", [] { return bytes ({ 0x56, 0x43, 0x32, 0x21 }); } },
        { "EightBytes", [] { return bytes ({ 0x56, 0x43, 0x32, 0x21, 0x10, 0, 0, 0 }); } },
        { "WrongMagicNumber", [] { return withMagic (validStateWith ("", {}), kMagic + 1); } },
        { "ZeroLength", [] { return withStoredLength (validStateWith ("", {}), 0); } },
        { "NegativeLength", [] { return withStoredLength (validStateWith ("", {}), 0xffffffffu); } },
        // Hostile text is refused before it reaches the parser.
        { "InvalidUtf8", [] { return withByteInserted (validStateWith ("", {}), "42.5\"", 0xff); } },
        { "NestingBeyondTheLimit", [] { return validStateWith ("", nested (ChunkGuard::kMaxNestingDepth)); } },
        { "NestingDeepEnoughToExhaustTheStack", [] { return validStateWith ("", nested (200000)); } },
        { "DocumentTypeDeclaration",
          [] { return chunkFromText (document ("", validChildren())
                                         .replace ("?><Marlune", "?><!DOCTYPE Marlune [<!ENTITY e \"<n>\">]><Marlune")); } },
        { "UnquotedAttributeValue", [] { return validStateWith ("editorWidth=900", {}); } },
        { "AttributesWithoutSpaceBetween",
          [] { return validStateWith ("curveVersion=\"8\"editorWidth=\"900\"", {}); } },
        { "MismatchedEndTag", [] { return validStateWith ("", "<n></m>"); } },
        { "ProcessingInstructionInsideTheRoot", [] { return validStateWith ("", "<?pi?>text"); } },
        { "UnterminatedComment", [] { return validStateWith ("", "<!-- no end"); } },
        { "TextAfterTheRoot", [] { return chunkFromText (document ("", validChildren()) + "<Curve/>"); } },
        { "ElementNameStartingWithADigit", [] { return validStateWith ("", "<1st/>"); } },
        { "AttributeNameStartingWithADash", [] { return validStateWith ("-width=\"1\"", {}); } },
        { "ElementNameOutsideAscii",
          [] { return validStateWith ("", juce::String (juce::CharPointer_UTF8 ("<n\xc3\xa9/>"))); } },
        { "RootAttributeNamedTwice", [] { return validStateWith ("editorWidth=\"900\" editorWidth=\"1000\"", {}); } },
        { "ParameterValueNamedTwice",
          [] { return validStateWith ("", "<PARAM id=\"triplet\" value=\"0\" value=\"80\"/>"); } },
        { "MoreAttributesThanTheLimit",
          [] { return validStateWith (manyAttributes (ChunkGuard::kMaxAttributes + 1), {}); } },
        { "ExponentOfTenDigits", [] { return validStateWith ("", param ("threshold", "1e2147483648")); } },
        { "ExponentSpelledWithReferences",
          [] { return validStateWith ("", param ("threshold", "1e&#50;147483648")); } },
        { "NegativeIntegerOfTenDigits", [] { return validStateWith ("editorWidth=\"-2147483648\"", {}); } },
        { "UnknownEntity", [] { return validStateWith ("note=\"&e;\"", {}); } },
        { "EntityNameHidingElements",
          [] { return chunkFromText (document ("", "&" + nested (100) + ";" + validChildren())); } },
    };
}

TEST_P (RejectedState, LeavesParametersBankSelectionAndWidthAsTheyWere)
{
    // setStateInformation returns nothing, so a refusal shows only in what the processor would
    // save afterwards.
    const auto before = savedState (processor);
    // The latency is what the host is told, so it is compared on its own and not left to the saved
    // text.
    const auto latencyBefore = processor.getLatencySamples();
    const auto chunk = GetParam().chunk();

    processor.setStateInformation (chunk.getData(), (int) chunk.getSize());

    EXPECT_EQ (savedState (processor), before);
    EXPECT_EQ (processor.getLatencySamples(), latencyBefore);
}

// The case's name ends the test's name, as in
// PluginState/RejectedState.LeavesParametersBankSelectionAndWidthAsTheyWere/NotXml, which lets one
// case be run by filter. GoogleTest needs these names to be unique and made of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P (PluginState, RejectedState, testing::ValuesIn (rejectedCases),
                          [] (const testing::TestParamInfo<RejectedCase>& caseInfo) { return std::string (caseInfo.param.name); });

TEST (PluginStateNesting, StatesNestedUpToTheLimitStillLoad)
{
    MarluneProcessor processor;
    // The root is the first level, so one less than the limit below it reaches the limit exactly.
    // NestingBeyondTheLimit adds one more level and is refused.
    const auto text = document ("curveVersion=\"8\"", validChildren() + nested (ChunkGuard::kMaxNestingDepth - 1));
    restore (processor, chunkFromText (text));

    // Preset 3 and the stored points come from validChildren, so together they show that the state
    // was taken in.
    EXPECT_EQ (processor.getPresetBank().getCurrentPreset(), 3);
    EXPECT_TRUE (curvesEqual (processor.getPresetBank().getActiveCurve(), storedCurve()));
}

TEST (PluginStateNesting, StatesNestedUpToTheLimitRoundTripOnASmallThreadStack)
{
    // Hosts restore and save on threads of their own; 512 kB is the smallest default stack among them.
    class HostThread final : public juce::Thread
    {
    public:
        HostThread() : juce::Thread ("Host state thread", 512 * 1024) {}

        // Both directions run on the small stack, as reading and writing nested elements may each
        // recurse. Running out of stack would end the whole test program and not just fail this
        // test.
        void run() override
        {
            restore (processor, validStateWith ("", nested (ChunkGuard::kMaxNestingDepth - 1)));
            saved = savedState (processor);
        }

        MarluneProcessor processor;
        juce::MemoryBlock saved;
    };

    HostThread host;
    ASSERT_TRUE (host.startThread());
    // Waits without a time limit. The thread's members are read only after it has ended, so they
    // need no lock.
    ASSERT_TRUE (host.waitForThreadToExit (-1));

    EXPECT_TRUE (curvesEqual (host.processor.getPresetBank().getActiveCurve(), storedCurve()));
    const auto savedText = textOf (host.saved);
    // Each opening tag loses the two characters of "<n", while "</n>" doesn't match: three
    // elements shorten the text by 6, and 6 / 2 = 3. The count shows that saving keeps elements
    // the processor has no use for.
    const auto elementsOpened = (savedText.length() - savedText.replace ("<n", "").length()) / 2;
    EXPECT_EQ (elementsOpened, ChunkGuard::kMaxNestingDepth - 1);
}

TEST (PluginStateWellFormedText, PrettyPrintedStateLoads)
{
    // A setup file edited by hand comes back indented, with single quotes and spacing the writer never uses.
    MarluneProcessor source, target;
    // The target stays at its defaults, so it can save the same state as the source only if the
    // edited text was really loaded.
    moveAwayFromDefaults (source);
    const auto saved = savedState (source);
    auto text = juce::parseXML (textOf (saved))->toString();
    // toString already brings the line breaks and indentation; this adds a double space, spaces
    // around the equals sign and single quotes to one parameter.
    text = text.replace ("<PARAM id=\"amount\"", "<PARAM  id = 'amount'");

    restore (target, chunkFromText (text));
    EXPECT_EQ (savedState (target), saved);
}

TEST (PluginStateWellFormedText, ElementsWithAttributesUpToTheLimitLoadAndLoadAgainOnceSaved)
{
    // Without curveVersion, editorWidth, snapToGrid, kickStart and noteLengths: saving adds them, and the saved state
    // must still load.
    MarluneProcessor processor, again;
    restore (processor, chunkFromText (document (manyAttributes (ChunkGuard::kMaxAttributes), validChildren())));
    EXPECT_TRUE (curvesEqual (processor.getPresetBank().getActiveCurve(), storedCurve()));

    const auto saved = savedState (processor);
    const auto xml = juce::parseXML (textOf (saved));
    ASSERT_NE (xml, nullptr);
    // The five that saving adds bring the root above kMaxAttributes, and the result must still
    // load below. In MoreAttributesThanTheLimit a single made-up attribute too many is refused.
    EXPECT_EQ (xml->getNumAttributes(), ChunkGuard::kMaxAttributes + 5);

    restore (again, saved);
    EXPECT_EQ (savedState (again), saved);
}

TEST (PluginStateNesting, TextThatOnlyLooksNestedDoesNotCount)
{
    // Markup inside comments, character data sections, attribute values and escapes opens no element.
    const auto deep = nested (ChunkGuard::kMaxNestingDepth);
    // The parser turns this into the text <n><n>... only after the markup has been recognised, so
    // it is character data and no element.
    const auto escaped = juce::String::repeatedString ("&lt;n&gt;", ChunkGuard::kMaxNestingDepth);
    // Each piece holds as many <n> as the limit allows levels, so counting any of them as elements
    // below the root would refuse the state. The valid children come after them and must still be
    // found.
    const auto children = "<!--" + deep + "--><![CDATA[" + deep + "]]>" + escaped + validChildren();
    MarluneProcessor processor;
    restore (processor, chunkFromText (document ("note=\"" + escaped + "\"", children)));

    EXPECT_TRUE (curvesEqual (processor.getPresetBank().getActiveCurve(), storedCurve()));
}

namespace
{
    juce::Array<juce::File> filesIn (const char* folderName)
    {
        // The named folder is looked up beside the configured one, and its subfolders are not
        // searched.
        const auto folder = juce::File (MARLUNE_FUZZ_REGRESSIONS_DIR).getSiblingFile (folderName);
        return folder.findChildFiles (juce::File::findFiles, false);
    }

    void expectEveryFileKeepsTheInvariants (const juce::Array<juce::File>& files)
    {
        // A wrong path gives an empty list, which must fail here, or the loop would pass without
        // checking a file.
        ASSERT_FALSE (files.isEmpty());
        StateOracle oracle;

        for (const auto& file : files)
        {
            juce::MemoryBlock chunk;
            ASSERT_TRUE (file.loadFileAsData (chunk)) << file.getFileName();
            // The oracle answers with an empty string when it has no complaint; any other text
            // appears in the failure together with the file's name.
            EXPECT_EQ (oracle.check (chunk.getData(), (int) chunk.getSize()), juce::String()) << file.getFileName();
        }
    }
}

// Every input the fuzzer ever broke the reader with, replayed on each run.
TEST (PluginStateFuzzFindings, RegressionsKeepTheStateInvariants)
{
    expectEveryFileKeepsTheInvariants (filesIn ("regressions"));
}

TEST (PluginStateFuzzFindings, SeedCorpusKeepsTheStateInvariants)
{
    expectEveryFileKeepsTheInvariants (filesIn ("corpus"));
}
