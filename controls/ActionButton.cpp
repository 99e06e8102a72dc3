/*
 * Draws a rounded button whose shade follows the pointer and calls onClick when the left button is
 * released; isReady, which subclasses override, picks between the button's own colour and a grey
 * look with dimmed text.
 */
#include "controls/ActionButton.h"

ActionButton::ActionButton (const juce::String& buttonText, juce::Colour buttonColour)
    : text (buttonText), colour (buttonColour)
{
    // Hover and press change the fill, so these mouse events must trigger a repaint or the shade
    // would lag behind the pointer.
    setRepaintsOnMouseActivity (true);
}

void ActionButton::mouseUp (const juce::MouseEvent& e)
{
    if (e.mods.isLeftButtonDown() && onClick)
        onClick();
}

void ActionButton::paint (juce::Graphics& g)
{
    auto fill = qen::QENColours::darkGrey;
    auto textColour = juce::Colour (0xCC000000);

    if (isReady())
    {
        textColour = juce::Colours::white;
        fill = ! isMouseOver (false)       ? colour.darker (0.4f)
             : ! isMouseButtonDown (false) ? colour
                                           : colour.brighter (0.4f);
    }

    g.setColour (fill);
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 2.5f);

    g.setColour (textColour);
    g.drawText (text, getLocalBounds(), juce::Justification::centred, true);
}
