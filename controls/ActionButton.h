#pragma once

#include "qen_utility/include_qen_utility.h"

/** A rounded button in one palette colour that calls onClick when the left
    mouse button is released over it or after a press on it. The colour is
    darker while the pointer is away and brighter while the button is held;
    while there is nothing to act on the button is dark grey with dimmed text,
    and a click still calls onClick.
*/
class ActionButton : public juce::Component
{
public:
    ActionButton (const juce::String& text, juce::Colour colour);

    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    std::function<void()> onClick;

    /** Whether the button has something to act on. A click acts regardless;
        the look, and the keys that stand for the button, depend on it.
    */
    virtual bool isReady() { return true; }

private:
    const juce::String text;
    const juce::Colour colour;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ActionButton)
};
