/*
 * Tests render widgets, or call the look and feel's drawing methods straight into offscreen ARGB
 * images, and read back pixels to check the colours each part is painted. The helpers paint into a
 * cleared image, measure the largest per-channel gap between two colours, and find the pixel
 * nearest a target colour, so antialiased text and translucent grounds can be matched within a
 * tolerance. Other tests check tooltip placement and the wrapped text layout behind it, the tick
 * shape, button gradients and outlines, and how the combo box arrow dims. Each test makes its own
 * look and feel; the default-font test installs it for the whole process and removes it again.
 */
#include "support/MouseInput.h"
#include "support/WindowTestSupport.h"

namespace
{
    // Paints into a transparent image of the given size.
    juce::Image paintImage (int width, int height, const std::function<void (juce::Graphics&)>& paint)
    {
        // The last argument clears the image, so every pixel the paint call leaves alone stays
        // fully transparent.
        juce::Image image (juce::Image::ARGB, width, height, true);
        juce::Graphics g (image);
        paint (g);
        return image;
    }

    // The largest difference of one channel: a translucent colour painted on a
    // transparent image comes back a little rounded.
    int distance (juce::Colour a, juce::Colour b)
    {
        // One tolerance bounds every channel, alpha included: (255,0,0,255) against (250,3,0,255)
        // gives 5.
        return std::max ({ std::abs (a.getRed() - b.getRed()), std::abs (a.getGreen() - b.getGreen()),
                           std::abs (a.getBlue() - b.getBlue()), std::abs (a.getAlpha() - b.getAlpha()) });
    }

    // The colour of the area's pixel nearest to target: where thin text is most
    // fully covered by its colour.
    juce::Colour nearestIn (const juce::Image& image, juce::Rectangle<int> area, juce::Colour target)
    {
        // Starting from the area's top-left pixel means an empty area returns that pixel
        // unchanged, since the loops below never run.
        auto nearest = image.getPixelAt (area.getX(), area.getY());

        // Strict less-than keeps the first of equally near pixels, scanning row by row.
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (distance (image.getPixelAt (x, y), target) < distance (nearest, target))
                    nearest = image.getPixelAt (x, y);

        return nearest;
    }

    /** A bubble with nothing inside, for the look and feel to draw. */
    struct EmptyBubble : public juce::BubbleComponent
    {
        // A zero content size leaves only the look and feel's own ground, outline and arrow to
        // paint.
        void getContentSize (int& w, int& h) override { w = h = 0; }
        void paintContent (juce::Graphics&, int, int) override {}
    };

    const auto menuBG = qen::QENColours::menuBG;
    const auto darkGrey = qen::QENColours::darkGrey;
    // 0x61 is what darkGrey's 0x22 channels become when brightened by 0.4 by the style tests'
    // rule: 255 − (255 − 34) / 1.4 ≈ 97.
    const auto lightGrey = juce::Colour (0xFF616161);

    struct TooltipCase
    {
        const char* what;
        juce::Point<int> pointer;
        juce::Rectangle<int> area;
    };
}

