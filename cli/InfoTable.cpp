#include "cli/InfoTable.h"
#include "files/SizeText.h"
#include "formats/FormatRegistry.h"
#include "screening/InputScreen.h"

namespace
{
    constexpr int numColumns = 5;
    using Row = std::array<juce::String, numColumns>;

    Row getCells (const FormatRegistry& registry, const FileEntry& entry)
    {
        if (entry.state != FileEntry::read)
            return { registry.getTypeName (entry.type), getFilesizeString (entry.file.getSize()), "-", "-", "-" };

        return { registry.getTypeName (entry.type), getFilesizeString (entry.file.getSize()), entry.length,
                 juce::String (entry.bitDepth) + " bit", FilesModel::getSampleRateString (entry.sampleRate) };
    }
}

juce::String InfoTable::format (const FormatRegistry& registry, const std::vector<FileEntry>& entries)
{
    std::vector<Row> rows { Row { "Type", "Size", "Length", "Depth", "Rate" } };

    for (const auto& entry : entries)
        rows.push_back (getCells (registry, entry));

    std::array<int, numColumns> widths {};

    for (const auto& row : rows)
        for (int column = 0; column < numColumns; ++column)
            widths[(size_t) column] = juce::jmax (widths[(size_t) column], row[(size_t) column].length());

    juce::String text;

    for (size_t i = 0; i < rows.size(); ++i)
    {
        // The type reads from the left, the numbers line up on the right; the
        // path comes last, where its length disturbs nothing.
        auto line = rows[i][0].paddedRight (' ', widths[0]);

        for (int column = 1; column < numColumns; ++column)
            line << "  " << rows[i][(size_t) column].paddedLeft (' ', widths[(size_t) column]);

        if (i == 0)
            line << "  File";
        else
        {
            const auto& entry = entries[i - 1];
            line << "  " << entry.file.getFullPathName();

            if (entry.state != FileEntry::read)
                line << "  (" << InputScreen::describeRefusal (entry.file) << ")";
        }

        text << line.trimEnd() << "\n";
    }

    return text;
}
