#include "HostedMarlune.h"

#include <gtest/gtest.h>

namespace
{
    // A host's description derives its unique ID from the four words of the component class ID.
    int hashOfClassId (std::initializer_list<juce::uint32> words)
    {
        juce::uint32 value = 0;

        for (const auto word : words)
            value = value * 31 + word;

        return (int) value;
    }
}

TEST (PluginIdentity, ScanReportsNameVendorVersionAndCategory)
{
    const auto& description = HostedMarlune::getDescription();

    EXPECT_EQ (description.pluginFormatName, "VST3");
    EXPECT_EQ (description.name, "Marlune");
    EXPECT_EQ (description.manufacturerName, "Marlune Audio");
    EXPECT_EQ (description.version, "1.13.0");
    EXPECT_EQ (description.category, "Fx|Dynamics");
    EXPECT_FALSE (description.isInstrument);
}

TEST (PluginIdentity, ComponentClassIdComesFromTheManufacturerAndPluginCodes)
{
    EXPECT_EQ (HostedMarlune::getDescription().uniqueId,
               hashOfClassId ({ 0xABCDEF01, 0x9182FAEB, (juce::uint32) 'Mrln', (juce::uint32) 'Mrl1' }));
}

TEST (PluginIdentity, InstanceTakesMidiProducesNoneAndHasAnEditor)
{
    HostedMarlune hosted (44100.0, 512);
    auto& instance = hosted.getInstance();

    EXPECT_EQ (instance.getName(), "Marlune");
    EXPECT_TRUE (instance.acceptsMidi());
    EXPECT_FALSE (instance.producesMidi());
    EXPECT_TRUE (instance.hasEditor());
    EXPECT_FALSE (instance.supportsDoublePrecisionProcessing());
}
