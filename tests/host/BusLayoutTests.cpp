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

    class BusLayouts : public testing::TestWithParam<LayoutCase>
    {
    };
}

TEST (Buses, HostSeesMainInputAndOutputAndAnInactiveSidechain)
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
    EXPECT_FALSE (instance.getBus (true, 1)->isEnabled());
    EXPECT_EQ (instance.getBus (true, 1)->getLastEnabledLayout(), Set::stereo());
}

TEST_P (BusLayouts, AreAcceptedOrRefusedThroughTheVst3Interface)
{
    HostedMarlune hosted (44100.0, 512);
    auto& instance = hosted.getInstance();
    const auto before = instance.getBusesLayout();
    const auto requested = makeLayout (GetParam());

    EXPECT_EQ (instance.checkBusesLayoutSupported (requested), GetParam().accepted);
    EXPECT_EQ (hosted.setLayout (requested), GetParam().accepted);

    // A refused layout leaves the previous one in place; an accepted one is what the instance now runs.
    EXPECT_TRUE (instance.getBusesLayout() == (GetParam().accepted ? requested : before));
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
