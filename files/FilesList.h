#pragma once

#include "files/FilesModel.h"

/** The size text of a byte count, such as "1.5 KB"; "-" for no bytes, negative
    counts and a tebibyte or more.
*/
juce::String getFilesizeString (juce::int64 bytes);

/** Paints the rows and cells of the file table and offers its menu. */
class FilesListModel : public juce::TableListBoxModel
{
public:
    enum ColumnId { filenameColumn = 1, typeColumn, sizeColumn, lengthColumn, depthColumn, rateColumn };

    ~FilesListModel() override;

    int getNumRows() override;
    void paintRowBackground (juce::Graphics&, int rowNumber, int width, int height, bool rowIsSelected) override;
    void paintCell (juce::Graphics&, int rowNumber, int columnId, int width, int height, bool rowIsSelected) override;
    void cellClicked (int rowNumber, int columnId, const juce::MouseEvent&) override;
    juce::String getCellTooltip (int rowNumber, int columnId) override;

    /** The text a cell shows; empty for a row outside the list (its size "-"). */
    juce::String getCellText (int rowNumber, int columnId);

    /** "Remove" for the row, and "Clear all". */
    juce::PopupMenu createMenu (int rowNumber);

    /** The text colour of a row whose file failed to convert. */
    static inline const juce::Colour failedTextColour = qen::QENColours::cancel;

    bool showTooltips = true;
    int hoveredRow = -1;
    juce::SharedResourcePointer<FilesModel> filesModel;
};

/** The table of the listed files. It highlights the row under the mouse and
    offers cell tooltips for 5 seconds after the mouse enters a row or is pressed.
*/
class FilesList : public juce::Component,
                  public juce::ChangeListener,
                  public juce::Timer
{
public:
    FilesList();
    ~FilesList() override;

    void resized() override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void timerCallback() override;

    juce::TableListBox table;
    FilesListModel model;
    juce::SharedResourcePointer<FilesModel> filesModel;
    juce::SharedResourcePointer<juce::TooltipWindow> tooltipWindow;

private:
    void offerTooltips();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FilesList)
};
