#pragma once

#include "files/FilesModel.h"
#include "qen_utility/include_qen_utility.h"

/** Paints the rows and cells of the file table and offers its menu. */
class FileTableModel : public juce::TableListBoxModel
{
public:
    enum ColumnId
    {
        filenameColumn = 1,
        typeColumn,
        sizeColumn,
        lengthColumn,
        depthColumn,
        rateColumn
    };

    explicit FileTableModel (FilesModel& list);
    ~FileTableModel() override;

    int getNumRows() override;
    void paintRowBackground (juce::Graphics&, int rowNumber, int width, int height, bool rowIsSelected) override;
    void paintCell (juce::Graphics&, int rowNumber, int columnId, int width, int height, bool rowIsSelected) override;
    void cellClicked (int rowNumber, int columnId, const juce::MouseEvent&) override;
    juce::String getCellTooltip (int rowNumber, int columnId) override;

    /** The text a cell shows, in short forms where the column is narrow ("44.1k",
        "150 MB"); empty for a row outside the list (its size "-").
    */
    juce::String getCellText (int rowNumber, int columnId);

    /** "Remove" for the row, and "Clear all". */
    juce::PopupMenu createMenu (int rowNumber);

    /** The text colour of a row whose file failed to convert. */
    static inline const juce::Colour failedTextColour = qen::QENColours::cancel;

    bool showTooltips = true;
    int hoveredRow = -1;

private:
    FilesModel& filesModel;
};
