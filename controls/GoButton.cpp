#include "controls/GoButton.h"

GoButton::GoButton()
{
    setRepaintsOnMouseActivity (true);
}

void GoButton::mouseUp (const juce::MouseEvent& e)
{
    if (e.mods.isLeftButtonDown() && onClick)
        onClick();
}

void GoButton::paint (juce::Graphics& g)
{
    auto fill = qen::QENColours::darkGrey;
    auto text = juce::Colour (0xCC000000);

    if (! filesModel->isEmpty())
    {
        text = juce::Colours::white;
        fill = ! isMouseOver (false)        ? qen::QENColours::confirm.darker (0.4f)
             : ! isMouseButtonDown (false)  ? qen::QENColours::confirm
                                            : qen::QENColours::confirm.brighter (0.4f);
    }

    g.setColour (fill);
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 2.5f);

    g.setColour (text);
    g.drawText ("Convert", getLocalBounds(), juce::Justification::centred, true);
}
