/*
 * Sets up a processor with the requested buses and feeds it whole signals in host-sized blocks.
 * The constructor fixes the layout, play head and preparation; run() then slices input, sidechain
 * and notes into blocks, processes them in place and gathers the main output. Processor state and
 * transport position carry over from one run() to the next.
 */
#include "ProcessorHarness.h"

ProcessorHarness::ProcessorHarness (double rate, int block, int mains, int sidechains)
    : sampleRate (rate), blockSize (block), mainChannels (mains), sidechainChannels (sidechains)
{
    // Starts from the current layout and changes bus 0 on both sides and input bus 1, the
    // sidechain. The layout has to be in place before prepareToPlay.
    auto layout = processor.getBusesLayout();
    const auto mainSet = mains == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    layout.inputBuses.getReference (0) = mainSet;
    layout.outputBuses.getReference (0) = mainSet;
    layout.inputBuses.getReference (1) = sidechains == 0 ? juce::AudioChannelSet::disabled()
                                       : sidechains == 1 ? juce::AudioChannelSet::mono()
                                                         : juce::AudioChannelSet::stereo();
    processor.setBusesLayout (layout);
    processor.setPlayHead (&playHead);
    processor.prepareToPlay (sampleRate, blockSize);
    // The curve's own gains are checked to the sample: SMOOTH, on for new instances, starts off here, and the tests
    // of SMOOTH turn it on.
    setParameter (ParameterIds::smooth, 0.0f);
}

void ProcessorHarness::setParameter (const char* id, float value)
{
    // The host-side setter takes 0 to 1, hence the conversion. The id must name an existing
    // parameter.
    auto* parameter = processor.getParameters().getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

std::vector<std::vector<float>> ProcessorHarness::constantInput (int numSamples, float value) const
{
    return std::vector<std::vector<float>> ((size_t) mainChannels, std::vector<float> ((size_t) numSamples, value));
}

std::vector<std::vector<float>> ProcessorHarness::run (const std::vector<std::vector<float>>& input,
                                                      const std::vector<std::vector<float>>& sidechain,
                                                      const std::vector<int>& noteOns, bool bypassed)
{
    // The first channel sets the length, so input needs at least one channel, and the other
    // channels and any sidechain must be at least as long.
    const auto total = (int) input.front().size();
    std::vector<std::vector<float>> output ((size_t) mainChannels, std::vector<float> ((size_t) total));
    juce::AudioBuffer<float> buffer (mainChannels + sidechainChannels, blockSize);
    juce::MidiBuffer midi;

    for (int start = 0; start < total; start += blockSize)
    {
        // The last block may be short: 48000 samples in blocks of 512 make 93 full blocks and one
        // of 384.
        const auto n = std::min (blockSize, total - start);
        // The final true keeps the memory already allocated when the last block shrinks.
        buffer.setSize (mainChannels + sidechainChannels, n, false, false, true);

        for (int c = 0; c < mainChannels; ++c)
            buffer.copyFrom (c, 0, input[(size_t) c].data() + start, n);

        for (int c = 0; c < sidechainChannels; ++c)
        {
            // Sidechain channels follow the main ones. Without a signal they must be cleared,
            // since the buffer still holds the previous block.
            if (sidechain.empty())
                buffer.clear (mainChannels + c, 0, n);
            else
                buffer.copyFrom (mainChannels + c, 0, sidechain[(size_t) c].data() + start, n);
        }

        // The buffer is reused, so notes left in it would be played again.
        midi.clear();

        // Positions count from the start of the run and become offsets in the block: with blocks
        // of 512, position 1000 lands in the second block at 488.
        for (const auto position : noteOns)
            if (position >= start && position < start + n)
                midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), position - start);

        if (bypassed)
            processor.processBlockBypassed (buffer, midi);
        else
            processor.processBlock (buffer, midi);

        for (int c = 0; c < mainChannels; ++c)
            std::copy (buffer.getReadPointer (c), buffer.getReadPointer (c) + n, output[(size_t) c].begin() + start);

        // Moved after processing, so the processor sees the position of the block's first sample.
        playHead.advance (n, sampleRate);
    }

    return output;
}
