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

    /** "44.1k" for "44.1kHz": the narrow column shows the number and its scale,
        the tooltip the unit.
    */
    juce::String getShortRateText (const juce::String& rateText)
    {
        return rateText.endsWith ("Hz") ? rateText.dropLastCharacters (2) : rateText;
    }

    struct SizeInUnits
    {
        double value;
        const char* unit;
    };

    /** The size in the largest power of 1024 not above it; none for no bytes,
        negative counts and a tebibyte or more.
    */
    std::optional<SizeInUnits> toUnits (juce::int64 bytes)
    {
        const char* const units[] = { " B", " KB", " MB", " GB" };
        const auto numUnits = (int) std::size (units);

        if (bytes <= 0)
            return {};

        // Counted in integers, so that exact powers land on their own unit.
        auto power = 0;

        while (power < numUnits && (bytes >> (10 * power)) >= 1024)
            ++power;

        if (power == numUnits)
            return {};

        return SizeInUnits { (double) bytes / (double) ((juce::int64) 1 << (10 * power)), units[power] };
    }
}

juce::String getFilesizeString (juce::int64 bytes)
{
    const auto size = toUnits (bytes);
    return size ? juce::String (size->value, 1) + size->unit : "-";
}

juce::String getShortFilesizeString (juce::int64 bytes)
{
    const auto size = toUnits (bytes);

    if (! size)
        return "-";

    // Three figures are enough at a glance: "150 MB", but "23.4 MB".
    const auto tenths = juce::String (size->value, 1);
    return (tenths.length() > 4 ? juce::String (juce::roundToInt (size->value)) : tenths) + size->unit;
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

    // A name too long for its column ends in an ellipsis (the tooltip has the
    // whole path); the narrow columns are kept clear of each other by 2 pixels
    // and show every value whole.
    if (columnId == filenameColumn)
        g.drawText (text, 3, 0, width - 3, height, juce::Justification::centredLeft, true);
    else if (columnId == sizeColumn || columnId == rateColumn)
        qen::layoutFittedLine (text, g.getCurrentFont(), { 3, 0, width - 5, height }, juce::Justification::centredLeft).draw (g);
    else
        qen::layoutFittedLine (text, g.getCurrentFont(), { 2, 0, width - 4, height }, juce::Justification::centred).draw (g);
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

    if (entry.state == FileEntry::unreadable && entry.refusal.isNotEmpty())
        return entry.refusal;

    switch (columnId)
    {
        case typeColumn:     return getCellText (rowNumber, columnId) + (entry.coding.isNotEmpty() ? ": " + entry.coding : juce::String());
        case filenameColumn: return entry.file.getFullPathName();
        case sizeColumn:     return getFilesizeString (entry.file.getSize());
        case rateColumn:     return filesModel->getSampleRateStringAt (rowNumber);
        case depthColumn:    return entry.state == FileEntry::read ? juce::String (entry.bitDepth) + " bit" : getDepthText (entry);
        default:             return getCellText (rowNumber, columnId);
    }
}

juce::String FilesListModel::getCellText (int rowNumber, int columnId)
{
    const auto entry = filesModel->getEntry (rowNumber);

    switch (columnId)
    {
        case filenameColumn: return entry.file.getFileName();
        case typeColumn:     return filesModel->getFileTypeStringAt (rowNumber);
        case sizeColumn:     return getShortFilesizeString (entry.file.getSize());
        case lengthColumn:   return entry.length;
        case depthColumn:    return getDepthText (entry);
        case rateColumn:     return getShortRateText (filesModel->getSampleRateStringAt (rowNumber));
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

    // The header's own menu would offer to auto-size columns that cannot be resized.
    table.getHeader().setPopupMenuActive (false);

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
