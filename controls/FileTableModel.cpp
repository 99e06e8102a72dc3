#include "controls/FileTableModel.h"
#include "files/SizeText.h"

namespace
{
    juce::String getDepthText (const FileEntry& entry)
    {
        switch (entry.state)
        {
            case FileEntry::read: return juce::String (entry.bitDepth);
            case FileEntry::unreadable: return "-";
            case FileEntry::waiting: break;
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

    /** "Artist — Title (Album)", of the parts the tags hold; "tags unreadable"
        for a malformed tag; empty when they name none.
    */
    juce::String getTagsLine (const FileEntry::TagSummary& tags)
    {
        if (tags.unreadable)
            return "tags unreadable";

        juce::StringArray parts { tags.artist, tags.title };
        parts.removeEmptyStrings();
        auto line = parts.joinIntoString (juce::String::fromUTF8 (" \xe2\x80\x94 "));

        if (tags.album.isNotEmpty())
            line << (line.isEmpty() ? "" : " ") << "(" << tags.album << ")";

        return line;
    }

    /** The whole path, and on a line of its own what the tags name. */
    juce::String getFilenameTooltip (const FileEntry& entry)
    {
        const auto tagsLine = getTagsLine (entry.tags);
        return entry.file.getFullPathName() + (tagsLine.isEmpty() ? juce::String() : "\n" + tagsLine);
    }
}

//==============================================================================
FileTableModel::FileTableModel (FilesModel& list) : filesModel (list) {}

FileTableModel::~FileTableModel() = default;

int FileTableModel::getNumRows()
{
    return filesModel.size();
}

void FileTableModel::paintRowBackground (juce::Graphics& g, int rowNumber, int, int, bool)
{
    auto colour = rowNumber % 2 == 0 ? qen::QENColours::darkGrey : juce::Colours::black;

    if (rowNumber == hoveredRow)
        colour = colour.brighter (0.4f);

    g.setColour (colour);
    g.setOpacity (0.3f);
    g.fillAll();
}

void FileTableModel::paintCell (juce::Graphics& g, int rowNumber, int columnId, int width, int height, bool)
{
    // A file the last batch could not convert stands out; its tooltip says why.
    g.setColour (filesModel.getEntry (rowNumber).failure.isEmpty() ? juce::Colours::white : failedTextColour);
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

void FileTableModel::cellClicked (int rowNumber, int, const juce::MouseEvent& e)
{
    // JUCE counts a control-click as a popup click only on the Mac; here it opens the menu everywhere.
    if (e.mods.isPopupMenu() || e.mods.isCtrlDown())
        createMenu (rowNumber).show();
}

juce::String FileTableModel::getCellTooltip (int rowNumber, int columnId)
{
    if (! showTooltips)
        return {};

    const auto entry = filesModel.getEntry (rowNumber);

    if (entry.failure.isNotEmpty())
        return entry.failure;

    if (entry.state == FileEntry::unreadable && entry.refusal.isNotEmpty())
        return entry.refusal;

    switch (columnId)
    {
        case typeColumn: return getCellText (rowNumber, columnId) + (entry.coding.isNotEmpty() ? ": " + entry.coding : juce::String());
        case filenameColumn: return getFilenameTooltip (entry);
        case sizeColumn: return getFilesizeString (entry.file.getSize());
        case rateColumn: return filesModel.getSampleRateStringAt (rowNumber);
        case depthColumn: return entry.state == FileEntry::read ? juce::String (entry.bitDepth) + " bit" : getDepthText (entry);
        default: return getCellText (rowNumber, columnId);
    }
}

juce::String FileTableModel::getCellText (int rowNumber, int columnId)
{
    const auto entry = filesModel.getEntry (rowNumber);

    switch (columnId)
    {
        case filenameColumn: return entry.file.getFileName();
        case typeColumn: return filesModel.getFileTypeStringAt (rowNumber);
        case sizeColumn: return getShortFilesizeString (entry.file.getSize());
        case lengthColumn: return entry.length;
        case depthColumn: return getDepthText (entry);
        case rateColumn: return getShortRateText (filesModel.getSampleRateStringAt (rowNumber));
        default: return {};
    }
}

juce::PopupMenu FileTableModel::createMenu (int rowNumber)
{
    // The actions run after the menu has closed, when the table may be gone:
    // they hold the list, which outlives every window.
    juce::PopupMenu menu;
    menu.addItem ("Remove", [&list = filesModel, rowNumber] { list.removeEntry (rowNumber); });
    menu.addItem ("Clear all", [&list = filesModel] { list.clear(); });
    return menu;
}
