/*
 * Saves and restores plug-in state through a hosted instance and checks what the host gets back:
 * XML contents, saved bytes, parameter values, reported latency and the gain applied to audio. The
 * tests mostly build a state as text with StateText, encode it as a chunk, restore it, then
 * compare a new save or the processed output with the settings they began from. Helpers in the
 * first anonymous namespace read the decoded XML. The second holds a table of damaging edits,
 * which a parameterised suite runs by index against an instance that already has a known state.
 */
#include "HostedMarlune.h"
#include "SmootherAllowance.h"
#include "StateText.h"
#include "TestSignals.h"
#include "curves/FactoryShapes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace
{
    const char* const parameterIds[] = { "amount", "mode", "rate", "band", "low", "high",
                                         "triplet", "audioEnd", "noteTrigger", "retrigger", "threshold",
                                         "lookahead" };

    // Gives null when the bytes do not decode to XML, so callers assert on the result before
    // reading from it.
    std::unique_ptr<juce::XmlElement> decode (const juce::MemoryBlock& chunk)
    {
        return juce::AudioProcessor::getXmlFromBinary (chunk.getData(), (int) chunk.getSize());
    }

    Curve readCurve (const juce::XmlElement& node)
    {
        auto curve = makeDefaultCurve();
        curve.linked = node.getBoolAttribute ("linked", true);

        for (const auto* p : node.getChildWithTagNameIterator ("P"))
        {
            // The check comes before the write, so surplus P elements are ignored instead of being
            // stored past the limit.
            if (curve.count == kMaxCurvePoints)
                break;

            curve.points[(size_t) curve.count++] = { (float) p->getDoubleAttribute ("x"), (float) p->getDoubleAttribute ("y"),
                                                     (float) p->getDoubleAttribute ("bend") };
        }

        return curve;
    }

    // Returns the first Shape in the bank with this index, or null if there is no bank or no
    // match. The -1 default keeps a Shape without an index from passing as slot 0. The pointer
    // belongs to root's tree and is valid only while root is alive.
    const juce::XmlElement* findShape (const juce::XmlElement& root, int index)
    {
        if (const auto* bank = root.getChildByName ("PresetBank"))
            for (const auto* shape : bank->getChildWithTagNameIterator ("Shape"))
                if (shape->getIntAttribute ("index", -1) == index)
                    return shape;

        return nullptr;
    }

    double savedParameter (const juce::XmlElement& root, const juce::String& id)
    {
        for (const auto* entry : root.getChildWithTagNameIterator ("PARAM"))
            if (entry->getStringAttribute ("id") == id)
                return entry->getDoubleAttribute ("value");

        // Records a non-fatal failure and carries on. A missing entry therefore still fails the
        // test when the caller expects 0.0, the value returned below.
        ADD_FAILURE() << "The saved state has no entry for " << id;
        return 0.0;
    }

    StateText::Settings editedSettings()
    {
        return StateText::editedPreset (3, 75.0f, 0.0f, 2.0f, -24.0f, 1000);
    }

    /** Lets any pending latency report reach the host. */
    void runMessageLoopBriefly()
    {
        // Dispatches messages for about 50 ms on the calling thread, which has to be the message
        // thread.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    }
}

TEST (HostState, FreshInstanceSavesTheFactoryBankAndRestoresIntoAnotherUnchanged)
{
    HostedMarlune first (44100.0, 512);
    const auto chunk = first.savePluginChunk();
    const auto root = decode (chunk);
    ASSERT_NE (root, nullptr);

    EXPECT_EQ (root->getTagName(), "Marlune");
    EXPECT_EQ (root->getIntAttribute ("curveVersion"), 8);
    EXPECT_EQ (root->getIntAttribute ("editorWidth"), 780);

    // The values are not compared here. A missing id fails the test through the failure that
    // savedParameter records.
    for (const auto* id : parameterIds)
        EXPECT_NO_FATAL_FAILURE (savedParameter (*root, id));

    const auto* active = root->getChildByName ("Curve");
    ASSERT_NE (active, nullptr);
    // Compared as text because a missing attribute reads as an empty string and fails, whereas an
    // integer read would turn it into 0 and pass.
    EXPECT_EQ (active->getStringAttribute ("preset"), "0");
    EXPECT_EQ (active->getStringAttribute ("modified"), "0");
    EXPECT_TRUE (curvesEqual (readCurve (*active), factoryShape (0)));

    ASSERT_NE (root->getChildByName ("PresetBank"), nullptr);
    EXPECT_EQ (root->getChildByName ("PresetBank")->getNumChildElements(), kNumPresets);

    for (int i = 0; i < kNumPresets; ++i)
    {
        const auto* shape = findShape (*root, i);
        ASSERT_NE (shape, nullptr) << "slot " << i;
        EXPECT_EQ (shape->getStringAttribute ("modified"), "0") << "slot " << i;
        EXPECT_TRUE (curvesEqual (readCurve (*shape), factoryShape (i))) << "slot " << i;
    }

    HostedMarlune second (44100.0, 512);
    second.restorePluginChunk (chunk);
    // Comparing whole chunks also covers attributes and entries that the checks above do not name.
    EXPECT_EQ (second.savePluginChunk(), chunk);
}

TEST (HostState, RestoredEditedShapeSurvivesAndSavesIdenticallyTwice)
{
    HostedMarlune hosted (44100.0, 512);
    hosted.prepare();
    const auto settings = editedSettings();
    hosted.restorePluginChunk (StateText::toChunk (StateText::makeXml (settings)));

    const auto saved = hosted.savePluginChunk();
    // A second save with nothing changed in between must give the same bytes, so saving may not
    // alter the state or write anything that varies from call to call.
    EXPECT_EQ (hosted.savePluginChunk(), saved);

    const auto root = decode (saved);
    ASSERT_NE (root, nullptr);
    EXPECT_EQ (root->getIntAttribute ("editorWidth"), 1000);
    EXPECT_DOUBLE_EQ (savedParameter (*root, "amount"), 75.0);
    EXPECT_DOUBLE_EQ (savedParameter (*root, "rate"), 2.0);
    EXPECT_DOUBLE_EQ (savedParameter (*root, "threshold"), -24.0);

    const auto* active = root->getChildByName ("Curve");
    ASSERT_NE (active, nullptr);
    EXPECT_EQ (active->getStringAttribute ("preset"), "3");
    EXPECT_EQ (active->getStringAttribute ("modified"), "1");
    EXPECT_TRUE (curvesEqual (readCurve (*active), settings.edited));

    // Only slot 3 was edited, so it alone must come back modified and with the edited curve. The
    // other slots must still match their factory shapes.
    for (int i = 0; i < kNumPresets; ++i)
    {
        const auto* shape = findShape (*root, i);
        ASSERT_NE (shape, nullptr) << "slot " << i;
        EXPECT_EQ (shape->getStringAttribute ("modified"), i == 3 ? "1" : "0") << "slot " << i;
        EXPECT_TRUE (curvesEqual (readCurve (*shape), i == 3 ? settings.edited : factoryShape (i))) << "slot " << i;
    }

    // The host's own view of the parameters follows the restored state.
    EXPECT_NEAR (hosted.findParameter ("Amount")->getValue(), 0.75f, 1.0e-6f);
    // The host sees normalised values: a stored rate of 2 on a scale from 0 to 3 appears as 2/3.
    EXPECT_NEAR (hosted.findParameter ("Legacy length")->getValue(), 2.0f / 3.0f, 1.0e-6f);
    // A state from before the note lengths: they take its 1/2, which is what the window shows.
    EXPECT_NEAR (hosted.findParameter ("Note length")->getValue(), 4.0f / 7.0f, 1.0e-6f);
    EXPECT_NEAR (hosted.findParameter ("Audio trigger threshold")->getValue(), 0.6f, 1.0e-6f);
}

TEST (HostState, RestoredCurveAndAmountDriveTheSyncDucking)
{
    constexpr double sampleRate = 48000.0;
    HostedMarlune hosted (sampleRate, 512);
    hosted.prepare();

    auto settings = editedSettings();
    // The checks below treat one beat as one full curve cycle, so the rate of 2 from
    // editedSettings is replaced.
    settings.rate = 1.0f;
    hosted.restorePluginChunk (StateText::toChunk (StateText::makeXml (settings)));

    ScriptedPlayHead playHead (sampleRate, 120.0, true);
    hosted.setPlayHead (playHead);

    // At 120 beats per minute a beat lasts half a second, 24000 samples here. The input is 2.5
    // beats long, or 60000 samples.
    const auto samplesPerBeat = sampleRate / 2.0;
    const auto input = TestSignals::constant (2, (int) (2.5 * samplesPerBeat), 0.5f);
    const auto output = hosted.process (input);

    for (int i = 0; i < 30; ++i)
    {
        // Starts one beat in, which leaves the first beat for the gain to settle, and steps by a
        // twentieth of a beat from the middle of each step. The first sample is 24600 at phase
        // 0.025 and the last is 59400, still inside the 60000 rendered.
        const auto sample = (int) (samplesPerBeat + (i + 0.5) * samplesPerBeat / 20.0);
        const auto phase = std::fmod (sample / samplesPerBeat, 1.0);
        // An amount of 75 applies three quarters of the curve's reduction. At the curve's low
        // point of 0.05 the gain is 1 - 0.95 * 0.75 = 0.2875.
        const auto expected = 1.0f - (1.0f - evaluateCurve (settings.edited, (float) phase)) * 0.75f;
        // The curve's movement is scaled by the same 0.75 as the gain, and 0.002 is left for small
        // errors where the curve is flat.
        const auto tolerance = 0.002f + 0.75f * smootherAllowance (settings.edited, phase, 1.0 / samplesPerBeat, sampleRate);

        EXPECT_NEAR (output.getSample (0, sample) / 0.5f, expected, tolerance) << "at phase " << phase;
    }
}

TEST (HostState, RestoredModeMakesTheInstanceReportItsLatency)
{
    struct Case
    {
        const char* description;
        double sampleRate;
        float mode;
        float noteTrigger;
        int latency;
        // Left empty, the restored XML has no lookahead entry at all, which is different from
        // storing 0.
        std::optional<float> lookahead {};
    };

    // The expected counts scale with the sample rate: 768 samples at 48 kHz are 16 ms, and 16 ms
    // at 44.1 kHz is 705.6, expected as 706. The NOTE case at 44.1 kHz also has mode 1 yet expects
    // 265, so the note trigger takes precedence over the mode.
    for (const auto& c : { Case { "AUDIO at 44.1 kHz", 44100.0, 1.0f, 0.0f, 706 },
                           Case { "AUDIO at 48 kHz", 48000.0, 1.0f, 0.0f, 768 },
                           Case { "NOTE at 44.1 kHz", 44100.0, 1.0f, 1.0f, 265 },
                           Case { "SYNC after AUDIO", 44100.0, 0.0f, 0.0f, 0 },
                           Case { "AUDIO without lookahead", 44100.0, 1.0f, 0.0f, 0, 0.0f },
                           Case { "NOTE without lookahead", 48000.0, 0.0f, 1.0f, 0, 0.0f } })
    {
        SCOPED_TRACE (c.description);

        HostedMarlune hosted (c.sampleRate, 512);
        hosted.prepare();
        // Puts the instance in AUDIO and waits for its latency first. Without this, the cases
        // expecting 0 could pass on the initial value before the restore had any effect.
        hosted.setParameter ("Mode", 1.0f);
        ASSERT_EQ (hosted.waitForLatency (c.sampleRate > 45000.0 ? 768 : 706), c.sampleRate > 45000.0 ? 768 : 706);

        auto settings = editedSettings();
        settings.mode = c.mode;
        settings.noteTrigger = c.noteTrigger;
        settings.lookahead = c.lookahead;
        hosted.restorePluginChunk (StateText::toChunk (StateText::makeXml (settings)));

        EXPECT_EQ (hosted.waitForLatency (c.latency), c.latency);
    }
}

TEST (HostState, LookaheadOffRoundTripsAndAStateWithoutItRestoresItOn)
{
    HostedMarlune first (44100.0, 512);
    first.prepare();

    // Mode 1 matters here: with lookahead on it reports 706 samples, so a latency of 0 shows that
    // the switch was restored and acted on.
    auto off = editedSettings();
    off.mode = 1.0f;
    off.lookahead = 0.0f;
    first.restorePluginChunk (StateText::toChunk (StateText::makeXml (off)));
    EXPECT_EQ (first.waitForLatency (0), 0);
    EXPECT_FLOAT_EQ (first.findParameter ("Lookahead")->getValue(), 0.0f);

    const auto chunk = first.savePluginChunk();
    const auto root = decode (chunk);
    ASSERT_NE (root, nullptr);
    EXPECT_DOUBLE_EQ (savedParameter (*root, "lookahead"), 0.0);

    HostedMarlune second (44100.0, 512);
    second.prepare();
    second.restorePluginChunk (chunk);
    EXPECT_EQ (second.waitForLatency (0), 0);
    EXPECT_FLOAT_EQ (second.findParameter ("Lookahead")->getValue(), 0.0f);
    EXPECT_EQ (second.savePluginChunk(), chunk);

    // A state saved before the switch existed, restored into an instance that has it off.
    auto old = off;
    // Emptying the optional makes makeXml omit the entry. The second instance still has lookahead
    // off, so reaching 706 proves that a missing entry restores the default and does not keep the
    // current value.
    old.lookahead.reset();
    second.restorePluginChunk (StateText::toChunk (StateText::makeXml (old)));
    EXPECT_EQ (second.waitForLatency (706), 706);
    EXPECT_FLOAT_EQ (second.findParameter ("Lookahead")->getValue(), 1.0f);

    const auto resaved = decode (second.savePluginChunk());
    ASSERT_NE (resaved, nullptr);
    EXPECT_DOUBLE_EQ (savedParameter (*resaved, "lookahead"), 1.0);
}

namespace
{
    using Corruption = std::function<juce::MemoryBlock (const juce::MemoryBlock& chunk, juce::XmlElement& xml)>;

    struct CorruptCase
    {
        const char* description;
        Corruption corrupt;
    };

    // The cast is sound because the tree passed in is itself mutable. The result is used unchecked
    // by the cases, so the index must exist in the bank.
    juce::XmlElement* shapeElement (juce::XmlElement& xml, int index)
    {
        return const_cast<juce::XmlElement*> (findShape (xml, index));
    }

    const std::vector<CorruptCase>& corruptCases()
    {
        using Xml = juce::XmlElement;
        using Block = juce::MemoryBlock;

        // Built on the first call and kept, so the suite's range, its test names and the test
        // bodies all index the same list.
        static const std::vector<CorruptCase> cases {
            { "empty", [] (const Block&, Xml&) { return Block(); } },
            { "header only", [] (const Block& chunk, Xml&) { return Block (chunk.getData(), 8); } },
            { "wrong magic number", [] (const Block& chunk, Xml&) { auto copy = chunk; copy[0] = (char) (copy[0] ^ 0x55); return copy; } },
            { "cut in half", [] (const Block& chunk, Xml&) { return Block (chunk.getData(), chunk.getSize() / 2); } },
            { "other root", [] (const Block&, Xml& xml) { xml.setTagName ("Marlunes"); return StateText::toChunk (xml); } },
            { "no active curve", [] (const Block&, Xml& xml) { xml.deleteAllChildElementsWithTagName ("Curve"); return StateText::toChunk (xml); } },
            { "fifteen shapes", [] (const Block&, Xml& xml) { xml.getChildByName ("PresetBank")->removeChildElement (shapeElement (xml, 15), true); return StateText::toChunk (xml); } },
            { "repeated index", [] (const Block&, Xml& xml) { shapeElement (xml, 4)->setAttribute ("index", 3); return StateText::toChunk (xml); } },
            { "index out of range", [] (const Block&, Xml& xml) { shapeElement (xml, 9)->setAttribute ("index", 16); return StateText::toChunk (xml); } },
            { "one-point shape", [] (const Block&, Xml& xml)
              {
                  auto* shape = shapeElement (xml, 5);
                  // Child 0 is kept and child 1 is removed repeatedly until a single point
                  // remains.
                  while (shape->getNumChildElements() > 1)
                      shape->removeChildElement (shape->getChildElement (1), true);
                  return StateText::toChunk (xml);
              } },
            { "curve points out of order", [] (const Block&, Xml& xml)
              {
                  auto* curve = xml.getChildByName ("Curve");
                  // The edited curve has x values 0, 0.25, 0.7 and 1. Moving the second to 0.9
                  // puts it after the third.
                  curve->getChildElement (1)->setAttribute ("x", 0.9);
                  return StateText::toChunk (xml);
              } },
            { "random bytes", [] (const Block&, Xml&)
              {
                  Block noise (4096);
                  // The fixed seed gives the same noise on every run, so a failure can be
                  // repeated.
                  juce::Random random (0x636f7272);
                  random.fillBitsRandomly (noise.getData(), noise.getSize());
                  return noise;
              } },
        };

        return cases;
    }

    /** A state that differs from the edited one in everything: if any part of it got through, the saved bytes
        would show it. */
    StateText::Settings otherSettings()
    {
        // Mode 1 would also raise the latency from 0 to 706, which lets a partial restore show
        // outside the saved bytes.
        return StateText::editedPreset (7, 10.0f, 1.0f, 1.0f, -40.0f, 1400);
    }

    // The parameter is an index into corruptCases.
    class CorruptState : public testing::TestWithParam<size_t>
    {
    };
}

// Control for the corruption tests: it proves that the undamaged state is accepted over the edited
// one. Otherwise those tests could pass merely because the state was never restorable. Slot 3 must
// return to unmodified, since a restore replaces the whole bank.
TEST (HostState, TheStateTheCorruptionsStartFromIsTakenWholeWhenIntact)
{
    HostedMarlune hosted (44100.0, 512);
    hosted.prepare();
    hosted.restorePluginChunk (StateText::toChunk (StateText::makeXml (editedSettings())));
    hosted.restorePluginChunk (StateText::toChunk (StateText::makeXml (otherSettings())));

    const auto root = decode (hosted.savePluginChunk());
    ASSERT_NE (root, nullptr);
    EXPECT_EQ (root->getIntAttribute ("editorWidth"), 1400);
    EXPECT_DOUBLE_EQ (savedParameter (*root, "amount"), 10.0);
    ASSERT_NE (root->getChildByName ("Curve"), nullptr);
    EXPECT_EQ (root->getChildByName ("Curve")->getStringAttribute ("preset"), "7");
    ASSERT_NE (findShape (*root, 3), nullptr);
    EXPECT_EQ (findShape (*root, 3)->getStringAttribute ("modified"), "0");
    EXPECT_EQ (hosted.waitForLatency (706), 706);
}

TEST_P (CorruptState, ChangesNothing)
{
    HostedMarlune hosted (44100.0, 512);
    hosted.prepare();
    hosted.restorePluginChunk (StateText::toChunk (StateText::makeXml (editedSettings())));
    // Lets reports from the first restore arrive before the reference save, so that they cannot be
    // mistaken for an effect of the damaged chunk.
    runMessageLoopBriefly();
    const auto before = hosted.savePluginChunk();

    const auto text = StateText::makeXml (otherSettings());
    // A separate tree parsed for this test alone, so a case may modify it freely without affecting
    // the others.
    const auto xml = juce::parseXML (text);
    ASSERT_NE (xml, nullptr);

    hosted.restorePluginChunk (corruptCases()[GetParam()].corrupt (StateText::toChunk (text), *xml));
    // A latency change may reach the host late, so pending messages are handled before checking
    // that it is still 0.
    runMessageLoopBriefly();

    EXPECT_EQ (hosted.savePluginChunk(), before);
    EXPECT_EQ (hosted.getInstance().getLatencySamples(), 0);
    EXPECT_NEAR (hosted.findParameter ("Amount")->getValue(), 0.75f, 1.0e-6f);
}

// Test names may hold only letters, digits and underscores, so spaces and hyphens are replaced:
// "one-point shape" becomes one_point_shape.
INSTANTIATE_TEST_SUITE_P (Chunks, CorruptState, testing::Range ((size_t) 0, corruptCases().size()),
                          [] (const testing::TestParamInfo<size_t>& caseInfo)
                          {
                              return juce::String (corruptCases()[caseInfo.param].description)
                                  .replaceCharacters (" -", "__")
                                  .toStdString();
                          });
