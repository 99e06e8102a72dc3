#pragma once

#include "files/FilesModel.h"

/** What qenconvert --info prints: a row per file with the properties the
    window's table shows, whole, in aligned columns; an unreadable file's row
    says why instead. Under a read file's row, indented, the title, artist and
    album its tags name and whether it has a cover, or that they are unreadable.
*/
struct InfoTable
{
    static juce::String format (const FormatRegistry& registry, const std::vector<FileEntry>& entries);
};
