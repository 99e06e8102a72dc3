#pragma once

#include "support/SoundFiles.h"

#include "formats/FormatRegistry.h"
#include "tags/TagSet.h"

namespace qentest
{

    /** Converts a WAV source into folder (or the subfolder under it) through the
    writer factory, as the engine writes an output, carrying tags; returns the output file,
    or a missing file when no writer could be made or the output failed.
*/
    juce::File writeOutput (const FormatRegistry& registry, int choice, const juce::File& source, const juce::File& folder,
                            const juce::String& subfolder = {}, const TagSet& tags = {});

} // namespace qentest
