/*
 * Checks the quick guide in two parts. The first tests open it from the editor's button and follow
 * its window through the modal state, Escape and the closing of the editor; the later ones build
 * HelpView or HelpPage directly and check size, card layout, wording and the painted header. The
 * window tests search JUCE's process-wide list of top-level windows, so they depend on each
 * earlier test leaving no guide behind. EditorWindow closes its editor when it is destroyed, and
 * the guide must go with it.
 */
#include "EditorRender.h"
#include "MessagePump.h"

#include "editor/HelpView.h"
#include "look/Palette.h"

namespace
{
    // Hidden guides are returned too, since visibility is not checked. The title must match
    // exactly: after a change of the window's name this finds nothing, and callers that take
    // front() need at least one entry.
    std::vector<juce::DialogWindow*> guideWindows()
    {
        std::vector<juce::DialogWindow*> found;

        for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows(); ++i)
            if (auto* dialog = dynamic_cast<juce::DialogWindow*> (juce::TopLevelWindow::getTopLevelWindow (i)))
                if (dialog->getName() == "Marlune - Quick guide")
                    found.push_back (dialog);

        return found;
    }

    // Splits at blank lines, so n separators give n + 1 paragraphs: "a\n\nb" gives "a" and "b",
    // and an empty body gives one empty paragraph.
    std::vector<juce::String> paragraphsOf (const juce::String& body)
    {
        std::vector<juce::String> paragraphs;
        auto rest = body;

        while (rest.contains ("\n\n"))
        {
            paragraphs.push_back (rest.upToFirstOccurrenceOf ("\n\n", false, false));
            rest = rest.fromFirstOccurrenceOf ("\n\n", false, false);
        }

        paragraphs.push_back (rest);
        return paragraphs;
    }
}

TEST (QuickGuide, OpensModalAndASecondClickOnlyRaisesIt)
{
    EditorWindow window;
    auto& guideButton = window.withId ("quickGuide");

    window.clickCentreOf (guideButton);
    auto windows = guideWindows();
    ASSERT_EQ (windows.size(), 1u);
    auto* guide = windows.front();
    EXPECT_TRUE (guide->isVisible());
    EXPECT_TRUE (guide->isCurrentlyModal());
    EXPECT_TRUE (window.window().isCurrentlyBlockedByAnotherModalComponent());
    EXPECT_NE (dynamic_cast<HelpView*> (guide->getContentComponent()), nullptr);
    EXPECT_FALSE (guide->isResizable());

    // While the guide is modal the user's click does not reach the button; the command itself raises it.
    window.clickCentreOf (guideButton);
    window.window().openQuickGuide();
    windows = guideWindows();
    ASSERT_EQ (windows.size(), 1u);
    // The same pointer shows that the open window was kept, not closed and replaced by another
    // with the same title.
    EXPECT_EQ (windows.front(), guide);
    EXPECT_TRUE (guide->isVisible());
}

