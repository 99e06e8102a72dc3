/*
 * Implements writeOutput: reads the source through the registry's WAV reading format, has
 * OutputFactory make the writer and output file for the choice, and writes every sample. It then
 * destroys the writer and commits.
 */
#include "OutputTestSupport.h"

#include "formats/InputType.h"
#include "output/OutputFactory.h"

namespace qentest
{

    juce::File writeOutput (const FormatRegistry& registry, int choice, const juce::File& source, const juce::File& folder,
                            const juce::String& subfolder, const TagSet& tags)
    {
        const std::unique_ptr<juce::AudioFormatReader> reader (registry.getReadingFormat (InputType::wav)->createReaderFor (source.createInputStream().release(), true));

        if (reader == nullptr)
            return {};

        OutputFactory outputs;
        auto output = outputs.create (registry.getWritingFormat (choice), choice, source, *reader, tags, folder, subfolder);

        if (output.writer == nullptr)
            return {};

        // -1 reads from sample 0 to the end of the source.
        output.writer->writeFromAudioReader (*reader, 0, -1);
        output.writer = nullptr; // completes the file
        output.file->commit();
        return output.file->getFile();
    }

} // namespace qentest
