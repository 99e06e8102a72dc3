#pragma once

#include "controls/FileTableModel.h"

/** The table of the listed files. It highlights the row under the mouse and
    offers cell tooltips for 5 seconds after the mouse enters a row or is pressed.
*/
class FileTable : public juce::Component,
                  public juce::ChangeListener,
                  public juce::Timer
{
public:
    explicit FileTable (FilesModel& list);
    ~FileTable() override;

    void resized() override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void timerCallback() override;

    FilesModel& filesModel;
    juce::TableListBox table;
    FileTableModel model { filesModel };
    juce::SharedResourcePointer<juce::TooltipWindow> tooltipWindow;

private:
    void offerTooltips();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FileTable)
};
