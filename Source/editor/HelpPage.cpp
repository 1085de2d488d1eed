/*
 * Shows the quick guide as a column of titled cards whose height follows from the text. The
 * constructor builds the texts and sets a first size, which makes JUCE call resized(); that wraps
 * each body to the current width, stores the layouts and card rectangles, and then sets the
 * component's own height. paint() only draws what resized() stored, so the two must agree on the
 * padding inside a card.
 */
#include "HelpPage.h"

#include "../look/Palette.h"
#include "EditorTexts.h"

#include <cmath>

namespace
{
    // Puts a blank line between paragraphs and none after the last, so a card's measured height
    // has no empty tail.
    juce::String paragraphs (std::initializer_list<juce::String> lines)
    {
        return juce::StringArray (lines.begin(), (int) lines.size()).joinIntoString ("\n\n");
    }
}

HelpPage::HelpPage()
    : sections (makeSections())
{
    // JUCE calls resized() from within setSize, so the sections must be filled before this point,
    // as the initialiser list does. The 1000 is only a starting height: the layout for a width of
    // 640 replaces it with the height the text needs.
    setSize (640, 1000);
}

// Each entry pairs a heading with its body, and the order here is the order of the cards from top
// to bottom. resized() reads the bodies and paint() the headings by the same index, so an entry
// can be moved without touching either.
std::array<HelpPage::Section, HelpPage::kNumSections> HelpPage::makeSections()
{
    // The outer braces are for the std::array and the inner ones for the plain array inside it.
    return { {
        { "CHOOSE A TRIGGER",
          paragraphs ({ "SYNC follows the project tempo and transport.",
                        "AUDIO follows a kick routed to Marlune's external sidechain input.",
                        "NOTE follows MIDI note-ons, even with no sidechain audio. In FL Studio, route MIDI Out to the "
                        "matching wrapper input port." }) },
        { "SHAPE THE DUCK",
          paragraphs ({ "AMOUNT controls ducking strength. Drag the duck knob; its beak is the pointer. Double-click "
                        "resets the amount.",
                        "Drag envelope points to move them. Double-click empty space to add a point; right-click an "
                        "interior point to remove it.",
                        "Hold SHIFT and drag a sloped segment to bend it. SHIFT + double-click resets its bend. The "
                        "chain icon links or unlinks the start and end levels.",
                        "SNAP (on by default) lands dragged, added and nudged points on sixteenths of the note length "
                        "and on 5% level steps; hold ALT while dragging to move freely. Pointing at or dragging a point "
                        "shows its time and the gain it gives at 100% amount.",
                        "Drag across empty space to select points; CTRL-click (CMD on macOS) adds or drops one. Drag "
                        "any selected point to move them together. Click the envelope, then: arrow keys nudge the "
                        "selection by a grid step (with ALT by a pixel), DELETE removes it, ESCAPE clears it, CTRL+Z "
                        "undoes, CTRL+SHIFT+Z or CTRL+Y redoes.",
                        "CTRL+C copies the curve and CTRL+V pastes it into the selected preset, also from the "
                        "right-click menu on empty space. The curve travels as a line of text, so it pastes into "
                        "another preset or another Marlune instance." }) },
        { "PRESETS, RESET & UNDO",
          paragraphs ({ "Each preset remembers its own curve edits in this Marlune instance. Mode, amount and timing "
                        "settings remain shared. Switch away and come back to continue where you left it.",
                        "Edited tiles show your shape with a different tint; the preset name gains an asterisk.",
                        "RESET restores only the selected preset's factory curve. UNDO and REDO include curve edits, "
                        "preset switches and resets." }) },
        { "TIMING & CLEAN AUDIO TRIGGERS",
          paragraphs ({ "Choose a note length from 1/32 to 4/1 (four bars), and beside it PLAIN, TRIPLET (2/3 as long) or "
                        "DOTTED (half as long again). In SYNC the periods follow the project's grid from the song's "
                        "start: 2/1 ducks from every odd bar, 4/1 from every fourth. Project tempo controls the time "
                        "axis. A project saved with Marlune 1.16 or earlier keeps its length and plays its Length and "
                        "Triplet automation until you choose a length here.",
                        "In AUDIO, KICK FOCUS listens to the kick's low band, so snares, toms, hats and bleed on a drum "
                        "bus, a loop or a kick mic do not start the duck. Move FOCUS down if toms start it; turn "
                        "KICK FOCUS off to hear the whole sidechain.",
                        "THRESHOLD judges what the focus hears: raise it to reject other hits, lower it for quiet "
                        "kicks. Or press LEARN and play a few bars: Marlune listens for 8 s and sets FOCUS and "
                        "THRESHOLD to tell your kicks from the rest, or keeps yours where it finds nothing better "
                        "(undo it in your DAW). NOTE follows exact note events.",
                        "Drag END in AUDIO or NOTE to choose where ducking finishes. Lookahead smooths the gain before "
                        "the aligned trigger and finishes recovery at END.",
                        "SMOOTH (under the envelope) limits how fast the gain may change, from 0 to 20 ms: it takes the "
                        "clicks out of steep edges, shape changes and retriggers on bass and pads. The mint line over "
                        "the envelope is the gain the audio really gets. In SYNC, and with LOOKAHEAD in AUDIO, the "
                        "duck stays on time; without LOOKAHEAD (and in NOTE beyond 12 ms) it comes later, by the time "
                        "SMOOTH's caption shows.",
                        "Latency: AUDIO 16 ms / NOTE 6 ms / SYNC 0 ms. The DAW compensates for this delay. "
                        "Stop/restart playback after changing modes if compensation needs refreshing. Turn LOOKAHEAD "
                        "off for live playing or in hosts that do not delay the sidechain: no latency, and each duck "
                        "starts where the kick or note is detected.",
                        "No trigger arriving? The envelope view says NO SIDECHAIN SIGNAL or NO MIDI NOTES. In AUDIO, "
                        "the dashed lines mark THRESHOLD on the orange sidechain (gray when nothing reached it). A "
                        "filled marker shows a kick that fired; a hollow one a kick that nearly did. Point at it to "
                        "see why." }) },
        { "BAND & WAVEFORMS",
          paragraphs ({ "BAND ONLY ducks the frequencies between the two yellow handles. Drag either edge to adjust "
                        "the range. Frequencies outside it remain audible.",
                        "Gray shows input, mint shows processed output, and orange shows the routed sidechain, "
                        "or with KICK FOCUS on the kick's band that THRESHOLD judges. The waveforms share the "
                        "envelope's time axis.",
                        "A curve starting above 0%, or an amount below 100%, intentionally leaves some sound at the "
                        "start." }) },
        { "SAVE, LOAD & YOUR WINDOW",
          paragraphs ({ "SAVE stores all 16 preset curves, including edits, plus the plugin settings. LOAD recalls the "
                        "saved setup. DAW projects also retain the edited bank.",
                        "A fresh Marlune instance starts with the factory curves. Closing and reopening the same "
                        "editor keeps that instance's edits.",
                        "Drag the bottom-right corner to resize from 80% to 200%. Everything scales proportionally, "
                        "and your saved setup remembers the window size.",
                        "Click Kestrow Sounds / marlune to visit " + EditorTexts::makerDomain()
                            + ". Click the small logo duck for a playful fidget." }) },
    } };
}

