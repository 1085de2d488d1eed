/*
 * Runs the processor under conditions a host may impose and checks that its processing neither
 * allocates, locks nor puts out non-finite samples, that the splitter's tail leaves no denormals
 * and that one instance stays small. The mode-dependent cases take their settings from kModes and
 * their audio from fillBlock, then call processBlock directly. In the allocation and lock cases
 * the counter starts after the parameter, preset and MIDI changes, so those are not counted.
 * marksARefusedKick then confirms that the marker code really ran during the counted calls.
 */
#include "support/AllocationCounter.h"
#include "support/LockCounter.h"
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

namespace
{
    // The fields are raw parameter values; kickFocus has a default so that rows without it can
    // stop after lookahead.
    struct ModeCase
    {
        const char* name;
        float mode;
        float noteTrigger;
        float lookahead;
        float kickFocus = 0.0f;
    };

    const ModeCase kModes[] { { "SYNC", 0.0f, 0.0f, 1.0f },
                              { "AUDIO", 1.0f, 0.0f, 1.0f },
                              { "NOTE", 0.0f, 1.0f, 1.0f },
                              { "AUDIO without lookahead", 1.0f, 0.0f, 0.0f },
                              { "NOTE without lookahead", 0.0f, 1.0f, 0.0f },
                              { "AUDIO with the kick focus", 1.0f, 0.0f, 1.0f, 1.0f },
                              { "AUDIO with the kick focus without lookahead", 1.0f, 0.0f, 0.0f, 1.0f } };

    void setMode (ProcessorHarness& host, const ModeCase& mode)
    {
        host.setParameter (ParameterIds::mode, mode.mode);
        host.setParameter (ParameterIds::noteTrigger, mode.noteTrigger);
        host.setParameter (ParameterIds::lookahead, mode.lookahead);
        host.setParameter (ParameterIds::kickFocus, mode.kickFocus);
    }

    // Fills all channels alike, so a sidechain gets the bursts too. 20 of every 200 samples are at
    // 0.9, the rest a quiet sine. blockIndex shifts the pattern by 31 samples: block 0 has bursts
    // from samples 0 and 200, block 1 from 169 and 369.
    void fillBlock (juce::AudioBuffer<float>& buffer, int blockIndex)
    {
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                buffer.setSample (c, i, (i + blockIndex * 31) % 200 < 20 ? 0.9f : 0.05f * std::sin ((float) i));
    }

    /** Whether the period on screen marks a kick that was refused: the bursts of fillBlock come every 200 samples,
        inside the detector's hold-off. */
    bool marksARefusedKick (const DisplayCapture& capture)
    {
        // Markers are matched against the published cycle, so those left from earlier periods do
        // not count. Cycle 0 is excluded because slots still holding 0 would match it.
        const auto cycle = capture.publishedCycle.load();

        for (int i = 0; i < DisplayCapture::kMaxMarkers; ++i)
            if (cycle != 0 && capture.markerCycle[(size_t) i].load() == cycle
                && capture.markerKind[(size_t) i].load() == (int) DisplayCapture::MarkerKind::tooSoon)
                return true;

        return false;
    }
}

