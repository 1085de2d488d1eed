/*
 * Checks the drawing code in two ways: by the values that its geometry and colour helpers return,
 * and by painting controls into images and looking at the pixels. paintButton renders a button
 * without a window, and sameImages compares two renderings exactly, so a test can say that two
 * buttons look alike or differ without describing the drawing. Component properties set before
 * painting mark a button as a chain or a tile. Angles run clockwise from twelve o'clock, and
 * screenAngle and wrapped bring them into one range for comparison.
 */
#include "look/ChainArt.h"
#include "look/DrawingHelpers.h"
#include "look/KnobArt.h"
#include "look/MarluneLook.h"
#include "look/Palette.h"
#include "look/PresetButton.h"
#include "look/TileArt.h"

#include "curves/FactoryShapes.h"

#include <gtest/gtest.h>

namespace
{
    // The button needs its size before this call, because the image takes it over. The look is
    // attached only while painting: it belongs to the caller, and JUCE objects to a look that is
    // destroyed while a component still uses it.
    juce::Image paintButton (juce::Button& button, MarluneLook& look)
    {
        button.setLookAndFeel (&look);
        juce::Image image (juce::Image::ARGB, button.getWidth(), button.getHeight(), true);
        juce::Graphics g (image);
        button.paintEntireComponent (g, false);
        button.setLookAndFeel (nullptr);
        return image;
    }

    bool sameImages (const juce::Image& a, const juce::Image& b)
    {
        // Equal bounds come first, so the loops below never ask b for a pixel outside it.
        if (a.getBounds() != b.getBounds())
            return false;

        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return false;

        return true;
    }

    /** The clockwise angle from twelve o'clock of a direction on screen, in 0..2 pi. */
    float screenAngle (juce::Point<float> direction)
    {
        // The arguments are swapped and y is negated because screen y grows downwards: up (0, -1)
        // gives 0, right (1, 0) gives pi/2, and left (-1, 0) gives -pi/2, which the next line
        // turns into 3 pi/2.
        const auto angle = std::atan2 (direction.x, -direction.y);
        return angle < 0.0f ? angle + juce::MathConstants<float>::twoPi : angle;
    }

    float wrapped (float angle)
    {
        // Expects an angle that isn't negative, since fmod keeps the sign. An angle of 2.78 pi
        // becomes 0.78 pi, which can be compared with screenAngle.
        return std::fmod (angle, juce::MathConstants<float>::twoPi);
    }
}

TEST (Look, TheColourSchemeUsesThePalette)
{
    const MarluneLook look;
    const std::pair<int, juce::Colour> expected[] {
        { juce::Slider::thumbColourId, Palette::kYellowColour },
        { juce::Slider::trackColourId, Palette::kYellowColour },
        { juce::Slider::backgroundColourId, Palette::kSliderTrackBackgroundColour },
        { juce::Slider::textBoxTextColourId, Palette::kCreamColour },
        { juce::Slider::textBoxOutlineColourId, juce::Colour (0x00000000) },
        { juce::ComboBox::backgroundColourId, Palette::kPanelColour },
        { juce::ComboBox::outlineColourId, Palette::kComboOutlineColour },
        { juce::ComboBox::textColourId, Palette::kCreamColour },
        { juce::PopupMenu::backgroundColourId, Palette::kPanelColour },
        { juce::PopupMenu::textColourId, Palette::kCreamColour },
        { juce::PopupMenu::highlightedBackgroundColourId, Palette::kYellowColour },
        { juce::PopupMenu::highlightedTextColourId, Palette::kBackgroundColour },
        { juce::TextButton::buttonColourId, Palette::kPanelColour },
        { juce::TextButton::textColourOffId, Palette::kMutedTextColour },
        { juce::ToggleButton::textColourId, Palette::kCreamColour },
        { juce::ToggleButton::tickColourId, Palette::kYellowColour },
    };

    // On a failure the id is printed in hex, the form in which JUCE's headers write colour ids.
    for (const auto& [id, colour] : expected)
        EXPECT_EQ (look.findColour (id), colour) << std::hex << id;
}