// The colours of the widgets the application shows: its popup menus, its
// tooltips, and its table's ground and scroll bar.
TEST (LookAndFeel, MenusTooltipsAndTheTableShowTheirColours)
{
    qen::QENLaF laf;

    // The centre pixel is far from any edge; the tolerance of 2 absorbs rounding of a translucent
    // ground on a transparent image.
    const auto menu = paintImage (120, 40, [&] (juce::Graphics& g) { laf.drawPopupMenuBackground (g, 120, 40); });
    EXPECT_LE (distance (menu.getPixelAt (60, 20), menuBG), 2) << "menu ground";

    const auto item = paintImage (120, 24, [&] (juce::Graphics& g) {
        // Filling with the menu ground first makes the text's antialiased edges blend against it,
        // as in a real menu.
        g.fillAll (menuBG);
        // After the area the flags are isSeparator, isActive, isHighlighted, isTicked and
        // hasSubMenu, so this is a plain enabled, unhighlighted item.
        laf.drawPopupMenuItem (g, { 0, 0, 120, 24 }, false, true, false, false, false, "16 bit WAV", {}, nullptr, nullptr);
    });
    EXPECT_LE (distance (nearestIn (item, { 0, 0, 120, 24 }, juce::Colours::black), juce::Colours::black), 40) << "menu text";

    const auto tip = paintImage (80, 24, [&] (juce::Graphics& g) { laf.drawTooltip (g, "A tip", 80, 24); });
    EXPECT_LE (distance (tip.getPixelAt (4, 12), menuBG), 2) << "tooltip ground";
    // The middle of the top edge would differ from the ground if an outline were drawn there.
    EXPECT_LE (distance (tip.getPixelAt (40, 0), menuBG), 2) << "a tooltip has no outline";
    EXPECT_LE (distance (nearestIn (tip, { 0, 0, 80, 24 }, juce::Colours::black), juce::Colours::black), 40) << "tooltip text";

    // A list ground below its rows, and the thumb of a scroll bar a fifth of its range long.
    juce::ListBox list;
    list.setLookAndFeel (&laf);
    list.setSize (100, 100);
    // An opaque fill needs no tolerance, so the pixel is compared exactly.
    EXPECT_EQ (qentest::render (list).getPixelAt (50, 50), darkGrey) << "list ground";

    juce::ScrollBar bar (true);
    bar.setLookAndFeel (&laf);
    bar.setSize (12, 200);
    bar.setRangeLimits (0.0, 100.0);
    // A range of 0..20 out of 0..100 gives a thumb over about the top fifth of the 200-pixel
    // track, roughly 40 pixels, so (6, 20) lies inside it at the bar's horizontal centre.
    bar.setCurrentRange (0.0, 20.0);
    EXPECT_EQ (qentest::render (bar).getPixelAt (6, 20), lightGrey) << "scroll bar thumb";
}

// The colours of the framework's other widgets, should the application show them.
TEST (LookAndFeel, OtherWidgetsShowTheirColours)
{
    qen::QENLaF laf;

    juce::TextEditor editor;
    editor.setLookAndFeel (&laf);
    editor.setSize (120, 24);
    editor.setText ("Text");
    const auto editorImage = qentest::render (editor);
    // x = 110 lies right of the short left-aligned text, so only the ground shows there.
    EXPECT_EQ (editorImage.getPixelAt (110, 12), darkGrey) << "editor ground";
    // Left-aligned text falls within the left 60 pixels.
    EXPECT_LE (distance (nearestIn (editorImage, { 0, 0, 60, 24 }, juce::Colours::white), juce::Colours::white), 40) << "editor text";

    juce::TextButton off ("OK"), on ("OK");
    // The two buttons differ only in toggle state, so the on colour is the only change between
    // their images.
    on.setToggleState (true, juce::dontSendNotification);

    for (auto* button : { &off, &on })
    {
        button->setLookAndFeel (&laf);
        button->setSize (80, 30);
    }

    // Row 1 is just inside the top edge, where the gradient starts.
    const auto offImage = qentest::render (off), onImage = qentest::render (on);
    // The top of the gradient from the button's colour darkened.
    EXPECT_LE (distance (offImage.getPixelAt (40, 1), darkGrey.darker (0.4f)), 3) << "button";
    EXPECT_LE (distance (onImage.getPixelAt (40, 1), lightGrey.darker (0.4f)), 3) << "button on";
    // The area covers the centre of the 80 by 30 button, where its label is drawn.
    EXPECT_LE (distance (nearestIn (offImage, { 20, 5, 40, 20 }, juce::Colours::white), juce::Colours::white), 40) << "button text";

    juce::ComboBox box;
    box.setLookAndFeel (&laf);
    box.setSize (120, 24);
    const auto boxImage = qentest::render (box);
    // x = 20 is well left of the arrow at the box's right end.
    EXPECT_EQ (boxImage.getPixelAt (20, 12), darkGrey) << "combo box ground";
    // The translucent outline over the ground.
    EXPECT_LE (distance (boxImage.getPixelAt (20, 0), darkGrey.overlaidWith (menuBG)), 2) << "combo box outline";

    EmptyBubble bubble;
    bubble.setLookAndFeel (&laf);
    const auto bubbleImage = paintImage (100, 60, [&] (juce::Graphics& g) {
        // The tip at (50, 55) hangs below a body spanning 10..90 across and 10..40 down, so (50,
        // 25) lies inside the body and (50, 10) on its top edge.
        laf.drawBubble (g, bubble, { 50.0f, 55.0f }, { 10.0f, 10.0f, 80.0f, 30.0f });
    });
    EXPECT_LE (distance (bubbleImage.getPixelAt (50, 25), menuBG), 2) << "bubble ground";
    EXPECT_EQ (bubbleImage.getPixelAt (50, 10), juce::Colours::black) << "bubble outline";
}