// Builds 28 hosts: seven modes, with and without a sidechain, each at both band settings.
TEST (RealTime, ProcessingNeverAllocatesInAnyMode)
{
    for (const auto& mode : kModes)
    {
        for (const auto sidechains : { 0, 2 })
        {
            for (const auto band : { 0.0f, 1.0f })
            {
                ProcessorHarness host (48000.0, 512, 2, sidechains);
                setMode (host, mode);
                host.setParameter (ParameterIds::band, band);

                juce::AudioBuffer<float> buffer (2 + sidechains, 512);
                juce::MidiBuffer midi;
                midi.ensureSize (64);
                std::size_t allocations = 0;

                for (int block = 0; block < 200; ++block)
                {
                    fillBlock (buffer, block);
                    // The note lands one sample later in each block, so the trigger is tried at
                    // 200 different offsets.
                    midi.addEvent (juce::MidiMessage::noteOn (1, 36, (juce::uint8) 100), block % 512);

                    if (block == 100)
                        host.processor.getPresetBank().selectPreset (5);

                    // SMOOTH turns on, glides off and comes back, while curves run and the lookahead switches.
                    if (block == 20 || block == 120 || block == 160)
                        host.setParameter (ParameterIds::smooth, block == 20 ? 100.0f : block == 120 ? 0.0f : 25.0f);

                    // The shortest and the longest note lengths while curves run.
                    if (block == 60 || block == 80)
                    {
                        host.setParameter (ParameterIds::noteLength, block == 60 ? 0.0f : 7.0f);
                        host.setParameter (ParameterIds::feel, block == 60 ? 1.0f : 2.0f);
                    }

                    // The switch turns over twice while curves run, and back.
                    if (block == 140 || block == 170)
                        host.setParameter (ParameterIds::lookahead, block == 140 ? 1.0f - mode.lookahead : mode.lookahead);

                    // Lives for one processBlock call, so the changes made above may allocate
                    // without spoiling the sum.
                    const AllocationCounter counter;
                    host.processor.processBlock (buffer, midi);
                    allocations += counter.getCount();
                }

                EXPECT_EQ (allocations, 0u) << mode.name << " sidechain channels " << sidechains << " band " << band;

                // Refusals are expected where the plain audio detector has a sidechain to listen
                // to; at 48 kHz the bursts come about 4.2 ms apart. A count of zero would prove
                // little if the marker code had never run.
                if (mode.mode > 0.5f && mode.noteTrigger < 0.5f && mode.kickFocus < 0.5f && sidechains > 0)
                {
                    EXPECT_TRUE (marksARefusedKick (host.processor.getDisplayCapture()))
                        << mode.name << ": the markers were written under the trap";
                }
            }
        }
    }
}

// One host takes all the block sizes in turn, so a non-finite value caught in a filter or smoother
// would still show in later blocks. The sizes include an empty block and two above the 512 the
// host is built with.
TEST (RealTime, AnyBlockSizeSampleRateAndInputGivesFiniteOutput)
{
    const float nasty[] { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                          -std::numeric_limits<float>::infinity(), 1.0e30f, -1.0e30f, 1.0e-40f };

    for (const auto sampleRate : { 22050.0, 44100.0, 48000.0, 88200.0, 96000.0, 192000.0 })
    {
        for (const auto& mode : kModes)
        {
            ProcessorHarness host (sampleRate, 512, 2, 2);
            setMode (host, mode);
            host.setParameter (ParameterIds::band, 1.0f);
            host.setParameter (ParameterIds::high, 20000.0f);

            juce::MidiBuffer midi;
            int block = 0;

            for (const auto blockSize : { 0, 1, 7, 4096, 8192, 512 })
            {
                juce::AudioBuffer<float> buffer (4, blockSize);
                fillBlock (buffer, block++);

                // 97 leaves remainder 1 when divided by 4, so successive bad values go to channels
                // 0, 1, 2, 3 and round again. Over 12 steps channel 0 gets NaN, -1e30 and minus
                // infinity and channel 1 the other three; the sidechain pair shares them out
                // likewise.
                for (int i = 0; i < blockSize; i += 97)
                    buffer.setSample (i % 4, i, nasty[(size_t) (i / 97) % std::size (nasty)]);

                host.processor.processBlock (buffer, midi);

                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < blockSize; ++i)
                        ASSERT_TRUE (std::isfinite (buffer.getSample (c, i)))
                            << sampleRate << " Hz " << mode.name << " block " << blockSize << " sample " << i;
            }
        }
    }
}