TEST (Look, KnobGeometryInASquareOfOneHundred)
{
    // The centre is (10 + 50, 20 + 50), and position 0.5 between the angles 1 and 3 gives 2. The
    // body is a square of side 2 * 43 about the centre, so it starts at 60 - 43 = 17 and 70 - 43 =
    // 27; the shadow has the same size, moved by (2, 7).
    const auto knob = makeKnobGeometry ({ 10.0f, 20.0f, 100.0f, 100.0f }, 0.5f, 1.0f, 3.0f);
    EXPECT_FLOAT_EQ (knob.radius, 43.0f);
    EXPECT_FLOAT_EQ (knob.trackRadius, 39.0f);
    EXPECT_EQ (knob.centre, juce::Point<float> (60.0f, 70.0f));
    EXPECT_FLOAT_EQ (knob.valueAngle, 2.0f);
    EXPECT_EQ (knob.bodyBounds, juce::Rectangle<float> (17.0f, 27.0f, 86.0f, 86.0f));
    EXPECT_EQ (knob.shadowBounds, juce::Rectangle<float> (19.0f, 34.0f, 86.0f, 86.0f));

    const auto wide = makeKnobGeometry ({ 0.0f, 0.0f, 300.0f, 100.0f }, 0.0f, 0.0f, 1.0f);
    EXPECT_FLOAT_EQ (wide.radius, 43.0f) << "the smaller side decides";
}

TEST (Look, TheBeakPointsAlongTheValueAngle)
{
    const auto start = 1.22f * juce::MathConstants<float>::pi;
    const auto end = 2.78f * juce::MathConstants<float>::pi;

    for (const auto position : { 0.0f, 0.25f, 0.5f, 1.0f })
    {
        // Position 0.25 should point to 1.22 pi + 0.25 * 1.56 pi = 1.61 pi, and position 1 to 2.78
        // pi, which reads as 0.78 pi on screen.
        const auto knob = makeKnobGeometry ({ 0.0f, 0.0f, 174.0f, 173.0f }, position, start, end);
        const auto tip = juce::Point<float> (kKnobBeakTipX, kKnobBeakTipY).transformedBy (makeKnobDuckTransform (knob));
        EXPECT_NEAR (screenAngle (tip - knob.centre), wrapped (start + position * (end - start)), 1.0e-4f) << position;
        // The tip's distance grows with the knob: about 61.6 at a radius of 77, half of that at
        // half the radius. Together with the angle this fixes where the tip lies.
        EXPECT_NEAR (tip.getDistanceFrom (knob.centre), std::hypot (60.0f, 14.0f) * knob.radius / 77.0f, 1.0e-3f);
    }
}

TEST (Look, TheDuckBodyIsOneClosedShapeInsideTheKnob)
{
    const auto body = makeKnobDuckBody();
    // With non-zero winding, overlapping parts that run the same way round stay filled, where the
    // even-odd rule would cut a hole.
    EXPECT_TRUE (body.isUsingNonZeroWinding());
    // The union with the square equals the square only if the body, rounded outwards to whole
    // units, lies within it.
    EXPECT_EQ (body.getBounds().getSmallestIntegerContainer().getUnion ({ -77, -77, 154, 154 }),
               juce::Rectangle<int> (-77, -77, 154, 154));
    EXPECT_TRUE (body.contains (0.0f, 0.0f));
}

