#pragma once

#include "curves/FactoryShapes.h"
#include "plugin/MarluneProcessor.h"
#include "support/TestCurves.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdint>
#include <initializer_list>

/** Chunks and their XML built by hand, byte by byte, so that tests of the state reader never depend on the
    writer under test. */
namespace StateChunks
{
    constexpr std::uint32_t kMagic = 0x21324356;

    inline void appendLittleEndian (juce::MemoryBlock& block, std::uint32_t value)
    {
        const unsigned char bytes[] { (unsigned char) (value & 0xff), (unsigned char) ((value >> 8) & 0xff),
                                      (unsigned char) ((value >> 16) & 0xff), (unsigned char) (value >> 24) };
        block.append (bytes, sizeof (bytes));
    }

    /** Magic number, length of the text, the text and one zero byte, as a host would hand them back. */
    inline juce::MemoryBlock chunkFromText (const juce::String& xml)
    {
        const auto utf8 = xml.toStdString();
        juce::MemoryBlock chunk;
        appendLittleEndian (chunk, kMagic);
        appendLittleEndian (chunk, (std::uint32_t) utf8.size());
        chunk.append (utf8.data(), utf8.size());
        chunk.append ("", 1);
        return chunk;
    }

    /** The XML text inside a chunk: everything between the eight header bytes and the final zero. */
    inline juce::String textOf (const juce::MemoryBlock& chunk)
    {
        const auto* bytes = static_cast<const char*> (chunk.getData());
        return juce::String::fromUTF8 (bytes + 8, (int) chunk.getSize() - 9);
    }

    inline juce::MemoryBlock savedState (juce::AudioProcessor& processor)
    {
        juce::MemoryBlock chunk;
        processor.getStateInformation (chunk);
        return chunk;
    }

    inline void restore (juce::AudioProcessor& processor, const juce::MemoryBlock& chunk)
    {
        processor.setStateInformation (chunk.getData(), (int) chunk.getSize());
    }


    inline juce::String point (const char* x, const char* y, const char* bend = nullptr)
    {
        juce::String text;
        text << "<P x=\"" << x << "\" y=\"" << y << "\"";

        if (bend != nullptr)
            text << " bend=\"" << bend << "\"";

        return text + "/>";
    }

    /** Three points that no factory shape has: (0, 0.2), (0.3, 0.6, bend 1), (1, 0.2). */
    inline juce::String storedPoints()
    {
        return point ("0", "0.2") + point ("0.3", "0.6", "1") + point ("1", "0.2");
    }

    inline Curve storedCurve()
    {
        return makeCurve ({ { 0.0f, 0.2f, 0.0f }, { 0.3f, 0.6f, 1.0f }, { 1.0f, 0.2f, 0.0f } });
    }

    /** A flat curve whose level tells the slot apart: 0.1 + 0.05 × index. */
    inline juce::String slotPoints (int index)
    {
        const auto level = juce::String (0.1 + 0.05 * index);
        return point ("0", level.toRawUTF8()) + point ("1", level.toRawUTF8());
    }

    inline Curve slotCurve (int index)
    {
        const auto level = (float) (0.1 + 0.05 * index);
        return makeCurve ({ { 0.0f, level }, { 1.0f, level } });
    }

    inline juce::String shape (int index, const juce::String& points)
    {
        return "<Shape linked=\"1\" index=\"" + juce::String (index) + "\" modified=\"1\">" + points + "</Shape>";
    }

    /** A bank with the given indices in order, each with its slot curve. */
    inline juce::String bankOf (std::initializer_list<int> indices)
    {
        juce::String text ("<PresetBank version=\"1\">");

        for (const auto index : indices)
            text << shape (index, slotPoints (index));

        return text + "</PresetBank>";
    }

    inline juce::String fullBank()
    {
        return bankOf ({ 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15 });
    }

    inline juce::String param (const char* id, const char* value)
    {
        return juce::String ("<PARAM id=\"") + id + "\" value=\"" + value + "\"/>";
    }

    /** Every parameter at a value other than its default. */
    inline juce::String changedParameters()
    {
        return param ("amount", "42.5") + param ("mode", "1") + param ("rate", "2") + param ("band", "1")
             + param ("low", "120") + param ("high", "2400") + param ("triplet", "1") + param ("audioEnd", "0.6")
             + param ("noteTrigger", "0") + param ("retrigger", "50") + param ("threshold", "-24")
             + param ("lookahead", "0");
    }

