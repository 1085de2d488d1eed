#include "HostedMarlune.h"
#include "editor/EditorTexts.h"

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

TEST (PluginIdentity, ScanReportsNameVendorAndCategory)
{
    const auto& description = HostedMarlune::getDescription();
    const auto lv2 = HostedMarlune::getFormat() == HostedMarlune::Format::lv2;

    EXPECT_EQ (description.pluginFormatName, lv2 ? "LV2" : "VST3");
    EXPECT_EQ (description.name, "Marlune");
    EXPECT_EQ (description.manufacturerName, "Marlune Audio");
    // VST3 names its category path; LV2 the label of the plug-in's class.
    EXPECT_EQ (description.category, lv2 ? "Dynamics Plugin" : "Fx|Dynamics");
    EXPECT_FALSE (description.isInstrument);

    // A VST3 scan reads the version from the module; the framework's LV2 hosting reads none from the Turtle files
    // (Lv2Bundle checks it there) but counts the declared audio ports, sidechain included.
    if (lv2)
    {
        EXPECT_EQ (description.numInputChannels, 4) << "main input and sidechain, stereo each";
        EXPECT_EQ (description.numOutputChannels, 2);
    }
    else
    {
        EXPECT_EQ (description.version, MARLUNE_VERSION);
    }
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

TEST (Lv2Identity, ThePluginIsKnownByItsUriUnderTheMakersAddress)
{
    const auto& description = HostedMarlune::getDescription();

    EXPECT_EQ (description.fileOrIdentifier, MARLUNE_LV2_URI);
    EXPECT_TRUE (description.fileOrIdentifier.startsWith (juce::String (EditorTexts::kMakerWebsite) + "/"));
    // Hosts derive the unique ID from the URI, so it stays the same across builds and machines.
    EXPECT_EQ (description.uniqueId,
               juce::DefaultHashFunctions::generateHash (juce::String (MARLUNE_LV2_URI),
                                                         std::numeric_limits<int>::max()));
}