// An editor with the keyboard focus: its outline, and its caret where no text is.
TEST (LookAndFeel, AFocusedEditorShowsItsOutlineAndCaret)
{
    qen::QENLaF laf;
    juce::TextEditor editor;
    editor.setLookAndFeel (&laf);
    editor.setSize (120, 24);
    // Keyboard focus needs a component on the desktop; it then arrives through the message loop,
    // hence the pumping wait, with true counting focus held by a child.
    qentest::showOnDesktop (editor, { 100, 100 });
    editor.grabKeyboardFocus();
    ASSERT_TRUE (qentest::pumpUntil ([&editor] { return editor.hasKeyboardFocus (true); }, 2000));

    EXPECT_EQ (qentest::render (editor).getPixelAt (60, 0), lightGrey) << "focused outline";

    // The caret blinks: it shows within one of its periods.
    EXPECT_TRUE (qentest::pumpUntil ([&editor] {
        // The image is rendered afresh on each poll because the caret blinks; with no text the
        // caret sits at the editor's left, inside this area.
        return distance (nearestIn (qentest::render (editor), { 1, 2, 20, 20 }, juce::Colours::white), juce::Colours::white) <= 40;
    },
                                     2000))
        << "caret";
}

// Installing the look and feel as default changes what a default-constructed Font resolves to; the
// reset at the end keeps later tests in the same process from inheriting it, and EXPECT failures
// do not stop the test before it.
TEST (LookAndFeel, DefaultFontIsSpartanRegularWhileInstalled)
{
    qen::QENLaF laf;
    juce::LookAndFeel::setDefaultLookAndFeel (&laf);

    const juce::Font defaultFont;
    EXPECT_EQ (defaultFont.getTypefacePtr()->getName(), "Spartan MB");
    EXPECT_EQ (defaultFont.getTypefacePtr()->getStyle(), "Regular");
    EXPECT_FLOAT_EQ (defaultFont.getHeight(), 14.0f);

    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}

TEST (LookAndFeel, TooltipOpensAwayFromTheNearestCorner)
{
    qen::QENLaF laf;
    const juce::Rectangle<int> screen (0, 0, 1000, 800);
    const auto layout = qen::layoutTooltipText ("Some tip", juce::Colours::black);
    // The layout's size plus padding of 14 across and 6 down, truncated, gives the box size the
    // expected rectangles use.
    const auto w = (int) (layout.getWidth() + 14.0f);
    const auto h = (int) (layout.getHeight() + 6.0f);

    // Near the bottom-right corner the box is expected to open up and left of the pointer, 12 and
    // 6 pixels clear of it.
    EXPECT_EQ (laf.getTooltipBounds ("Some tip", { 900, 700 }, screen), juce::Rectangle<int> (900 - (w + 12), 700 - (h + 6), w, h));
    // Near the top-left it is expected 24 right and 6 below: (100 + 24, 100 + 6).
    EXPECT_EQ (laf.getTooltipBounds ("Some tip", { 100, 100 }, screen), juce::Rectangle<int> (124, 106, w, h));
    EXPECT_EQ (laf.getTooltipBounds ("Some tip", { 100, 700 }, screen), juce::Rectangle<int> (124, 700 - (h + 6), w, h));
}

