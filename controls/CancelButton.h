#pragma once

#include "qen_utility/include_qen_utility.h"

/** The red "Cancel" button of the conversion overlay. */
class CancelButton : public juce::Component
{
public:
    CancelButton();

    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    std::function<void()> onClick;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CancelButton)
};
