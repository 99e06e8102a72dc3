/*
 * Hosts a table list box over the shared files list, redraws it when the list broadcasts a change,
 * and tracks the mouse across the table's nested components to set the model's hovered row and
 * tooltip flag. A 5-second timer, restarted when the pointer enters another row or presses, then
 * turns tooltips off and hides any tip shown.
 */
#include "controls/FileTable.h"

FileTable::FileTable (FilesModel& list) : filesModel (list)
{
    table.setVisible (true);
    addChildComponent (table);
    table.setModel (&model);
    // A default Colour is transparent, so what lies behind shows between the rows' own translucent
    // fills.
    table.setColour (juce::ListBox::backgroundColourId, juce::Colour());

    filesModel.addChangeListener (this);

    struct Column
    {
        const char* title;
        FileTableModel::ColumnId id;
        int width, minimumWidth, maximumWidth, flags;
    };

    // clang-format off
    const Column columns[] = {
        { "Filename", FileTableModel::filenameColumn, 170, 170, -1, juce::TableHeaderComponent::visible | juce::TableHeaderComponent::resizable },
        { "Type",     FileTableModel::typeColumn,     40,  40,  40, juce::TableHeaderComponent::visible },
        { "Size",     FileTableModel::sizeColumn,     50,  50,  50, juce::TableHeaderComponent::visible },
        { "Length",   FileTableModel::lengthColumn,   50,  50,  50, juce::TableHeaderComponent::visible },
        { "Depth",    FileTableModel::depthColumn,    40,  40,  40, juce::TableHeaderComponent::visible },
        { "Rate",     FileTableModel::rateColumn,     40,  40,  40, juce::TableHeaderComponent::visible },
    };
    // clang-format on

    for (const auto& column : columns)
        table.getHeader().addColumn (column.title, column.id, column.width, column.minimumWidth, column.maximumWidth, column.flags);

    // The header's own menu would offer to auto-size columns that cannot be resized.
    table.getHeader().setPopupMenuActive (false);

    // Nested events are asked for too, so moves and presses over rows and cells reach mouseMove
    // and mouseDown here.
    table.addMouseListener (this, true);
}

FileTable::~FileTable()
{
    // The list can outlive this table: no change message may reach it afterwards.
    filesModel.removeChangeListener (this);
    table.removeMouseListener (this);
}

void FileTable::resized()
{
    table.setBounds (getLocalBounds());
}

void FileTable::mouseMove (const juce::MouseEvent& e)
{
    auto& header = table.getHeader();

    // Moves over the header leave the hovered row as it was.
    if (e.eventComponent == &header || header.isParentOf (e.eventComponent))
        return;

    const auto position = e.getEventRelativeTo (&table).getPosition();
    const auto row = table.getRowContainingPosition (position.x, position.y);

    // Acting only on a change of row keeps tooltips from being offered again on every move within
    // one row.
    if (row == model.hoveredRow)
        return;

    model.hoveredRow = row;
    repaint();
    offerTooltips();
}

void FileTable::mouseExit (const juce::MouseEvent&)
{
    model.hoveredRow = -1;
    repaint();
}

void FileTable::mouseDown (const juce::MouseEvent&)
{
    offerTooltips();
}

void FileTable::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // Makes the table re-read its row count and contents from the model.
    table.updateContent();
    repaint();
}

void FileTable::timerCallback()
{
    stopTimer();
    // Hides a tip already up; with the flag off, getCellTooltip returns nothing until the next
    // offer.
    tooltipWindow->hideTip();
    model.showTooltips = false;
}

void FileTable::offerTooltips()
{
    model.showTooltips = true;
    startTimer (5000);
}
