#include "HostedMarlune.h"

#include <gtest/gtest.h>

namespace
{
    using Set = juce::AudioChannelSet;

    // Plain tags rather than channel sets: the case table lives as long as the test registry, which the
    // framework's leak detector would otherwise report at exit.
    enum class Bus
    {
        disabled,
        mono,
        stereo,
        surround51
    };

    Set toChannelSet (Bus bus)
    {
        switch (bus)
        {
            case Bus::mono:       return Set::mono();
            case Bus::stereo:     return Set::stereo();
            case Bus::surround51: return Set::create5point1();
            case Bus::disabled:   break;
        }

        return Set::disabled();
    }

    struct LayoutCase
    {
        const char* description;
        Bus input;
        Bus output;
        Bus sidechain;
        bool accepted;
    };

    void PrintTo (const LayoutCase& c, std::ostream* os)
    {
        *os << c.description;
    }

    juce::AudioProcessor::BusesLayout makeLayout (const LayoutCase& c)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (toChannelSet (c.input));
        layout.inputBuses.add (toChannelSet (c.sidechain));
        layout.outputBuses.add (toChannelSet (c.output));
        return layout;
    }

    bool testingLv2()
    {
        return HostedMarlune::getFormat() == HostedMarlune::Format::lv2;
    }

    /** Marlune.vst3 negotiates its layouts; Marlune.lv2 declares its ports once, stereo in and out and a stereo
        sidechain that an LV2 host always connects (silent while nothing is routed to it), and no other layout. */
    bool acceptedInTheFormatTested (const LayoutCase& c)
    {
        if (! testingLv2())
            return c.accepted;

        return c.input == Bus::stereo && c.output == Bus::stereo
               && (c.sidechain == Bus::stereo || c.sidechain == Bus::disabled);
    }

    /** The layout an accepted request leaves the instance running. */
    juce::AudioProcessor::BusesLayout runningLayout (const LayoutCase& c)
    {
        auto layout = makeLayout (c);

        if (testingLv2() && c.sidechain == Bus::disabled)
            layout.inputBuses.set (1, Set::stereo());

        return layout;
    }

    class BusLayouts : public testing::TestWithParam<LayoutCase>
    {
    };
}

TEST (Buses, HostSeesMainInputAndOutputAndASidechainInactiveUntilRouted)
{
    HostedMarlune hosted (44100.0, 512);
    auto& instance = hosted.getInstance();

    ASSERT_EQ (instance.getBusCount (true), 2);
    ASSERT_EQ (instance.getBusCount (false), 1);

    EXPECT_EQ (instance.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (instance.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (instance.getBus (true, 1)->getName(), "Sidechain");

    EXPECT_EQ (instance.getChannelLayoutOfBus (true, 0), Set::stereo());
    EXPECT_EQ (instance.getChannelLayoutOfBus (false, 0), Set::stereo());
    // VST3 hosts switch the sidechain on when the user routes to it; LV2 hosts feed it silence until then.
    EXPECT_EQ (instance.getBus (true, 1)->isEnabled(), testingLv2());
    EXPECT_EQ (instance.getBus (true, 1)->getLastEnabledLayout(), Set::stereo());
}

TEST_P (BusLayouts, AreAcceptedOrRefusedThroughTheFormatsInterface)
{
    HostedMarlune hosted (44100.0, 512);
    auto& instance = hosted.getInstance();
    const auto before = instance.getBusesLayout();
    const auto requested = makeLayout (GetParam());
    const auto accepted = acceptedInTheFormatTested (GetParam());

    EXPECT_EQ (instance.checkBusesLayoutSupported (runningLayout (GetParam())), accepted);
    EXPECT_EQ (hosted.setLayout (requested), accepted);

    // A refused layout leaves the previous one in place; an accepted one is what the instance now runs.
    EXPECT_TRUE (instance.getBusesLayout() == (accepted ? runningLayout (GetParam()) : before));
}

INSTANTIATE_TEST_SUITE_P (
    Cases, BusLayouts,
    testing::Values (LayoutCase { "stereo, no sidechain", Bus::stereo, Bus::stereo, Bus::disabled, true },
                     LayoutCase { "stereo, stereo sidechain", Bus::stereo, Bus::stereo, Bus::stereo, true },
                     LayoutCase { "stereo, mono sidechain", Bus::stereo, Bus::stereo, Bus::mono, true },
                     LayoutCase { "mono, no sidechain", Bus::mono, Bus::mono, Bus::disabled, true },
                     LayoutCase { "mono, stereo sidechain", Bus::mono, Bus::mono, Bus::stereo, true },
                     LayoutCase { "mono, mono sidechain", Bus::mono, Bus::mono, Bus::mono, true },
                     LayoutCase { "stereo in, mono out", Bus::stereo, Bus::mono, Bus::disabled, false },
                     LayoutCase { "mono in, stereo out", Bus::mono, Bus::stereo, Bus::disabled, false },
                     LayoutCase { "stereo, 5.1 sidechain", Bus::stereo, Bus::stereo, Bus::surround51, false },
                     LayoutCase { "5.1 main", Bus::surround51, Bus::surround51, Bus::disabled, false }));
