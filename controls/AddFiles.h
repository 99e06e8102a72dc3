#pragma once

#include "qen_utility/include_qen_utility.h"

/** The veil shown while files are dragged over the window: "Add files" with a
    plus icon, or "Not supported" with a barred disc.
*/
class AddFiles : public juce::Component
{
public:
    AddFiles();

    void paint (juce::Graphics&) override;

    bool supported = false;
    std::unique_ptr<juce::Drawable> addIcon;
    std::unique_ptr<juce::Drawable> notSupportedIcon;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AddFiles)
};