#if MARLUNE_COUNTS_LOCKS
// The changes and the processing share one thread, so no lock is ever contended here; the test
// counts locks taken, not time spent waiting.
TEST (RealTime, ProcessingNeverTakesALockWhileTheBankAndParametersChange)
{
    for (const auto& mode : kModes)
    {
        ProcessorHarness host (48000.0, 256, 2, 2);
        setMode (host, mode);

        juce::AudioBuffer<float> buffer (4, 256);
        juce::MidiBuffer midi;
        std::size_t locks = 0;

        for (int block = 0; block < 100; ++block)
        {
            fillBlock (buffer, block);
            host.processor.getPresetBank().selectPreset (block % 16);
            host.setParameter (ParameterIds::amount, (float) (block % 100));
            host.setParameter (ParameterIds::smooth, (float) (block % 3) * 50.0f);

            // Blocks 29, 59 and 89 switch the lookahead away, back and away again, as block / 30
            // gives 0, 1 and 2.
            if (block % 30 == 29)
                host.setParameter (ParameterIds::lookahead, (block / 30) % 2 == 0 ? 1.0f - mode.lookahead : mode.lookahead);

            juce::MemoryBlock state;
            host.processor.getStateInformation (state);

            const LockCounter counter;
            host.processor.processBlock (buffer, midi);
            locks += counter.getCount();
        }

        EXPECT_EQ (locks, 0u) << mode.name;

        if (mode.mode > 0.5f && mode.noteTrigger < 0.5f && mode.kickFocus < 0.5f)
        {
            EXPECT_TRUE (marksARefusedKick (host.processor.getDisplayCapture()))
                << mode.name << ": the markers were written under the audit";
        }
    }

    // The instrument itself sees the bank's lock.
    MarluneProcessor processor;
    const LockCounter counter;
    processor.getPresetBank().getActiveCurve();
    // A counter that saw nothing would also report zero in the loop above, so it has to prove here
    // that it registers a lock.
    EXPECT_GT (counter.getCount(), 0u);
}
#endif

TEST (RealTime, FilterStateDecaysToSilenceWithoutDenormals)
{
    BandSplitter splitter;
    splitter.prepare (44100.0, 512, 1.0f);
    splitter.setTargets (80.0f, 350.0f);
    // Flushes subnormal results to zero from here on; a decaying filter tail would otherwise pass
    // through the subnormal range on its way to zero.
    const juce::ScopedNoDenormals noDenormals;

    auto denormals = 0;
    // A chunk is as long as the edge-update interval, so one updateEdges call belongs to each
    // split.
    constexpr int kChunk = BandSplitter::kEdgeUpdateInterval;
    std::array<std::array<float, kChunk>, 2> input {}, band {}, rest {};
    const std::array<const float*, 2> in { input[0].data(), input[1].data() };
    const std::array<float*, 2> bandOut { band[0].data(), band[1].data() };
    const std::array<float*, 2> restOut { rest[0].data(), rest[1].data() };

    // Twenty seconds of signal: ones for the first 100 samples, then silence in which the filters
    // ring out.
    for (int start = 0; start < 44100 * 20; start += kChunk)
    {
        splitter.updateEdges (2);

        for (auto& channel : input)
            for (size_t i = 0; i < channel.size(); ++i)
                channel[i] = start + (int) i < 100 ? 1.0f : 0.0f;

        splitter.split (in.data(), bandOut.data(), restOut.data(), 2, kChunk);

        for (size_t c = 0; c < 2; ++c)
            for (size_t i = 0; i < (size_t) kChunk; ++i)
                denormals += (std::fpclassify (band[c][i]) == FP_SUBNORMAL ? 1 : 0) + (std::fpclassify (rest[c][i]) == FP_SUBNORMAL ? 1 : 0);
    }

    EXPECT_EQ (denormals, 0);
    EXPECT_LT (std::abs (band[1].back()), 1.0e-30f);
    EXPECT_LT (std::abs (rest[1].back()), 1.0e-30f);
}

TEST (RealTime, AnInstanceNeedsLessThanOneMebibyte)
{
    for (const auto sampleRate : { 44100.0, 192000.0 })
    {
        // Starts before the processor exists, so construction, prepareToPlay and anything
        // allocated as late as the first block count towards the 1048576 bytes.
        const AllocationCounter counter;
        auto processor = std::make_unique<MarluneProcessor>();
        processor->prepareToPlay (sampleRate, 4096);

        juce::AudioBuffer<float> buffer (2, 4096);
        juce::MidiBuffer midi;
        buffer.clear();
        processor->processBlock (buffer, midi);

        EXPECT_LT (counter.getBytes(), (std::size_t) 1 << 20) << sampleRate;
    }
}