TEST (LookAndFeel, TooltipStaysInsideItsArea)
{
    qen::QENLaF laf;
    // Twenty copies of a 26-character segment give 520 characters, far wider than the 150-pixel
    // area.
    const juce::String longTip = juce::String::repeatedString ("/a/rather/long/folder/name", 20);
    const juce::Rectangle<int> narrow (0, 0, 150, 800);

    const auto bounds = laf.getTooltipBounds (longTip, { 10, 10 }, narrow);
    EXPECT_TRUE (narrow.contains (bounds));
    // The too-wide text is expected to take the area's whole width rather than overflow it.
    EXPECT_EQ (bounds.getWidth(), 150);

    // A pointer 10 pixels from the right edge forces the box to move left to stay inside.
    const auto nearEdge = laf.getTooltipBounds ("tip", { 140, 10 }, narrow);
    EXPECT_TRUE (narrow.contains (nearEdge));
}

TEST (LookAndFeel, LongTooltipTextWrapsIntoBalancedLines)
{
    // Sixty words of five characters each, 300 in all, with spaces to break at.
    const auto text = juce::String::repeatedString ("word ", 60);
    const auto layout = qen::layoutTooltipText (text, juce::Colours::black);

    EXPECT_GT (layout.getNumLines(), 1);
    EXPECT_LE (layout.getWidth(), 400.0f);

    const auto first = layout.getLine (0).getLineBoundsX().getLength();
    const auto last = layout.getLine (layout.getNumLines() - 1).getLineBoundsX().getLength();
    // A last line at least 60% as long as the first shows the text spread evenly over its lines
    // rather than leaving a short remainder.
    EXPECT_GT (last, first * 0.6f);
}

TEST (LookAndFeel, ATooltipOfSeveralLinesKeepsEachThatFitsWhole)
{
    const auto layout = qen::layoutTooltipText (juce::String::fromUTF8 ("/home/someone/Music/Album/tagged.m4a\n"
                                                                        "The Band \xe2\x80\x94 Blue Song (First Album)"),
                                                juce::Colours::black);
    // Exactly two lines means neither given line was wrapped, since each fits within 400 pixels.
    EXPECT_EQ (layout.getNumLines(), 2);
    EXPECT_LE (layout.getWidth(), 400.0f);

    const auto longLines = qen::layoutTooltipText (juce::String::repeatedString ("word ", 60) + "\nshort", juce::Colours::black);
    EXPECT_GT (longLines.getNumLines(), 2) << "a line over the width still wraps";
    EXPECT_LE (longLines.getWidth(), 400.0f);
}

// A path has no space to wrap at: it is broken after a slash, so that the
// tooltip's box holds all of it.
TEST (LookAndFeel, ALongPathInATooltipIsBrokenAfterASlash)
{
    const juce::String path = "/home/someone/Music/A rather long folder of recordings/2026-12-14/"
                              "the-second-take-of-the-evening-session-at-home.m4a";
    // Replacing spaces with underscores leaves the path no space to break at.
    const auto layout = qen::layoutTooltipText (path.replaceCharacter (' ', '_') + "\nThe Band", juce::Colours::black);

    // More than the two given lines means the path itself was broken.
    EXPECT_GT (layout.getNumLines(), 2);
    EXPECT_LE (layout.getWidth(), 400.0f);

    // The half pixel allows for float rounding of the line bounds.
    for (int i = 0; i < layout.getNumLines(); ++i)
        EXPECT_LE (layout.getLine (i).getLineBoundsX().getLength(), layout.getWidth() + 0.5f) << "line " << i;

    // A path shorter than the widest tooltip sets the box's width.
    const auto shortPath = qen::layoutTooltipText (juce::String::fromUTF8 ("/tmp/tmp.IwGgHIKAsR/Musik/tagged.m4a\n"
                                                                           "The Band \xe2\x80\x94 Blue Song (First Album)"),
                                                   juce::Colours::black);
    EXPECT_EQ (shortPath.getNumLines(), 2);
    EXPECT_LE (shortPath.getLine (0).getLineBoundsX().getLength(), shortPath.getWidth() + 0.5f);
}

