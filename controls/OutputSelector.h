#pragma once

#include "output/OutputChoice.h"
#include "qen_utility/include_qen_utility.h"

/** "Convert to:" followed by the current output choice; a left click opens the
    menu of all choices (the MP3 ones only when the encoder is installed).
*/
class OutputSelector : public juce::Component
{
public:
    OutputSelector();

    void mouseUp (const juce::MouseEvent&) override;
    bool hitTest (int x, int y) override;
    void paint (juce::Graphics&) override;

    bool mp3Available = false;
    int selectedChoice = wav16;
    bool menuShowing = false;
    int clickableWidth = 1000;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OutputSelector)
};