TEST (Look, ChainLinksInterlockWhenLinkedAndPartWhenNot)
{
    // Linked, the first link ends at 4 + 13 = 17 and the second starts at 13, so they share 4
    // units. Unlinked, the first ends at 1 + 13 = 14 and the second starts at 17, which leaves 3.
    const auto linked = chainLinkBounds (true);
    EXPECT_EQ (linked[0], juce::Rectangle<float> (4.0f, 10.0f, 13.0f, 8.0f));
    EXPECT_EQ (linked[1], juce::Rectangle<float> (13.0f, 10.0f, 13.0f, 8.0f));
    EXPECT_FLOAT_EQ (linked[0].getRight() - linked[1].getX(), 4.0f) << "overlap";

    const auto apart = chainLinkBounds (false);
    EXPECT_EQ (apart[0], juce::Rectangle<float> (1.0f, 10.0f, 13.0f, 8.0f));
    EXPECT_EQ (apart[1], juce::Rectangle<float> (17.0f, 10.0f, 13.0f, 8.0f));
    EXPECT_FLOAT_EQ (apart[1].getX() - apart[0].getRight(), 3.0f) << "gap";

    EXPECT_EQ (chainColour (true), Palette::kYellowColour);
    EXPECT_EQ (chainColour (false), Palette::kMutedTextColour);
}

TEST (Look, AToggleOfTheLinkButtonRedrawsTheWholeChain)
{
    MarluneLook look;
    juce::TextButton button;
    button.setSize (30, 28);
    button.getProperties().set ("endpointLink", true);

    // The same button is painted twice, so only its toggle state can make the two images differ.
    button.setToggleState (true, juce::dontSendNotification);
    const auto linked = paintButton (button, look);
    button.setToggleState (false, juce::dontSendNotification);
    const auto unlinked = paintButton (button, look);

    // The bar through both links is only there when linked; the break marks only when not.
    EXPECT_EQ (linked.getPixelAt (15, 13), Palette::kYellowColour);
    // Column 15 lies in the gap from 14 to 17 between the parted links, so the panel shows
    // through.
    EXPECT_EQ (unlinked.getPixelAt (15, 13), Palette::kPanelColour);
    EXPECT_EQ (linked.getPixelAt (11, 5), Palette::kPanelColour);
    EXPECT_NE (unlinked.getPixelAt (11, 5), Palette::kPanelColour);
}

TEST (Look, AButtonMarkedAsBothChainAndTileIsDrawnAsAChain)
{
    MarluneLook look;
    juce::TextButton both;
    juce::TextButton chain;
    juce::TextButton tile;

    for (auto* button : { &both, &chain, &tile })
        button->setSize (30, 28);

    both.getProperties().set ("endpointLink", true);
    both.getProperties().set ("curveIndex", 3);
    chain.getProperties().set ("endpointLink", false);
    tile.getProperties().set ("curveIndex", 3);

    EXPECT_TRUE (sameImages (paintButton (both, look), paintButton (chain, look)))
        << "any value of the marker makes a chain";
    // Guards the comparison above, which would also hold if the markers were ignored and all three
    // buttons came out the same.
    EXPECT_FALSE (sameImages (paintButton (both, look), paintButton (tile, look)));
}

TEST (Look, TileColoursForEveryState)
{
    struct Case
    {
        bool active, highlighted, edited;
        juce::Colour background, curve;
    };

    // The eight rows are all combinations of the three flags. Active hides the highlight, and on
    // an inactive tile the highlight hides the edited state; edited still changes the background
    // of an active tile, but not its curve colour.
    const Case cases[] {
        { true, false, false, Palette::kYellowColour, Palette::kBackgroundColour },
        { true, true, false, Palette::kYellowColour, Palette::kBackgroundColour },
        { true, false, true, Palette::kActiveEditedTileColour, Palette::kBackgroundColour },
        { true, true, true, Palette::kActiveEditedTileColour, Palette::kBackgroundColour },
        { false, true, false, Palette::kHoverColour, Palette::kCreamColour },
        { false, true, true, Palette::kHoverColour, Palette::kCreamColour },
        { false, false, true, Palette::kEditedTileColour, Palette::kMintColour },
        { false, false, false, Palette::kPanelColour, Palette::kMutedTextColour },
    };

    for (const auto& c : cases)
    {
        const auto colours = tileColours (c.active, c.highlighted, c.edited);
        EXPECT_EQ (colours.background, c.background) << c.active << c.highlighted << c.edited;
        EXPECT_EQ (colours.curve, c.curve) << c.active << c.highlighted << c.edited;
    }
}

