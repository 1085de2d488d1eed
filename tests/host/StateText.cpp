/*
 * Builds plug-in states as XML text and encodes them as the binary chunks a host would hand back.
 * Settings feed makeXml, which writes the parameters, the active curve and then one Shape per
 * preset slot, and toChunk turns that text or an already parsed tree into bytes. Slots other than
 * the edited one take their factory shape.
 */
#include "StateText.h"

#include "curves/FactoryShapes.h"

namespace
{
    // Written as the framework writes a double-valued property: every digit of a widened float survives.
    juce::String number (double value)
    {
        // For example, 0.3f widens to about 0.3000000119, and casting that back to float gives the
        // same value.
        return juce::var (value).toString();
    }

    juce::String pointsXml (const Curve& curve)
    {
        juce::String text;

        for (int i = 0; i < curve.count; ++i)
        {
            const auto& p = curve.points[(size_t) i];
            text << "<P x=\"" << number (p.x) << "\" y=\"" << number (p.y) << "\" bend=\"" << number (p.bend) << "\"/>";
        }

        return text;
    }

    juce::String param (const char* id, double value)
    {
        return "<PARAM id=\"" + juce::String (id) + "\" value=\"" + number (value) + "\"/>";
    }
}

// The points run in ascending x from 0 to 1, and both ends sit at 0.3 so the cycle repeats without
// a jump.
Curve StateText::makeEditedCurve()
{
    auto curve = makeDefaultCurve();
    curve.points[0] = { 0.0f, 0.3f, 0.0f };
    curve.points[1] = { 0.25f, 0.05f, 1.5f };
    curve.points[2] = { 0.7f, 1.0f, 0.0f };
    curve.points[3] = { 1.0f, 0.3f, 0.0f };
    curve.count = 4;
    curve.linked = true;
    return curve;
}

StateText::Settings StateText::editedPreset (int preset, float amount, float mode, float rate, float threshold,
                                            int editorWidth)
{
    Settings settings;
    settings.amount = amount;
    settings.mode = mode;
    settings.rate = rate;
    settings.threshold = threshold;
    settings.editorWidth = editorWidth;
    settings.preset = preset;
    // The active preset is also the edited slot, so the Curve element and that slot's Shape carry
    // the same points. Fields not set here, such as lookahead, keep their Settings defaults.
    settings.editedIndex = preset;
    settings.edited = makeEditedCurve();
    return settings;
}

juce::String StateText::makeXml (const Settings& s)
{
    const auto slotCurve = [&s] (int index) { return index == s.editedIndex ? s.edited : factoryShape (index); };
    const auto isEdited = [&s] (int index) { return index == s.editedIndex; };
    // A preset outside the bank has no slot to read, so the edited curve itself becomes the active
    // one.
    const auto active = s.preset >= 0 && s.preset < kNumPresets ? slotCurve (s.preset) : s.edited;

    juce::String text;
    text << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
         << "<Marlune curveVersion=\"8\" editorWidth=\"" << s.editorWidth << "\">"
         << param ("amount", s.amount) << param ("mode", s.mode) << param ("rate", s.rate) << param ("band", 0.0)
         << param ("low", 80.0) << param ("high", 350.0) << param ("triplet", 0.0) << param ("audioEnd", 0.97)
         << param ("noteTrigger", s.noteTrigger) << param ("retrigger", 5.0) << param ("threshold", s.threshold)
         << (s.lookahead.has_value() ? param ("lookahead", *s.lookahead) : juce::String())
         << "<Curve linked=\"" << (active.linked ? 1 : 0) << "\" preset=\"" << s.preset << "\" modified=\""
         << (s.preset < 0 || isEdited (s.preset) ? 1 : 0) << "\">" << pointsXml (active) << "</Curve>"
         << "<PresetBank version=\"1\">";

    for (int i = 0; i < kNumPresets; ++i)
    {
        const auto curve = slotCurve (i);
        text << "<Shape linked=\"" << (curve.linked ? 1 : 0) << "\" index=\"" << i << "\" modified=\""
             << (isEdited (i) ? 1 : 0) << "\">" << pointsXml (curve) << "</Shape>";
    }

    text << "</PresetBank></Marlune>";
    return text;
}

juce::MemoryBlock StateText::toChunk (const juce::String& xmlText)
{
    const auto xml = juce::parseXML (xmlText);
    // Text that does not parse stops a debug build here. Otherwise the caller gets an empty block.
    jassert (xml != nullptr);
    return xml != nullptr ? toChunk (*xml) : juce::MemoryBlock();
}

juce::MemoryBlock StateText::toChunk (const juce::XmlElement& xml)
{
    juce::MemoryBlock chunk;
    // Adds the binary header that getXmlFromBinary looks for when decoding.
    juce::AudioProcessor::copyXmlToBinary (xml, chunk);
    return chunk;
}
