#pragma once

#include "EditorWindow.h"

/** Reading the rendered window at design points, and keeping the renders for people to look at. */
namespace EditorRender
{
    /** The pixel that covers a design point at the window's current size. */
    inline juce::Colour colourAt (EditorWindow& window, const juce::Image& image, juce::Point<float> designPoint)
    {
        const auto p = window.toWindow (designPoint);
        return image.getPixelAt ((int) std::floor (p.x), (int) std::floor (p.y));
    }

    inline int distance (juce::Colour a, juce::Colour b)
    {
        return std::abs ((int) a.getRed() - (int) b.getRed()) + std::abs ((int) a.getGreen() - (int) b.getGreen())
             + std::abs ((int) a.getBlue() - (int) b.getBlue());
    }

    /** How many pixels of a design rectangle are within a small distance of a colour, in a render of a window of
        the given size. */
    inline int countNear (juce::Rectangle<int> windowBounds, const juce::Image& image,
                          juce::Rectangle<float> designArea, juce::Colour colour, int tolerance = 24)
    {
        const auto area = designArea.transformedBy (EditorLayout::fitDesign (windowBounds.getWidth(),
                                                                             windowBounds.getHeight())
                                                        .getTransform())
                              .getSmallestIntegerContainer()
                              .getIntersection (image.getBounds());
        auto count = 0;

        for (auto y = area.getY(); y < area.getBottom(); ++y)
            for (auto x = area.getX(); x < area.getRight(); ++x)
                if (distance (image.getPixelAt (x, y), colour) <= tolerance)
                    ++count;

        return count;
    }

    inline int countNear (EditorWindow& window, const juce::Image& image, juce::Rectangle<float> designArea,
                          juce::Colour colour, int tolerance = 24)
    {
        return countNear (window.window().getLocalBounds(), image, designArea, colour, tolerance);
    }

    /** Where renders go: $MARLUNE_RENDER_DIR, else "editor-renders" in the working folder. */
    inline juce::File outputFolder()
    {
        const auto fromEnvironment = juce::SystemStats::getEnvironmentVariable ("MARLUNE_RENDER_DIR", {});
        return fromEnvironment.isNotEmpty()
                   ? juce::File::getCurrentWorkingDirectory().getChildFile (fromEnvironment)
                   : juce::File::getCurrentWorkingDirectory().getChildFile ("editor-renders");
    }

    inline bool writePng (const juce::Image& image, const juce::String& name)
    {
        const auto folder = outputFolder();

        if (! folder.createDirectory())
            return false;

        const auto file = folder.getChildFile (name);
        file.deleteFile();
        juce::FileOutputStream stream (file);
        return stream.openedOk() && juce::PNGImageFormat().writeImageToStream (image, stream);
    }
}
