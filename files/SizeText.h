#pragma once

#include <juce_core/juce_core.h>

/** The size text of a byte count, such as "1.5 KB"; "-" for no bytes, negative
    counts and a tebibyte or more.
*/
juce::String getFilesizeString (juce::int64 bytes);

/** The size text as the narrow Size column shows it: whole numbers from 100 on
    ("150 MB", but "23.4 MB").
*/
juce::String getShortFilesizeString (juce::int64 bytes);
