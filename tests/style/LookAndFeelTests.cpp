#include "support/TestSupport.h"

namespace
{
    struct ColourSetting
    {
        int id;
        juce::uint32 argb;
    };

    const ColourSetting colourTable[] = {
        { juce::PopupMenu::backgroundColourId,        0xF0AAAAAA },
        { juce::PopupMenu::textColourId,              0xFF000000 },
        { juce::TooltipWindow::backgroundColourId,    0xF0AAAAAA },
        { juce::TooltipWindow::textColourId,          0xFF000000 },
        { juce::BubbleComponent::backgroundColourId,  0xF0AAAAAA },
        { juce::BubbleComponent::outlineColourId,     0xFF000000 },
        { juce::TextEditor::backgroundColourId,       0xFF222222 },
        { juce::TextEditor::outlineColourId,          0xFF222222 },
        { juce::TextEditor::focusedOutlineColourId,   0xFF616161 },
        { juce::TextEditor::textColourId,             0xFFFFFFFF },
        { juce::CaretComponent::caretColourId,        0xFFFFFFFF },
        { juce::TextButton::buttonColourId,           0xFF222222 },
        { juce::TextButton::buttonOnColourId,         0xFF616161 },
        { juce::TextButton::textColourOffId,          0xFFFFFFFF },
        { juce::ListBox::backgroundColourId,          0xFF222222 },
        { juce::ComboBox::backgroundColourId,         0xFF222222 },
        { juce::ComboBox::outlineColourId,            0xF0AAAAAA },
        { juce::ScrollBar::thumbColourId,             0xFF616161 },
        { juce::TooltipWindow::outlineColourId,       0x00000000 },
    };

    struct TooltipCase
    {
        const char* what;
        juce::Point<int> pointer;
        juce::Rectangle<int> area;
    };
}

TEST (LookAndFeel, ColourTable)
{
    qen::QENLaF laf;

    for (const auto& setting : colourTable)
        EXPECT_EQ (laf.findColour (setting.id).getARGB(), setting.argb) << juce::String::toHexString (setting.id);
}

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
    const auto w = (int) (layout.getWidth() + 14.0f);
    const auto h = (int) (layout.getHeight() + 6.0f);

    EXPECT_EQ (laf.getTooltipBounds ("Some tip", { 900, 700 }, screen), juce::Rectangle<int> (900 - (w + 12), 700 - (h + 6), w, h));
    EXPECT_EQ (laf.getTooltipBounds ("Some tip", { 100, 100 }, screen), juce::Rectangle<int> (124, 106, w, h));
    EXPECT_EQ (laf.getTooltipBounds ("Some tip", { 100, 700 }, screen), juce::Rectangle<int> (124, 700 - (h + 6), w, h));
}

TEST (LookAndFeel, TooltipStaysInsideItsArea)
{
    qen::QENLaF laf;
    const juce::String longTip = juce::String::repeatedString ("/a/rather/long/folder/name", 20);
    const juce::Rectangle<int> narrow (0, 0, 150, 800);

    const auto bounds = laf.getTooltipBounds (longTip, { 10, 10 }, narrow);
    EXPECT_TRUE (narrow.contains (bounds));
    EXPECT_EQ (bounds.getWidth(), 150);

    const auto nearEdge = laf.getTooltipBounds ("tip", { 140, 10 }, narrow);
    EXPECT_TRUE (narrow.contains (nearEdge));
}

TEST (LookAndFeel, LongTooltipTextWrapsIntoBalancedLines)
{
    const auto text = juce::String::repeatedString ("word ", 60);
    const auto layout = qen::layoutTooltipText (text, juce::Colours::black);

    EXPECT_GT (layout.getNumLines(), 1);
    EXPECT_LE (layout.getWidth(), 400.0f);

    const auto first = layout.getLine (0).getLineBoundsX().getLength();
    const auto last = layout.getLine (layout.getNumLines() - 1).getLineBoundsX().getLength();
    EXPECT_GT (last, first * 0.6f);
}

TEST (LookAndFeel, TickShapeFillsTwiceItsHeight)
{
    qen::QENLaF laf;
    const auto bounds = laf.getTickShape (10.0f).getBounds();

    // Centre lines span 0..20 both ways; strokes of 5 reach a little beyond.
    EXPECT_NEAR (bounds.getWidth(), 20.0f, 5.0f);
    EXPECT_NEAR (bounds.getHeight(), 20.0f, 5.0f);
    EXPECT_TRUE (bounds.contains (juce::Point<float> (10.0f, 19.0f)));
}

TEST (LookAndFeel, ButtonBackgroundIsAGradientToDarkGreyWithOutline)
{
    qen::QENLaF laf;
    juce::TextButton button;
    button.setSize (60, 30);

    for (auto [highlighted, down, topColour] : { std::tuple { false, false, juce::Colours::red.darker (0.4f) },
                                                 std::tuple { true,  false, juce::Colours::red.contrasting (0.05f).darker (0.4f) },
                                                 std::tuple { false, true,  juce::Colours::red.contrasting (0.2f).darker (0.4f) } })
    {
        juce::Image image (juce::Image::ARGB, 60, 30, true);
        juce::Graphics g (image);
        laf.drawButtonBackground (g, button, juce::Colours::red, highlighted, down);

        const auto top = image.getPixelAt (30, 1);
        EXPECT_NEAR (top.getRed(), topColour.getRed(), 12);
        EXPECT_EQ (image.getPixelAt (30, 25).getARGB(), qen::QENColours::darkGrey.getARGB());
        EXPECT_GT (image.getPixelAt (0, 15).getRed(), 0x60);   // outline on the left edge
    }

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

    const auto arrowAlpha = [&]
    {
        juce::Image image (juce::Image::ARGB, 120, 24, true);
        juce::Graphics g (image);
        laf.drawComboBox (g, 120, 24, false, 0, 0, 0, 0, box);
        // The arrow's centre: left edge at w - 2.5 s, with s = (0.75 h - h / 4) / 2.
        const auto s = (0.75f * 24.0f - 6.0f) * 0.5f;
        return image.getPixelAt ((int) (120.0f - 2.5f * s + 0.665f * s), (int) (0.4f * 24.0f + 0.3f * s)).getRed();
    };

    const auto enabled = arrowAlpha();
    parent.setEnabled (false);
    const auto disabled = arrowAlpha();

    EXPECT_GT (enabled, 0xD0);
    EXPECT_LT (disabled, 0x60);
}
