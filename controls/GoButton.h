#pragma once

#include "controls/ActionButton.h"
#include "conversion/Converter.h"
#include "files/FilesModel.h"

/** The green "Convert" button of the control bar. It looks ready only while the
    list has entries and no batch runs, and follows every change of the list
    (a drop, a removal, the end of a batch) wherever the pointer is.
*/
class GoButton : public ActionButton,
                 private juce::ChangeListener
{
public:
    GoButton (FilesModel& list, const Converter& engine);
    ~GoButton() override;

protected:
    bool isReady() override;

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    FilesModel& filesModel;
    const Converter& converter;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GoButton)
};
