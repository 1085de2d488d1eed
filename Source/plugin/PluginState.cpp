#include "PluginState.h"

#include "ChunkGuard.h"
#include "ParameterLayout.h"

#include <cmath>
#include <limits>

namespace
{
    const juce::Identifier stateType ("Marlune");
    const juce::Identifier curveType ("Curve");
    const juce::Identifier shapeType ("Shape");
    const juce::Identifier bankType ("PresetBank");
    const juce::Identifier pointType ("P");
    const juce::Identifier paramType ("PARAM");
    const juce::Identifier linkedId ("linked");
    const juce::Identifier presetId ("preset");
    const juce::Identifier modifiedId ("modified");
    const juce::Identifier indexId ("index");
    const juce::Identifier versionId ("version");
    const juce::Identifier curveVersionId ("curveVersion");
    const juce::Identifier editorWidthId ("editorWidth");
    const juce::Identifier snapToGridId ("snapToGrid");
    const juce::Identifier kickStartId ("kickStart");
    const juce::Identifier noteLengthsId ("noteLengths");
    const juce::Identifier xId ("x");
    const juce::Identifier yId ("y");
    const juce::Identifier bendId ("bend");
    const juce::Identifier idId ("id");
    const juce::Identifier valueId ("value");

    // Values beyond the float range become infinite, which the curve check then rejects.
    float narrow (double value) noexcept
    {
        if (std::abs (value) > (double) std::numeric_limits<float>::max())
            return value > 0.0 ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity();

        return (float) value;
    }

    bool hasParameterEntry (const juce::ValueTree& state, const juce::String& id)
    {
        for (const auto& child : state)
            if (child.hasProperty (idId) && child[idId].toString() == id)
                return true;

        return false;
    }

    // What the parameter tree will give the parameter: the value of its first entry, or the default where that
    // entry names none.
    double parameterEntryValue (const juce::ValueTree& state, const juce::RangedAudioParameter& parameter)
    {
        for (const auto& child : state)
            if (child.hasProperty (idId) && child[idId].toString() == parameter.getParameterID())
                return child.hasProperty (valueId) ? (double) child[valueId]
                                                   : (double) parameter.convertFrom0to1 (parameter.getDefaultValue());

        return (double) parameter.convertFrom0to1 (parameter.getValue());
    }

    void setParameterEntries (juce::ValueTree& state, const juce::String& id, double value)
    {
        for (auto child : state)
            if (child.hasProperty (idId) && child[idId].toString() == id)
                child.setProperty (valueId, value, nullptr);
    }

    void addParameterEntry (juce::ValueTree& state, const juce::String& id, double value)
    {
        juce::ValueTree entry (paramType);
        entry.setProperty (idId, id, nullptr);
        entry.setProperty (valueId, value, nullptr);
        state.appendChild (entry, nullptr);
    }

    // A parameter the state lacks keeps its current value, written out: the parameter tree would otherwise give
    // it an entry without a value, which the next save writes and a later restore reads as the default. A stored
    // value the parameter cannot take exactly (out of range, off its steps) is replaced by the value it will
    // take: the tree keeps any value close to the parameter's as it is, so it would otherwise save a value the
    // instance does not have, and it converts stored values to float unchecked. A value that is not a number
    // counts as missing.
    void settleParameterEntries (juce::ValueTree& state, const juce::RangedAudioParameter& parameter)
    {
        const auto id = parameter.getParameterID();
        const auto current = (double) parameter.convertFrom0to1 (parameter.getValue());
        const auto& range = parameter.getNormalisableRange();
        auto found = false;

        for (auto child : state)
        {
            if (! child.hasProperty (idId) || child[idId].toString() != id)
                continue;

            found = true;

            if (! child.hasProperty (valueId))
                continue;

            const auto stored = (double) child[valueId];
            const auto usable = std::isnan (stored) ? current
                                                    : juce::jlimit ((double) range.start, (double) range.end, stored);
            const auto taken = parameter.convertFrom0to1 (parameter.convertTo0to1 ((float) usable));

            if (! juce::exactlyEqual (usable, stored) || ! juce::approximatelyEqual ((float) usable, taken))
                child.setProperty (valueId, (double) taken, nullptr);
        }

        if (! found)
            addParameterEntry (state, id, current);
    }

