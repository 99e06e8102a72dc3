#include "controls/GoButton.h"

GoButton::GoButton() : ActionButton ("Convert", qen::QENColours::confirm)
{
    filesModel->addChangeListener (this);
}

GoButton::~GoButton()
{
    // The list outlives the button: no change message may reach it afterwards.
    filesModel->removeChangeListener (this);
}

bool GoButton::isReady()
{
    return ! filesModel->isEmpty() && ! filesModel->converter->converting;
}

void GoButton::changeListenerCallback (juce::ChangeBroadcaster*)
{
    repaint();
}
