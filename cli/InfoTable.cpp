#include "cli/InfoTable.h"
#include "files/SizeText.h"
#include "formats/FormatRegistry.h"

namespace
{
    constexpr int numColumns = 5;
    using Row = std::array<juce::String, numColumns>;

    /** The type, with the coding where the container holds several: "M4A (ALAC)". */
    juce::String getTypeCell (const FormatRegistry& registry, const FileEntry& entry)
    {
        const auto type = registry.getTypeName (entry.type, entry.file);
        return entry.coding.isNotEmpty() ? type + " (" + entry.coding + ")" : type;
    }

    Row getCells (const FormatRegistry& registry, const FileEntry& entry)
    {
        if (entry.state != FileEntry::read)
            return { getTypeCell (registry, entry), getFilesizeString (entry.file.getSize()), "-", "-", "-" };

        return { getTypeCell (registry, entry), getFilesizeString (entry.file.getSize()), entry.length,
                 juce::String (entry.bitDepth) + " bit", FilesModel::getSampleRateString (entry.sampleRate) };
    }

    /** What a read file's tags name, a line each under its row: the fields it
        has, and whether it has a cover; or that its tag is unreadable.
    */
    juce::String getTagLines (const FileEntry& entry)
    {
        const auto& tags = entry.tags;

        if (entry.state != FileEntry::read)
            return {};

        if (tags.unreadable)
            return "    Tags: unreadable\n";

        juce::String lines;
        const std::pair<const char*, juce::String> fields[] = { { "Title", tags.title }, { "Artist", tags.artist }, { "Album", tags.album } };

        for (const auto& [name, value] : fields)
            if (value.isNotEmpty())
                lines << "    " << name << ": " << value << "\n";

        return lines + "    Cover: " + (tags.hasCover ? "yes" : "no") + "\n";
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
                line << "  (" << entry.refusal << ")";
        }

        text << line.trimEnd() << "\n";

        if (i > 0)
            text << getTagLines (entries[i - 1]);
    }

    return text;
}
