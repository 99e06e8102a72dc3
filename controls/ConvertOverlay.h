#pragma once

#include "conversion/Converter.h"
#include "controls/CancelButton.h"
#include "controls/PercentDone.h"

/** The veil over the window while a batch runs: "Converting i / n", the current
    file's progress ring and the cancel button. It hides itself when the batch ends.
*/
class ConvertOverlay : public juce::Component,
                       public juce::Timer
{
public:
    explicit ConvertOverlay (Converter& engine);

    void paint (juce::Graphics&) override;
    void resized() override;
    void timerCallback() override;

    PercentDone percentDone;
    CancelButton cancelButton;

private:
    Converter& converter;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ConvertOverlay)
};
