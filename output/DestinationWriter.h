#pragma once

#include "conversion/FormatRegistry.h"
#include "output/OutputChoice.h"

/** Creates the writer of a source's output file: two channels at the source's
    rate, no metadata, named after the source with the output's extension, in the
    destination folder, which is created with its parents when missing (a folder
    that exists is used as it is). The file is always a new one: when the name is taken the
    output goes to the first free "name (1).ext", "name (2).ext" and so on, so no
    existing file, and no source, is ever written.
*/
class DestinationWriter
{
public:
    /** The writer, or nullptr when none can be made; then no file is left behind. */
    static std::unique_ptr<juce::AudioFormatWriter> create (const FormatRegistry& registry, int outputChoice,
                                                            const juce::File& source,
                                                            const juce::AudioFormatReader& sourceReader,
                                                            const juce::File& folder);

    /** The candidate name number index: "name.ext" for 0, otherwise "name (index).ext". */
    static juce::String getCandidateName (const juce::String& name, const juce::String& extension, int index);
};
