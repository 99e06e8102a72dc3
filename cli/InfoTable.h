#pragma once

#include "files/FilesModel.h"

/** What qenconvert --info prints: a row per file with the properties the
    window's table shows, whole, in aligned columns; an unreadable file's row
    says why instead.
*/
struct InfoTable
{
    static juce::String format (const FormatRegistry& registry, const std::vector<FileEntry>& entries);
};
