/*
 * Drives the frequency range control through a test window: mouse events and parameter changes go
 * in, and parameter values, host gestures, spectrum levels and pixels come out. Handle tests turn
 * frequencies into x positions with the same scale class, so they state their cases in hertz.
 * Spectrum tests run audio through the processor first and then call updateSpectrum by hand, each
 * call being one tick of analysis and decay. Painting tests read pixels from a rendered image of
 * that state.
 */
#include "ViewTestSupport.h"
#include "look/Palette.h"
#include "views/FrequencyRange.h"
#include "views/FrequencyScale.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
    constexpr int kWidth = 166;
    constexpr int kHeight = 86;

    // Returns the same samples for two channels, starting at phase 0.
    std::vector<std::vector<float>> sine (double sampleRate, float frequency, float amplitude, int numSamples)
    {
        std::vector<float> channel ((size_t) numSamples);

        for (size_t i = 0; i < channel.size(); ++i)
            channel[i] = amplitude * (float) std::sin (juce::MathConstants<double>::twoPi * frequency * (double) i / sampleRate);

        return { channel, channel };
    }

    // Alpha is left out on purpose, so a dimmed pixel can be matched with its opaque colour.
    bool closeTo (juce::Colour a, juce::Colour b, int tolerance)
    {
        return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
            && std::abs (a.getBlue() - b.getBlue()) <= tolerance;
    }
}

class FrequencyRangeTest : public ::testing::Test
{
protected:
    FrequencyScale scale() const { return FrequencyScale (kWidth); }
    float xOf (float frequency) const { return scale().frequencyToX (frequency); }

    float low() { return window.rawValue (ParameterIds::low); }
    float high() { return window.rawValue (ParameterIds::high); }

    juce::RangedAudioParameter& parameter (const char* id)
    {
        return *window.processor().getParameters().getParameter (id);
    }

    ViewWindow<FrequencyRange> window { kWidth, kHeight };
};

using FrequencyRangeHandles = FrequencyRangeTest;

