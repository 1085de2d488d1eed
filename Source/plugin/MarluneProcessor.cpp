/*
 * Connects the ducking engine to the host. For each block, processBlock takes a fresh snapshot of
 * the parameters and the host's transport and passes both to the engine with the audio, sidechain
 * and MIDI. Changes to the mode, note trigger or lookahead go through an async update to the
 * message thread, which reports the new latency. The project's length comes from one of two
 * parameter pairs, chosen by the flag sound.noteLengths. Atomics carry what several threads read,
 * while the transport memory and the bypass flag are plain members used while processing.
 */
#include "MarluneProcessor.h"

#include "../editor/MarluneEditor.h"
#include "PluginState.h"

#include <cmath>

MarluneProcessor::MarluneProcessor()
    : AudioProcessor (BusesProperties()
                          .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Output", juce::AudioChannelSet::stereo(), true)
                          .withInput ("Sidechain", juce::AudioChannelSet::stereo(), false)),
      parameters (*this, nullptr, "Marlune", createParameterLayout()),
      raw (resolveParameters()),
      presetBank ([this] (const Curve& curve) { gainTable.rebuild (curve); }),
      engine (gainTable, display),
      thresholdLearning (engine.getKickListener(), *parameters.getParameter (ParameterIds::threshold),
                         *parameters.getParameter (ParameterIds::focus))
{
    // These three decide the reported latency. The two below go to the switch instead, which moves
    // the project onto the note lengths.
    parameters.addParameterListener (ParameterIds::mode, this);
    parameters.addParameterListener (ParameterIds::noteTrigger, this);
    parameters.addParameterListener (ParameterIds::lookahead, this);
    parameters.addParameterListener (ParameterIds::noteLength, &noteLengthsSwitch);
    parameters.addParameterListener (ParameterIds::feel, &noteLengthsSwitch);
}

MarluneProcessor::~MarluneProcessor()
{
    parameters.removeParameterListener (ParameterIds::mode, this);
    parameters.removeParameterListener (ParameterIds::noteTrigger, this);
    parameters.removeParameterListener (ParameterIds::lookahead, this);
    parameters.removeParameterListener (ParameterIds::noteLength, &noteLengthsSwitch);
    parameters.removeParameterListener (ParameterIds::feel, &noteLengthsSwitch);
    // Comes after the listeners are removed, so that no parameter change can queue another update
    // once this one is cancelled.
    cancelPendingUpdate();
}

MarluneProcessor::RawParameters MarluneProcessor::resolveParameters()
{
    namespace ids = ParameterIds;
    const auto get = [this] (const char* id) { return parameters.getRawParameterValue (id); };
    // Filled by position, and all the fields have the same type, so this order must match
    // RawParameters: a swapped pair would still compile. Each id must exist in the layout, since
    // the pointers are loaded without a null check.
    return { get (ids::amount), get (ids::mode), get (ids::rate), get (ids::band), get (ids::low), get (ids::high),
             get (ids::triplet), get (ids::audioEnd), get (ids::noteTrigger), get (ids::threshold),
             get (ids::lookahead), get (ids::kickFocus), get (ids::focus), get (ids::smooth), get (ids::noteLength),
             get (ids::feel) };
}

TriggerMode MarluneProcessor::getEffectiveMode() const noexcept
{
    // Tested first, so with both the note trigger and AUDIO switched on the result is Note.
    if (raw.noteTrigger->load() > 0.5f)
        return TriggerMode::Note;

    return raw.mode->load() >= 0.5f ? TriggerMode::Audio : TriggerMode::Sync;
}

bool MarluneProcessor::isLookaheadOn() const noexcept
{
    return raw.lookahead->load() > 0.5f;
}

void MarluneProcessor::updateLatencyForMode()
{
    const auto mode = getEffectiveMode();
    // SYNC reports zero even with lookahead on.
    const auto latency = ! isLookaheadOn()           ? 0
                       : mode == TriggerMode::Audio ? audioLatencySamples.load()
                       : mode == TriggerMode::Note  ? noteLatencySamples.load()
                                                    : 0;

    if (latency != getLatencySamples())
        setLatencySamples (latency);
}

