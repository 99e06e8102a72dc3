#include "files/FilesList.h"

namespace
{
    juce::String getDepthText (const FileEntry& entry)
    {
        switch (entry.state)
        {
            case FileEntry::read:       return juce::String (entry.bitDepth);
            case FileEntry::unreadable: return "-";
            case FileEntry::waiting:    break;
        }

        return {};
    }
}

juce::String getFilesizeString (juce::int64 bytes)
{
    const char* const units[] = { " B", " KB", " MB", " GB" };
    const auto numUnits = (int) std::size (units);

    if (bytes <= 0)
        return "-";

    // The largest power of 1024 not above bytes, counted in integers so that
    // exact powers land on their own unit.
    auto power = 0;

    while (power < numUnits && (bytes >> (10 * power)) >= 1024)
        ++power;

    if (power == numUnits)
        return "-";

    return juce::String ((double) bytes / (double) ((juce::int64) 1 << (10 * power)), 1) + units[power];
}

//==============================================================================
FilesListModel::~FilesListModel() = default;

int FilesListModel::getNumRows()
{
    return filesModel->size();
}

void FilesListModel::paintRowBackground (juce::Graphics& g, int rowNumber, int, int, bool)
{
    auto colour = rowNumber % 2 == 0 ? qen::QENColours::darkGrey : juce::Colours::black;

    if (rowNumber == hoveredRow)
        colour = colour.brighter (0.4f);

    g.setColour (colour);
    g.setOpacity (0.3f);
    g.fillAll();
}

void FilesListModel::paintCell (juce::Graphics& g, int rowNumber, int columnId, int width, int height, bool)
{
    // A file the last batch could not convert stands out; its tooltip says why.
    g.setColour (filesModel->getEntry (rowNumber).failure.isEmpty() ? juce::Colours::white : failedTextColour);
    const auto text = getCellText (rowNumber, columnId);

    if (columnId == filenameColumn || columnId == sizeColumn || columnId == rateColumn)
        g.drawText (text, 3, 0, width - 3, height, juce::Justification::centredLeft, true);
    else
        g.drawText (text, 0, 0, width, height, juce::Justification::centred, true);
}

void FilesListModel::cellClicked (int rowNumber, int, const juce::MouseEvent& e)
{
    // JUCE counts a control-click as a popup click only on the Mac; here it opens the menu everywhere.
    if (e.mods.isPopupMenu() || e.mods.isCtrlDown())
        createMenu (rowNumber).show();
}

juce::String FilesListModel::getCellTooltip (int rowNumber, int columnId)
{
    if (! showTooltips)
        return {};

    const auto entry = filesModel->getEntry (rowNumber);

    if (entry.failure.isNotEmpty())
        return entry.failure;

    if (columnId == filenameColumn)
        return entry.file.getFullPathName();

    if (columnId == depthColumn && entry.state == FileEntry::read)
        return juce::String (entry.bitDepth) + " bit";

    return getCellText (rowNumber, columnId);
}

juce::String FilesListModel::getCellText (int rowNumber, int columnId)
{
    const auto entry = filesModel->getEntry (rowNumber);

    switch (columnId)
    {
        case filenameColumn: return entry.file.getFileName();
        case typeColumn:     return filesModel->getFileTypeStringAt (rowNumber);
        case sizeColumn:     return getFilesizeString (entry.file.getSize());
        case lengthColumn:   return entry.length;
        case depthColumn:    return getDepthText (entry);
        case rateColumn:     return filesModel->getSampleRateStringAt (rowNumber);
        default:             return {};
    }
}

juce::PopupMenu FilesListModel::createMenu (int rowNumber)
{
    // The actions run after the menu has closed: each holds the list itself.
    juce::PopupMenu menu;
    menu.addItem ("Remove", [list = filesModel, rowNumber] { list->removeEntry (rowNumber); });
    menu.addItem ("Clear all", [list = filesModel] { list->clear(); });
    return menu;
}

//==============================================================================
FilesList::FilesList()
{
    table.setVisible (true);
    addChildComponent (table);
    table.setModel (&model);
    table.setColour (juce::ListBox::backgroundColourId, juce::Colour());

    filesModel->addChangeListener (this);

    struct Column
    {
        const char* title;
        FilesListModel::ColumnId id;
        int width, minimumWidth, maximumWidth, flags;
    };

    const Column columns[] = {
        { "Filename", FilesListModel::filenameColumn, 170, 170, -1, juce::TableHeaderComponent::visible | juce::TableHeaderComponent::resizable },
        { "Type",     FilesListModel::typeColumn,     40,  40,  40, juce::TableHeaderComponent::visible },
        { "Size",     FilesListModel::sizeColumn,     50,  50,  50, juce::TableHeaderComponent::visible },
        { "Length",   FilesListModel::lengthColumn,   50,  50,  50, juce::TableHeaderComponent::visible },
        { "Depth",    FilesListModel::depthColumn,    40,  40,  40, juce::TableHeaderComponent::visible },
        { "Rate",     FilesListModel::rateColumn,     40,  40,  40, juce::TableHeaderComponent::visible },
    };

    for (const auto& column : columns)
        table.getHeader().addColumn (column.title, column.id, column.width, column.minimumWidth, column.maximumWidth, column.flags);

    table.addMouseListener (this, true);
}

FilesList::~FilesList()
{
    // The list can outlive this table: no change message may reach it afterwards.
    filesModel->removeChangeListener (this);
    table.removeMouseListener (this);
}

void FilesList::resized()
{
    table.setBounds (getLocalBounds());
}

void FilesList::mouseMove (const juce::MouseEvent& e)
{
    auto& header = table.getHeader();

    if (e.eventComponent == &header || header.isParentOf (e.eventComponent))
        return;

    const auto position = e.getEventRelativeTo (&table).getPosition();
    const auto row = table.getRowContainingPosition (position.x, position.y);

    if (row == model.hoveredRow)
        return;

    model.hoveredRow = row;
    repaint();
    offerTooltips();
}

void FilesList::mouseExit (const juce::MouseEvent&)
{
    model.hoveredRow = -1;
    repaint();
}

void FilesList::mouseDown (const juce::MouseEvent&)
{
    offerTooltips();
}

void FilesList::changeListenerCallback (juce::ChangeBroadcaster*)
{
    table.updateContent();
    repaint();
}

void FilesList::timerCallback()
{
    stopTimer();
    tooltipWindow->hideTip();
    model.showTooltips = false;
}

void FilesList::offerTooltips()
{
    model.showTooltips = true;
    startTimer (5000);
}
