/*
 * Gives the application its look and feel. The constructor fills the colour scheme the drawing
 * overrides read back through findColour and sets the default sans-serif typeface. The overrides
 * then paint buttons, tick boxes and bubbles as flat shapes, with gradients and outlines derived
 * from those colours. Tooltip placement flips around the pointer depending on which half of the
 * parent area it is in.
 */
#include "include_qen_utility.h"

namespace qen
{

    QENLaF::QENLaF()
    {
        // One grey, 40% brighter than darkGrey, shared by the focused outline, the pressed button
        // and the scroll bar thumb.
        const auto lightGrey = QENColours::darkGrey.brighter (0.4f);

        setColour (juce::PopupMenu::backgroundColourId, QENColours::menuBG);
        setColour (juce::PopupMenu::textColourId, juce::Colours::black);
        setColour (juce::TooltipWindow::backgroundColourId, QENColours::menuBG);
        setColour (juce::TooltipWindow::textColourId, juce::Colours::black);
        setColour (juce::BubbleComponent::backgroundColourId, QENColours::menuBG);
        setColour (juce::BubbleComponent::outlineColourId, juce::Colours::black);
        setColour (juce::TextEditor::backgroundColourId, QENColours::darkGrey);
        setColour (juce::TextEditor::outlineColourId, QENColours::darkGrey);
        setColour (juce::TextEditor::focusedOutlineColourId, lightGrey);
        setColour (juce::TextEditor::textColourId, juce::Colours::white);
        setColour (juce::CaretComponent::caretColourId, juce::Colours::white);
        setColour (juce::TextButton::buttonColourId, QENColours::darkGrey);
        setColour (juce::TextButton::buttonOnColourId, lightGrey);
        setColour (juce::TextButton::textColourOffId, juce::Colours::white);
        setColour (juce::ListBox::backgroundColourId, QENColours::darkGrey);
        setColour (juce::ComboBox::backgroundColourId, QENColours::darkGrey);
        setColour (juce::ComboBox::outlineColourId, QENColours::menuBG);
        setColour (juce::ScrollBar::thumbColourId, lightGrey);

        // As the default sans-serif typeface, it applies to every font that names no typeface of
        // its own.
        setDefaultSansSerifTypeface (Fonts::SpartanMB::regular.getTypefacePtr());
    }

    //==============================================================================
    juce::Path QENLaF::getTickShape (float height)
    {
        juce::Path path;
        // Two strokes, each 0.5 × height thick, in a box 2 × height square. The short one runs
        // down to (1.05h, 2h) and the long one up to (2h, 0); starting it at 0.95h overlaps the
        // joint.
        path.addLineSegment ({ 0.0f, 1.2f * height, 1.05f * height, 2.0f * height }, 0.5f * height);
        path.addLineSegment ({ 0.95f * height, 2.0f * height, 2.0f * height, 0.0f }, 0.5f * height);
        return path;
    }

