#pragma once

#include "conversion/FormatRegistry.h"
#include "output/OutputChoice.h"
#include "output/OutputFile.h"

/** Makes the output of each source of a batch: an OutputFile in the destination
    folder, named after the source with the output's extension, and its writer:
    two channels at the source's rate, no metadata. The file is always a new one
    (OutputFile says how it takes its final name), so no existing file, and no
    source, is ever written.

    The first time a batch writes into a folder, the partials that a killed run
    left there are removed, and the way that folder's file system takes final
    names is found.
*/
class DestinationWriter
{
public:
    /** The file and its writer, or why there are none. */
    struct Output
    {
        // Declared first, so that it outlives the writer.
        std::unique_ptr<OutputFile> file;
        std::unique_ptr<juce::AudioFormatWriter> writer;
        juce::String failure;
    };

    /** Forgets the folders met so far: the next batch looks at each of its folders again. */
    void startBatch();

    /** The output of source; without a writer no file is left behind. */
    Output create (const FormatRegistry& registry, int outputChoice, const juce::File& source,
                   const juce::AudioFormatReader& sourceReader, const juce::File& folder);

private:
    OutputFile::Naming prepareFolder (const juce::File& folder);

    std::map<juce::String, OutputFile::Naming> folders;
};
