#include "OutputTestSupport.h"

#include "output/DestinationWriter.h"
#include "output/OutputTable.h"

namespace qentest
{

juce::File writeOutput (const FormatRegistry& registry, int choice, const juce::File& source, const juce::File& folder)
{
    const auto output = folder.getChildFile (source.getFileNameWithoutExtension() + "." + OutputTable::find (choice)->extension);
    const std::unique_ptr<juce::AudioFormatReader> reader (registry.wavFormat->createReaderFor (source.createInputStream().release(), true));

    if (reader == nullptr)
        return {};

    if (auto writer = DestinationWriter::create (registry, choice, source, *reader, folder))
        writer->writeFromAudioReader (*reader, 0, -1);

    return output;
}

} // namespace qentest
