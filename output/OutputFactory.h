#pragma once

#include "output/OutputChoice.h"
#include "output/OutputFile.h"
#include "tags/TagSet.h"

/** Makes the output of each source of a batch: an OutputFile in the destination
    folder, or in the subfolder under it that the source's entry keeps (made,
    with its parents, when missing; a folder that exists is used as it is),
    named after the source with the output's extension, and its writer:
    two channels at the source's rate, carrying the tags given in the place
    each format keeps them, written before the file takes its final name. The
    file is always a new one (OutputFile says how it takes its final name), so
    no existing file, and no source, is ever written.

    The first time a batch writes into a folder, the partials that a killed run
    left there are removed, and the way that folder's file system takes final
    names is found.
*/
class OutputFactory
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

    /** The output of source, carrying tags, in subfolder (a relative path such
        as "Album/CD1", or empty) under destination; without a writer no file is
        left behind.
    */
    Output create (juce::AudioFormat* writingFormat, int outputChoice, const juce::File& source,
                   const juce::AudioFormatReader& sourceReader, const TagSet& tags, const juce::File& destination,
                   const juce::String& subfolder = {});

private:
    /** Makes folder and its missing parents, whoever else is making them. */
    static juce::Result makeFolder (const juce::File& folder);

    static juce::String makeSubfolder (const juce::File& destination, const juce::File& folder);

    OutputFile::Naming prepareFolder (const juce::File& folder);

    std::map<juce::String, OutputFile::Naming> folders;
};
