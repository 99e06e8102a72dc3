#pragma once

#include "files/FilesModel.h"

/** The "Convert" button of the control bar; it looks disabled while the list is empty. */
class GoButton : public juce::Component
{
public:
    GoButton();

    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    std::function<void()> onClick;
    juce::SharedResourcePointer<FilesModel> filesModel;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GoButton)
};
