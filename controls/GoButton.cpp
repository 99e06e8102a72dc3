#include "controls/GoButton.h"

GoButton::GoButton (FilesModel& list, const Converter& engine)
    : ActionButton ("Convert", qen::QENColours::confirm), filesModel (list), converter (engine)
{
    filesModel.addChangeListener (this);
}

GoButton::~GoButton()
{
    // The list outlives the button: no change message may reach it afterwards.
    filesModel.removeChangeListener (this);
}

bool GoButton::isReady()
{
    return ! filesModel.isEmpty() && ! converter.isConverting();
}

void GoButton::changeListenerCallback (juce::ChangeBroadcaster*)
{
    repaint();
}