TEST (LookAndFeel, TickShapeFillsTwiceItsHeight)
{
    qen::QENLaF laf;
    const auto bounds = laf.getTickShape (10.0f).getBounds();

    // Centre lines span 0..20 both ways; strokes of 5 reach a little beyond.
    EXPECT_NEAR (bounds.getWidth(), 20.0f, 5.0f);
    EXPECT_NEAR (bounds.getHeight(), 20.0f, 5.0f);
    // (10, 19) lies near the bottom of the 0..20 span.
    EXPECT_TRUE (bounds.contains (juce::Point<float> (10.0f, 19.0f)));
}

TEST (LookAndFeel, ButtonBackgroundIsAGradientToDarkGreyWithOutline)
{
    qen::QENLaF laf;
    juce::TextButton button;
    button.setSize (60, 30);

    // Each case's expected top colour is the base red, shifted by contrasting for hover or press,
    // then darkened by 0.4; only the red channel is compared, within 12.
    for (auto [highlighted, down, topColour] : { std::tuple { false, false, juce::Colours::red.darker (0.4f) },
                                                 std::tuple { true, false, juce::Colours::red.contrasting (0.05f).darker (0.4f) },
                                                 std::tuple { false, true, juce::Colours::red.contrasting (0.2f).darker (0.4f) } })
    {
        juce::Image image (juce::Image::ARGB, 60, 30, true);
        juce::Graphics g (image);
        laf.drawButtonBackground (g, button, juce::Colours::red, highlighted, down);

        const auto top = image.getPixelAt (30, 1);
        EXPECT_NEAR (top.getRed(), topColour.getRed(), 12);
        // The gradient is expected to end exactly at darkGrey by y = 25.
        EXPECT_EQ (image.getPixelAt (30, 25).getARGB(), qen::QENColours::darkGrey.getARGB());
        EXPECT_GT (image.getPixelAt (0, 15).getRed(), 0x60); // outline on the left edge
    }

    // With every edge connected, (0, 25) is expected to show the ground rather than an outline or
    // rounded corner.
    button.setConnectedEdges (juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight
                              | juce::Button::ConnectedOnTop | juce::Button::ConnectedOnBottom);
    juce::Image image (juce::Image::ARGB, 60, 30, true);
    juce::Graphics g (image);
    laf.drawButtonBackground (g, button, juce::Colours::red, false, false);
    EXPECT_EQ (image.getPixelAt (0, 25).getARGB(), qen::QENColours::darkGrey.getARGB());
}

TEST (LookAndFeel, ComboBoxArrowDimsInsideADisabledParent)
{
    qen::QENLaF laf;
    juce::Component parent;
    juce::ComboBox box;
    parent.addAndMakeVisible (box);
    box.setBounds (0, 0, 120, 24);
    box.setColour (juce::ComboBox::arrowColourId, juce::Colours::white);

    const auto arrowAlpha = [&] {
        juce::Image image (juce::Image::ARGB, 120, 24, true);
        juce::Graphics g (image);
        // After the size the arguments are isButtonDown and the button's x, y, width and height.
        laf.drawComboBox (g, 120, 24, false, 0, 0, 0, 0, box);
        // The arrow's centre: left edge at w - 2.5 s, with s = (0.75 h - h / 4) / 2.
        const auto s = (0.75f * 24.0f - 6.0f) * 0.5f;
        // With h = 24, s = (18 − 6) / 2 = 6, so x = 120 − 15 + 3.99 → 108 and y = 9.6 + 1.8 → 11,
        // the arrow's centre pixel.
        return image.getPixelAt ((int) (120.0f - 2.5f * s + 0.665f * s), (int) (0.4f * 24.0f + 0.3f * s)).getRed();
    };

    const auto enabled = arrowAlpha();
    // A component counts as disabled when any parent is, so the box itself need not change.
    parent.setEnabled (false);
    const auto disabled = arrowAlpha();

    EXPECT_GT (enabled, 0xD0);
    EXPECT_LT (disabled, 0x60);
}