    // A state has no text content; the tree conversion would drop it anyway, after a debug check fails.
    void removeTextContent (juce::XmlElement& element)
    {
        element.deleteAllTextElements();

        for (auto* child : element.getChildIterator())
            removeTextContent (*child);
    }

    // Curve data never stays in the parameter tree: a second, stale copy would be saved again ahead of the
    // real one and win on the next restore.
    void removeChildrenOfType (juce::ValueTree& state, const juce::Identifier& type)
    {
        for (auto child = state.getChildWithName (type); child.isValid(); child = state.getChildWithName (type))
            state.removeChild (child, nullptr);
    }
}

juce::ValueTree PluginState::curveToTree (const juce::Identifier& name, const Curve& curve)
{
    juce::ValueTree node (name);
    node.setProperty (linkedId, curve.linked, nullptr);

    for (int i = 0; i < curve.count; ++i)
    {
        const auto& p = curve.points[(size_t) i];
        juce::ValueTree point (pointType);
        point.setProperty (xId, (double) p.x, nullptr);
        point.setProperty (yId, (double) p.y, nullptr);
        point.setProperty (bendId, (double) p.bend, nullptr);
        node.appendChild (point, nullptr);
    }

    return node;
}

bool PluginState::curveFromTree (const juce::ValueTree& node, Curve& out)
{
    auto buffer = makeDefaultCurve();
    buffer.linked = (bool) node.getProperty (linkedId, true);

    for (const auto& child : node)
    {
        if (buffer.count >= kMaxCurvePoints)
            return false;

        if (! child.hasProperty (xId) || ! child.hasProperty (yId))
            return false;

        auto& p = buffer.points[(size_t) buffer.count++];
        p.x = narrow ((double) child[xId]);
        p.y = narrow ((double) child[yId]);
        p.bend = narrow ((double) child.getProperty (bendId, 0.0));
    }

    return sanitizeCurve (buffer, out);
}

void PluginState::write (juce::AudioProcessorValueTreeState& parameters, const PresetBank& bank,
                         const WindowSettings& window, const SoundSettings& sound, juce::MemoryBlock& destData)
{
    auto state = parameters.copyState();
    state.setProperty (curveVersionId, kCurveVersion, nullptr);
    state.setProperty (editorWidthId, window.width.load(), nullptr);
    state.setProperty (snapToGridId, window.snapToGrid.load(), nullptr);
    state.setProperty (kickStartId, (int) sound.kickStart.load(), nullptr);
    state.setProperty (noteLengthsId, sound.noteLengths.load(), nullptr);

    const juce::ScopedLock lock (bank.getLock());
    const auto snapshot = bank.getBankSnapshot();

    auto active = curveToTree (curveType, snapshot.activeCurve);
    const auto preset = snapshot.presetIndex;
    active.setProperty (presetId, preset, nullptr);
    const auto selected = preset >= 0 && preset < kNumPresets;
    active.setProperty (modifiedId, ! selected || ! curvesEqual (snapshot.activeCurve, factoryShape (preset)), nullptr);
    state.appendChild (active, nullptr);

    juce::ValueTree shapes (bankType);
    shapes.setProperty (versionId, 1, nullptr);

    for (int i = 0; i < kNumPresets; ++i)
    {
        const auto& curve = snapshot.curves[(size_t) i];
        auto shape = curveToTree (shapeType, curve);
        shape.setProperty (indexId, i, nullptr);
        shape.setProperty (modifiedId, ! curvesEqual (curve, factoryShape (i)), nullptr);
        shapes.appendChild (shape, nullptr);
    }

    state.appendChild (shapes, nullptr);

    if (const auto xml = state.createXml())
        juce::AudioProcessor::copyXmlToBinary (*xml, destData);
}