// Lays the cards out from top to bottom for the current width and then fits the height to them.
// Width is the input and height the result: a height set from outside stays until the width next
// changes.
void HelpPage::resized()
{
    // Wrapping depends on width alone, so a change of height needs no new layout. This also ends
    // the nested call that setSize causes at the bottom of this method.
    if (getWidth() == lastLayoutWidth)
        return;

    // Has to be stored before setSize below; otherwise the nested call would see the old width and
    // lay everything out again.
    lastLayoutWidth = getWidth();
    const auto width = (float) getWidth();
    auto y = 12.0f;

    for (size_t i = 0; i < kNumSections; ++i)
    {
        juce::AttributedString body;
        // Font and colour become part of the layout, so paint() sets neither for the body text,
        // and a change to them shows only after a new layout.
        body.append (sections[i].second, juce::FontOptions (14.0f), Palette::kCreamColour);
        body.setLineSpacing (4.0f);
        body.setJustification (juce::Justification::left);
        body.setWordWrap (juce::AttributedString::byWord);

        // The 64 is a 16 unit margin outside the card and 16 of padding inside it, on both sides:
        // a 640 wide page wraps its text at 576. The huge height limit keeps long sections from
        // being cut off.
        layouts[i].createLayout (body, width - 64.0f, 10000000.0f);
        const auto textHeight = layouts[i].getHeight();
        // The extra 54 is 37 above the text for the heading and 17 below it. A first card with
        // text 100 high spans y 12 to 166, and the next one starts at 178 after the gap of 12.
        cards[i] = { 16.0f, y, width - 32.0f, textHeight + 54.0f };
        y += textHeight + 54.0f + 12.0f;
    }

    // Rounds up so that a fraction of a pixel is not lost at the bottom. y already includes the
    // gap after the last card, which serves as the bottom margin.
    setSize (getWidth(), (int) std::ceil (y));
}

// Measures no text itself, so repainting, for instance while scrolling, does not wrap the sections
// again.
void HelpPage::paint (juce::Graphics& g)
{
    g.fillAll (Palette::kBackgroundColour);

    for (size_t i = 0; i < kNumSections; ++i)
    {
        const auto& card = cards[i];
        g.setColour (Palette::kPanelColour);
        g.fillRoundedRectangle (card, 8.0f);

        g.setColour (Palette::kYellowColour);
        g.setFont (juce::FontOptions (14.0f, juce::Font::bold));
        // The heading takes 22 units starting 11 below the card's top, so it ends at 33, 4 above
        // the body text. The final true shortens a heading that is too wide with an ellipsis.
        g.drawText (sections[i].first,
                    juce::Rectangle<int> { (int) (card.getX() + 16.0f), (int) (card.getY() + 11.0f),
                                           (int) (card.getWidth() - 32.0f), 22 },
                    juce::Justification::centredLeft, true);

        // Must match resized(): 37 is the space reserved above the text, and the card's width less
        // 32 equals the wrapping width used there. A change to one side alone would shift the text
        // out of its card or its padding.
        layouts[i].draw (g, { card.getX() + 16.0f, card.getY() + 37.0f, card.getWidth() - 32.0f,
                              layouts[i].getHeight() });
    }
}