TEST_F (FrequencyRangeHandles, APressPicksTheNearerStoredEdgeWithTiesToLow)
{
    struct Case
    {
        const char* name;
        float lowHz;
        float highHz;
        float pressX;
        bool expectHigh;
    };

    // Midway in pixels, not in hertz. On the logarithmic axis the point between 80 and 350 Hz is
    // their geometric mean, about 167 Hz, and not 215 Hz.
    const auto midway = [this] (float a, float b) { return (xOf (a) + xOf (b)) * 0.5f; };

    // In the swapped cases low holds 5000 Hz and is the right-hand handle. The press must pick the
    // parameter whose stored value is nearer, whatever side it is on.
    const Case cases[] = {
        { "exactly midway", 80.0f, 350.0f, midway (80.0f, 350.0f), false },
        { "just past midway", 80.0f, 350.0f, midway (80.0f, 350.0f) + 0.1f, true },
        { "on the low handle", 80.0f, 350.0f, xOf (80.0f), false },
        { "edges swapped by automation, near the stored low", 5000.0f, 200.0f, xOf (5000.0f) - 2.0f, false },
        { "edges swapped by automation, near the stored high", 5000.0f, 200.0f, xOf (200.0f) + 2.0f, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        window.setParameter (ParameterIds::low, c.lowHz);
        window.setParameter (ParameterIds::high, c.highHz);
        // New recorders for each case, so the counts below belong to this press alone.
        GestureRecorder lowGestures (parameter (ParameterIds::low));
        GestureRecorder highGestures (parameter (ParameterIds::high));

        window.press ({ c.pressX, 30.0f });
        EXPECT_EQ (highGestures.begins, c.expectHigh ? 1 : 0);
        EXPECT_EQ (lowGestures.begins, c.expectHigh ? 0 : 1);
        window.release ({ c.pressX, 30.0f });

        // Each gesture begun by the press must be closed by the release, and the untouched edge
        // must see neither.
        EXPECT_EQ (highGestures.ends, highGestures.begins);
        EXPECT_EQ (lowGestures.ends, lowGestures.begins);
    }
}

TEST_F (FrequencyRangeHandles, ThePressedEdgeJumpsToTheMouse)
{
    const auto x = xOf (120.0f);
    window.press ({ x, 30.0f });

    // The parameter holds whole hertz.
    EXPECT_NEAR (low(), 120.0f, 0.6f);
    // Relies on the default upper edge of 350 Hz, which the press must leave alone.
    EXPECT_FLOAT_EQ (high(), 350.0f);
    window.release ({ x, 30.0f });
}

TEST_F (FrequencyRangeHandles, DragsKeepTheEdgesApartAndInRange)
{
    struct Case
    {
        const char* name;
        float lowHz;
        float highHz;
        float from;
        float toX;
        const char* changed;
        float expected;
    };

    // The edges stay a factor of 1.025 apart: low stops at 350 / 1.025, about 341.5 Hz, and high
    // at 80 * 1.025 = 82 Hz. Each edge also has its own limit. Low stops at 18000 although 20000 /
    // 1.025 would allow about 19512, and high stops at 40 although 20 * 1.025 is only 20.5.
    const Case cases[] = {
        { "low up into high", 80.0f, 350.0f, 80.0f, 150.0f, ParameterIds::low, 350.0f / 1.025f },
        { "low below the axis", 80.0f, 350.0f, 80.0f, -20.0f, ParameterIds::low, 20.0f },
        { "low to the top of the axis", 80.0f, 20000.0f, 80.0f, 400.0f, ParameterIds::low, 18000.0f },
        { "high down into low", 80.0f, 350.0f, 350.0f, 0.0f, ParameterIds::high, 80.0f * 1.025f },
        { "high down with low at the bottom", 20.0f, 350.0f, 350.0f, 0.0f, ParameterIds::high, 40.0f },
        { "high past the axis", 80.0f, 350.0f, 350.0f, 400.0f, ParameterIds::high, 20000.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        window.setParameter (ParameterIds::low, c.lowHz);
        window.setParameter (ParameterIds::high, c.highHz);

        window.press ({ xOf (c.from), 30.0f });
        // A stop halfway makes the drag two moves, so the limits must also hold when an earlier
        // move has already changed the value.
        window.dragTo ({ (xOf (c.from) + c.toX) * 0.5f, 30.0f });
        window.dragTo ({ c.toX, 30.0f });
        window.release ({ c.toX, 30.0f });

        // Whole hertz: the parameter rounds what the drag sets.
        EXPECT_NEAR (window.rawValue (c.changed), c.expected, 0.5f);
    }
}

TEST_F (FrequencyRangeHandles, ADisabledControlStillDrags)
{
    window.view->setEnabled (false);
    // Starts on the high handle at its default of 350 Hz.
    window.drag ({ xOf (350.0f), 30.0f }, { xOf (1000.0f), 30.0f });

    EXPECT_NEAR (high(), 1000.0f, 1.0f);
}

TEST_F (FrequencyRangeHandles, TheViewFollowsAutomation)
{
    window.setParameter (ParameterIds::low, 300.0f);
    window.setParameter (ParameterIds::high, 3000.0f);

    // A press right of the new high handle picks it: the view knows the automated values.
    GestureRecorder highGestures (parameter (ParameterIds::high));
    // Had the view kept the default edges, the gesture count could still be right, but the press
    // is placed by the automated value, 3 pixels right of its handle.
    window.click ({ xOf (3000.0f) + 3.0f, 30.0f });
    EXPECT_EQ (highGestures.begins, 1);
}

// A host left with an open gesture would treat the parameter as still held, so destroying the view
// has to close it.
TEST_F (FrequencyRangeHandles, ClosingTheWindowMidDragEndsTheHostGesture)
{
    for (const auto* id : { ParameterIds::low, ParameterIds::high })
    {
        SCOPED_TRACE (id);
        // The previous pass destroyed the view, so each edge gets a new one, which needs its
        // bounds set again.
        window.view = std::make_unique<FrequencyRange> (window.processor());
        window.view->setBounds (0, 0, kWidth, kHeight);
        GestureRecorder gestures (parameter (id));
        const auto edge = id == ParameterIds::low ? low() : high();

        window.press ({ xOf (edge), 30.0f });
        window.dragTo ({ xOf (edge) + 10.0f, 30.0f });
        ASSERT_EQ (gestures.begins, 1);
        EXPECT_EQ (gestures.ends, 0);

        // No release is sent: the destructor is the only thing that can end the gesture here.
        window.view.reset();
        EXPECT_EQ (gestures.ends, 1);
    }

    // Gives the window a view again before the fixture is torn down.
    window.view = std::make_unique<FrequencyRange> (window.processor());
}

using FrequencyRangeScale = FrequencyRangeTest;

TEST_F (FrequencyRangeScale, TheAxisIsLogarithmicBetweenTheMargins)
{
    // With 8 pixel margins, 150 of the 166 pixels hold three decades, so each decade takes 50
    // pixels.
    EXPECT_FLOAT_EQ (xOf (20.0f), 8.0f);
    EXPECT_NEAR (xOf (20000.0f), kWidth - 8.0f, 1.0e-4f);
    // 632.455 Hz is the square root of 20 * 20000, the middle of a logarithmic axis.
    EXPECT_NEAR (xOf (632.455f), kWidth * 0.5f, 1.0e-3f);

    // Positions beyond the margins are held at the ends of the axis.
    EXPECT_FLOAT_EQ (scale().xToFrequency (-5.0f), 20.0f);
    EXPECT_NEAR (scale().xToFrequency (500.0f), 20000.0f, 0.01f);

    // The round trip is checked with a relative tolerance, as a fixed one would be far too strict
    // at 12500 Hz or too loose at 20 Hz.
    for (const auto f : { 20.0f, 80.0f, 350.0f, 1000.0f, 12500.0f })
        EXPECT_NEAR (scale().xToFrequency (xOf (f)), f, f * 1.0e-5f);
}

TEST_F (FrequencyRangeScale, FrequenciesReadAsWholeHertzOrKilohertzWithOneDecimal)
{
    struct Case
    {
        float frequency;
        const char* text;
    };

    // Whole hertz are cut off, not rounded: 80.9 reads 80, and 999.9 reads 999 instead of tipping
    // over to 1.0k.
    const Case cases[] = {
        { 20.0f, "20" }, { 80.9f, "80" }, { 999.9f, "999" }, { 1000.0f, "1.0k" },
        { 12500.0f, "12.5k" }, { 20000.0f, "20.0k" }, { 1234.0f, "1.2k" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (FrequencyScale::formatFrequency (c.frequency), c.text) << c.frequency;

    EXPECT_EQ (FrequencyScale::bandText (80.0f, 350.0f), "80 Hz  -  350 Hz");
    // Swapped edges are put in ascending order for the text.
    EXPECT_EQ (FrequencyScale::bandText (5000.0f, 200.0f), "200 Hz  -  5.0k Hz");
}

class FrequencyRangeSpectrum : public ::testing::Test
{
protected:
    static int loudestBand (const SpectrumAnalyser::Levels& levels)
    {
        // max_element returns the first of equal maxima, so a tie gives the lowest band.
        return (int) std::distance (levels.begin(), std::max_element (levels.begin(), levels.end()));
    }

    // Maps -72 dB to 0 and 0 dB to 1; -6 dB gives 66 / 72, about 0.917.
    static float levelOf (float db) { return (db + 72.0f) / 72.0f; }
};

TEST_F (FrequencyRangeSpectrum, ASinePeaksInTheBandOfItsFrequencyAtItsLevel)
{
    struct Case
    {
        const char* name;
        double sampleRate;
        float amplitude;
    };

    // Band 90 is centred on 999 Hz; a full-scale sine reads 0 dB, half scale -6 dB.
    const Case cases[] = {
        { "44.1 kHz, full scale", 44100.0, 1.0f },
        { "48 kHz, full scale", 48000.0, 1.0f },
        { "48 kHz, half scale", 48000.0, 0.5f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A separate window takes the case's sample rate and carries no decaying levels over from
        // the case before.
        ViewWindow<FrequencyRange> window { kWidth, kHeight, 0, c.sampleRate };
        window.harness.run (sine (c.sampleRate, 1000.0f, c.amplitude, 4096));
        window.view->updateSpectrum();

        const auto& levels = window.view->getSpectrum();
        ASSERT_EQ (loudestBand (levels), 90);
        // The tolerance of 2 / 72 is 2 dB on the level scale.
        EXPECT_NEAR (levels[90], levelOf (20.0f * std::log10 (c.amplitude)), 2.0f / 72.0f);

        // Away from the sine the window's leakage stays far below it.
        for (int band = 0; band < 160; ++band)
        {
            // Bands within 12 of the peak may hold its skirt. Beyond them the level must be 0.3
            // lower, which is 21.6 dB.
            if (band < 78 || band > 102)
            {
                EXPECT_LT (levels[(size_t) band], levels[90] - 0.3f) << band;
            }
        }
    }
}

TEST_F (FrequencyRangeSpectrum, AnUnpreparedRateCountsAs44100)
{
    ViewWindow<FrequencyRange> window { kWidth, kHeight };
    window.harness.run (sine (44100.0, 1000.0f, 1.0f, 4096));
    // The rate is cleared only after the audio has run, so the analysis alone sees the 0. The sine
    // was made for 44100 Hz and lands in band 90 only if that rate is assumed.
    window.processor().setRateAndBufferSizeDetails (0.0, 512);

    window.view->updateSpectrum();
    EXPECT_EQ (loudestBand (window.view->getSpectrum()), 90);
}

TEST_F (FrequencyRangeSpectrum, SilenceDecaysEveryBandBy085PerTick)
{
    ViewWindow<FrequencyRange> window { kWidth, kHeight };

    // Nothing played yet: the missing history counts as silence.
    window.view->updateSpectrum();

    for (const auto level : window.view->getSpectrum())
        ASSERT_FLOAT_EQ (level, 0.0f);

    window.harness.run (sine (44100.0, 1000.0f, 1.0f, 4096));
    window.view->updateSpectrum();

    // A whole history of silence pushes the sine out.
    window.harness.run (window.harness.constantInput (2048, 0.0f));

    for (int tick = 0; tick < 4; ++tick)
    {
        SCOPED_TRACE (tick);
        // This has to be a copy, since the next update changes the levels; the reference taken
        // afterwards sees the new ones.
        const auto before = window.view->getSpectrum();
        window.view->updateSpectrum();
        const auto& after = window.view->getSpectrum();

        for (size_t band = 0; band < after.size(); ++band)
            ASSERT_FLOAT_EQ (after[band], before[band] * 0.85f) << band;
    }

    // From a level near 1, four ticks leave about 0.85^4 = 0.52. Being well above 0 proves that
    // the loop compared real decay and not zeros.
    EXPECT_GT (window.view->getSpectrum()[90], 0.4f);
}

TEST_F (FrequencyRangeSpectrum, APeakHoldsAgainstQuieterInput)
{
    ViewWindow<FrequencyRange> window { kWidth, kHeight };
    window.harness.run (sine (44100.0, 1000.0f, 1.0f, 4096));
    window.view->updateSpectrum();
    const auto peak = window.view->getSpectrum()[90];

    // A sine 30 dB quieter reads below the decayed peak, so the decayed peak shows.
    window.harness.run (sine (44100.0, 1000.0f, 0.0316f, 4096));
    window.view->updateSpectrum();
    // -30 dB reads (72 - 30) / 72, about 0.58, which is below the decayed 0.85 of a peak near 1.
    EXPECT_FLOAT_EQ (window.view->getSpectrum()[90], peak * 0.85f);
}

using FrequencyRangePainting = FrequencyRangeTest;

TEST_F (FrequencyRangePainting, DrawsHandlesBandAndSpectrumWhereTheStateSays)
{
    window.harness.run (sine (44100.0, 1000.0f, 1.0f, 4096));
    // The spectrum has to be updated before rendering, or the sine would not be in the picture.
    window.view->updateSpectrum();
    const auto image = window.render();

    // Handle bars on both edges, from y 5 to 58.
    for (const auto f : { 80.0f, 350.0f })
    {
        const auto handle = image.getPixelAt ((int) xOf (f), 40);
        EXPECT_EQ (handle, Palette::kYellowColour) << f;
    }

    // The band is tinted yellow, outside it the background shows.
    const auto inside = image.getPixelAt ((int) xOf (160.0f), 30);
    const auto outside = image.getPixelAt ((int) xOf (3000.0f), 30);
    EXPECT_EQ (outside, Palette::kViewBackgroundColour);
    EXPECT_GT (inside.getRed(), outside.getRed() + 10);

    // The spectrum line climbs near the top of the graph at the sine's band (level 1 sits on y 9) and nowhere else.
    const auto peakX = (int) FrequencyScale (kWidth).spectrumPointX (90, 160);
    // Finds the highest green value in rows 8 to 15 between two columns, both included. A thin
    // antialiased line may fall on any of these pixels, so no single one is tested.
    const auto brightestGreenAt = [&image] (int left, int right)
    {
        auto brightest = 0;

        for (int x = left; x <= right; ++x)
            for (int y = 8; y < 16; ++y)
                brightest = juce::jmax (brightest, (int) image.getPixelAt (x, y).getGreen());

        return brightest;
    };

    EXPECT_GT (brightestGreenAt (peakX - 1, peakX + 1), outside.getGreen() + 40);
    // An exact match with the background shows that nothing is drawn in these rows 20 to 40 pixels
    // right of the peak.
    EXPECT_EQ (brightestGreenAt (peakX + 20, peakX + 40), outside.getGreen());
}

TEST_F (FrequencyRangePainting, ADisabledControlIsDrawnAt38Percent)
{
    // x 150 is far above the default band, so the pixel is plain background without tint or
    // handle.
    const auto opaque = window.render().getPixelAt (150, 30);
    window.view->setEnabled (false);
    const auto dimmed = window.render().getPixelAt (150, 30);

    EXPECT_EQ (opaque, Palette::kViewBackgroundColour);
    // 0.38 * 255 is 96.9.
    EXPECT_NEAR (dimmed.getAlpha(), 0.38f * 255.0f, 2.0f);
    // At this low alpha the colour read back loses a little precision, hence a tolerance of 3 for
    // each channel.
    EXPECT_TRUE (closeTo (dimmed, Palette::kViewBackgroundColour, 3)) << dimmed.toString();
}