    /** A whole state document: root attributes, then the children in the order given. */
    inline juce::String document (const juce::String& rootAttributes, const juce::String& children)
    {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Marlune " + rootAttributes + ">" + children
             + "</Marlune>";
    }

    inline juce::String curveElement (const juce::String& attributes, const juce::String& points)
    {
        return "<Curve " + attributes + ">" + points + "</Curve>";
    }

    /** A current-version state with changed parameters, the stored curve on preset 3 and a full bank. */
    inline juce::String validDocument()
    {
        return document ("curveVersion=\"8\" editorWidth=\"1000\"",
                         changedParameters() + curveElement ("linked=\"1\" preset=\"3\" modified=\"1\"", storedPoints())
                             + fullBank());
    }

    /** A factory shape's points as the writer puts them down: each value widened from its float. */
    inline juce::String factoryPoints (int index)
    {
        const auto& curve = factoryShape (index);
        const auto number = [] (float x) { return juce::var ((double) x).toString(); };
        juce::String text;

        for (int i = 0; i < curve.count; ++i)
        {
            const auto& p = curve.points[(size_t) i];
            text << "<P x=\"" << number (p.x) << "\" y=\"" << number (p.y) << "\" bend=\"" << number (p.bend) << "\"/>";
        }

        return text;
    }

    /** A chunk as 1.15.0 wrote it, with the given `rate` and `triplet`: every other parameter it had at its
        default (it had no SMOOTH and no note lengths), the kick start rule, preset 0 and the factory bank. */
    inline juce::MemoryBlock chunkAsVersion115Wrote (const char* rate, const char* triplet)
    {
        juce::String shapes ("<PresetBank version=\"1\">");

        for (int i = 0; i < kNumPresets; ++i)
            shapes << "<Shape linked=\"" << (factoryShape (i).linked ? "1" : "0") << "\" index=\"" << i
                   << "\" modified=\"0\">" << factoryPoints (i) << "</Shape>";

        const auto parameters = param ("amount", "100") + param ("mode", "0") + param ("rate", rate) + param ("band", "0")
                              + param ("low", "80") + param ("high", "350") + param ("triplet", triplet)
                              + param ("audioEnd", "0.97") + param ("noteTrigger", "0") + param ("retrigger", "5")
                              + param ("threshold", "-14") + param ("lookahead", "1") + param ("kickFocus", "1")
                              + param ("focus", "150");
        const auto active = "<Curve linked=\"" + juce::String (factoryShape (0).linked ? "1" : "0")
                          + "\" preset=\"0\" modified=\"0\">" + factoryPoints (0) + "</Curve>";
        return chunkFromText (document ("curveVersion=\"8\" editorWidth=\"780\" snapToGrid=\"1\" kickStart=\"2\"",
                                        parameters + active + shapes + "</PresetBank>"));
    }

    inline float parameterValue (MarluneProcessor& processor, const char* id)
    {
        return processor.getParameters().getRawParameterValue (id)->load();
    }

    /** A processor far from a fresh one: edited presets 2 and 9, preset 9 selected, every parameter and the
        width changed. Rejected chunks must leave all of that in place. */
    inline void moveAwayFromDefaults (MarluneProcessor& processor)
    {
        auto& bank = processor.getPresetBank();
        bank.setCurve (makeCurve ({ { 0.0f, 0.4f }, { 0.5f, 0.1f, -2.0f }, { 1.0f, 0.8f } }), 2);
        bank.setCurve (makeCurve ({ { 0.0f, 0.7f }, { 1.0f, 0.3f } }, false), 9);

        for (auto* parameter : processor.getParameters().processor.getParameters())
        {
            auto& ranged = dynamic_cast<juce::RangedAudioParameter&> (*parameter);
            ranged.setValueNotifyingHost (0.73f);

            // A switch that is on by default is still on there.
            if (juce::exactlyEqual (ranged.convertFrom0to1 (ranged.getValue()), ranged.convertFrom0to1 (ranged.getDefaultValue())))
                ranged.setValueNotifyingHost (0.27f);
        }

        processor.setEditorWidth (1111);
        processor.setSnapToGrid (false);
    }
}
