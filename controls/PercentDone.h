#pragma once

#include "qen_utility/include_qen_utility.h"

/** A ring that fills clockwise with the value of getProgress, polled every tick;
    it hides itself when the value reaches 1.
*/
class PercentDone : public juce::Component,
                    public juce::Timer
{
public:
    PercentDone() = default;

    void paint (juce::Graphics&) override;
    void timerCallback() override;

    std::function<float()> getProgress;
    float progress = 0.0f;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PercentDone)
};
