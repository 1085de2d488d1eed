/*
 * Shows the input spectrum with the chosen band and lets the mouse drag the band's edges. The
 * parameters own the edge values: a drag writes to an attachment, whose callback stores the value
 * in lowHz or highHz and repaints, so host changes and drags take the same path. A drag is a host
 * gesture that must be begun before values are set and ended once, and dragTarget records which
 * edge has it open. The spectrum is refreshed separately, through updateSpectrum.
 */
#include "FrequencyRange.h"

#include "../look/DrawingHelpers.h"
#include "../look/Palette.h"
#include "../plugin/MarluneProcessor.h"
#include "FrequencyScale.h"

namespace
{
    constexpr float kGraphHeight = 64.0f;
    constexpr float kSpectrumBase = 60.0f;
    constexpr float kSpectrumHeight = 51.0f;
    constexpr float kDisabledOpacity = 0.38f;

    juce::RangedAudioParameter& getParameter (MarluneProcessor& processor, const char* id)
    {
        // The id must belong to a parameter of the processor, as the result is dereferenced
        // directly.
        return *processor.getParameters().getParameter (id);
    }
}

FrequencyRange::FrequencyRange (MarluneProcessor& processorToUse)
    : processor (processorToUse),
      lowAttachment (getParameter (processorToUse, ParameterIds::low), [this] (float value)
                     {
                         lowHz = value;
                         repaint();
                     }),
      highAttachment (getParameter (processorToUse, ParameterIds::high), [this] (float value)
                      {
                          highHz = value;
                          repaint();
                      })
{
    // Attachments report only later changes, so this fetches the current values. It has to be in
    // the body: lowHz and highHz are declared after the attachments, and their defaults would
    // overwrite values that arrived during member initialisation.
    lowAttachment.sendInitialUpdate();
    highAttachment.sendInitialUpdate();
    setMouseCursor (juce::MouseCursor::LeftRightResizeCursor);
    setTitle ("Ducked frequency range");
}

FrequencyRange::~FrequencyRange()
{
    // A window closed in the middle of an edge drag still closes the host gesture it opened.
    if (auto* attachment = getDragAttachment())
        attachment->endGesture();
}

juce::ParameterAttachment* FrequencyRange::getDragAttachment() noexcept
{
    // Null means that no edge is being dragged, which callers use to decide whether a gesture is
    // open.
    switch (dragTarget)
    {
        case FrequencyScale::lowHandle:  return &lowAttachment;
        case FrequencyScale::highHandle: return &highAttachment;
        default:                         return nullptr;
    }
}

void FrequencyRange::mouseDown (const juce::MouseEvent& e)
{
    const FrequencyScale scale (getWidth());
    dragTarget = FrequencyScale::chooseHandle (e.position.x, scale.frequencyToX (lowHz), scale.frequencyToX (highHz));
    // chooseHandle returns one of the two edges and never none, so there is an attachment here.
    // The gesture must be open before mouseDrag sets a value as part of it.
    getDragAttachment()->beginGesture();

    // The chosen edge jumps to the mouse at once.
    mouseDrag (e);
}

void FrequencyRange::mouseDrag (const juce::MouseEvent& e)
{
    // Built from the current width on each event, so a resize needs no stored scale to be updated.
    const auto frequency = FrequencyScale (getWidth()).xToFrequency (e.position.x);

    // Each edge is limited by the other's current value, so a drag cannot cross them: with high at
    // 350 Hz, low stops at about 341.5 Hz.
    if (dragTarget == FrequencyScale::lowHandle)
        lowAttachment.setValueAsPartOfGesture (FrequencyScale::limitLowEdge (frequency, highHz));
    else if (dragTarget == FrequencyScale::highHandle)
        highAttachment.setValueAsPartOfGesture (FrequencyScale::limitHighEdge (frequency, lowHz));
}

void FrequencyRange::mouseUp (const juce::MouseEvent&)
{
    if (auto* attachment = getDragAttachment())
        attachment->endGesture();

    // Cleared after the gesture ends, so the destructor does not end it a second time.
    dragTarget = FrequencyScale::none;
}

// Both analyser calls report whether a repaint is due; the flag only chooses which of them runs.
void FrequencyRange::updateSpectrum (bool analyseEveryTick)
{
    const DisplayReader reader (processor.getDisplayCapture());
    const auto rate = processor.getSampleRate();

    // Only the graph shows the levels; the band text below it stays as it is.
    if (analyseEveryTick ? analyser.update (reader, rate) : analyser.refresh (reader, rate))
        repaint (0, 0, getWidth(), (int) kGraphHeight);
}

void FrequencyRange::enablementChanged()
{
    // The whole control dims while BAND ONLY is off.
    repaint();
}

void FrequencyRange::paint (juce::Graphics& g)
{
    // Graphics::setOpacity would be undone by the first setColour, so a dimmed control draws through a layer.
    const auto dimmed = ! isEnabled();

    // This layer must be closed at the end of paint under the same condition, which is why the
    // enabled state is read once into a constant.
    if (dimmed)
        g.beginTransparencyLayer (kDisabledOpacity);

    const auto width = getWidth();
    const FrequencyScale scale (width);

    g.setColour (Palette::kViewBackgroundColour);
    g.fillRoundedRectangle (0.0f, 0.0f, (float) width, kGraphHeight, 6.0f);

    g.setColour (Palette::kGridColour);

    for (const auto decade : { 100.0f, 1000.0f, 10000.0f })
        g.fillRect ((int) scale.frequencyToX (decade), 5, 1, 55);

    // The callbacks store each parameter as it comes, so low can be above high when the host sets
    // them. Sorting keeps the highlighted band's width from going negative.
    const auto lower = juce::jmin (lowHz, highHz);
    const auto upper = juce::jmax (lowHz, highHz);
    const auto xa = scale.frequencyToX (lower);
    const auto xb = scale.frequencyToX (upper);

    g.setColour (Palette::kYellowColour.withAlpha ((juce::uint8) 33));
    g.fillRect (juce::Rectangle<float> (xa, 0.0f, xb - xa, kGraphHeight));

    const auto& spectrum = analyser.getLevels();
    juce::Path line;
    // Starts on the base line at the left margin, where the first band also lies, so the trace
    // rises straight up to its first level. A level of 0 draws at y 60 and a level of 1 at y 9.
    line.startNewSubPath (8.0f, kSpectrumBase);

    for (int i = 0; i < SpectrumAnalyser::kNumBands; ++i)
        line.lineTo (scale.spectrumPointX (i, SpectrumAnalyser::kNumBands),
                     kSpectrumBase - spectrum[(size_t) i] * kSpectrumHeight);

    g.setColour (Palette::kMintColour.withAlpha ((juce::uint8) 166));
    g.strokePath (line, { 1.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt });

    g.setColour (Palette::kYellowColour);

    // Each edge gets a 3-pixel bar centred on its frequency and a triangle whose tip points down
    // at it.
    for (const auto x : { xa, xb })
    {
        g.fillRoundedRectangle (x - 1.5f, 5.0f, 3.0f, 53.0f, 1.5f);

        juce::Path pointer;
        pointer.addTriangle (x - 5.0f, 1.0f, x + 5.0f, 1.0f, x, 8.0f);
        g.fillPath (pointer);
    }

    drawLabelText (g, FrequencyScale::bandText (lowHz, highHz), { 0, 67, width, 18 }, 11.0f, Palette::kCreamColour,
                   juce::Justification::centred);

    if (dimmed)
        g.endTransparencyLayer();
}