void MarluneProcessor::parameterChanged (const juce::String&, float)
{
    // May run on whichever thread changed the parameter. Several changes before the message thread
    // gets round to them end in one update.
    triggerAsyncUpdate();
}

void MarluneProcessor::handleAsyncUpdate()
{
    updateLatencyForMode();
}

void MarluneProcessor::prepareToPlay (double newSampleRate, int maximumExpectedSamplesPerBlock)
{
    sampleRate = newSampleRate;
    preparedSampleRate.store (newSampleRate);
    // Both latencies must be stored before updateLatencyForMode, which picks one of them to
    // report.
    audioLatencySamples.store (LookaheadLine::audioDelayFor (sampleRate));
    noteLatencySamples.store (LookaheadLine::noteDelayFor (sampleRate));
    updateLatencyForMode();
    engine.prepare (sampleRate, maximumExpectedSamplesPerBlock, readParameters());
    lastHostPosition = {};
    // Set last, so that processBlock leaves the engine alone until its first preparation is
    // complete.
    prepared.store (true);
}

MarluneProcessor::SmoothingTimes MarluneProcessor::getSmoothingTimes() const noexcept
{
    // Before the host prepares the processor, the times are shown as at 48 kHz.
    const auto rate = preparedSampleRate.load() > 0.0 ? preparedSampleRate.load() : 48000.0;
    const auto smooth = juce::jlimit (0.0f, 100.0f, raw.smooth->load());
    const auto late = DuckingEngine::smoothingLateness (smooth, getEffectiveMode(), isLookaheadOn(), rate);
    // The lateness comes in samples: 48 samples at 48 kHz are shown as 1 ms.
    return { smooth * 0.01 * SmoothingStage::kLongestMs, 1000.0 * (double) late / rate };
}

EngineParameters MarluneProcessor::readParameters() const noexcept
{
    EngineParameters p;
    p.amount = raw.amount->load();
    p.mode = getEffectiveMode();
    p.length = getNoteLength();
    p.band = raw.band->load();
    p.low = raw.low->load();
    p.high = raw.high->load();
    p.audioEnd = raw.audioEnd->load();
    p.threshold = raw.threshold->load();
    p.lookahead = isLookaheadOn();
    p.kickFocus = raw.kickFocus->load() > 0.5f;
    p.focus = raw.focus->load();
    p.smooth = raw.smooth->load();
    const auto kickStart = sound.kickStart.load();
    // firstSound turns both flags on, broadRise neither, and any other value just the low-end one.
    p.kickStartFromLowEnd = kickStart != PluginState::KickStart::broadRise;
    p.kickStartFromFirstSound = kickStart == PluginState::KickStart::firstSound;
    return p;
}

NoteLength MarluneProcessor::getNoteLength() const noexcept
{
    if (followsNoteLengths())
        return NoteLength::fromChoices (raw.noteLength->load(), raw.feel->load());

    return NoteLength::fromLegacy (raw.rate->load(), raw.triplet->load());
}

void MarluneProcessor::adoptNoteLengths()
{
    if (followsNoteLengths())
        return;

    // Read while the flag is still false, so this is the length of the old pair.
    const auto now = getNoteLength();
    const auto move = [this] (const char* id, int index)
    {
        auto& parameter = *parameters.getParameter (id);
        const auto value = parameter.convertTo0to1 ((float) index);

        // A parameter already at its target gets no gesture, so the host sees no edit where
        // nothing changes.
        if (juce::exactlyEqual (parameter.getValue(), value))
            return;

        parameter.beginChangeGesture();
        parameter.setValueNotifyingHost (value);
        parameter.endChangeGesture();
    };

    // The old pair plays until both hold its length.
    noteLengthsSwitch.held.store (true);
    // Each move calls the switch's listener. Without held, the first would set the flag while feel
    // still had its old value, and the engine could play a mixed length for a moment.
    move (ParameterIds::noteLength, now.value);
    move (ParameterIds::feel, (int) now.feel);
    noteLengthsSwitch.held.store (false);
    // Set here because the listener was held, and because neither parameter may have needed to
    // move.
    sound.noteLengths.store (true);
}