TEST (Look, TheTileCurveAreaIsAnInsetThatNeverGoesNegative)
{
    // The inset is 8.5 at the left and right and 9.5 at the top and bottom: 64 - 17 = 47 and 37 -
    // 19 = 18. A 10 by 10 tile would give -7 and -9, which become 0 while the corner stays in
    // place.
    EXPECT_EQ (tileCurveArea ({ 0, 0, 64, 37 }), juce::Rectangle<float> (8.5f, 9.5f, 47.0f, 18.0f));
    EXPECT_EQ (tileCurveArea ({ 0, 0, 10, 10 }), juce::Rectangle<float> (8.5f, 9.5f, 0.0f, 0.0f));
}

TEST (Look, ATileWithoutItsCurveYetDrawsTheFactoryShape)
{
    MarluneLook look;
    PresetButton empty;
    PresetButton filled;

    for (auto* tile : { &empty, &filled })
    {
        tile->setSize (64, 37);
        tile->getProperties().set ("curveIndex", 12);
    }

    filled.curve = factoryShape (12);
    EXPECT_EQ (empty.curve.count, 0);
    EXPECT_TRUE (sameImages (paintButton (empty, look), paintButton (filled, look)));

    // Both tiles still carry index 12, so a difference now shows that a tile's own curve goes
    // before the factory shape of its index.
    filled.curve = factoryShape (15);
    EXPECT_FALSE (sameImages (paintButton (empty, look), paintButton (filled, look)));
}

TEST (Look, CurvePathSamplesTheCurveFromEdgeToEdge)
{
    const auto curve = factoryShape (12);
    const juce::Rectangle<float> area { 10.0f, 20.0f, 350.0f, 100.0f };
    const auto path = makeCurvePath (curve, area);

    juce::Path::Iterator it (path);
    std::vector<juce::Point<float>> points;
    auto subPaths = 0;

    while (it.next())
    {
        // The curve has to stay an open line; closing it would add an edge from the last point
        // back to the first.
        ASSERT_NE (it.elementType, juce::Path::Iterator::closePath);

        if (it.elementType == juce::Path::Iterator::startNewSubPath)
            ++subPaths;

        points.emplace_back (it.x1, it.y1);
    }

    // One point for each unit of width, and one more for the far edge: 350 + 1. Point 175 is the
    // middle, at x = 10 + 175 = 185.
    ASSERT_EQ (points.size(), 351u);
    EXPECT_EQ (subPaths, 1);
    EXPECT_EQ (points.front(), juce::Point<float> (10.0f, 120.0f)) << "level 0 on the bottom edge";
    EXPECT_FLOAT_EQ (points[175].x, 185.0f);
    EXPECT_FLOAT_EQ (points[175].y, 20.0f) << "level 1 on the top edge";
    EXPECT_FLOAT_EQ (points.back().x, 360.0f);

    // Point i samples the curve at i / 350, and a level of 0.25 would lie at y = 120 - 25 = 95.
    for (size_t i = 0; i < points.size(); ++i)
        EXPECT_NEAR (points[i].y, 120.0f - evaluateCurve (curve, (float) i / 350.0f) * 100.0f, 1.0e-4f) << i;
}

TEST (Look, LabelTextStaysInsideItsRectangle)
{
    // The image is much wider than the label's box, so text that spills over lands on pixels that
    // the loop below inspects.
    juce::Image image (juce::Image::ARGB, 300, 30, true);
    {
        juce::Graphics g (image);
        drawLabelText (g, "A CAPTION FAR TOO LONG FOR ITS LITTLE BOX", { 10, 5, 80, 20 }, 14.0f,
                       Palette::kCreamColour, juce::Justification::centredLeft);
    }

    auto inked = 0;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() > 0)
            {
                ++inked;
                EXPECT_TRUE (juce::Rectangle<int> (10, 5, 80, 20).contains (x, y)) << x << "," << y;
            }

    // An empty image would pass the loop without a single check, so some text must have been
    // drawn.
    EXPECT_GT (inked, 50);
}
