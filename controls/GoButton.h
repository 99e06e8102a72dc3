#pragma once

#include "controls/ActionButton.h"
#include "files/FilesModel.h"

/** The green "Convert" button of the control bar. It looks ready only while the
    list has entries and no batch runs, and follows every change of the list
    (a drop, a removal, the end of a batch) wherever the pointer is.
*/
class GoButton : public ActionButton,
                 private juce::ChangeListener
{
public:
    GoButton();
    ~GoButton() override;

    bool isReady() override;

    juce::SharedResourcePointer<FilesModel> filesModel;

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GoButton)
};
