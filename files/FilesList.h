#pragma once

#include "files/FilesModel.h"

/** Paints the rows and cells of the file table and offers its menu. */
class FilesListModel : public juce::TableListBoxModel
{
public:
    int getNumRows() override;
    void paintRowBackground (juce::Graphics&, int rowNumber, int width, int height, bool rowIsSelected) override;
    void paintCell (juce::Graphics&, int rowNumber, int columnId, int width, int height, bool rowIsSelected) override;

    bool showTooltips = true;
    int hoveredRow = -1;
    juce::SharedResourcePointer<FilesModel> filesModel;
};

/** The table of the listed files. */
class FilesList : public juce::Component,
                  public juce::ChangeListener,
                  public juce::Timer
{
public:
    FilesList();
    ~FilesList() override;

    void resized() override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void timerCallback() override;

    juce::TableListBox table;
    FilesListModel model;
    juce::SharedResourcePointer<FilesModel> filesModel;
    juce::SharedResourcePointer<juce::TooltipWindow> tooltipWindow;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FilesList)
};