TEST (QuickGuide, EscapeClosesItAndTheNextClickOpensANewWindow)
{
    EditorWindow window;
    window.clickCentreOf (window.withId ("quickGuide"));
    // A SafePointer turns null when its component is deleted, so the window can still be asked
    // about after the second click has destroyed it.
    juce::Component::SafePointer<juce::DialogWindow> first (guideWindows().front());

    // The key goes to the guide's own peer because the guide, not the editor, is the modal window.
    EXPECT_TRUE (first->getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (first->isVisible());
    EXPECT_FALSE (first->isCurrentlyModal());
    // The modal state is wound up through the message loop. Clicking before the editor is
    // unblocked would not reach the button, so the test waits for that first.
    EXPECT_TRUE (pumpMessagesUntil ([&window] { return ! window.window().isCurrentlyBlockedByAnotherModalComponent(); }));

    window.clickCentreOf (window.withId ("quickGuide"));
    EXPECT_EQ (first.getComponent(), nullptr) << "the hidden window is replaced";

    const auto windows = guideWindows();
    ASSERT_EQ (windows.size(), 1u);
    EXPECT_TRUE (windows.front()->isVisible());
}

TEST (QuickGuide, ClosingTheEditorTakesTheGuideWithIt)
{
    EditorWindow window;
    window.clickCentreOf (window.withId ("quickGuide"));
    ASSERT_EQ (guideWindows().size(), 1u);

    // The list is read right after this with no messages pumped, so the guide must be deleted
    // during the close itself. The destructor's second close finds no editor and does nothing.
    window.close();
    EXPECT_TRUE (guideWindows().empty());
}

TEST (QuickGuide, SizeFollowsTheMainDisplaysUserArea)
{
    struct Case
    {
        juce::Rectangle<int> userArea;
        juce::Point<int> size;
    };

    // Each side is the user area less 80, held between 320 and 660 for the width and between 300
    // and 600 for the height. So 600 x 500 gives 520 x 420, while 380 x 360 would give 300 x 280
    // and is raised to 320 x 300. In the last case 740 x 680 just reaches the full size, and the
    // area's offset plays no part.
    for (const auto& c : { Case { { 0, 0, 1280, 680 }, { 660, 600 } }, Case { { 0, 0, 600, 500 }, { 520, 420 } },
                           Case { { 0, 0, 380, 360 }, { 320, 300 } }, Case { { 0, 0, 100, 100 }, { 320, 300 } },
                           Case { { 50, 30, 740, 680 }, { 660, 600 } } })
        EXPECT_EQ (HelpView::sizeForUserArea (c.userArea), c.size) << c.userArea.toString();

    // The virtual display of the test run is far larger than the guide.
    EXPECT_EQ (HelpView::create()->getBounds(), juce::Rectangle<int> (0, 0, 660, 600));
}

TEST (QuickGuide, ThePageLeavesRoomForTheScrollBarAndLaysOutCards)
{
    const auto view = HelpView::create();
    auto& page = view->getPage();
    auto& viewport = view->getViewport();
    // The scroll bar's thickness comes from the look and feel, so the widths below are derived
    // from it. With a thickness of 8 the page is 652 wide, a card 620 and its text at most 588.
    const auto t = viewport.getScrollBarThickness();

    // The header takes the top 76 pixels and the viewport the remaining 524 of the 600.
    EXPECT_EQ (viewport.getBounds(), juce::Rectangle<int> (0, 76, 660, 524));
    EXPECT_EQ (page.getWidth(), 660 - t);
    EXPECT_FALSE (viewport.isHorizontalScrollBarShown());
    EXPECT_EQ (viewport.getVerticalScrollBar().findColour (juce::ScrollBar::thumbColourId), Palette::kMutedTextColour);

    // Follows the stack of cards downwards: 12 above the first and 12 after each. A text 100 high
    // makes a card of 154, so the first would span 12 to 166 and the second start at 178.
    auto expectedTop = 12.0f;

    for (size_t i = 0; i < HelpPage::kNumSections; ++i)
    {
        const auto& card = page.getCards()[i];
        const auto& layout = page.getLayout (i);
        EXPECT_FLOAT_EQ (card.getX(), 16.0f);
        EXPECT_FLOAT_EQ (card.getY(), expectedTop) << i;
        EXPECT_FLOAT_EQ (card.getWidth(), (float) (628 - t));
        EXPECT_FLOAT_EQ (card.getHeight(), layout.getHeight() + 54.0f);
        EXPECT_LE (layout.getWidth(), (float) (596 - t)) << "wraps inside the card";
        EXPECT_GT (layout.getNumLines(), 0);
        expectedTop = card.getBottom() + 12.0f;
    }

    // expectedTop already includes the 12 below the last card, so it is the full height of the
    // page, rounded up to whole pixels.
    EXPECT_EQ (page.getHeight(), (int) std::ceil (expectedTop));
    EXPECT_GT (page.getHeight(), viewport.getHeight()) << "six cards need scrolling";
}

TEST (QuickGuide, ThePageRelaysOutOnlyForANewWidth)
{
    HelpPage page;
    page.setSize (500, 100);
    const auto cards = page.getCards();
    const auto height = page.getHeight();

    // The page picks its own height when it lays out, so a change of height alone must not start a
    // new layout, or the 50 would be overwritten.
    page.setSize (500, 50);
    EXPECT_EQ (page.getCards(), cards);
    EXPECT_EQ (page.getHeight(), 50) << "same width: the height set from outside stays";

    page.setSize (400, 50);
    // Compared with the height laid out at width 500, not with the 50 just set.
    EXPECT_GT (page.getHeight(), height) << "narrower cards wrap into more lines";
}

TEST (QuickGuide, SectionsHaveTheirTitlesAndParagraphs)
{
    const auto sections = HelpPage::makeSections();
    const char* const titles[] { "CHOOSE A TRIGGER", "SHAPE THE DUCK", "PRESETS, RESET & UNDO",
                                 "TIMING & CLEAN AUDIO TRIGGERS", "BAND & WAVEFORMS", "SAVE, LOAD & YOUR WINDOW" };
    // One entry per section, in the order of the titles. The loop runs over the sections, so a new
    // section needs an entry in both arrays.
    const size_t paragraphCounts[] { 3, 6, 3, 7, 3, 4 };

    for (size_t i = 0; i < sections.size(); ++i)
    {
        EXPECT_EQ (sections[i].first, titles[i]);
        const auto& body = sections[i].second;
        // Stray newlines would give paragraphsOf empty paragraphs or ones that begin with a line
        // break, and the counts would no longer mean anything.
        EXPECT_FALSE (body.startsWithChar ('\n') || body.endsWithChar ('\n')) << i;
        EXPECT_FALSE (body.contains ("\n\n\n")) << i;
        EXPECT_EQ (paragraphsOf (body).size(), paragraphCounts[i]) << i;
    }

    // The quoted paragraphs are picked by position, so one inserted ahead of them shifts these
    // indices as well as the count.
    EXPECT_EQ (paragraphsOf (sections[0].second)[1], "AUDIO follows a kick routed to Marlune's external sidechain input.");
    EXPECT_TRUE (paragraphsOf (sections[3].second)[0].startsWith ("Choose a note length from 1/32 to 4/1 (four bars), and "
                                                                  "beside it PLAIN, TRIPLET (2/3 as long) or DOTTED"));
    EXPECT_TRUE (paragraphsOf (sections[3].second)[4].startsWith ("SMOOTH (under the envelope) limits how fast the gain"));
    EXPECT_EQ (paragraphsOf (sections[3].second)[5],
               "Latency: AUDIO 16 ms / NOTE 6 ms / SYNC 0 ms. The DAW compensates for this delay. Stop/restart "
               "playback after changing modes if compensation needs refreshing. Turn LOOKAHEAD off for live playing "
               "or in hosts that do not delay the sidechain: no latency, and each duck starts where the kick or note "
               "is detected.");
    EXPECT_EQ (paragraphsOf (sections[3].second)[6],
               "No trigger arriving? The envelope view says NO SIDECHAIN SIGNAL or NO MIDI NOTES. In AUDIO, the dashed "
               "lines mark THRESHOLD on the orange sidechain (gray when nothing reached it). A filled marker shows a "
               "kick that fired; a hollow one a kick that nearly did. Point at it to see why.");
    EXPECT_EQ (paragraphsOf (sections[5].second)[3],
               "Click Kestrow Sounds / marlune to visit marlune.audio. Click the small logo duck for a playful "
               "fidget.");
}

TEST (QuickGuide, TheHeaderIsPaintedInYellowAndGrey)
{
    const auto view = HelpView::create();
    // The snapshot is taken at the default scale of 1, so image pixels are the view's own
    // coordinates; no desktop window is needed.
    const auto image = view->createComponentSnapshot (view->getLocalBounds());
    EXPECT_TRUE (EditorRender::writePng (image, "quick-guide.png"));
    auto yellow = 0;
    auto grey = 0;

    // Covers the band of the title, rows 14 to 43; the next loop covers the line beneath it, rows
    // 46 to 65. Smoothed glyph edges blend with the background, so pixels close to the text colour
    // are counted and only a modest minimum is asked for.
    for (int y = 14; y < 44; ++y)
        for (int x = 24; x < 400; ++x)
            yellow += EditorRender::distance (image.getPixelAt (x, y), Palette::kYellowColour) <= 24 ? 1 : 0;

    for (int y = 46; y < 66; ++y)
        for (int x = 24; x < 400; ++x)
            grey += EditorRender::distance (image.getPixelAt (x, y), Palette::kMutedTextColour) <= 24 ? 1 : 0;

    EXPECT_GT (yellow, 30);
    EXPECT_GT (grey, 10);
    EXPECT_EQ (image.getPixelAt (5, 5), Palette::kBackgroundColour);
    // Card positions are relative to the page, which starts below the 76-pixel header. Cards begin
    // at x = 16, so x = 20 is just inside the first one.
    EXPECT_EQ (image.getPixelAt (20, 76 + (int) view->getPage().getCards()[0].getCentreY()), Palette::kPanelColour);
}
