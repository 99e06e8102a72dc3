/*
 * Draws the conversion overlay's cancel button in the cancel colour, darker while the pointer is
 * away and brighter while pressed, and calls onClick on a left-button release.
 */
#include "controls/CancelButton.h"

CancelButton::CancelButton()
{
    // Needed so the hover and press shades repaint as the mouse moves.
    setRepaintsOnMouseActivity (true);
}

void CancelButton::mouseUp (const juce::MouseEvent& e)
{
    if (e.mods.isLeftButtonDown() && onClick)
        onClick();
}

void CancelButton::paint (juce::Graphics& g)
{
    g.setColour (! isMouseOver (false)       ? qen::QENColours::cancel.darker (0.4f)
               : ! isMouseButtonDown (false) ? qen::QENColours::cancel
                                             : qen::QENColours::cancel.brighter (0.4f));
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 2.5f);

    g.setColour (juce::Colours::white);
    g.drawText ("Cancel", getLocalBounds(), juce::Justification::centred, true);
}