HostPosition MarluneProcessor::readHostPosition() noexcept
{
    auto* host = getPlayHead();
    const auto position = host != nullptr ? host->getPosition() : juce::Optional<juce::AudioPlayHead::PositionInfo>();

    // Playing state and tempo are repeated from the last report, but the beat stays empty so that
    // an old one is not taken for new.
    if (! position.hasValue())
        return { lastHostPosition.isPlaying, lastHostPosition.bpm, {} };

    HostPosition result;
    result.isPlaying = position->getIsPlaying();

    if (const auto bpm = position->getBpm())
        result.bpm = *bpm;

    const auto samples = position->getTimeInSamples();
    // A missing tempo becomes 0, which the test below rejects. With one, 96000 samples at 120 BPM
    // and 48 kHz give 96000 * 120 / (60 * 48000) = beat 4.
    const auto tempo = result.bpm.value_or (0.0);

    if (const auto ppq = position->getPpqPosition())
        result.ppqPosition = *ppq;
    else if (samples.hasValue() && std::isfinite (tempo) && tempo > 0.0)
        // Some LV2 hosts send the transport's sample position and tempo but no beat: counted from the song's
        // start at that tempo, which is exact while the tempo stays constant.
        result.ppqPosition = (double) *samples * tempo / (60.0 * sampleRate);

    lastHostPosition = result;
    return result;
}

void MarluneProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const juce::ScopedNoDenormals noDenormals;

    // A host that processes before preparing gets its audio back untouched.
    if (prepared.load())
    {
        // These buffers refer to the host's own channels, so the engine's output lands in place.
        // Without a second input bus the sidechain is an empty buffer.
        auto main = getBusBuffer (buffer, true, 0);
        const auto sidechain = getBusCount (true) > 1 ? getBusBuffer (buffer, true, 1) : juce::AudioBuffer<float>();
        engine.process (main, sidechain, midi, readParameters(), readHostPosition(), bypassing);
    }

    // The plug-in declares that it produces no MIDI, so incoming notes are not passed on, prepared
    // or not.
    midi.clear();
}

void MarluneProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    // Bypassed blocks still run through the engine, which is told by this flag. It must be cleared
    // afterwards, or the next normal block would count as bypassed.
    bypassing = true;
    processBlock (buffer, midi);
    bypassing = false;
}

double MarluneProcessor::getTailLengthSeconds() const
{
    // The tail is the lookahead delay; without it nothing is left to flush.
    if (! isLookaheadOn())
        return 0.0;

    // Given as fixed times per mode, whatever the sample rate. SYNC has no delay and falls through
    // to zero.
    switch (getEffectiveMode())
    {
        case TriggerMode::Audio: return 0.016;
        case TriggerMode::Note:  return 0.006;
        case TriggerMode::Sync:  break;
    }

    return 0.0;
}

juce::AudioProcessorEditor* MarluneProcessor::createEditor()
{
    return new MarluneEditor (*this);
}

void MarluneProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    PluginState::write (parameters, presetBank, window, sound, destData);
}

void MarluneProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // When the read reports failure, the latency is left as it was.
    if (! PluginState::read (data, sizeInBytes, parameters, presetBank, window, sound))
        return;

    // Hosts restore on a thread of their choice; the latency the host hears about changes on the message thread.
    if (juce::MessageManager::existsAndIsCurrentThread())
        updateLatencyForMode();
    else
        triggerAsyncUpdate();
}

bool MarluneProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto input = layouts.getMainInputChannelSet();
    const auto isMonoOrStereo = [] (const juce::AudioChannelSet& set)
    {
        return set == juce::AudioChannelSet::mono() || set == juce::AudioChannelSet::stereo();
    };

    // Input and output must match, so mono in with stereo out is refused.
    if (! isMonoOrStereo (input) || layouts.getMainOutputChannelSet() != input)
        return false;

    if (layouts.inputBuses.size() < 2)
        return true;

    const auto sidechain = layouts.getChannelSet (true, 1);
    // The sidechain need not match the main bus: a mono one beside a stereo main input is
    // accepted.
    return sidechain.isDisabled() || isMonoOrStereo (sidechain);
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    // JUCE's plug-in wrappers call this for each new instance and own the result.
    return new MarluneProcessor();
}
