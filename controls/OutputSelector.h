#pragma once

#include "output/OutputChoice.h"
#include "qen_utility/include_qen_utility.h"

/** "Convert to:" followed by the current output choice; a left click, or Space
    or Return while it has the keyboard focus, opens the menu of all choices
    (the MP3 ones only when the encoder is installed).
*/
class OutputSelector : public juce::Component
{
public:
    OutputSelector();

    void mouseUp (const juce::MouseEvent&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void focusGained (FocusChangeType) override;
    void focusLost (FocusChangeType) override;
    bool hitTest (int x, int y) override;
    void paint (juce::Graphics&) override;

    /** Opens the menu of choices and waits for it to close; nothing while it is
        open. Opened from the keyboard, the current choice is highlighted, so
        that the arrow keys start from it and Return keeps it.
    */
    void showMenu (bool fromKeyboard);

    int selectedChoice = wav16;
    bool menuShowing = false;
    int clickableWidth = 1000;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OutputSelector)
};