bool PluginState::read (const void* data, int sizeInBytes, juce::AudioProcessorValueTreeState& parameters,
                        PresetBank& bank, WindowSettings& window, SoundSettings& sound)
{
    if (! ChunkGuard::isSafeToParse (data, sizeInBytes))
        return false;

    const auto xml = juce::AudioProcessor::getXmlFromBinary (data, sizeInBytes);

    if (xml == nullptr)
        return false;

    removeTextContent (*xml);
    auto state = juce::ValueTree::fromXml (*xml);

    if (! state.hasType (stateType))
        return false;

    auto curveNode = state.getChildWithName (curveType);

    if (! curveNode.isValid())
        return false;

    auto preset = (int) curveNode.getProperty (presetId, -1);
    const auto curveVersion = (int) state.getProperty (curveVersionId, 1);
    auto useFactory = false;

    if (preset >= 0 && preset < kNumPresets)
    {
        const auto modified = (bool) curveNode.getProperty (modifiedId, false);
        useFactory = ! modified && (curveVersion <= 5 || (curveVersion == 6 && preset == 5));
    }
    else
    {
        preset = PresetBank::kNoPreset;
    }

    BankSnapshot snapshot;
    snapshot.presetIndex = preset;

    for (int i = 0; i < kNumPresets; ++i)
        snapshot.curves[(size_t) i] = factoryShape (i);

    auto shapes = state.getChildWithName (bankType);

    if (shapes.isValid())
    {
        if (shapes.getNumChildren() != kNumPresets)
            return false;

        std::array<bool, kNumPresets> seen {};

        for (const auto& shape : shapes)
        {
            const auto index = (int) shape.getProperty (indexId, -1);

            if (index < 0 || index >= kNumPresets || seen[(size_t) index])
                return false;

            if (! curveFromTree (shape, snapshot.curves[(size_t) index]))
                return false;

            seen[(size_t) index] = true;
        }
    }

    if (useFactory)
        snapshot.activeCurve = factoryShape (preset);
    else if (! curveFromTree (curveNode, snapshot.activeCurve))
        return false;

    removeChildrenOfType (state, curveType);
    removeChildrenOfType (state, bankType);

    // A chunk that does not name its kick start rule is from before the low end's rise: 1.14 saved the kick focus
    // with the broad rise; older ones had no focus, so whoever turns it on there gets the current rule.
    auto kickStart = hasParameterEntry (state, ParameterIds::kickFocus) ? KickStart::broadRise : KickStart::firstSound;

    // A rule this version does not know is from a newer one: the newest it knows comes closest.
    if (state.hasProperty (kickStartId))
    {
        const auto named = (int) state.getProperty (kickStartId);
        kickStart = named == (int) KickStart::broadRise    ? KickStart::broadRise
                    : named == (int) KickStart::lowEndRise ? KickStart::lowEndRise
                                                           : KickStart::firstSound;
    }

    // Parameters added since older versions take their original defaults.
    const std::pair<const char*, double> addedLater[] { { ParameterIds::noteTrigger, 0.0 },
                                                        { ParameterIds::retrigger, 5.0 },
                                                        { ParameterIds::threshold, -10.0 },
                                                        { ParameterIds::lookahead, 1.0 },
                                                        { ParameterIds::kickFocus, 0.0 },
                                                        { ParameterIds::focus, 80.0 },
                                                        { ParameterIds::smooth, 0.0 } };

    for (const auto& [id, value] : addedLater)
        if (! hasParameterEntry (state, id))
            addParameterEntry (state, id, value);

    for (auto* parameter : parameters.processor.getParameters())
        if (const auto* ranged = dynamic_cast<const juce::RangedAudioParameter*> (parameter))
            settleParameterEntries (state, *ranged);

    // A chunk that does not say it follows the note lengths is from before them: it keeps following `rate` and
    // `triplet`, and the note lengths take the same length for the window to show.
    const auto noteLengths = (bool) state.getProperty (noteLengthsId, false);

    if (! noteLengths)
    {
        const auto* rate = parameters.getParameter (ParameterIds::rate);
        const auto* triplet = parameters.getParameter (ParameterIds::triplet);
        const auto legacy = NoteLength::fromLegacy ((float) parameterEntryValue (state, *rate),
                                                    (float) parameterEntryValue (state, *triplet));
        setParameterEntries (state, ParameterIds::noteLength, legacy.value);
        setParameterEntries (state, ParameterIds::feel, (double) legacy.feel);
    }

    bank.applyBankSnapshot (snapshot);

    const auto width = (int) state.getProperty (editorWidthId, kDefaultEditorWidth);
    window.width.exchange (juce::jlimit (kMinEditorWidth, kMaxEditorWidth, width));
    window.snapToGrid.exchange ((bool) state.getProperty (snapToGridId, true));
    sound.kickStart.store (kickStart);

    parameters.replaceState (state);
    // After the parameters: moving the note lengths above switched the project to them.
    sound.noteLengths.store (noteLengths);
    return true;
}