    //==============================================================================
    void QENLaF::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                                       bool isHighlighted, bool isDown)
    {
        auto colour = backgroundColour;

        // contrasting moves the colour towards black or white, whichever stands out: a little when
        // hovered (0.05), more when pressed (0.2).
        if (isHighlighted || isDown)
            colour = colour.contrasting (isDown ? 0.2f : 0.05f);

        const auto w = (float) button.getWidth();
        const auto h = (float) button.getHeight();

        // A vertical gradient from the darkened colour at the top to darkGrey two thirds of the
        // way down; everything below stays darkGrey.
        g.setGradientFill ({ colour.darker (0.4f), 0.0f, 0.0f, QENColours::darkGrey, 0.0f, 0.666f * h, false });
        g.fillRect (button.getLocalBounds());

        // Takes the outline colour from the combo box's id, so buttons and combo boxes share one
        // outline.
        g.setColour (button.findColour (juce::ComboBox::outlineColourId));

        // Each side joined to a neighbour is left undrawn, so a row of connected buttons shows no
        // border along its joins.
        if (! button.isConnectedOnLeft()) g.drawLine (0.0f, 0.0f, 0.0f, h);
        if (! button.isConnectedOnRight()) g.drawLine (w, 0.0f, w, h);
        if (! button.isConnectedOnTop()) g.drawLine (0.0f, 0.0f, w, 0.0f);
        if (! button.isConnectedOnBottom()) g.drawLine (0.0f, h, w, h);
    }

    void QENLaF::drawTickBox (juce::Graphics& g, juce::Component& component, float x, float y, float w, float h,
                              bool ticked, bool, bool, bool)
    {
        g.setColour (component.findColour (juce::ToggleButton::tickDisabledColourId));
        g.drawRect (x, y, w, h, 1.0f);

        if (! ticked)
            return;

        g.setColour (component.findColour (juce::ToggleButton::tickColourId));
        // Every coordinate scales with the height, so 0.75 only fixes a unit; the fit below sets
        // the drawn size.
        const auto tick = getTickShape (0.75f);
        // Insets the tick 4 px on each side and 5 px top and bottom, stretched to fill. jmax stops
        // a box under 8 px wide from giving a negative width.
        g.fillPath (tick, tick.getTransformToScaleToFit (x + 4.0f, y + 5.0f, juce::jmax (0.0f, w - 8.0f),
                                                         juce::jmax (0.0f, h - 10.0f), false));
    }

    //==============================================================================
    void QENLaF::drawTextEditorOutline (juce::Graphics& g, int width, int height, juce::TextEditor& editor)
    {
        // A disabled editor gets no outline at all.
        if (! editor.isEnabled())
            return;

        auto shadow = editor.findColour (juce::TextEditor::shadowColourId);

        // The focus outline only marks an editor that can be typed into; focus also lightens its
        // shadow to three quarters.
        if (editor.hasKeyboardFocus (true) && ! editor.isReadOnly())
        {
            g.setColour (editor.findColour (juce::TextEditor::focusedOutlineColourId));
            g.drawRect (0, 0, width, height, 1);
            shadow = shadow.withMultipliedAlpha (0.75f);
        }

        g.setOpacity (1.0f);
        // The bevel is drawn 2 px taller than the editor, so its lower edge falls below the area
        // given.
        drawBevel (g, 0, 0, width, height + 2, 3, shadow, shadow);
    }

    //==============================================================================
    void QENLaF::drawBubble (juce::Graphics& g, juce::BubbleComponent& bubble, const juce::Point<float>& tip,
                             const juce::Rectangle<float>& body)
    {
        const juce::Rectangle<float> tipArea (tip.x, tip.y, 1.0f, 1.0f);
        // The union lets the arrow reach a tip outside the body; with an empty body only the tip's
        // pixel remains.
        const auto maximumArea = body.isEmpty() ? tipArea : body.getUnion (tipArea);
        // The arrow's base is at most 15 and at most a fifth of either side: a 40 × 30 body gives
        // min(15, 8, 6) = 6.
        const auto arrowBaseWidth = juce::jmin (15.0f, body.getWidth() * 0.2f, body.getHeight() * 0.2f);

        juce::Path path;
        // Shrinking by half a pixel keeps the 1 px outline inside the body.
        path.addBubble (body.reduced (0.5f), maximumArea, tip, 2.0f, arrowBaseWidth);

        g.setColour (bubble.findColour (juce::BubbleComponent::backgroundColourId));
        g.fillPath (path);

        g.setColour (bubble.findColour (juce::BubbleComponent::outlineColourId));
        g.strokePath (path, juce::PathStrokeType (1.0f));
    }

    //==============================================================================
    void QENLaF::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int, juce::ComboBox& box)
    {
        const juce::Rectangle<int> bounds (0, 0, width, height);

        g.setColour (box.findColour (juce::ComboBox::backgroundColourId));
        g.fillRect (bounds);

        g.setColour (box.findColour (juce::ComboBox::outlineColourId));
        g.drawRect (bounds.toFloat(), 1.0f);

        const auto w = (float) width;
        const auto h = (float) height;
        // For height 24: (18 − 6) × 0.5 = 6, so the arrow starts 15 px from the right edge. It is
        // about 8 px wide and 6 px tall, with its top at 0.4 × height.
        const auto size = (0.75f * h - (float) (height / 4)) * 0.5f;
        const auto left = w - 2.5f * size;

        juce::Path arrow;
        arrow.addTriangle (left, 0.4f * h, left + 1.33f * size, 0.4f * h, left + 0.665f * size, 0.4f * h + size);

        // The arrow is about 90% opaque when the box is enabled and 20% when disabled.
        g.setColour (box.findColour (juce::ComboBox::arrowColourId).withAlpha ((juce::uint8) (box.isEnabled() ? 0xE6 : 0x33)));
        g.fillPath (arrow);
    }

    //==============================================================================
    juce::Font QENLaF::getSliderPopupFont (juce::Slider&)
    {
        return Fonts::SpartanMB::semibold.withPointHeight (12.0f);
    }

    int QENLaF::getSliderPopupPlacement (juce::Slider&)
    {
        // Slider value bubbles appear to the left of the slider.
        return juce::BubbleComponent::left;
    }

    //==============================================================================
    juce::Rectangle<int> QENLaF::getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                                   juce::Rectangle<int> parentArea)
    {
        // Laid out only to be measured, so the colour does not matter here.
        const auto layout = layoutTooltipText (tipText, juce::Colours::black);
        const auto w = (int) (layout.getWidth() + 14.0f);
        const auto h = (int) (layout.getHeight() + 6.0f);

        // The box flips to the side away from the parent's centre. Past the centre it ends 12 px
        // left of the pointer; otherwise it starts 24 px right of it, and likewise 6 px above or
        // below.
        const auto x = screenPos.x > parentArea.getCentreX() ? screenPos.x - (w + 12) : screenPos.x + 24;
        const auto y = screenPos.y > parentArea.getCentreY() ? screenPos.y - (h + 6) : screenPos.y + 6;

        // Near an edge, the box is moved back inside the parent area rather than cut off.
        return juce::Rectangle<int> (x, y, w, h).constrainedWithin (parentArea);
    }

    void QENLaF::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
    {
        const juce::Rectangle<float> bounds (0.0f, 0.0f, (float) width, (float) height);

        g.setColour (findColour (juce::TooltipWindow::backgroundColourId));
        g.fillRoundedRectangle (bounds, 2.0f);

        g.setColour (findColour (juce::TooltipWindow::outlineColourId));
        g.drawRoundedRectangle (bounds.reduced (0.5f), 2.0f, 1.0f);

        // The text is laid out again, this time in the text colour, to be drawn.
        layoutTooltipText (text, findColour (juce::TooltipWindow::textColourId)).draw (g, bounds);
    }

} // namespace qen
